/*
 * Sorts each press by kind and remembers the result, so the drag and release that follow go the
 * same way as the press.
 */
#include "xyloader/XYHoverTextButton.h"

#include "controls/PopupClick.h"

#include <utility>

void XYHoverTextButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);
    if (onHoverChanged)
        onHoverChanged (true);
}

void XYHoverTextButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
    if (onHoverChanged)
        onHoverChanged (false);
}

void XYHoverTextButton::mouseDown (const juce::MouseEvent& e)
{
    // Decided once per press: letting go of Ctrl before the button cannot turn a popup click into
    // a normal one halfway.
    popupClickInProgress = isPopupClick (e);
    if (!popupClickInProgress)
    {
        juce::TextButton::mouseDown (e);
        return;
    }
    // The button never goes down for a popup click, so its release cannot click it either.
    if (onRightClick)
        onRightClick (e.getScreenPosition());
}

void XYHoverTextButton::mouseDrag (const juce::MouseEvent& e)
{
    if (!popupClickInProgress)
        juce::TextButton::mouseDrag (e);
}

void XYHoverTextButton::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step, leaving it false for the next gesture.
    if (std::exchange (popupClickInProgress, false))
        return;
    juce::TextButton::mouseUp (e);
}
