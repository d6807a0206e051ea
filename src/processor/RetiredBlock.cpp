/*
 * Keeps a deleted block as compressed preset data and rebuilds it along the preset path, with the
 * id held beside the data.
 */
#include "processor/RetiredBlock.h"

#include "model/MidiCodes.h"
#include "model/ModelConversions.h"
#include "persistence/PresetSerializer.h"
#include "processor/PresetPatternLive.h"

RetiredBlock::RetiredBlock (const PatternState& state) : blockId (state.blockId)
{
    // What a capture of the state stores for a block; the source's index means nothing outside the list.
    auto kept = state;
    kept.internalMidiSourceBlock = -1;
    // Restoring reads the multiplier from this field, not from stepFx, so it is copied here first.
    kept.internalMidiClockMultiplier = state.stepFx.midiInChannel == MidiCodes::otherPattern
                                           ? normaliseClockMultiplier (state.stepFx.internalMidiClockMultiplier)
                                           : 1;
    PresetSerializer::saveCompressedBlock (kept, data);
}

PatternState RetiredBlock::restore() const
{
    PatternState state;
    if (!PresetSerializer::loadCompressedBlock (data.getData(), (int) data.getSize(), state))
        state = PatternState{};
    // Set after loading, since a failed load resets the whole state.
    state.blockId = blockId;
    makePresetPatternLive (state, 0);
    return state;
}
