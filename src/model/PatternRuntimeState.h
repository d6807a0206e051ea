#pragma once

// What playback has learnt about a pattern at run time.
struct PatternRuntimeState
{
    int lastPlayedMidiNote = -1; // -1 none, else 0 to 127
    int midiTransposeRoot = 60;  // 0 to 127
    int patternLength = 1;       // steps, at least 1

    bool operator== (const PatternRuntimeState&) const = default;
};
