#pragma once

#include "model/IntervalEntry.h"
#include "model/ModulationSnapshots.h"
#include "model/PatternBuildResult.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"

#include <vector>

// One compiled pattern bank: everything an engine needs to play it, built on the caller's stack and moved into
// place. Never shared between threads without a copy.
struct CompiledPattern
{
    PatternBuildResult build;
    SequenceSettings settings{};        // main settings, overlaid with the bank's layer when asked, then modulated
    PatternRuntimeState runtimeState{}; // with the root override applied, then modulated
    std::vector<IntervalEntry> entries; // the pattern's interval entries
    std::vector<IntervalEntry> stepFxEntries; // the compiled bank's StepFX rows (alternate lane 1) after modulation
    int matrixPinnedBank = -1;                // bank chosen by the bank hook when a Pattern Matrix row targets the bank
    int stepFxMode = 1;                       // effective StepFX mode, never 0
    int stepFxRowCount = 1;                   // at least 1
    bool userDefinedUsesDirection = false;
    int foldStepCount = 0;
    int cutStepCount = 0;
    bool perStepDirection = false; // the chosen Direction Bank has no Direction Steps
    int bank = 0;                  // bank whose rows and layer were compiled (the prime bank when one is set)
    int rootPitchClass = 0;
    PatternRuntimeScalarSnapshot runtimeScalarSnapshot{};
    PatternEventCadenceSnapshot eventCadenceSnapshot{};

    bool operator== (const CompiledPattern&) const = default;
};
