#pragma once

#include "model/StepFxPattern.h"
#include "stepfx/StepGridModel.h"

#include <functional>
#include <vector>

// Rows of the StepFX grid to and from the cue bank's entries: cells -> entry for one row, entry -> cells for the
// loaded bank. Pure: no component is read or written.
namespace stepfx
{
struct RowCodecContext
{
    int view = 1; // 1 Steps, 3 Stacks, 4 MIDI write their fields; other views write only the alternate fields
    bool perStepDirection = false;
    bool durationLocked = false;
    // The MIDI Out code the cue bank plays on (not yet mapped), which the MIDI view writes into its rows.
    int midiOutCode = 1;
    // Notes in a stack bank 0..11, clamped 0..8 by the caller; empty means every bank holds 8.
    std::function<int (int stackBank)> stackBankSize;
};

// The entry list of alternate lane 1..4 (clamped).
IntervalEntryList& laneList (StepFxBankData& bank, int lane);
const IntervalEntryList& laneList (const StepFxBankData& bank, int lane);
// Appends default entries until the list holds n; never shrinks it.
void ensureEntryCount (int n, IntervalEntryList& list);

int stackGateMaxForBank (int stackBank, const RowCodecContext& context);

// Writes one row's cells into the cue bank's entry of the lane the row shows. Rows outside 0..rowCount-1 are
// ignored.
void readRowIntoEntry (StepFxPattern& pattern, StepGridModel& grid, int row, const RowCodecContext& context);

// Loads the cue bank's rows 0..rowCount-1 into the cells as a write of each row would store them (rows not held yet
// as default entries; masks, ratchet modes and unused clock banks normalised), without writing the pattern. Sticky
// states are reset first and set from the entries' modes.
void loadCueBankEntries (const StepFxPattern& pattern, StepGridModel& grid, const RowCodecContext& context);

// Loads one row's cells and sticky states from the row's entry in the given lane (1..4), and makes that lane the
// row's visibleAlternate. The lane's entry takes the lane-1 entry's alternate settings, as when the bank loads.
void loadRowFromLane (StepFxBankData& cue, StepGridModel& grid, int row, int lane);

// The Stack Gate cell of a row follows its stack bank: range 0..bank size, faded to 0 without a bank; a new bank
// (resetToFull) or no stored override starts at the full size.
void refreshStackGateCell (const StepFxPattern& pattern, StepGridModel& grid, int row, bool resetToFull,
                           const RowCodecContext& context);
} // namespace stepfx
