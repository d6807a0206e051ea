#pragma once

#include "header/PresetHeaderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The header's small rotary knob (Tempo, Transpose) with a 14-pixel label under it. The label shows the value while
// the pointer is over the knob and on every change, and otherwise the knob's name, or the value when it is set to
// always show it.
class PresetTempoKnob : public juce::Component, private juce::Slider::Listener
{
public:
    PresetTempoKnob();
    ~PresetTempoKnob() override;

    // Called with the new value, rounded toward zero.
    std::function<void (int)> onValueChange;

    void setRange (double minimum, double maximum, double step) { slider.setRange (minimum, maximum, step); }
    void setValue (double value, juce::NotificationType notification) { slider.setValue (value, notification); }
    double getValue() const { return slider.getValue(); }

    void setLabelFn (const juce::String& name, std::function<juce::String (int)> formatter, bool alwaysShowValue);
    void setTooltip (const juce::String& text);

    juce::String getLabelText() const { return label.getText(); }
    juce::Slider& getSlider() { return slider; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    juce::String valueText() const;
    void showRestingText();

    PresetTempoLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::Label label;
    juce::String labelText{"Tempo"};
    std::function<juce::String (int)> labelFn;
    bool alwaysShowValue = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTempoKnob)
};
