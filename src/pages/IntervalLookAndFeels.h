#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Intervals page's row controls look like ink on paper: no frames, no arrows, a faint pencil highlight under
// the pointer, and the ottava drawn as its notation glyph. The page owns one of each, declared before its rows so
// that they outlive the controls wearing them.
namespace intervallook
{
// Dark enough to stand 4.5 times brighter-than-darker against every part of the paper.
const juce::Colour ink (0xff1c130c);
// How tall an ottava sign grows in a wide box.
constexpr float kLargestOttavaHeight = 11.0f;
const juce::Colour handleBlue (0xff3ab0e4);

// The property on an ottava box that tells the look whether its row points up (absent counts as up).
const juce::Identifier ottavaDirUpProperty ("ottavaDirUp");

// The ottava sign of a box's selected id (2: one octave, 3: two octaves) and direction, or 0 for none.
wchar_t ottavaGlyphFor (int selectedId, bool up);

// The text that stands in for a glyph where its outline cannot be drawn.
juce::String ottavaFallbackText (wchar_t glyph);
} // namespace intervallook

// The direction buttons: the arrow in bold ink, dimmed when disabled.
class ManuscriptTextButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

// The ottava boxes draw their value themselves: the notation glyph, or its text, or "-" for none.
class OttavaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Gives the outline of a notation glyph at font height 1; false when the font cannot give it.
    using GlyphOutline = std::function<bool (wchar_t, juce::Path&)>;

    OttavaLookAndFeel();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    GlyphOutline glyphOutline;
};

// The interval boxes: the interval's text in bold ink, no arrow, no outline.
class NoArrowComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};
