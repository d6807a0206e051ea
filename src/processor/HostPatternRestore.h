#pragma once

#include "model/DeviceState.h"
#include "model/PatternState.h"

#include <juce_data_structures/juce_data_structures.h>

// A host's restore of one pattern, which goes into the first block: its steps, StepFX, sequence settings and bank
// layers, its name and uuid; the block's place, links and comment stay.

// What the pattern is read over: the first block's pattern, or the Init pattern of the block a list without one gets.
PatternState patternUnderHostPattern (const PatternState* firstBlock);

// Reads the pattern over `pattern` (a part the data lacks stays as it was). False, changing nothing, when the data
// holds no pattern.
bool readHostPatternOver (const juce::ValueTree& patch, PatternState& pattern, juce::String& name, juce::String& uuid);

// The same restore made on a captured state: the first block takes the pattern (a preset without blocks gets one with
// the "Init" pattern first), the preset takes its name and the first block is focused.
bool restoreHostPatternInto (DeviceState& state, const juce::ValueTree& patch);
