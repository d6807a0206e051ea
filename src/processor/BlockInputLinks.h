#pragma once

#include "model/MidiCodes.h"
#include "model/PatternState.h"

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
