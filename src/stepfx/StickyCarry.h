#pragma once

#include "model/IntervalEntry.h"
#include "stepfx/StepGridModel.h"

#include <bitset>
#include <vector>

// How sticky values travel down the StepFX grid: an anchor's value carries down its column through the followers
// below it, straight or curved towards the next set row. Pure: works on the grid's cells and states, never on a
// knob. Every pass sets the ring styles of the rows it walks from their states.
namespace stepfx
{
// Where followers above a column's first anchor start.
inline constexpr int kVelocityCarryStart = 100;
inline constexpr int kGateCarryStart = 100;
inline constexpr int kPlainCarryStart = 0;
inline constexpr int kRatchetCountCarryStart = 1;
inline constexpr int kLaneCarryStart = 0;

// Interpolation of an anchor towards the next set row.
enum Interpolation : int
{
    interpolationOff = 0,
    interpolationLinear,
    interpolationLogarithmic,
    interpolationExponential
};

// The share f (0..1) of the way from the anchor to the target at position r (0..1) along the run.
double interpolationShare (int interpolation, double r);

// Followers show the value of the anchor above, or the carry start above the first anchor.
void refreshStickyColumn (StepGridModel& grid, int column, int count, int carryStart);

// As refreshStickyColumn, but an anchor with an interpolation leads its followers towards the next row that is not a
// follower; values are clamped to minimum..maximum and round as the knob does.
void refreshStickyColumnInterp (StepGridModel& grid, int column, int count, int carryStart, int minimum, int maximum);

// Followers take the ratchet type, the delay and the synced delay value of the anchor above.
void refreshRatchetTimingColumn (StepGridModel& grid, int count);

// The lane every row shows: an Off row's chosen lane, carried down to its followers; a Random or Round Robin row's
// shown lane. Updates each Alternative cell's range and value and the grid's visibleAlternate from the lane-1
// entries. Returns the rows whose visibleAlternate changed from one lane to another: their other cells still hold
// the previous lane's values.
std::bitset<kMaxRows> refreshAlternateColumn (StepGridModel& grid, const std::vector<IntervalEntry>& laneOneEntries,
                                              int count);

// The value passes in order, after the Alternative pass: Velocity, Rest, Gate, Duration, Step Stack Bank, Ratchet #,
// Ratchet Type, then MIDI CC lanes 1..laneCount (at most 8).
void refreshCarriedValues (StepGridModel& grid, int count, int laneCount);
} // namespace stepfx
