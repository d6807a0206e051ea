/*
 * Moves rows between the grid's cells and the entries of the pattern's cue bank, in both
 * directions. A load picks a lane for each row, fills the cells and sticky states from that lane's
 * entry, then derives the ring styles and finally bounds the stack gates. A write takes its modes
 * from the ring styles but its interpolations from the sticky states, so the styles must be
 * current before a row is written. Both directions share visibleAlternate, which ties each row to
 * one of its four lanes; 0 there means that no lane has been chosen yet.
 */
#include "stepfx/StepRowCodec.h"

#include "stepfx/CcLaneRules.h"
#include "stepfx/StackGateRules.h"
#include "stepfx/StepFxAlternates.h"
#include "stepfx/StepFxLabels.h"

#include <algorithm>
#include <cmath>

namespace stepfx
{
namespace
{
int cueIndex (const StepFxPattern& pattern)
{
    return std::clamp (pattern.cueBank, 0, StepFxPattern::kBankCount - 1);
}

float fraction (int percent)
{
    return (float) (percent * 0.01);
}

// Rounds instead of truncating because a float rarely holds a percentage exactly: 29 percent is
// stored as about 0.28999999, which truncation would turn into 28.
int percentOf (float probability)
{
    return std::clamp ((int) std::lround ((double) probability * 100.0), 0, 100);
}

// Lane 1 can't be switched off, since bit 0 is set in every result: 0 gives 1, 6 gives 7, 20 is
// cut to 15 and a negative mask gives 1.
int normalisedMask (int mask)
{
    return mask < 0 ? 1 : std::min (mask | 1, 15);
}

void writeRatchetFields (IntervalEntry& target, const StepGridModel& grid, int row)
{
    const auto& count = grid.cell (ratchetCountColumn, row);
    const auto& type = grid.cell (ratchetTypeColumn, row);
    target.ratchetCountMode = modeFromKnob (count.ringStyle);
    target.ratchetTimingMode = modeFromKnob (type.ringStyle);
    // The combined mode is the higher of the two; loadRowFromLane goes back to it only when both
    // separate modes are 0.
    target.ratchetMode = std::max (target.ratchetCountMode, target.ratchetTimingMode);
    target.ratchetCount = count.value;
    target.ratchetTiming = type.value;
    target.ratchetDelayMs = std::clamp (type.secondary, 0, 5000);
    target.ratchetDelaySyncValue = std::clamp (grid.ratchetDelaySyncValues[(size_t) row], 0, 16);
    target.probRatchet = fraction (count.percent);
}

void writeStepsFields (IntervalEntry& target, const StepGridModel& grid, int row, const RowCodecContext& context)
{
    const auto& velocity = grid.cell (velocityColumn, row);
    const auto& rest = grid.cell (restColumn, row);
    const auto& gate = grid.cell (gateColumn, row);
    const auto& duration = grid.cell (durationColumn, row);
    target.stepDirection = std::clamp (grid.cell (directionColumn, row).value, -12, 12);
    target.velocityMode = modeFromKnob (velocity.ringStyle);
    target.restMode = modeFromKnob (rest.ringStyle);
    target.gateMode = modeFromKnob (gate.ringStyle);
    target.durationMode = modeFromKnob (duration.ringStyle);
    target.velocityInterp = std::clamp (grid.sticky (velocityColumn, row).interp, 0, 3);
    target.gateInterp = std::clamp (grid.sticky (gateColumn, row).interp, 0, 3);
    target.velocity = velocity.value;
    target.stepRest = std::clamp (rest.value, 0, 2);
    // A full gate is stored as -1, meaning no override, while 99 is stored as 0.99. The load turns
    // any negative length back into 100.
    target.noteLengthOverride = gate.value >= 100 ? -1.0f : fraction (gate.value);
    // While durations are locked the entry gets 0 beats, whatever the cell shows.
    target.noteDurationOverride = context.durationLocked ? 0.0f : (float) durationBeats (duration.value);
    writeRatchetFields (target, grid, row);
    target.probVelocity = fraction (velocity.percent);
    target.probGate = fraction (gate.percent);
    target.probRest = fraction (rest.percent);
}

void writeStacksFields (IntervalEntry& target, const StepGridModel& grid, int row, const RowCodecContext& context)
{
    const auto& bankCell = grid.cell (stackBankColumn, row);
    const int s = bankCell.value;
    // Cell value 0 means no bank, so banks are shifted by one: 1..12 in the cell is 0..11 in the
    // entry.
    const int b = s >= 1 ? s - 1 : -1;
    target.stackBankA = b;
    // Just the first of the four slots is filled. The others go back to empty, with mode 0 and
    // probability 1, so an entry that held several banks ends up with one.
    target.stackBanks = {b, -1, -1, -1};
    target.stackBankB = -1;
    target.stackBankCount = 1;
    // A chosen bank stores a mode of at least 1, even when its knob gives 0; mode 0 is kept for an
    // entry without a bank.
    target.stackBankMode = b < 0 ? 0 : std::max (modeFromKnob (bankCell.ringStyle), 1);
    target.stackBankModes = {target.stackBankMode, 0, 0, 0};
    target.stackBankBMode = 0;
    target.stackRelation = 0;
    if (b < 0)
        target.stackNoteGateOverride = -1;
    else
    {
        const int gate = grid.cell (stackGateColumn, row).value;
        // The cell may still hold a gate from a larger bank, so it is cut to this bank's limit:
        // with a limit of 4, a gate of 6 is stored as 4.
        target.stackNoteGateOverride = gate < 0 ? -1 : std::min (gate, stackGateMaxForBank (b, context));
    }
    target.probStackA = fraction (bankCell.percent);
    target.probStackB = 1.0f;
    target.probStackBanks[2] = 1.0f;
    target.probStackBanks[3] = 1.0f;
    writeRatchetFields (target, grid, row);
}

// The lanes in use: the bank's controller and slew, the cell's value, mode, interpolation and probability.
void writeLaneFields (IntervalEntry& target, const StepFxBankData& cue, const StepGridModel& grid, int row,
                      const RowCodecContext& context)
{
    const int count = clampedCcLaneCount (cue.midiCcLaneCount);
    // Lanes at or beyond the bank's count are not touched by this loop, so a smaller count doesn't
    // overwrite them from the cells.
    for (int j = 0; j < count; ++j)
    {
        const int column = laneColumn (j);
        const auto& knob = grid.cell (column, row);
        auto& cell = target.ccLanes[(size_t) j];
        cell.ccShapeMode = modeFromKnob (knob.ringStyle);
        cell.ccValue = std::clamp (knob.value, 0, 127);
        cell.ccValueInterp = std::clamp (grid.sticky (column, row).interp, 0, 3);
        cell.ccProb = fraction (knob.percent);
    }
    // Count, out, controllers, slews, shapes and the four older cells, as the whole-list pass writes them.
    writeLaneConfigIntoEntry (cue, context.midiOutCode, target);
}

void copyAlternateFields (const IntervalEntry& from, IntervalEntry& to)
{
    to.alternateIndex = from.alternateIndex;
    to.alternateIndexMode = from.alternateIndexMode;
    to.alternatePlaybackMode = from.alternatePlaybackMode;
    to.alternateActiveMask = from.alternateActiveMask;
}

// The list of alternate lane 1..4 (clamped), of a bank held const or not.
template <typename Bank>
auto& laneListOf (Bank& bank, int lane)
{
    switch (std::clamp (lane, 1, 4))
    {
    case 2:
        return bank.patternAlt2Entries;
    case 3:
        return bank.patternAlt3Entries;
    case 4:
        return bank.patternAlt4Entries;
    default:
        return bank.patternEntries;
    }
}

// Without an interpolation argument the state keeps the one it has, which suits columns whose
// entries store a mode only.
void setSticky (StepGridModel& grid, int column, int row, int mode, int interp = -1)
{
    auto& state = grid.sticky (column, row);
    state.mode = stickyColourFromMode (mode);
    if (interp >= 0)
        state.interp = std::clamp (interp, 0, 3);
}

void loadLaneCells (const StepFxBankData& cue, const IntervalEntry& w, StepGridModel& grid, int row)
{
    // An entry that never stored a lane count holds its first four lanes only in the older cells.
    const bool ownCount = w.midiCcLaneCount >= 1;
    const int count = ownCount ? w.midiCcLaneCount : std::clamp (cue.midiCcLaneCount, 0, 8);
    const IntervalEntry::CcLane* legacy[] = {&w.ccA, &w.ccB, &w.ccC, &w.ccD};
    for (int k = 0; k < kLaneColumnCount; ++k)
    {
        IntervalEntry::CcLane source;
        // With no count of its own and a bank count of 6, an entry gives lanes 0..3 from the older
        // cells, 4 and 5 from ccLanes, and 6 and 7 as defaults. With its own count of 2, lanes 0
        // and 1 come from ccLanes, 2 and 3 from the older cells, and the rest are defaults.
        if (k < count && (ownCount || k > 3))
            source = w.ccLanes[(size_t) k];
        else if (k <= 3)
            source = *legacy[k];
        const int column = laneColumn (k);
        grid.setValue (column, row, std::clamp (source.ccValue, 0, 127));
        grid.setPercent (column, row, percentOf (source.ccProb));
        setSticky (grid, column, row, source.ccShapeMode, source.ccValueInterp);
    }
}
} // namespace

IntervalEntryList& laneList (StepFxBankData& bank, int lane)
{
    return laneListOf (bank, lane);
}

const IntervalEntryList& laneList (const StepFxBankData& bank, int lane)
{
    return laneListOf (bank, lane);
}

void ensureEntryCount (int n, IntervalEntryList& list)
{
    if ((int) list.size() < n)
        list.resize ((size_t) n);
}

// Calls the overload that takes the size callback itself, so this is not recursion.
int stackGateMaxForBank (int stackBank, const RowCodecContext& context)
{
    return stackGateMaxForBank (stackBank, context.stackBankSize);
}

// The lane-1 entry holds the alternate settings that decide the row's lane, so it is grown and
// read before the target entry can be found. The view's fields then go into the shown lane's entry
// alone, and the alternate settings are copied back so that lane 1 has the index just chosen in
// the grid.
void readRowIntoEntry (StepFxPattern& pattern, StepGridModel& grid, int row, const RowCodecContext& context)
{
    if (row < 0 || row >= grid.rowCount || row >= kMaxRows)
        return;
    auto& cue = pattern.banks[(size_t) cueIndex (pattern)];
    ensureEntryCount (grid.rowCount, cue.patternEntries);
    auto& laneOne = cue.patternEntries.write()[(size_t) row];
    seedAlternateSnapshotsIfNeeded (laneOne);

    int lane = grid.visibleAlternate[(size_t) row];
    // A row that was never loaded takes its lane from the stored index, and remembers it so that
    // later writes reach the same entry.
    if (lane < 1)
    {
        lane = resolveAlternateForMask (laneOne.alternateIndex, laneOne.alternateActiveMask);
        grid.visibleAlternate[(size_t) row] = lane;
    }
    auto& list = laneList (cue, lane);
    // For lane 1 this is the list laneOne points into. The earlier call already grew it to
    // rowCount, so it isn't resized here and the reference stays valid.
    ensureEntryCount (grid.rowCount, list);
    auto& target = list.write()[(size_t) row];
    seedAlternateSnapshotsIfNeeded (target);

    const auto& alternative = grid.cell (alternativeColumn, row);
    target.alternateIndexMode = modeFromKnob (alternative.ringStyle);
    target.alternatePlaybackMode = std::clamp (laneOne.alternatePlaybackMode, 0, 2);
    target.alternateActiveMask = normalisedMask (laneOne.alternateActiveMask);
    // Needs the mask stored just above: the Alternative cell's lane is resolved against the lanes
    // that mask allows.
    target.alternateIndex = resolveAlternateForMask (alternative.value, target.alternateActiveMask);

    if (context.view == 1)
        writeStepsFields (target, grid, row, context);
    else if (context.view == 3)
        writeStacksFields (target, grid, row, context);
    else if (context.view == 4)
        writeLaneFields (target, cue, grid, row, context);

    const int visible = grid.visibleAlternate[(size_t) row];
    const int snapshot = std::clamp (visible > 0 ? visible : target.alternateIndex, 1, 4);
    // Taken after the view's fields are written, so the snapshot holds the new values. Lanes count
    // from 1 and snapshots from 0: lane 3 goes to slot 2.
    copyEntryToAlternateSnapshot (target, target.altSnapshots[(size_t) snapshot - 1]);
    if (&target != &laneOne)
        copyAlternateFields (target, laneOne);
}

// Works from the override stored in the pattern and never consults the gate the cell shows, so a
// gate changed in the grid alone is lost unless the row is written first.
void refreshStackGateCell (const StepFxPattern& pattern, StepGridModel& grid, int row, bool resetToFull,
                           const RowCodecContext& context)
{
    if (row < 0 || row >= kMaxRows)
        return;
    auto& gate = grid.cell (stackGateColumn, row);
    const int b = selectedStackBankForGateValue (grid.cell (stackBankColumn, row).value);
    if (b < 0)
    {
        const auto off = stackGateKnobState (-1, 0, -1, false);
        gate.ringStyle = off.ringStyle;
        grid.setRange (stackGateColumn, row, 0, 0);
        gate.value = off.value;
        return;
    }
    const int size = stackGateMaxForBank (b, context);

    int stored = -1;
    const auto& cue = pattern.banks[(size_t) cueIndex (pattern)];
    int lane = grid.visibleAlternate[(size_t) row];
    // A row with no lane yet uses the one its lane-1 entry selects, or lane 1 if the pattern holds
    // no such entry. Neither choice is saved in the grid.
    if (lane < 1 && row < (int) cue.patternEntries.size())
    {
        const auto& laneOne = cue.patternEntries[(size_t) row];
        lane = resolveAlternateForMask (laneOne.alternateIndex, laneOne.alternateActiveMask);
    }
    const auto& list = laneList (cue, lane < 1 ? 1 : lane);
    // A row past the end of the list keeps stored at -1, the same as an entry without an override.
    if (row < (int) list.size())
        stored = list[(size_t) row].stackNoteGateOverride;

    const auto state = stackGateKnobState (b, size, stored, resetToFull);
    gate.ringStyle = state.ringStyle;
    // setRange clamps the outgoing value; the next line then replaces it directly, without going
    // through setValue.
    grid.setRange (stackGateColumn, row, 0, state.maximum);
    gate.value = state.value;
}

// Changes the bank as well as the grid: missing entries are added and the row's entry is mended
// while it is read. A caller that only wants to show a row must pass a copy, as loadCueBankEntries
// does. Ring styles and the Stack Gate's range are left as they were, so the caller has to refresh
// both afterwards.
void loadRowFromLane (StepFxBankData& cue, StepGridModel& grid, int r, int lane)
{
    if (r < 0 || r >= kMaxRows)
        return;
    lane = std::clamp (lane, 1, 4);
    ensureEntryCount (r + 1, cue.patternEntries);
    auto& laneOne = cue.patternEntries.write()[(size_t) r];
    auto& list = laneList (cue, lane);
    ensureEntryCount (r + 1, list);
    grid.visibleAlternate[(size_t) r] = lane;
    auto& w = list.write()[(size_t) r];
    // When lane is 1, w and laneOne are the same entry, so this also changes the row's selected
    // index; for other lanes laneOne keeps its own.
    w.alternateIndex = lane;
    w.alternateIndexMode = laneOne.alternateIndexMode;
    w.alternatePlaybackMode = laneOne.alternatePlaybackMode;
    w.alternateActiveMask = laneOne.alternateActiveMask;
    seedAlternateSnapshotsIfNeeded (w);
    // An entry with just the combined mode hands it to both parts: 0, 0 and 2 become 2, 2 and 2.
    // If either part is already set, both are kept, so 1 and 0 stay apart.
    if (w.ratchetCountMode == 0 && w.ratchetTimingMode == 0 && w.ratchetMode != 0)
        w.ratchetCountMode = w.ratchetTimingMode = std::clamp (w.ratchetMode, 0, 2);
    w.ratchetMode = std::max (w.ratchetCountMode, w.ratchetTimingMode);

    grid.setValue (directionColumn, r, w.stepDirection);
    grid.setValue (velocityColumn, r, w.velocity);
    grid.setValue (restColumn, r, std::clamp (w.stepRest, 0, 2));
    // A stored length stops at 99, which leaves 100 to mean no override: 0.5 shows as 50, 1.2 as
    // 99 and anything negative as 100.
    grid.setValue (gateColumn, r,
                   w.noteLengthOverride < 0.0f
                       ? 100
                       : std::clamp ((int) std::lround ((double) w.noteLengthOverride * 100.0), 10, 99));
    grid.setValue (durationColumn, r, durationForBeats (w.noteDurationOverride));
    grid.setValue (stackBankColumn, r, w.stackBankA < 0 ? 0 : w.stackBankA + 1);

    // Clears every clock slot but the first, so the entry is left with a single clock bank.
    w.clockBankB = -1;
    for (size_t i = 1; i < 4; ++i)
    {
        w.clockBanks[i] = -1;
        w.clockBankModes[i] = 0;
    }
    w.clockBankBMode = 0;
    w.clockRelation = -1;
    w.clockBankCount = 1;
    w.probClockBankB = 1.0f;
    w.probClockBanks[2] = 1.0f;
    w.probClockBanks[3] = 1.0f;

    grid.setValue (ratchetCountColumn, r, w.ratchetCount);
    grid.setValue (ratchetTypeColumn, r, std::clamp (w.ratchetTiming, 1, 5));
    grid.setSecondary (ratchetTypeColumn, r, std::clamp (w.ratchetDelayMs, 0, 5000));
    grid.ratchetDelaySyncValues[(size_t) r] = std::clamp (w.ratchetDelaySyncValue, 0, 16);

    w.alternateIndex = std::clamp (w.alternateIndex, 1, 4);
    w.alternateIndexMode = std::clamp (w.alternateIndexMode, 0, 2);
    w.alternatePlaybackMode = std::clamp (w.alternatePlaybackMode, 0, 2);
    w.alternateActiveMask = normalisedMask (w.alternateActiveMask);
    // The range has to come before the value: in a new grid this cell spans 1..1, and lane 3 would
    // be clamped to 1.
    grid.setRange (alternativeColumn, r, 1, highestActiveAlternate (w.alternateActiveMask));
    grid.setValue (alternativeColumn, r, resolveAlternateForMask (w.alternateIndex, w.alternateActiveMask));

    grid.setPercent (velocityColumn, r, percentOf (w.probVelocity));
    grid.setPercent (restColumn, r, percentOf (w.probRest));
    grid.setPercent (gateColumn, r, percentOf (w.probGate));
    grid.setPercent (stackBankColumn, r, percentOf (w.probStackA));
    grid.setPercent (ratchetCountColumn, r, percentOf (w.probRatchet));

    loadLaneCells (cue, w, grid, r);

    // Sets states only. A row written before the ring styles follow would store the old modes.
    setSticky (grid, velocityColumn, r, w.velocityMode, w.velocityInterp);
    setSticky (grid, restColumn, r, w.restMode);
    setSticky (grid, gateColumn, r, w.gateMode, w.gateInterp);
    setSticky (grid, durationColumn, r, w.durationMode);
    setSticky (grid, ratchetCountColumn, r, w.ratchetCountMode);
    setSticky (grid, ratchetTypeColumn, r, w.ratchetTimingMode);
    setSticky (grid, alternativeColumn, r, w.alternateIndexMode);
    setSticky (grid, stackBankColumn, r, w.stackBankMode);

    // The stored gate; the Stack Gate refresh below bounds it by the stack bank's size.
    grid.cell (stackGateColumn, r).value = std::max (w.stackNoteGateOverride, 0);
}

// Choosing each row's lane comes first, because both the cells and the later gate refresh depend
// on visibleAlternate.
void loadCueBankEntries (const StepFxPattern& pattern, StepGridModel& grid, const RowCodecContext& context)
{
    // Shown from a copy: the rows the bank holds no entry for yet, and what is mended of those it holds, are what a
    // write of the row stores; showing them stores nothing. The copy shares the bank's rows until it mends one.
    auto cue = pattern.banks[(size_t) cueIndex (pattern)];
    cue.stackBankSlotCount = 1;
    cue.clockBankSlotCount = 1;
    cue.multipleStackSlotsInUse = false;
    cue.multipleClockSlotsInUse = false;
    const int rows = std::clamp (grid.rowCount, 1, kMaxRows);
    for (int lane = 1; lane <= 4; ++lane)
        ensureEntryCount (rows, laneList (cue, lane));
    // Covers all 64 rows, so rows past rowCount don't keep modes from the bank shown before.
    grid.resetAllStickyStates();

    for (int r = 0; r < rows; ++r)
    {
        auto& laneOne = cue.patternEntries.write()[(size_t) r];
        laneOne.alternateActiveMask = normalisedMask (laneOne.alternateActiveMask);
        seedAlternateSnapshotsIfNeeded (laneOne);
        laneOne.alternateIndex = resolveAlternateForMask (laneOne.alternateIndex, laneOne.alternateActiveMask);
        int lane = laneOne.alternateIndex;
        // With a playback mode above 0 the row stays on the lane it already shows, as long as the
        // mask allows it. With mode 0 the stored index decides, so a lane shown earlier is
        // dropped.
        if (laneOne.alternatePlaybackMode > 0 && grid.visibleAlternate[(size_t) r] > 0)
            lane = resolveAlternateForMask (grid.visibleAlternate[(size_t) r], laneOne.alternateActiveMask);
        grid.visibleAlternate[(size_t) r] = lane;

        loadRowFromLane (cue, grid, r, lane);
    }
    // Must follow the loop, which sets the modes these styles are taken from.
    grid.applyStickyRingStyles();
    // Runs over every row, loaded or not, and reads the pattern instead of the mended copy; a row
    // without an entry there counts as having no stored gate.
    for (int r = 0; r < kMaxRows; ++r)
        refreshStackGateCell (pattern, grid, r, false, context);
}
} // namespace stepfx
