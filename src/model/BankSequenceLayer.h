#pragma once

#include "model/SequenceSettings.h"

// Pattern Sync and the void-pattern settings: they always belong to the pattern, never to a bank's sequence layer.
struct PatternWideSequenceFields
{
    int clockSyncMode = 0;
    int voidOctaveShift = 0;
    int voidSemitoneShift = 0;
    bool voidShiftSemitoneMode = false;
    bool voidVelocityEnabled = true;

    static PatternWideSequenceFields of (const SequenceSettings& settings);
    void applyTo (SequenceSettings& settings) const;
};

// Overlays a pattern bank's sequence layer on settings; the pattern-wide fields keep the target's values.
void overlayBankSequenceLayer (SequenceSettings& target, const PatternBankSequenceState& layer);
