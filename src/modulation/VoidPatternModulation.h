#pragma once

#include "model/SequenceSettings.h"

// What a void pattern does to a note it passes through: the velocity it sends and the shifts added to the note.
struct VoidPatternModulation
{
    int velocity = 100;    // 1 to 127
    int octaveShift = 0;   // -2 to 2
    int semitoneShift = 0; // added on top of the block's own void semitone shift

    bool operator== (const VoidPatternModulation&) const = default;
};

// A void pattern's own values before any matrix row acts on them: the incoming velocity (clamped to 1 to 127) when
// the pattern passes velocity on, else 100, and its void octave shift clamped to -2 to 2.
VoidPatternModulation unmodulatedVoidPatternValues (const SequenceSettings& settings, int velocity);
