#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// One block's routing summary, built by the window for the routing views: its index and id in the processor's list,
// the name it shows and its MIDI In and Out codes.
struct XYPatternIoRoute
{
    int blockIndex = -1;
    std::uint64_t blockId = 0;
    juce::String displayName;
    int midiInCode = 0;
    int internalMidiSource = -1;
    int midiOutCode = 1;
};
