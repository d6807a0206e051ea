/*
 * Finds the grid line for a synced start by snapping the anchor down to a line and moving one grid
 * on if it is too late for that line.
 */
#include "playback/PatternSyncGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
// A late start within this much of the line it missed still counts as on the line.
constexpr double kLateStartSeconds = 0.045;
} // namespace

double PatternSyncGrid::gridLengthPpq (int mode, int numerator, int denominator)
{
    if (mode != bar)
        return 1.0;

    // A bar of 6/8 is 3 quarter notes.
    return std::max (numerator, 1) * 4.0 / std::max (denominator, 1);
}

double PatternSyncGrid::firstTickPpq (const Placement& placement)
{
    return std::max (placement.blockStartPpq, gridTickPpq (placement));
}

double PatternSyncGrid::gridTickPpq (const Placement& placement)
{
    const double blockStart = placement.blockStartPpq;
    const double anchor =
        std::isfinite (placement.anchorPpq) && placement.anchorPpq >= 0.0 ? placement.anchorPpq : blockStart;
    const double grid = gridLengthPpq (placement.mode, placement.numerator, placement.denominator);

    double origin = 0.0;
    if (placement.mode == bar)
    {
        const double lastBar = placement.lastBarStartPpq;
        // Without a usable bar line, bars are counted from position 0.
        origin = std::isfinite (lastBar) && lastBar <= anchor ? lastBar : std::floor (anchor / grid) * grid;
    }

    const double line = origin + std::floor ((anchor - origin) / grid) * grid;
    const double bpm = std::isfinite (placement.bpm) && placement.bpm > 0.0 ? placement.bpm : 120.0;
    const double tolerance = std::min (grid / 2.0, bpm / 60.0 * kLateStartSeconds);
    return anchor - line <= tolerance ? line : line + grid;
}
