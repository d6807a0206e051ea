/*
 * Turns text into positioned boxes, measuring widths only through the caller's function. The
 * pattern readout gives one box per line; the manual readout gives one per word, since bold and
 * plain words can share a line. Both step down by kLineHeight but end differently: the first keeps
 * filling its last line, the second stops placing.
 */
#include "panes/TextPaneLayout.h"

#include <algorithm>

namespace TextPane
{
juce::Rectangle<float> contentArea (int width, int height)
{
    // A 100 by 50 pane gives 90 by 44; the clamps keep a tiny pane from going negative.
    return {5.0f, 3.0f, (float) std::max (0, width - 10), (float) std::max (0, height - 6)};
}

std::vector<PlacedText> layoutPatternReadout (const juce::StringArray& names, juce::Rectangle<float> area,
                                              const MeasureWidth& measure)
{
    const float x = area.getX(), w = area.getWidth();
    if (names.isEmpty())
        return {{"[ ]", {x, area.getY(), w, kLineHeight}, true}};

    juce::StringArray tokens;
    tokens.add ("[");
    tokens.addArray (names);
    tokens.add ("(" + names[0] + ")");
    tokens.add ("]");

    std::vector<PlacedText> lines;
    juce::String line;
    float y = area.getY();
    for (const auto& token : tokens)
    {
        if (line.isNotEmpty())
        {
            const auto candidate = line + " " + token;
            // Tests the current line's bottom, not the next one's: with area top 3 and bottom 47,
            // lines start at 3, 17, 31 and 45, and the last stays open because 59 > 47.
            if (measure (candidate, true) > w && y + kLineHeight <= area.getBottom())
            {
                lines.push_back ({line, {x, y, w, kLineHeight}, true});
                line.clear();
                y += kLineHeight;
            }
        }
        line = line.isEmpty() ? token : line + " " + token;
    }
    if (line.isNotEmpty())
        lines.push_back ({line, {x, y, w, kLineHeight}, true});
    return lines;
}

std::vector<PlacedText> layoutManualReadout (const juce::String& title, const juce::String& body,
                                             juce::Rectangle<float> area, const MeasureWidth& measure)
{
    std::vector<PlacedText> placed;
    juce::Point<float> pen = area.getTopLeft();

    // False once a unit no longer fits: nothing after it is placed.
    const auto place = [&] (const juce::String& unit, bool bold)
    {
        if (unit.isEmpty())
            return true;
        const auto drawn = unit + " ";
        const float width = measure (drawn, bold);
        // A word wider than the area stays put at the line start, where wrapping would only leave
        // a blank line; its box is clipped below.
        if (pen.x > area.getX() && pen.x + width > area.getRight())
            pen = {area.getX(), pen.y + kLineHeight};
        if (pen.y + kLineHeight > area.getBottom())
            return false;
        placed.push_back ({drawn, {pen.x, pen.y, std::min (area.getRight() - pen.x, width), kLineHeight}, bold});
        pen.x += width;
        return true;
    };

    // The title flows word by word too, so that a long one wraps instead of being cut at the right edge.
    auto titleWords = juce::StringArray::fromTokens (title.trim(), " ", "");
    titleWords.removeEmptyStrings();
    // The colon joins the last word before measuring, so it cannot wrap alone.
    for (int index = 0; index < titleWords.size(); ++index)
        if (!place (titleWords[index] + (index == titleWords.size() - 1 ? ":" : ""), true))
            return placed;

    const auto flowing = body.trim().replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ').trim();
    for (const auto& word : juce::StringArray::fromTokens (flowing, " ", ""))
        if (word.isNotEmpty() && !place (word, false))
            break;
    return placed;
}
} // namespace TextPane
