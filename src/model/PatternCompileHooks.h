#pragma once

#include "model/IntervalEntry.h"
#include "model/ModulationSnapshots.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"

#include <functional>
#include <vector>

// The callbacks through which modulation enters a compile, called in declaration order; an empty hook is skipped.
// blockIndex is the block's index in the block list; rootNote is the compiled played note (-1 none); requestedBank
// is the asked bank limited to at most 3 (negative when none was asked); resolvedBank is the bank after the bank
// hook (0 to 3).
struct PatternCompileHooks
{
    // First, once: its result (clamped to 0 to 3) replaces the bank.
    std::function<int (int bank, int blockIndex)> resolvePatternBank;

    // Four times: on the StepFX rows, then on alternate lanes 2, 3 and 4.
    std::function<void (std::vector<IntervalEntry>& rows, int blockIndex, int rootNote, int requestedBank,
                        int resolvedBank)>
        modulateEntries;

    // Once, after the StepFX mode and row count are settled and the entries merged.
    std::function<void (SequenceSettings& settings, PatternRuntimeState& runtimeState, int blockIndex,
                        int patternLength, int rootNote, int requestedBank, int resolvedBank)>
        modulateSettings;

    // Four times, on the same lists as modulateEntries, against the modulated settings.
    std::function<void (std::vector<IntervalEntry>& rows, const SequenceSettings& settings, int blockIndex,
                        int rootNote, int requestedBank, int resolvedBank)>
        modulateStackRows;

    std::function<PatternRuntimeScalarSnapshot (int blockIndex, int requestedBank, int resolvedBank)>
        buildRuntimeScalarSnapshot;

    // Last.
    std::function<PatternEventCadenceSnapshot (int blockIndex, int requestedBank, int resolvedBank)>
        buildEventCadenceSnapshot;
};
