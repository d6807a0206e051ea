#pragma once

#include "model/StepFxPattern.h"

#include <array>
#include <cstdint>
#include <optional>

// A pattern's own MIDI In and Out, kept aside while a madrigal's routing rules the pattern and given back when it
// leaves the madrigal. Source patterns are named by block id: list indexes move meanwhile.
struct OwnMidiRouting
{
    struct Bank
    {
        int midiInChannel = 0;
        bool separateMidiInput = false;
        int midiInOverrideChannel = 0;
        std::uint64_t sourceBlockId = 0;
        bool separateMidiOutput = false;

        bool operator== (const Bank&) const = default;
    };

    int midiInChannel = 0;
    std::uint64_t sourceBlockId = 0;
    // The clock of the source pattern's notes. A saved project keeps it nowhere else while the madrigal rules the
    // input; a file from before it was kept has none, and the pattern's own then stands.
    std::optional<int> clockMultiplier;
    int midiOutChannel = 1;
    std::array<Bank, StepFxPattern::kBankCount> banks{};

    bool operator== (const OwnMidiRouting&) const = default;
};
