#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Calls back on every pointer event over a component and its children (attach it with
// addMouseListener (&listener, true)): what lets a timer that only follows the pointer sleep while the pointer is
// elsewhere.
class PointerActivityListener : public juce::MouseListener
{
public:
    // Every event, moves included.
    std::function<void()> onActivity;
    // Only presses, drags, releases and the wheel: the events that may edit something.
    std::function<void()> onButtonOrWheel;

    void mouseEnter (const juce::MouseEvent&) override { notify (false); }
    void mouseExit (const juce::MouseEvent&) override { notify (false); }
    void mouseMove (const juce::MouseEvent&) override { notify (false); }
    void mouseDown (const juce::MouseEvent&) override { notify (true); }
    void mouseDrag (const juce::MouseEvent&) override { notify (true); }
    void mouseUp (const juce::MouseEvent&) override { notify (true); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { notify (true); }

private:
    void notify (bool buttonOrWheel)
    {
        if (onActivity)
            onActivity();
        if (buttonOrWheel && onButtonOrWheel)
            onButtonOrWheel();
    }
};
