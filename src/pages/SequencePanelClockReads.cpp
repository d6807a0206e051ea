/*
 * Fits up to 32 circles into an area with 2 pixel gaps, and finds the circle under a point by
 * dividing by the same pitch.
 */
#include "pages/SequencePanelClockReads.h"

#include <algorithm>

ClockReadGrid layOutClockReads (juce::Rectangle<int> area, int readCount)
{
    ClockReadGrid grid;
    const int n = std::min (readCount, 32);
    if (area.isEmpty() || n <= 0)
        return grid;
    const int rows = (n + 7) / 8;
    // Sixteen reads in 160 by 40 make two rows: the height allows 19, the width 18 after seven
    // gaps, so the diameter is 18.
    int d = std::min ((area.getHeight() - 2 * rows + 2) / rows, (area.getWidth() - 14) / 8);
    if (d < 5)
        d = 4;
    grid.count = n;
    grid.diameter = d;
    grid.pitch = d + 2;
    grid.origin = area.getPosition();
    return grid;
}

int clockReadIndexAt (const ClockReadGrid& grid, juce::Point<int> point)
{
    if (grid.count <= 0 || grid.pitch <= 0)
        return -1;
    const int dx = point.x - grid.origin.x, dy = point.y - grid.origin.y;
    if (dx < 0 || dy < 0)
        return -1;
    const int column = dx / grid.pitch, row = dy / grid.pitch;
    // With diameter 18 and pitch 20, dx = 39 is column 1 with remainder 19, which is in the gap.
    if (column >= 8 || dx - column * grid.pitch >= grid.diameter || dy - row * grid.pitch >= grid.diameter)
        return -1;
    const int index = row * 8 + column;
    return index < grid.count ? index : -1;
}
