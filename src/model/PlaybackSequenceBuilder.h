#pragma once

#include "model/IntervalEntry.h"
#include "model/PatternBuildResult.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"
#include "model/StepFxBankData.h"

#include <juce_core/juce_core.h>

#include <vector>

// The Method as the keyboard display holds it. The builder takes the Method from the Direction Bank instead.
enum class PatternLoopMode
{
    Once = 0,
    Finish = 1,
    Fill = 2
};

// Turns a pattern's step entries, its settings and the note that plays it into the steps it plays, in play order,
// with their StepFX values, clock lengths and stack notes, plus the notes the keyboard shows. Pure apart from its
// random choices, which draw from `random`; the overload without it seeds a fresh generator for every build.
// `legacyIntervals` is used only when `entries` is empty; the alternate lanes may be null.
PatternBuildResult buildPlaybackSequenceForPiano (
    const std::vector<int>& legacyIntervals, const std::vector<IntervalEntry>& entries, int rootPitchClass,
    const SequenceSettings& settings, const PatternRuntimeState& runtimeState, StepFxMode stepFxMode,
    const std::vector<IntervalEntry>& stepFxEntries, int stepFxRowCount, bool userDefinedUsesDirection,
    int foldStepCount, int cutStepCount, bool perStepDirection, bool velocityThrough, PatternLoopMode loopMode,
    const std::vector<IntervalEntry>* alternateLane2, const std::vector<IntervalEntry>* alternateLane3,
    const std::vector<IntervalEntry>* alternateLane4, juce::Random& random);

PatternBuildResult buildPlaybackSequenceForPiano (
    const std::vector<int>& legacyIntervals, const std::vector<IntervalEntry>& entries, int rootPitchClass,
    const SequenceSettings& settings, const PatternRuntimeState& runtimeState, StepFxMode stepFxMode,
    const std::vector<IntervalEntry>& stepFxEntries, int stepFxRowCount, bool userDefinedUsesDirection,
    int foldStepCount, int cutStepCount, bool perStepDirection, bool velocityThrough, PatternLoopMode loopMode,
    const std::vector<IntervalEntry>* alternateLane2, const std::vector<IntervalEntry>* alternateLane3,
    const std::vector<IntervalEntry>* alternateLane4);
