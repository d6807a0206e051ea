/*
 * Turns an interval pattern's rows into step entries and derives the plain interval list from
 * them. StepFX values arrive as a second list of the same record and are copied over the entries
 * by index. Inactive interval rows leave no gap in the entries, so index i means the i-th step
 * that plays a part, not the i-th row of the pattern.
 */
#include "model/IntervalEntryBuilder.h"

#include "model/ModelConversions.h"

#include <algorithm>

namespace
{
// Fields not set here keep the record's defaults, such as no second stack bank and no clock bank
// override.
IntervalEntry entryFromRow (const IntervalPatternRow& row)
{
    IntervalEntry entry;
    entry.semitones = row.semitones;
    entry.active = row.active;
    entry.portamento = row.portamento;
    entry.velocity = row.velocity;
    entry.stackBankA = row.stackBankA;
    entry.ratchetCount = row.ratchetCount;
    entry.ratchetTiming = row.ratchetTiming;
    entry.skipRest = 0;
    // A gate of 10 tenths becomes -1, the entry's marker for the pattern's own note length; a gate
    // of 5 becomes 0.5.
    entry.noteLengthOverride = row.gateTenths == 10 ? -1.0f : (float) row.gateTenths * 0.1f;
    // The row stores a note value code; the entry carries a length in beats, so a quarter note is neutral.
    entry.noteDurationOverride = noteValueCodeToBeats (row.durationValue);
    return entry;
}

// The copy is field by field, so a StepFX field added to the record reaches merged steps only when
// it is also listed here.
void copyStepFxFields (IntervalEntry& target, const IntervalEntry& source)
{
    target.velocity = source.velocity;
    target.noteLengthOverride = source.noteLengthOverride;
    target.noteDurationOverride = source.noteDurationOverride;

    target.stackBankA = source.stackBankA;
    target.stackBankB = source.stackBankB;
    target.stackBanks = source.stackBanks;
    target.stackBankModes = source.stackBankModes;
    target.probStackBanks = source.probStackBanks;
    target.stackBankCount = source.stackBankCount;
    target.stackNoteGateOverride = source.stackNoteGateOverride;
    target.stackRelation = source.stackRelation;
    target.stackBankMode = source.stackBankMode;
    target.stackBankBMode = source.stackBankBMode;

    target.clockBankOverride = source.clockBankOverride;
    target.clockBankB = source.clockBankB;
    target.clockBanks = source.clockBanks;
    target.clockBankModes = source.clockBankModes;
    target.probClockBanks = source.probClockBanks;
    target.clockBankCount = source.clockBankCount;
    target.clockBankMode = source.clockBankMode;
    target.clockBankBMode = source.clockBankBMode;
    target.clockRelation = source.clockRelation;

    target.ratchetCount = source.ratchetCount;
    target.ratchetTiming = source.ratchetTiming;
    target.ratchetDelayMs = source.ratchetDelayMs;
    target.ratchetDelaySyncValue = source.ratchetDelaySyncValue;

    // Older data has only the combined ratchet mode: it then stands for both columns.
    int countMode = source.ratchetCountMode;
    int timingMode = source.ratchetTimingMode;
    // The combined mode counts only when both columns are 0: a stored 5 is clamped and sets both
    // to 2, while a count mode of 1 with a timing mode of 0 stays as it is.
    if (countMode == 0 && timingMode == 0)
        countMode = timingMode = std::clamp (source.ratchetMode, 0, 2);
    target.ratchetCountMode = countMode;
    target.ratchetTimingMode = timingMode;
    // The combined mode is rewritten to agree with the columns: modes 1 and 2 give 2.
    target.ratchetMode = std::max (countMode, timingMode);

    target.alternateIndex = source.alternateIndex;
    target.alternateIndexMode = source.alternateIndexMode;
    target.alternatePlaybackMode = source.alternatePlaybackMode;
    target.alternateActiveMask = source.alternateActiveMask;
    target.altSnapsInited = source.altSnapsInited;
    target.altSnapshots = source.altSnapshots;

    target.velocityMode = source.velocityMode;
    target.gateMode = source.gateMode;
    target.velocityInterp = source.velocityInterp;
    target.gateInterp = source.gateInterp;
    target.durationMode = source.durationMode;
    target.restMode = source.restMode;

    target.probVelocity = source.probVelocity;
    target.probGate = source.probGate;
    target.probRest = source.probRest;
    target.probStackA = source.probStackA;
    target.probStackB = source.probStackB;
    target.probClockBank = source.probClockBank;
    target.probClockBankB = source.probClockBankB;
    target.probRatchet = source.probRatchet;

    target.midiCcLaneCount = source.midiCcLaneCount;
    target.midiOutChannel = source.midiOutChannel;
    target.ccLanes = source.ccLanes;
    target.ccA = source.ccA;
    target.ccB = source.ccB;
    target.ccC = source.ccC;
    target.ccD = source.ccD;
}
} // namespace

std::vector<IntervalEntry> buildIntervalEntries (const IntervalPattern& pattern)
{
    std::vector<IntervalEntry> entries;
    entries.reserve (pattern.rows.size() + 1);
    // Added without a look at its active flag, so the result is never empty.
    entries.push_back (entryFromRow (pattern.fundamental));
    for (const auto& row : pattern.rows)
        if (row.active)
            entries.push_back (entryFromRow (row));
    return entries;
}

std::vector<int> buildLegacyIntervals (const std::vector<IntervalEntry>& entries)
{
    std::vector<int> intervals;
    // Also keeps the size()-1 below from wrapping around on an empty list.
    if (entries.size() < 2)
        return intervals;
    intervals.reserve (entries.size() - 1);
    // Entry 0 is the starting note, so its semitones are left out: entries of 0, 4 and 3 give the
    // intervals 4 and 3.
    for (std::size_t i = 1; i < entries.size(); ++i)
        intervals.push_back (entries[i].semitones);
    return intervals;
}

void mergeIntervalAndStepFxEntries (std::vector<IntervalEntry>& entries,
                                    const std::vector<IntervalEntry>& stepFxEntries, int stepFxMode)
{
    if (stepFxMode != 0)
        return;
    // The shorter list sets the limit: with 8 entries and 5 StepFX rows, entries 0 to 4 are
    // overwritten and 5 to 7 keep the values of their interval rows.
    const std::size_t count = std::min (entries.size(), stepFxEntries.size());
    for (std::size_t i = 0; i < count; ++i)
        copyStepFxFields (entries[i], stepFxEntries[i]);
}
