#pragma once

#include "model/IntervalEntry.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"
#include "model/StepFxBankData.h"

#include <array>
#include <vector>

// The arguments of one step list build, handed together to its stages.
struct StepBuildInputs
{
    const std::vector<int>& legacyIntervals;
    const std::vector<IntervalEntry>& entries;
    int rootPitchClass;
    const SequenceSettings& settings;
    const PatternRuntimeState& runtimeState;
    StepFxMode stepFxMode;
    const std::vector<IntervalEntry>& stepFxEntries;
    int stepFxRowCount;
    bool userDefinedUsesDirection;
    int foldStepCount;
    int cutStepCount;
    bool perStepDirection;
    bool velocityThrough;
    std::array<const std::vector<IntervalEntry>*, 3> alternateLanes; // lanes 2 to 4, each may be null
};
