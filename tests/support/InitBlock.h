#pragma once

#include "model/PatternState.h"
#include "processor/InitPattern.h"

#include <cstdint>

namespace velmo::test
{
// A block of a preset holding the Init pattern: its id, names, keys, lane and MIDI In and Out codes.
inline PatternState initBlock (std::uint64_t id, const char* name, int low, int high, int lane, int in, int out)
{
    PatternState block;
    writeInitPattern (block);
    block.resetStepFxBankSequenceLayersFromSequenceSettings();
    block.blockId = id;
    block.name = block.blockName = name;
    block.noteMin = low;
    block.noteMax = high;
    block.laneIndex = lane;
    block.stepFx.midiInChannel = in;
    block.stepFx.midiOutChannel = out;
    return block;
}
} // namespace velmo::test
