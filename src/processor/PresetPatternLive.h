#pragma once

#include "model/PatternState.h"

// A pattern read from a preset of `patternCount` patterns as it goes live: no runtime state, the cue bank's layer
// over the settings (or the layers made from the settings), its stored clock multiplier, and its links to other
// patterns kept only where they name a pattern of the preset (none at all for a count of 0).
void makePresetPatternLive (PatternState& pattern, int patternCount);
