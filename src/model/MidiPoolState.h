#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// The stored configuration of one of the eight MIDI pools.
struct MidiPoolState
{
    static constexpr int kPoolCount = 8;

    juce::String name;       // "Pool " and the pool number in a preset's pools
    int inputRule = 0;       // 0 OR, 1 AND, 2 XOR, 3 Toggle
    int outputBehaviour = 0; // 0 Combine, 1 Ignore, 2 Round Robin, 3 Random
    int evaluation = 0;      // 0 Held, 1 Event
    std::vector<std::uint64_t> patternSourceBlockIds;
    std::uint16_t sourceExternalChannelMask = 0; // bit c = external channel c + 1
    int toggleSourceIndex = 0;
    int midiOutChannel = 18; // 18 sends nothing and only offers the notes to listening patterns; 1 to 16 a channel

    bool operator== (const MidiPoolState&) const = default;
};

// The eight pools of a new preset: "Pool 1" to "Pool 8", everything else at its default.
std::array<MidiPoolState, MidiPoolState::kPoolCount> makeDefaultMidiPoolStates();
