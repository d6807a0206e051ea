/*
 * Works out where the search window opens and where its rows lie. placeWindow() picks the side,
 * fits the row count to the room there and returns a Placement with bounds in the target's
 * coordinates. The other rectangle functions read that Placement but answer relative to the
 * window's own top left corner, and need the same rowHeight to line up.
 */
#include "header/QuickSearchLayout.h"

namespace QuickSearchLayout
{
int rowWidthFor (int idealWidth, int targetWidth)
{
    // A target of 200 widens an ideal width of 120 to 200; a target of 400 leaves it at 120.
    if (targetWidth <= narrowTargetWidth && idealWidth < targetWidth)
        return targetWidth;
    return idealWidth;
}

int wantedHeight (int matchCount, int maxVisibleRows, int rowHeight)
{
    const int n = juce::jmin (matchCount, maxVisibleRows);
    // With rows of 20, five matches want (5 + 1) * 20 + 10 = 130. No matches still want 50, which
    // leaves a row for the "(no match)" text.
    return (juce::jmax (n, 1) + 1) * rowHeight + rowHeight / 2;
}

int rowsThatFit (int space, int wanted, int rowHeight, int rowsWanted)
{
    // Also keeps the division below from dividing by zero and the limits of jlimit in order.
    if (rowsWanted <= 0 || rowHeight <= 0)
        return 0;
    // With rows of 20, a space of 100 and 130 wanted, (100 - 20 - 10) / 20 gives 3 rows.
    const int fit = (juce::jmin (space, wanted) - rowHeight - rowHeight / 2) / rowHeight;
    return juce::jlimit (1, rowsWanted, fit);
}

Placement placeWindow (int matchCount, int maxVisibleRows, int rowWidth, int rowHeight, juce::Rectangle<int> target,
                       juce::Rectangle<int> userArea, bool searchFieldAtBottom)
{
    Placement placement;
    const int n = juce::jmax (0, juce::jmin (matchCount, maxVisibleRows));
    const int above = target.getY() - userArea.getY();
    const int below = userArea.getBottom() - target.getBottom();
    // With 500 above, 300 below opens upward and 450 below opens downward.
    placement.openDirection = (double) below < 0.8 * (double) above ? -1 : 1;
    const int space = placement.openDirection == 1 ? below : above;

    placement.visibleRows = rowsThatFit (space, wantedHeight (matchCount, maxVisibleRows, rowHeight), rowHeight, n);
    // Sized from the rows that fit, not from the whole space: 3 rows of 20 take 90 of 100. The
    // outer jmax keeps the height from going negative when the target lies beyond the user area.
    const int height = juce::jmax (
        0, juce::jmin (juce::jmax (placement.visibleRows, 1) * rowHeight + rowHeight + rowHeight / 2, space));
    const int top = placement.openDirection == 1 ? target.getBottom() : target.getY() - height;
    placement.bounds = {target.getX(), top, rowWidth, height};
    // Opening upward puts the search row at the edge that touches the target.
    placement.searchRowAtBottom = searchFieldAtBottom || placement.openDirection == -1;
    return placement;
}

juce::Rectangle<int> searchRowBounds (const Placement& placement, int rowHeight)
{
    const int y = placement.searchRowAtBottom ? placement.bounds.getHeight() - rowHeight : 0;
    return {0, y, placement.bounds.getWidth(), rowHeight};
}

juce::Rectangle<int> resultRowBounds (const Placement& placement, int rowHeight, int row)
{
    const int first = placement.searchRowAtBottom ? 0 : rowHeight + rowHeight / 2;
    return {0, first + row * rowHeight, placement.bounds.getWidth(), rowHeight};
}

int separatorY (const Placement& placement, int rowHeight)
{
    // The middle of the half-row gap: with rows of 20 the gap spans 20 to 30 and the line sits at
    // 25.
    const int fromEdge = rowHeight + rowHeight / 4;
    return placement.searchRowAtBottom ? placement.bounds.getHeight() - fromEdge : fromEdge;
}

juce::Rectangle<int> noMatchRowBounds (const Placement& placement, int rowHeight)
{
    const int y = placement.searchRowAtBottom ? 0 : placement.bounds.getHeight() - rowHeight;
    return {0, y, placement.bounds.getWidth(), rowHeight};
}
} // namespace QuickSearchLayout
