#pragma once

#include "model/PatternBuildResult.h"
#include "model/StepBuildInputs.h"
#include "model/StepTraversal.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The alternate lane a Random alternate row plays: a hash of the played note, the row and the row's crossing count,
// so that the same three always give the same lane. Returns an index into the row's active lane list.
int randomAlternateLaneIndex (int lastPlayedMidiNote, int row, int crossing, int laneCount);

// Turns the traversal's display notes into the steps of `result`: how many steps (aligned with a user step list and
// repeated for varying choices), which StepFX row and alternate lane supplies each, their Soft/Sticky values, and
// then their clock banks, lengths and stack notes.
void assignStepFx (const StepBuildInputs& inputs, const StepTraversal& traversal, juce::Random& random,
                   PatternBuildResult& result);

// Range 0: the one step on the first note, carrying the template entry's values.
PlaybackStep buildSingleStep (const StepBuildInputs& inputs, const StepTraversal& traversal);
