#include "matrix/PatternMatrixLayout.h"

#include <algorithm>

namespace patternmatrix
{
namespace
{
// The rows start 2 px below the page's body.
constexpr int kBelowBodyTop = 2;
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

int rowsTop (Page page)
{
    return page.bodyTop + kBelowBodyTop;
}

// What the page gives the strips below their top: all but its 4 px bottom margin and 2 px below the strips.
int stripHeight (Page page)
{
    const int available = page.height - rowsTop (page) - 6;
    return std::clamp ((available - 7 * kStripGap) / 8, kSmallestStripHeight, kStripHeight);
}

juce::Rectangle<int> stripBounds (Page page, int row)
{
    const int height = stripHeight (page);
    return {kLeft, rowsTop (page) + row * (height + kStripGap), stripWidth (page.width), height};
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

RowLayout rowLayout (Page page, int row, bool cadenceModeShown, bool bankTargetShown)
{
    RowLayout layout;
    layout.strip = stripBounds (page, std::clamp (row, 0, 7));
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

int rowsHeight (Page page)
{
    return 8 * stripHeight (page) + 7 * kStripGap;
}

juce::Rectangle<int> rowsViewport (Page page, int scrollBarThickness)
{
    // The strips, a margin and room for the scroll bar right of them, never over the side panel.
    const int width =
        std::min (std::max (0, page.width - 4), kLeft + roomForStrips (page.width) + 2 + scrollBarThickness);
    const int top = rowsTop (page);
    return {0, top, std::max (0, width), std::max (0, page.height - top - 4)};
}

int rowsWidth (int pageWidth)
{
    return kLeft + stripWidth (pageWidth) + 2;
}

int smallestPageHeightShowingOneRow (Page page, int scrollBarThickness)
{
    // So short a page scrolls its rows downwards, and that bar takes the width from the strips.
    page.height = 10000;
    const auto port = rowsViewport (page, scrollBarThickness);
    const bool sideways = rowsWidth (page.width) > port.getWidth() - scrollBarThickness;
    return rowsTop (page) + kSmallestStripHeight + kStripGap + (sideways ? scrollBarThickness : 0) + 4;
}

juce::Rectangle<int> panelBounds (Page page)
{
    const int top = rowsTop (page);
    return {4, top, std::max (0, page.width - 8), std::max (0, page.height - top - 4)};
}
} // namespace patternmatrix
