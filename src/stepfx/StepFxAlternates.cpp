/*
 * Resolves which of four alternates applies for a mask of active ones, fills a snapshot from a
 * step's entry, and converts between knob ring styles and mode numbers. Alternate k has bit k - 1
 * in the mask, and alternate 1 is the fallback, so a resolved alternate lies between 1 and 4.
 */
#include "stepfx/StepFxAlternates.h"

#include <algorithm>

namespace stepfx
{
// Steps down from the wanted lane to the nearest active one: lane 4 with mask 5 skips 4 and gives
// 3, while lane 2 with mask 5 gives 1.
int resolveAlternateForMask (int lane, int mask)
{
    for (int k = std::clamp (lane, 1, 4); k > 1; --k)
        if ((mask & (1 << (k - 1))) != 0)
            return k;
    return 1;
}

int highestActiveAlternate (int mask)
{
    for (int k = 4; k > 1; --k)
        if ((mask & (1 << (k - 1))) != 0)
            return k;
    return 1;
}

void seedAlternateSnapshotsIfNeeded (IntervalEntry& entry)
{
    // Alternate 1 is marked active on each call, but its snapshot is taken only once, so later
    // calls do not overwrite it.
    entry.alternateActiveMask |= 1;
    if (!entry.altSnapsInited)
    {
        copyEntryToAlternateSnapshot (entry, entry.altSnapshots[0]);
        entry.altSnapsInited = true;
    }
}

// A field added to both structs has to be added here too, or the snapshot keeps its old value.
void copyEntryToAlternateSnapshot (const IntervalEntry& e, IntervalEntry::AlternateSnapshot& s)
{
    s.velocity = e.velocity;
    s.noteLengthOverride = e.noteLengthOverride;
    s.noteDurationOverride = e.noteDurationOverride;
    s.stackBankA = e.stackBankA;
    s.stackBankB = e.stackBankB;
    s.stackBanks = e.stackBanks;
    s.stackBankModes = e.stackBankModes;
    s.probStackBanks = e.probStackBanks;
    s.stackBankCount = e.stackBankCount;
    s.stackNoteGateOverride = e.stackNoteGateOverride;
    s.stackRelation = e.stackRelation;
    s.ratchetCount = e.ratchetCount;
    s.ratchetTiming = e.ratchetTiming;
    s.ratchetDelayMs = e.ratchetDelayMs;
    s.ratchetDelaySyncValue = e.ratchetDelaySyncValue;
    s.ratchetCountMode = e.ratchetCountMode;
    s.ratchetTimingMode = e.ratchetTimingMode;
    // With both separate modes at 0, the single ratchetMode sets the two: a value of 2 gives 2 and
    // 2.
    if (e.ratchetCountMode == 0 && e.ratchetTimingMode == 0)
        s.ratchetCountMode = s.ratchetTimingMode = std::clamp (e.ratchetMode, 0, 2);
    s.ratchetMode = std::max (s.ratchetCountMode, s.ratchetTimingMode);
    s.stepDirection = e.stepDirection;
    s.stepRest = e.stepRest;
    s.velocityMode = e.velocityMode;
    s.gateMode = e.gateMode;
    s.velocityInterp = e.velocityInterp;
    s.gateInterp = e.gateInterp;
    s.durationMode = e.durationMode;
    s.restMode = e.restMode;
    s.stackBankMode = e.stackBankMode;
    s.stackBankBMode = e.stackBankBMode;
    s.clockBankOverride = e.clockBankOverride;
    s.clockBankB = e.clockBankB;
    s.clockBanks = e.clockBanks;
    s.clockBankModes = e.clockBankModes;
    s.probClockBanks = e.probClockBanks;
    s.clockBankCount = e.clockBankCount;
    s.clockBankMode = e.clockBankMode;
    s.clockBankBMode = e.clockBankBMode;
    s.clockRelation = e.clockRelation;
    s.probVelocity = e.probVelocity;
    s.probGate = e.probGate;
    s.probRest = e.probRest;
    s.probStackA = e.probStackA;
    s.probStackB = e.probStackB;
    s.probClockBank = e.probClockBank;
    s.probClockBankB = e.probClockBankB;
    s.probRatchet = e.probRatchet;
    s.midiCcLaneCount = e.midiCcLaneCount;
    s.midiOutChannel = e.midiOutChannel;
    s.ccLanes = e.ccLanes;
    s.ccA = e.ccA;
    s.ccB = e.ccB;
    s.ccC = e.ccC;
    s.ccD = e.ccD;
}

int modeFromKnob (int ringStyle)
{
    return ringStyle == 1 ? 2 : (ringStyle == 0 ? 1 : 0);
}

// Undoes modeFromKnob for styles 0 to 2: style 1 gives mode 2, which leads back to 1.
int stickyColourFromMode (int mode)
{
    return mode == 2 ? 1 : (mode == 1 ? 0 : 2);
}
} // namespace stepfx
