#pragma once

#include "model/SharedInt.h"

// What playback has learnt about a pattern at run time.
struct PatternRuntimeState
{
    // Also moved by the audio thread when another pattern or the Global Matrix plays this one.
    SharedInt lastPlayedMidiNote = -1; // -1 none, else 0 to 127
    SharedInt midiTransposeRoot = 60;  // 0 to 127
    int patternLength = 1;             // steps, at least 1

    bool operator== (const PatternRuntimeState&) const = default;
};
