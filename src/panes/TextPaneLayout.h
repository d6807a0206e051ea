#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Where the pattern text pane's two readouts put their text, free of any component so tables can check it.
namespace TextPane
{
struct PlacedText
{
    juce::String text;
    juce::Rectangle<float> bounds;
    bool bold = false;
};

// Width of a text in the bold or the plain readout font.
using MeasureWidth = std::function<float (const juce::String& text, bool bold)>;

constexpr float kFontHeight = 13.0f;
constexpr float kLineHeight = kFontHeight + 1.0f;

// "[", the names, the first name in parentheses and "]", flowed into lines. A line that would pass the bottom is
// never closed: the rest joins it and the drawing cuts it at the right edge. No names read "[ ]".
std::vector<PlacedText> layoutPatternReadout (const juce::StringArray& names, juce::Rectangle<float> area,
                                              const MeasureWidth& measure);

// The title's words with a colon in bold, then the body's words, as one paragraph placed until a word does not fit.
std::vector<PlacedText> layoutManualReadout (const juce::String& title, const juce::String& body,
                                             juce::Rectangle<float> area, const MeasureWidth& measure);

// The content area inside a pane of this size.
juce::Rectangle<float> contentArea (int width, int height);
} // namespace TextPane
