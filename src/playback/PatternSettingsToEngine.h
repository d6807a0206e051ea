#pragma once

#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"

class PlaybackEngine;

// Pushes a pattern's sequence settings into an engine: input mode, Play Mode, note length, clock multiplier,
// Pattern Sync and the chosen Clock Bank. Values stored in the pattern's own order are converted to the engine's.
// The runtime state may be null; with a played note it picks the Clock Bank that note routes to.
void applySettingsToEngine (PlaybackEngine& engine, const SequenceSettings& settings, int clockMultiplier,
                            const PatternRuntimeState* runtimeState, float noteLength);
