#include "controls/PopupClick.h"
#include "pages/SequenceControls.h"
#include "pages/SequencePanelClockReads.h"

// The panel's own mouse surface: the Stack Method button's popup press, the Offset Keyboard, and the clock-read
// circles, which a click switches and a drag paints.

int SequenceControls::clockCircleIndexAtPoint (juce::Point<int> point) const
{
    return clockReadIndexAt (layOutClockReads (circleArea, working.clock.readCount), point);
}

void SequenceControls::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &stackMethodButton)
    {
        // Reach offers "Ignore Method"; Stay offers nothing. Either way the press is not a method change.
        stackMethodPopupPress = false;
        if (isPopupClick (e) && stackMethodButton.isVisible())
        {
            stackMethodPopupPress = true;
            if (working.stack.method == 1)
                showIgnoreMethodMenu();
        }
        return;
    }
    if (e.eventComponent != this)
        return;
    keyMouseDown (e);
    if (keyboardArea.contains (e.getPosition()))
        return;

    const int index = clockCircleIndexAtPoint (e.getPosition());
    if (index < 0)
        return;
    if (index == 0)
        return; // the first read always plays
    const bool isOn = working.clock.circles[(size_t) index];
    circleDrag = true;
    circlePaintValue = !isOn;
    lastCircle = index;
    applyClockCircleState (index, circlePaintValue);
}

void SequenceControls::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    if (!circleDrag)
    {
        keyMouseDrag (e);
        return;
    }
    const int index = clockCircleIndexAtPoint (e.getPosition());
    if (index < 0 || index == lastCircle)
        return;
    lastCircle = index;
    applyClockCircleState (index, circlePaintValue);
}

void SequenceControls::mouseUp (const juce::MouseEvent& e)
{
    // The button has clicked (or not) by now: a popup press never outlives its release.
    if (e.eventComponent == &stackMethodButton)
        stackMethodPopupPress = false;
    if (e.eventComponent != this)
        return;
    circleDrag = false;
    lastCircle = -1;
    keyMouseUp (e);
}

void SequenceControls::paintClockCircles (juce::Graphics& g)
{
    const auto grid = layOutClockReads (circleArea, working.clock.readCount);
    for (int k = 0; k < grid.count; ++k)
    {
        const auto r = grid.circle (k).toFloat();
        if (working.clock.circles[(size_t) k])
        {
            g.setColour (juce::Colours::lightblue);
            g.fillEllipse (r);
        }
        else
        {
            g.setColour (juce::Colours::grey.withAlpha (0.5f));
            g.drawEllipse (r, 1.5f);
        }
        if (k == working.activeClockTick)
        {
            g.setColour (juce::Colours::lime);
            g.drawEllipse (r.reduced (1.0f), 2.5f);
        }
    }
}
