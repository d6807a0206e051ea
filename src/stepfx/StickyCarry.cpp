/*
 * Walks columns from the top row down, remembering the last anchor and writing its value into the
 * followers below. The value passes leave anchor and authored values alone, so running them again
 * gives the same result. The lane pass comes first, and the rows it returns need reloading before
 * the value passes; otherwise an anchor in such a row would spread the previous lane's value.
 * Followers are overwritten in place, so their own earlier values are lost from the grid.
 */
#include "stepfx/StickyCarry.h"

#include "stepfx/StepFxAlternates.h"

#include <algorithm>
#include <cmath>

namespace stepfx
{
namespace
{
constexpr int authored = 0;
constexpr int anchor = 1;
constexpr int follows = 2;

int rowsToWalk (int count)
{
    return std::clamp (count, 0, kMaxRows);
}

void setRingFromState (StepGridModel& grid, int column, int row)
{
    grid.cell (column, row).ringStyle = std::clamp (grid.sticky (column, row).mode, 0, 2);
}
} // namespace

// Both curves run from 0 at r = 0 to 1 at r = 1 and mirror each other: at 0.5 the logarithmic
// share is about 0.74 and the exponential one about 0.26. Any other code gives 0, which holds the
// anchor's value.
double interpolationShare (int interpolation, double r)
{
    r = std::clamp (r, 0.0, 1.0);
    switch (interpolation)
    {
    case interpolationLinear:
        return r;
    case interpolationLogarithmic:
        return std::log10 (1.0 + 9.0 * r);
    case interpolationExponential:
        return 1.0 - std::log10 (1.0 + 9.0 * (1.0 - r));
    default:
        return 0.0;
    }
}

void refreshStickyColumn (StepGridModel& grid, int column, int count, int carryStart)
{
    int carried = carryStart;
    for (int row = 0; row < rowsToWalk (count); ++row)
    {
        const int mode = grid.sticky (column, row).mode;
        // An authored row keeps its value without passing it on: anchor 90, follower, authored 40,
        // follower shows 90, 90, 40, 90.
        if (mode == anchor)
            carried = grid.cell (column, row).value;
        else if (mode != authored)
            grid.setValue (column, row, carried);
        setRingFromState (grid, column, row);
    }
}

void refreshStickyColumnInterp (StepGridModel& grid, int column, int count, int carryStart, int minimum, int maximum)
{
    const int rows = rowsToWalk (count);
    double carried = carryStart;
    int interpolation = interpolationOff;
    int runStart = 0; // first row of the run of followers the walk is in
    int runEnd = -1;  // first row after that run that is not a follower (rows when there is none)
    for (int row = 0; row < rows; ++row)
    {
        const auto& state = grid.sticky (column, row);
        if (state.mode == anchor)
        {
            carried = grid.cell (column, row).value;
            interpolation = state.interp;
        }
        else if (state.mode == follows)
        {
            double value = carried;
            if (interpolation != interpolationOff)
            {
                // Each run is measured once, at its first follower; later rows of the run reuse
                // both ends. Starting runEnd at -1 makes this work for row 0 too.
                if (row > runEnd)
                {
                    runStart = row;
                    runEnd = row + 1;
                    while (runEnd < rows && grid.sticky (column, runEnd).mode == follows)
                        ++runEnd;
                }
                // Reading ahead is fine because the row that ends a run is an anchor or authored,
                // and this pass doesn't change its value. With no such row the target is the
                // carried value, so the run stays flat.
                const double target = runEnd < rows ? grid.cell (column, runEnd).value : carried;
                // The extra 1 keeps followers strictly between the ends: with an anchor of 100 in
                // row 0, followers in rows 1..3 and 20 in row 4, r is 1/4, 2/4 and 3/4, and linear
                // gives 80, 60 and 40. If row 4 is authored, followers after it start from 100
                // again.
                const double r = (double) (row - runStart + 1) / (double) (runEnd - runStart + 1);
                value = carried + (target - carried) * interpolationShare (interpolation, r);
            }
            grid.setValue (column, row, std::clamp (value, (double) minimum, (double) std::max (minimum, maximum)));
        }
        setRingFromState (grid, column, row);
    }
}

// Type, delay and synced delay travel together, so a follower never mixes settings from two
// anchors.
void refreshRatchetTimingColumn (StepGridModel& grid, int count)
{
    int type = 1;
    int syncValue = 0;
    int delayMs = 0;
    for (int row = 0; row < rowsToWalk (count); ++row)
    {
        auto& cell = grid.cell (ratchetTypeColumn, row);
        auto& rowSync = grid.ratchetDelaySyncValues[(size_t) row];
        const int mode = grid.sticky (ratchetTypeColumn, row).mode;
        if (mode == anchor)
        {
            type = cell.value;
            syncValue = std::clamp (rowSync, 0, 16);
            delayMs = cell.secondary;
        }
        else if (mode != authored)
        {
            grid.setValue (ratchetTypeColumn, row, type);
            grid.setSecondary (ratchetTypeColumn, row, delayMs);
            rowSync = syncValue;
        }
        setRingFromState (grid, ratchetTypeColumn, row);
    }
}

std::bitset<kMaxRows> refreshAlternateColumn (StepGridModel& grid, const std::vector<IntervalEntry>& laneOneEntries,
                                              int count)
{
    std::bitset<kMaxRows> moved;
    int carried = 1;
    // Rows without a lane-1 entry are skipped entirely, and their range, lane and ring style stay
    // as they were.
    const int rows = std::min (rowsToWalk (count), (int) laneOneEntries.size());
    for (int row = 0; row < rows; ++row)
    {
        const auto& entry = laneOneEntries[(size_t) row];
        const int mask = std::clamp (entry.alternateActiveMask | 1, 1, 15);
        const int mode = grid.sticky (alternativeColumn, row).mode;
        auto& visible = grid.visibleAlternate[(size_t) row];

        grid.setRange (alternativeColumn, row, 1, highestActiveAlternate (mask));
        int lane = resolveAlternateForMask (entry.alternateIndex, mask);
        if (entry.alternatePlaybackMode <= 0)
        {
            if (mode == anchor)
                carried = lane;
            else if (mode == follows)
                lane = resolveAlternateForMask (carried, mask);
        }
        else
        {
            // The lane already shown wins over the stored index, and a follower here ignores the
            // carried lane. An anchor still passes its lane on to followers below whose playback
            // mode is 0.
            if (visible > 0)
                lane = resolveAlternateForMask (visible, mask);
            if (mode == anchor)
                carried = lane;
        }
        grid.setValue (alternativeColumn, row, lane);
        if (visible != lane)
        {
            // A row never loaded (0) holds no lane's values yet.
            if (visible > 0)
                moved.set ((size_t) row);
            visible = lane;
        }
        setRingFromState (grid, alternativeColumn, row);
    }
    return moved;
}

// Each pass works on its own column, so none depends on another's result. Stack bank followers can
// change bank here while the Stack Gate isn't touched, so those rows need refreshStackGateCell
// afterwards.
void refreshCarriedValues (StepGridModel& grid, int count, int laneCount)
{
    refreshStickyColumnInterp (grid, velocityColumn, count, kVelocityCarryStart, 0, 127);
    refreshStickyColumn (grid, restColumn, count, kPlainCarryStart);
    refreshStickyColumnInterp (grid, gateColumn, count, kGateCarryStart, 10, 100);
    refreshStickyColumn (grid, durationColumn, count, kPlainCarryStart);
    refreshStickyColumn (grid, stackBankColumn, count, kPlainCarryStart);
    refreshStickyColumn (grid, ratchetCountColumn, count, kRatchetCountCarryStart);
    refreshRatchetTimingColumn (grid, count);
    for (int lane = 0; lane < std::clamp (laneCount, 0, kLaneColumnCount); ++lane)
        refreshStickyColumnInterp (grid, laneColumn (lane), count, kLaneCarryStart, 0, 127);
}
} // namespace stepfx
