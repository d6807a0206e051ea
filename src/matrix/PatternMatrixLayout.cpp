#include "matrix/PatternMatrixLayout.h"

#include <algorithm>

namespace patternmatrix
{
namespace
{
constexpr int kTop = 76;
constexpr int kLeft = 6;
constexpr int kSideColumn = 182; // the side panel's 170 px, its gap and the page's margins
constexpr int kMaxStripWidth = 524;
constexpr int kStripHeight = 25;
// Boxes of 19 px and knobs of 17 px still show their text at 8 px; a shorter page scrolls the rows.
constexpr int kSmallestStripHeight = 21;
constexpr int kStripGap = 3;
// A row with every control shown (menu, source, cadence mode, detail, amount, bank target, both range knobs and their
// gaps) and a destination box that still shows its text: a narrower page scrolls the rows sideways.
constexpr int kSmallestDestinationWidth = 64;
constexpr int kSmallestStripWidth =
    3 + 18 + 3 + 62 + 3 + 54 + 3 + 30 + 3 + 22 + 3 + kSmallestDestinationWidth + 3 + 42 + 3 + 22 + 2 + 22 + 3;

// The width the page gives the strips, and the width they take (never under the floor).
int roomForStrips (int pageWidth)
{
    return std::min (std::max (pageWidth - kSideColumn, 4), kMaxStripWidth) - 4;
}

int stripWidth (int pageWidth)
{
    return std::max (roomForStrips (pageWidth), kSmallestStripWidth);
}

int stripHeight (int pageHeight)
{
    const int available = pageHeight - 82;
    return std::clamp ((available - 7 * kStripGap) / 8, kSmallestStripHeight, kStripHeight);
}

juce::Rectangle<int> stripBounds (int pageWidth, int pageHeight, int row)
{
    const int height = stripHeight (pageHeight);
    return {kLeft, kTop + row * (height + kStripGap), stripWidth (pageWidth), height};
}

// A combo box or button fills the strip's height but one pixel above and below; a knob sits one pixel inside that.
juce::Rectangle<int> boxIn (juce::Rectangle<int> strip, juce::Rectangle<int> column)
{
    return {column.getX(), strip.getY() + 1, column.getWidth(), std::max (0, strip.getHeight() - 2)};
}

// A knob takes the box's height: its value is written under its circle.
juce::Rectangle<int> knobIn (juce::Rectangle<int> strip, juce::Rectangle<int> cell)
{
    return boxIn (strip, cell).reduced (1, 0);
}
} // namespace

RowLayout rowLayout (int pageWidth, int pageHeight, int row, bool cadenceModeShown, bool bankTargetShown)
{
    RowLayout layout;
    layout.strip = stripBounds (pageWidth, pageHeight, std::clamp (row, 0, 7));
    auto inner = layout.strip.reduced (3, 0);
    const auto gap = [&inner] (int width) { inner.removeFromLeft (width); };

    layout.menuButton = boxIn (layout.strip, inner.removeFromLeft (18));
    gap (3);
    layout.source = boxIn (layout.strip, inner.removeFromLeft (62));
    gap (3);
    if (cadenceModeShown)
    {
        layout.cadenceMode = boxIn (layout.strip, inner.removeFromLeft (54));
        gap (3);
    }
    layout.detail = boxIn (layout.strip, inner.removeFromLeft (cadenceModeShown ? 30 : 48));
    gap (3);
    layout.amount = knobIn (layout.strip, inner.removeFromLeft (22));
    gap (3);

    const auto maxCell = inner.removeFromRight (22);
    inner.removeFromRight (2);
    const auto minCell = inner.removeFromRight (22);
    inner.removeFromRight (3);
    layout.rangeMax = knobIn (layout.strip, maxCell);
    layout.rangeMin = knobIn (layout.strip, minCell);
    layout.choose = boxIn (layout.strip, minCell.getUnion (maxCell));

    if (bankTargetShown)
    {
        layout.bankTarget = boxIn (layout.strip, inner.removeFromRight (42));
        inner.removeFromRight (3);
    }
    layout.destination = boxIn (layout.strip, inner);
    return layout;
}

int rowsHeight (int pageHeight)
{
    return 8 * stripHeight (pageHeight) + 7 * kStripGap;
}

juce::Rectangle<int> rowsViewport (int pageWidth, int pageHeight, int scrollBarThickness)
{
    // The strips, a margin and room for the scroll bar right of them, never over the side panel.
    const int width =
        std::min (std::max (0, pageWidth - 4), kLeft + roomForStrips (pageWidth) + 2 + scrollBarThickness);
    return {0, kTop, std::max (0, width), std::max (0, pageHeight - kTop - 4)};
}

int rowsWidth (int pageWidth)
{
    return kLeft + stripWidth (pageWidth) + 2;
}

int smallestPageHeightShowingOneRow (int pageWidth, int scrollBarThickness)
{
    // So short a page scrolls its rows downwards, and that bar takes the width from the strips.
    const auto port = rowsViewport (pageWidth, 10000, scrollBarThickness);
    const bool sideways = rowsWidth (pageWidth) > port.getWidth() - scrollBarThickness;
    return kTop + kSmallestStripHeight + kStripGap + (sideways ? scrollBarThickness : 0) + 4;
}

juce::Rectangle<int> panelBounds (int pageWidth, int pageHeight)
{
    return {4, kTop, std::max (0, pageWidth - 8), std::max (0, pageHeight - kTop - 4)};
}
} // namespace patternmatrix
