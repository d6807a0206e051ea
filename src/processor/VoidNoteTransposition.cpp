/*
 * Pairs note-offs with note-ons through a first-in, first-out queue for each incoming note. The
 * note-on appends its shifted result and the note-off removes the oldest, so repeated note-ons of
 * one key end in the order they began.
 */
#include "processor/VoidNoteTransposition.h"

#include <algorithm>

namespace
{
int blockSemitoneShift (const BlockEngine& block)
{
    return std::clamp (block.state.sequenceSettings.voidSemitoneShift, -7, 7);
}
} // namespace

int stackVoidNoteOn (BlockEngine& block, int note, int velocity, const VoidPatternModulation& modulation)
{
    note = std::clamp (note, 0, 127);
    const int semitones = std::clamp (modulation.semitoneShift, -24, 24);
    // The sum is clamped last: note 120, one octave up and a block shift of 3 make 135, sent as
    // 127.
    const int output = std::clamp (note + 12 * modulation.octaveShift + semitones + blockSemitoneShift (block), 0, 127);

    block.transposedNoteStacks[(size_t) note].push_back (output);
    block.heldNoteVelocities[(size_t) note] = std::clamp (velocity, 1, 127);
    return output;
}

int unstackVoidNoteOff (BlockEngine& block, int note)
{
    note = std::clamp (note, 0, 127);
    auto& stack = block.transposedNoteStacks[(size_t) note];
    if (!stack.empty())
    {
        const int output = stack.front();
        stack.erase (stack.begin());
        return output;
    }

    // No modulation is passed in here, so the block's own octave setting is used: note 60, octave
    // 1 and shift -2 give 70.
    const int octaves = std::clamp (block.state.sequenceSettings.voidOctaveShift, -2, 2);
    return std::clamp (note + 12 * octaves + blockSemitoneShift (block), 0, 127);
}
