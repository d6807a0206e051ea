#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small box showing a voice count; dragging it up adds a voice every 3 px, a wheel notch moves it by one.
class PolyphonyCountBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    PolyphonyCountBox();
    ~PolyphonyCountBox() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Fires only when a gesture changes the count.
    std::function<void (int)> onValueChange;
    int minimum = 1;
    int maximum = 128;
    int count = 128;
    int dragStartValue = 128;

    // Without firing; each change repaints.
    void setRange (int newMinimum, int newMaximum);
    void setCount (int newCount);

private:
    void changeTo (int newCount);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolyphonyCountBox)
};
