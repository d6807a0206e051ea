#pragma once

#include "model/MidiCodes.h"
#include "model/PatternState.h"

#include <array>
#include <cstdint>

// A block, or one of its banks with its own input, that plays another block's notes names that block by its index in
// the block list; every change of the list renumbers these links.

// The bank listens to another pattern through its own separate input.
inline bool bankTakesOwnPatternInput (const StepFxBankData& bank)
{
    return bank.separateMidiInput && bank.midiInOverrideChannel == MidiCodes::otherPattern;
}

// The pattern's source block, written both where routing reads it and in the copy a preset stores.
inline void setPatternInputSourceBlock (PatternState& state, int sourceIndex)
{
    state.stepFx.internalMidiSourceBlock = sourceIndex;
    state.internalMidiSourceBlock = sourceIndex;
}

// The blocks a pattern's inputs name, by id (0 for none): the pattern's own input and each bank's separate input. What
// carries a pattern away from its block (the window's clipboard) keeps these rather than list positions, which every
// deletion moves.
struct InputSourceIds
{
    std::uint64_t pattern = 0;
    std::array<std::uint64_t, StepFxPattern::kBankCount> banks{};

    bool operator== (const InputSourceIds&) const = default;
};
