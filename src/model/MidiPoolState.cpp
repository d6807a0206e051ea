/*
 * Builds the default pools; names count from 1 and indexes from 0, so pools[0] is "Pool 1".
 */
#include "model/MidiPoolState.h"

std::array<MidiPoolState, MidiPoolState::kPoolCount> makeDefaultMidiPoolStates()
{
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools{};
    for (int i = 0; i < MidiPoolState::kPoolCount; ++i)
        pools[(std::size_t) i].name = "Pool " + juce::String (i + 1);
    return pools;
}
