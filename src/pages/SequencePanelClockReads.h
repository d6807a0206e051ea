#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the clock-read circles sit: rows of eight in the circle area, one square per read. Pure functions of the
// area and the read count, so drawing and hit tests agree and can be checked without a window.
struct ClockReadGrid
{
    int count = 0;    // circles drawn, 0..32
    int diameter = 0; // D
    int pitch = 0;    // D + 2
    juce::Point<int> origin;

    juce::Rectangle<int> circle (int index) const
    {
        return {origin.x + (index % 8) * pitch, origin.y + (index / 8) * pitch, diameter, diameter};
    }
};

ClockReadGrid layOutClockReads (juce::Rectangle<int> area, int readCount);
// The circle whose square holds the point, -1 for a gap, the outside or no circles.
int clockReadIndexAt (const ClockReadGrid& grid, juce::Point<int> point);
