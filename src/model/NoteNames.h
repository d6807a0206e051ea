#pragma once

#include <juce_core/juce_core.h>

// A key's name with its octave as the window writes it everywhere: "C" to "B" with sharps, then the octave counted
// so that 60 is "C4", 21 "A0", 108 "C8" and 0 "C-1".
juce::String noteNameForMidi (int note);

// The name of a pitch class without octave, "C" to "B" with sharps; any integer is taken modulo 12.
juce::String pitchClassName (int pitchClass);
