#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the Intervals page puts its buttons, its row area and each row, and which row a point in the row area
// falls on. Pure functions of the page's size and the row area's size, so the layout is tested without a window.
namespace intervalpage
{
constexpr int kMinContentWidth = 452;
constexpr int kRowsPerColumn = 8;
constexpr int kColumns = 4;
constexpr int kCellHeight = 28;
// Rows never stand closer than this: 3 px between cells, as a full column stands at the window's own size. Where the
// row area is too short for a column at that pitch, it grows and the page scrolls.
constexpr int kSmallestRowPitch = 31;
constexpr int kSmallestButtonHeight = 14; // a "+" or "-" button shorter than this stands beside the other
constexpr int kHandleCentreX = 19;
constexpr float kHandleRadius = 0.36f * 12.0f;
constexpr float kHandleHitRadius = kHandleRadius + 4.0f;

struct PageLayout
{
    juce::Rectangle<int> removeButton, addButton, viewport;
    // The row area's size, and the part of its height that the viewport shows at once.
    int rowAreaWidth = 0, rowAreaHeight = 0, shownRowHeight = 0;
    bool horizontalScrollBar = false, verticalScrollBar = false;
};

// The page's layout at W x H with `rowCount` rows in use; scrollBarThickness is the viewport's, taken off the shown
// height when the horizontal bar is needed and off the row area's width when the vertical one is.
PageLayout computePageLayout (int width, int height, int scrollBarThickness, int rowCount);
// The least page height at a width that shows the first row whole in the row area.
int smallestHeightShowingOneRow (int width, int scrollBarThickness, int rowCount);

// The height of the row area: what the viewport shows, or more where the fullest column needs it to keep its rows
// kSmallestRowPitch apart.
int rowAreaHeightFor (int shownHeight, int rowCount);
// The distance from one row's top to the next in a row area of that height.
double rowPitch (int rowAreaHeight);

// Column width CW of a row area RW wide (at least 1), and the span of a row's controls.
int columnWidth (int rowAreaWidth);
int elementSpan (int columnWidth);

// The cell of the k-th row in use (k from 0).
juce::Rectangle<int> cellForVisibleIndex (int index, int rowAreaWidth, int rowAreaHeight);

// The cell of interval row 1..count, or (-1000, -1000, 10, 10) for a row not in use.
juce::Rectangle<int> getRowBoundsForSlot (int row, int rowAreaWidth, int rowAreaHeight, int count);

// The interval row (1..count) under a point of the row area, or -1 for none: a gap between columns, below the
// eighth row, or past the last row. The lower part of a cell already counts as the row below.
int getSlotForPosition (juce::Point<float> point, int rowAreaWidth, int rowAreaHeight, int count);

// A row's controls end at its element span: the interval box, then the direction arrow and the ottava sign.
constexpr int kDirectionButtonWidth = 12;
constexpr int kOttavaBoxWidth = 25;

struct RowElements
{
    juce::Rectangle<int> intervalBox, directionButton, ottavaBox;
};

// A row's three controls, from its cell.
RowElements rowElements (juce::Rectangle<int> cell, int rowAreaWidth);

// The row whose handle centre lies within the handle's reach of a point, first in row order, or -1.
int rowForHandleAt (juce::Point<float> point, int rowAreaWidth, int rowAreaHeight, int count);
} // namespace intervalpage
