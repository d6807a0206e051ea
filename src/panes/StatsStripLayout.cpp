/*
 * Works out what the statistics strip shows and where, as pure functions of their arguments. The
 * buttons are placed first at the right end; the left edge of the first one then bounds the text
 * area, in which head, glyph and tail are laid side by side. Undersized strips give empty
 * rectangles, not negative sizes.
 */
#include "panes/StatsStripLayout.h"

#include <algorithm>

namespace StatsStrip
{
Readout computeReadout (int noteCount, const std::vector<int>& intervals)
{
    if (noteCount <= 0 || intervals.empty())
        return {};

    // Both extremes start at 0, the first note's own position, so a single note spans 0 octaves
    // and is still shown.
    int sum = 0, highest = 0, lowest = 0;
    for (int step = 0; step < noteCount - 1; ++step)
    {
        sum += intervals[(size_t) step % intervals.size()];
        highest = std::max (highest, sum);
        lowest = std::min (lowest, sum);
    }
    // Adding 11 before the integer division rounds up: a range of 12 semitones gives 23 / 12 = 1,
    // a range of 13 gives 24 / 12 = 2.
    return {(highest - lowest + 11) / 12, noteCount};
}

std::array<juce::Rectangle<int>, 4> layoutPaneButtons (juce::Rectangle<int> strip)
{
    const int innerWidth = std::max (0, strip.getWidth() - 10);
    const int innerHeight = std::max (0, strip.getHeight() - 4);
    const juce::Rectangle<int> inner (strip.getX() + 5, strip.getY() + 2, innerWidth, innerHeight);
    const int size = std::min (inner.getHeight(), 22);

    // Four squares plus three 4 px gaps: at size 22 that is 100 px, kept against the right edge.
    // In a narrower strip the row takes the whole inner width and the later buttons shrink, down
    // to zero width.
    auto row = inner.withLeft (inner.getRight() - std::min (inner.getWidth(), 4 * size + 12));
    std::array<juce::Rectangle<int>, 4> buttons;
    for (auto& button : buttons)
    {
        button = row.removeFromLeft (std::min (row.getWidth(), size));
        row.removeFromLeft (std::min (row.getWidth(), 4));
    }
    return buttons;
}

juce::Rectangle<float> textArea (juce::Rectangle<int> strip, int firstButtonX)
{
    const float left = (float) strip.getX() + 5.0f;
    const float right = std::max ((float) strip.getX(), (float) firstButtonX - 6.0f);
    return {left, (float) strip.getY() + 2.0f, std::max (0.0f, right - left),
            std::max (0.0f, (float) strip.getHeight() - 4.0f)};
}

TextPlacement placeText (juce::Rectangle<float> area, const juce::String& head, const juce::String& tail,
                         const MeasureText& measure)
{
    TextPlacement placement;
    float height = kFontHeight;
    const float needed = height * kGlyphWidthPerFontHeight + measure (head, height) + measure (tail, height);
    // With 88 px needed at height 11, an 80 px area gives 11 * 80 / 88 = 10, while a 50 px area
    // would give 6.25 and stops at 8.
    if (area.getWidth() > 1.0f && needed > area.getWidth())
        height = std::max (kMinimumFontHeight, height * area.getWidth() / std::max (1.0f, needed));

    placement.fontHeight = height;
    // Measured again at the final height, since glyph widths need not scale exactly. At the
    // minimum height the pieces can run past the area, so the caller has to clip.
    const float headWidth = measure (head, height);
    const float glyphWidth = height * kGlyphWidthPerFontHeight;
    placement.head = area.withWidth (headWidth);
    placement.glyph = area.withX (area.getX() + headWidth).withWidth (glyphWidth);
    placement.tail = area.withX (placement.glyph.getRight()).withWidth (measure (tail, height));
    return placement;
}

juce::String headText (const Readout& readout)
{
    return "[ " + juce::String (readout.octaveSpan) + " oct | " + juce::String (readout.noteCount) + " ";
}
} // namespace StatsStrip
