#include "pages/IntervalPageLayout.h"

#include <algorithm>
#include <cmath>

namespace intervalpage
{
namespace
{
// Nearest integer, halves to even.
int roundHalfEven (double value)
{
    const double floored = std::floor (value);
    const double fraction = value - floored;
    if (fraction > 0.5)
        return (int) floored + 1;
    if (fraction < 0.5)
        return (int) floored;
    return std::fmod (floored, 2.0) == 0.0 ? (int) floored : (int) floored + 1;
}
} // namespace

double rowPitch (int rowAreaHeight)
{
    // Spread so that the eighth row ends 3 px above the bottom, but never closer than the smallest pitch.
    return rowAreaHeight > 34 ? std::max ((rowAreaHeight - 34) / 7.0, (double) kSmallestRowPitch)
                              : (double) kSmallestRowPitch;
}

int rowAreaHeightFor (int shownHeight, int rowCount)
{
    const int fullestColumn = std::clamp (rowCount, 1, kRowsPerColumn);
    return std::max (shownHeight, (fullestColumn - 1) * kSmallestRowPitch + 3 + kCellHeight);
}

PageLayout computePageLayout (int width, int height, int scrollBarThickness, int rowCount)
{
    PageLayout layout;
    const int c = std::max (height - 8, 0);
    const int d = std::max (width - 8, 0);

    const int buttonWidth = std::max (std::min (d, 26), 2) - 2;
    layout.removeButton = {5, 5, buttonWidth, std::max (std::min (c, 28), 2) - 2};
    const int first = std::min (c, 28);
    const int gap = std::min (c - first, 3);
    const int remaining = c - first - gap;
    // A page too short to stack the two buttons at a usable height puts "+" beside "-", so both stay in reach.
    const bool sideBySide = remaining < kSmallestButtonHeight + 2 && d >= 2 * 26;
    if (sideBySide)
        layout.addButton = layout.removeButton.withX (5 + 26);
    else
        layout.addButton = {5, 5 + first + gap, buttonWidth, std::max (std::min (remaining, 28), 2) - 2};

    const int left = std::min (d, sideBySide ? 2 * 26 : 26);
    const int leftGap = std::min (d - left, 4);
    const int viewportWidth = d - left - leftGap;
    const int top = std::min (c, 18);
    layout.viewport = {left + leftGap + 4, top + 4, viewportWidth, c - top};

    // Each bar narrows what the other has room for: a vertical bar may bring the horizontal one, which shortens the
    // shown height but never takes the vertical bar away, so a second pass settles both.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int shownWidth = viewportWidth - (layout.verticalScrollBar ? scrollBarThickness : 0);
        layout.horizontalScrollBar = shownWidth < kMinContentWidth;
        layout.shownRowHeight =
            std::max (layout.viewport.getHeight() - (layout.horizontalScrollBar ? scrollBarThickness : 0), 0);
        layout.rowAreaHeight = rowAreaHeightFor (layout.shownRowHeight, rowCount);
        layout.verticalScrollBar = layout.rowAreaHeight > layout.shownRowHeight;
    }
    layout.rowAreaWidth =
        std::max (viewportWidth - (layout.verticalScrollBar ? scrollBarThickness : 0), kMinContentWidth);
    return layout;
}

int smallestHeightShowingOneRow (int width, int scrollBarThickness, int rowCount)
{
    // The shown height grows one pixel with each pixel of the page once the buttons have their room.
    const int rowBottom = cellForVisibleIndex (0, kMinContentWidth, 0).getBottom();
    int height = 0;
    while (height < 1000 && computePageLayout (width, height, scrollBarThickness, rowCount).shownRowHeight < rowBottom)
        ++height;
    return height;
}

int columnWidth (int rowAreaWidth)
{
    return std::max ((rowAreaWidth - 12) / 4, 1);
}

int elementSpan (int cw)
{
    return std::max (cw, 110);
}

juce::Rectangle<int> cellForVisibleIndex (int index, int rowAreaWidth, int rowAreaHeight)
{
    const int cw = columnWidth (rowAreaWidth);
    const int column = std::min (index / kRowsPerColumn, kColumns - 1);
    const int position = index % kRowsPerColumn;
    const int y =
        rowAreaHeight > 34 ? roundHalfEven (position * rowPitch (rowAreaHeight) + 3) : position * kSmallestRowPitch + 3;
    return {column * (cw + 4), y, cw, kCellHeight};
}

juce::Rectangle<int> getRowBoundsForSlot (int row, int rowAreaWidth, int rowAreaHeight, int count)
{
    if (row < 1 || row > count)
        return {-1000, -1000, 10, 10};
    return cellForVisibleIndex (row - 1, rowAreaWidth, rowAreaHeight);
}

int getSlotForPosition (juce::Point<float> point, int rowAreaWidth, int rowAreaHeight, int count)
{
    if (count <= 0)
        return -1;
    const double y = point.y - 3.0;
    const int position =
        rowAreaHeight > 34 ? roundHalfEven (y / rowPitch (rowAreaHeight)) : (int) (y / (double) kSmallestRowPitch);
    if (position < 0 || position >= kRowsPerColumn)
        return -1;
    const int pitch = columnWidth (rowAreaWidth) + 4;
    const int column = (int) (point.x / (float) pitch);
    if (column < 0 || column >= kColumns)
        return -1;
    if ((int) point.x - column * pitch >= columnWidth (rowAreaWidth))
        return -1;
    const int index = position + kRowsPerColumn * column;
    return index < count ? index + 1 : -1;
}

RowElements rowElements (juce::Rectangle<int> cell, int rowAreaWidth)
{
    const int span = elementSpan (columnWidth (rowAreaWidth));
    const int x = cell.getX();
    const int y = cell.getY();
    // The arrow needs little room; the ottava sign, a wide glyph, gets what it needs to stand 8 px tall.
    const int ottavaX = x + span - kOttavaBoxWidth;
    return {{x + 26, y, span - 64, kCellHeight},
            {ottavaX - kDirectionButtonWidth, y, kDirectionButtonWidth, kCellHeight},
            {ottavaX, y, kOttavaBoxWidth, kCellHeight}};
}

int rowForHandleAt (juce::Point<float> point, int rowAreaWidth, int rowAreaHeight, int count)
{
    for (int k = 0; k < count; ++k)
    {
        const auto cell = cellForVisibleIndex (k, rowAreaWidth, rowAreaHeight);
        const juce::Point<float> centre ((float) (cell.getX() + kHandleCentreX), (float) cell.getY() + 14.0f);
        if (centre.getDistanceFrom (point) <= kHandleHitRadius)
            return k + 1;
    }
    return -1;
}
} // namespace intervalpage
