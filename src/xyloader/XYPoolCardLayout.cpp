/*
 * Places one pool card by finding its corner in a grid of two columns of four, then carving widths
 * off its right end until the sources piece keeps the remainder.
 */
#include "xyloader/XYPoolCardLayout.h"

#include <algorithm>

namespace
{
constexpr int kTallestCardPitch = 24;
}

XYPoolCardLayout poolCardLayout (juce::Rectangle<int> cardsArea, int pool, bool toggle, int lines, int firstLine)
{
    const int columnWidth = std::max (0, (cardsArea.getWidth() - 28) / 2);
    const int pitch = cardsArea.getHeight() <= 8
                          ? 0
                          : std::min ((cardsArea.getHeight() - 8) / std::max (lines, 1), kTallestCardPitch);
    const int column = pool / 4;
    const int line = pool % 4 - firstLine;
    const int x = cardsArea.getX() + 13 + column * (std::max (1, columnWidth) + 12);
    const int y = cardsArea.getY() + 7 + line * std::max (1, pitch);
    const int height = std::max (0, pitch - 9);

    // Each piece is taken from the right end of what is left, followed leftwards by a 3 px gap.
    juce::Rectangle<int> rest (x, y, std::max (0, columnWidth - 10), height);
    const auto takeRight = [&rest] (int width)
    {
        // Minimum widths yield to the space left, so on a narrow card the leftmost pieces run out
        // first.
        width = std::clamp (width, 0, rest.getWidth());
        return rest.removeFromRight (width);
    };
    const auto gap = [&rest] { rest.removeFromRight (std::min (3, rest.getWidth())); };

    XYPoolCardLayout layout;
    // Fractions are of the remaining width: 300 gives 42 here, then 255 / 5 = 51 for the
    // evaluation.
    layout.midiOut = takeRight (std::clamp (rest.getWidth() / 7, 42, 54));
    gap();
    layout.evaluation = takeRight (std::clamp (rest.getWidth() / 5, 48, 62));
    gap();
    layout.outputBehaviour = takeRight (std::clamp (rest.getWidth() / 3, 68, 88));
    gap();
    if (toggle)
    {
        layout.toggleKnob = takeRight (28);
        gap();
    }
    layout.inputRule = takeRight (std::clamp (rest.getWidth() / 3, 48, 62));
    gap();
    layout.sources = rest;
    return layout;
}
