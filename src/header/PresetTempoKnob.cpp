/*
 * Joins a rotary slider and a text label into one control whose label switches between a resting
 * text and the current value. The knob listens to its slider for value changes and drag ends, and
 * to the mouse on both children, so entering or leaving either child reaches the same two
 * handlers. A value change rewrites the label first and then reports the integer through
 * onValueChange.
 */
#include "header/PresetTempoKnob.h"

#include "controls/RoundDrawing.h"

namespace
{
using RoundDrawing::kPi;
constexpr int kLabelHeight = 14;
} // namespace

PresetTempoKnob::PresetTempoKnob() : labelFn ([] (int value) { return juce::String (value); })
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from the top: 1.25 pi is 225 degrees (lower left) and 2.75 pi is 495
    // degrees (lower right), a sweep of 270 degrees. The last argument makes a drag stop at either
    // end instead of wrapping round.
    slider.setRotaryParameters (1.25f * kPi, 2.75f * kPi, true);
    slider.setLookAndFeel (&lookAndFeel);
    slider.addListener (this);
    // The knob's own enter and exit decide the label, wherever inside it the pointer is.
    slider.addMouseListener (this, false);
    addAndMakeVisible (slider);

    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    // Courier New is not on every system and the framework substitutes no family.
    label.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setBorderSize ({}); // the knob is as narrow as its dial: "+7 st" needs every pixel
    label.addMouseListener (this, false);
    addAndMakeVisible (label);
}

PresetTempoKnob::~PresetTempoKnob()
{
    slider.removeListener (this);
    // Detached while both members still exist.
    slider.setLookAndFeel (nullptr);
}

void PresetTempoKnob::setLabelFn (const juce::String& name, std::function<juce::String (int)> formatter,
                                  bool alwaysShow)
{
    labelText = name;
    labelFn = std::move (formatter);
    alwaysShowValue = alwaysShow;
    // Name, formatter and flag must be stored before this line, since valueText() calls the new
    // formatter.
    label.setText (alwaysShowValue ? valueText() : labelText, juce::dontSendNotification);
}

void PresetTempoKnob::setTooltip (const juce::String& text)
{
    slider.setTooltip (text);
    label.setTooltip (text);
}

juce::String PresetTempoKnob::valueText() const
{
    // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. An empty formatter falls back
    // to the plain number.
    return labelFn != nullptr ? labelFn ((int) slider.getValue()) : juce::String ((int) slider.getValue());
}

void PresetTempoKnob::showRestingText()
{
    label.setText (alwaysShowValue ? valueText() : labelText, juce::dontSendNotification);
}

void PresetTempoKnob::mouseEnter (const juce::MouseEvent&)
{
    label.setText (valueText(), juce::dontSendNotification);
}

// During a drag the pointer may leave the knob and the value stays visible; sliderDragEnded() then
// restores the resting text.
void PresetTempoKnob::mouseExit (const juce::MouseEvent&)
{
    // Moving between the dial and the label stays inside the knob.
    if (!isMouseOver (true) && !slider.isMouseButtonDown())
        showRestingText();
}

void PresetTempoKnob::sliderDragEnded (juce::Slider*)
{
    if (!isMouseOver (true))
        showRestingText();
}

void PresetTempoKnob::sliderValueChanged (juce::Slider*)
{
    const int value = (int) slider.getValue();
    label.setText (labelFn != nullptr ? labelFn (value) : juce::String (value), juce::dontSendNotification);
    if (onValueChange)
        onValueChange (value);
}

void PresetTempoKnob::resized()
{
    auto area = getLocalBounds();
    // The label is served first: a height of 40 gives it 14 and the dial 26, while a height of 10
    // leaves the dial nothing.
    label.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), kLabelHeight)));
    slider.setBounds (area);
}
