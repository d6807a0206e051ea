#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

// The arithmetic of the statistics strip, free of any component so it can be checked by tables.
namespace StatsStrip
{
// Octaves spanned and notes counted; both -1 when there is nothing to show.
struct Readout
{
    int octaveSpan = -1;
    int noteCount = -1;

    bool isShown() const { return octaveSpan >= 0 && noteCount >= 0; }
    bool operator== (const Readout&) const = default;
};

// Walks the (repeating) interval list for noteCount - 1 steps and rounds the range of the running sum up to whole
// octaves. No notes or no intervals (a void pattern) show nothing.
Readout computeReadout (int noteCount, const std::vector<int>& intervals);

// The four pane buttons, left to right, at the right end of the strip.
std::array<juce::Rectangle<int>, 4> layoutPaneButtons (juce::Rectangle<int> strip);

// The readout's area: from 5 px in to 6 px before the first button, 2 px in from top and bottom.
juce::Rectangle<float> textArea (juce::Rectangle<int> strip, int firstButtonX);

// Width of a text at a font height.
using MeasureText = std::function<float (const juce::String& text, float fontHeight)>;

// Where the head ("[ 2 oct | 7 "), the eighth-note glyph and the tail (" ]") go in the area.
struct TextPlacement
{
    float fontHeight = 11.0f;
    juce::Rectangle<float> head, glyph, tail;
};

constexpr float kFontHeight = 11.0f;
constexpr float kMinimumFontHeight = 8.0f; // no text under 8 px; a narrower strip clips the readout
constexpr float kGlyphWidthPerFontHeight = 1.25f;

// The font shrinks in proportion when the three do not fit, never below 8.
TextPlacement placeText (juce::Rectangle<float> area, const juce::String& head, const juce::String& tail,
                         const MeasureText& measure);

juce::String headText (const Readout& readout);
inline const char* tailText()
{
    return " ]";
}
inline const char* emptyText()
{
    return "[ -- ]";
}
} // namespace StatsStrip
