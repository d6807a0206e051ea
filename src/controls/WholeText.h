#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One line of text in a small control, kept whole: a musician must read "+100%" or "Midi Aftertouch" in full, not
// "+.." or "Midi Af...". Text that the control's own box holds (squashed sideways at most to the framework's usual
// 0.7) is laid out exactly as the framework fits it. Any other text may use the control's widest box, squashed
// further, then at a smaller height; only text that fits in none of these is cut with an ellipsis.
namespace WholeText
{
// Narrower than this, letters run into each other.
inline constexpr float kSmallestSquash = 0.6f;
// Below this height the small controls' text is no longer legible.
inline constexpr float kSmallestHeight = 8.0f;

// The glyphs of `text` on one line: in `box` when it holds them as the framework fits text, else in `widest`
// (centred on the same line as `box`), squashed and then shrunk as above.
juce::GlyphArrangement arrange (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                                juce::Rectangle<float> widest, juce::Justification justification);

// The text on two lines split at a space, each line centred in its half of `area` and fitted as above (squashed, then
// shrunk, never under kSmallestHeight); nothing when no split fits so.
juce::GlyphArrangement arrangeOnTwoLines (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                          juce::Justification justification);

// The text the glyphs spell, spaces included (a line break reads as one): an ellipsis shows as a text that differs
// from the one asked for.
juce::String spelledText (juce::GlyphArrangement glyphs);

// A combo box's text label, laid out by the rule above: its box is inside the label's border, its widest box is the
// whole label less 1 px on each side. A text that one line would cut takes two where the label is tall enough for two
// lines of the smallest height. Labels with room for more than one line of their font keep the framework's layout.
juce::GlyphArrangement arrangeLabel (juce::Label& label);
// Whether the label shows its whole text.
bool showsWhole (juce::Label& label);
// Draws a label as the framework does, with its text laid out by `arrangeLabel`.
void drawLabel (juce::Graphics& g, juce::Label& label);
} // namespace WholeText
