#pragma once

#include "model/PatternState.h"

#include <array>

// The interval pattern that unlocks the header's hidden quote icon: an access code of 27 interval rows, every
// other value at its default. The window asks after each focus change and each edit it pushes to the engine.
inline constexpr std::array<int, 27> kHiddenTriggerIntervals{7,  -5, 12,  -3, 4,  9,  -14, 2,  11, -7, 5,  -10, 3, 16,
                                                             -1, 8,  -12, 6,  19, -4, 10,  -8, 1,  24, -6, 13,  -2};

// True only for an interval pattern (not a void one) with MIDI velocity on, the Fundamental row at its defaults
// and exactly the 27 trigger rows, each active with its default values apart from the interval. Reads the model.
bool matchesHiddenTriggerPattern (const PatternState& pattern);
