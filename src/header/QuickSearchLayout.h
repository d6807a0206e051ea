#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the search list of a type-to-search menu goes and how many rows it shows. Pure functions; all sizes are
// whole pixels.
namespace QuickSearchLayout
{
inline constexpr int narrowTargetWidth = 299; // up to this width the rows are at least as wide as the target

// The ideal width of the longest text, widened to the target when the target is narrow.
int rowWidthFor (int idealWidth, int targetWidth);

// n result rows (at most maxVisibleRows), a row for the search field and half a row of gap between them.
int wantedHeight (int matchCount, int maxVisibleRows, int rowHeight);

// Result rows that fit in the space: at least 1 and at most the rows wanted, 0 when nothing matched.
int rowsThatFit (int space, int wanted, int rowHeight, int rowsWanted);

struct Placement
{
    int openDirection = 1; // 1 below the target, -1 above it
    int visibleRows = 0;
    juce::Rectangle<int> bounds; // on screen
    bool searchRowAtBottom = false;
};

// Opens upward when the room below is less than 0.8 x the room above within the display's user area.
Placement placeWindow (int matchCount, int maxVisibleRows, int rowWidth, int rowHeight, juce::Rectangle<int> target,
                       juce::Rectangle<int> userArea, bool searchFieldAtBottom);

// Inside the window (height h): the search row, result row j, the separator's y and the "(no match)" row.
juce::Rectangle<int> searchRowBounds (const Placement& placement, int rowHeight);
juce::Rectangle<int> resultRowBounds (const Placement& placement, int rowHeight, int row);
int separatorY (const Placement& placement, int rowHeight);
juce::Rectangle<int> noMatchRowBounds (const Placement& placement, int rowHeight);
} // namespace QuickSearchLayout
