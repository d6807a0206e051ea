#pragma once

#include "playback/BlockEngine.h"

namespace velmo::test
{
// Gives one bank of the block a MIDI input of its own: the input code and, for another pattern, its block.
inline void setSeparateBankInput (BlockEngine& block, int bank, int code, int sourceBlock = -1)
{
    auto& bankData = block.state.stepFx.banks[(size_t) bank];
    bankData.separateMidiInput = true;
    bankData.midiInOverrideChannel = code;
    bankData.internalMidiSourceBlock = sourceBlock;
}

// The Play Mode as stored, for the main settings and every bank layer.
inline void setStoredPlayMode (BlockEngine& block, int storedPlayMode)
{
    block.state.sequenceSettings.sustainState = storedPlayMode;
    block.resetStepFxBankSequenceLayersFromSequenceSettings();
}
} // namespace velmo::test
