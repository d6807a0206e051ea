#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A text button that reports the pointer entering and leaving, and that hands a popup click (the right button, or
// Ctrl with the left) to its own hook instead of pressing.
class XYHoverTextButton : public juce::TextButton
{
public:
    // True when the pointer enters, false when it leaves (after the button's own handling).
    std::function<void (bool isOver)> onHoverChanged;
    // A popup click at this screen position; without the hook such a click does nothing.
    std::function<void (juce::Point<int> screenPosition)> onRightClick;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool popupClickInProgress = false;
};
