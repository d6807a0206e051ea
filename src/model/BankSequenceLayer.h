#pragma once

#include "model/SequenceSettings.h"

// Overlays a pattern bank's sequence layer on settings. Pattern Sync and the void-pattern settings always belong
// to the pattern, never to a bank, so they keep the target's values.
void overlayBankSequenceLayer (SequenceSettings& target, const PatternBankSequenceState& layer);
