#pragma once

#include "controls/LitButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The sequence panel's own small controls. Both knobs keep their value in an inner
// rotary slider that draws nothing; the knob forwards the mouse to it and paints itself.

// True when the text holds a note-value symbol (breve to sixty-fourth note).
bool isMusicalDurationGlyph (const juce::String& text);

// Draws no rotary slider: the knobs paint themselves.
struct SequenceKnobTransparentLF : juce::LookAndFeel_V4
{
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};

// A round knob with an optional title above its value text; note values are drawn
// in the notation font. Shift-click flips a toggle state instead of pressing.
class SequenceKnobWithLabel : public juce::Component, public juce::SettableTooltipClient
{
public:
    SequenceKnobWithLabel (juce::String title, std::function<juce::String (int)> valueText);
    ~SequenceKnobWithLabel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The text under the title (or alone) for the current value.
    juce::String getValueText() const;
    // The font of a value text in a drawing square of side d.
    static juce::Font valueFont (const juce::String& text, float d, bool withTitle);

    std::function<void (int)> onValueChange;
    bool toggled = false;
    std::function<void()> onToggle;
    SequenceKnobTransparentLF transparentLookAndFeel;
    juce::Slider slider;
    juce::String title;
    std::function<juce::String (int)> valueText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceKnobWithLabel)
};

// A grey round knob with an optional title. The panel colours it teal while it shows
// a direction bank and light while it routes the last played note; a press that does
// not move 4 pixels is a click.
class SequenceGreyCircleKnob : public juce::Component
{
public:
    SequenceGreyCircleKnob();
    ~SequenceGreyCircleKnob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the knob shows: the title, a line break and the value, or the value alone.
    juce::String getDisplayText() const;

    std::function<void (int)> onValueChange;
    std::function<void()> onClick;
    std::function<juce::String (int)> valueText;
    SequenceKnobTransparentLF transparentLookAndFeel;
    juce::Slider slider;
    juce::String title;
    bool highlighted = false;
    bool bankMode = false;

private:
    juce::Point<float> pressPosition;
    bool dragged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceGreyCircleKnob)
};

// A bank button that also reports double-clicks; the global and the selected bank are lit.
class SequenceBankButton : public LitButton
{
public:
    using LitButton::LitButton;
    ~SequenceBankButton() override;

    void mouseDoubleClick (const juce::MouseEvent& e) override;

    std::function<void()> onDoubleClick;
};
