#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the preset browser's button as bare bold text on the header's plaque: no background in any state, and a
// fainter text while disabled.
class PresetHeaderBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};

// Where the header knob's dial and cap sit in a slider area: the dial is the largest square in the area less one
// pixel each side, centred; the cap is the dial inset by 9 % of its diameter.
struct PresetKnobGeometry
{
    juce::Rectangle<float> dial;
    juce::Rectangle<float> cap;
};
PresetKnobGeometry presetKnobGeometry (float x, float y, float width, float height);

// The value arc on the cap from the start angle to the slider position; empty when it has no length.
juce::Path presetKnobValueArc (const PresetKnobGeometry& geometry, float startAngle, float endAngle, float position);
// The pointer from the cap's centre towards the slider position, ending where the value arc runs.
juce::Line<float> presetKnobPointer (const PresetKnobGeometry& geometry, float startAngle, float endAngle,
                                     float position);
// What the value arc and pointer are drawn in: dark on the light cap, so the position reads at a glance.
inline const juce::Colour kPresetKnobInk{0xe6221b14};

// The header's Tempo and Transpose dials: a dark disc, a light grey cap, a dark value arc and pointer; no text.
class PresetTempoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
