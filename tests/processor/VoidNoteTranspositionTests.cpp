/*
 * Checks how incoming notes are shifted for a void block and how their note-offs find the shifted
 * note again. Note-ons record their result in the block under the incoming note, and note-offs
 * take it back from there, so the order of calls on one block matters.
 */
#include "processor/VoidNoteTransposition.h"

#include <gtest/gtest.h>

namespace
{
TEST (VoidNoteTransposition, ANoteOnIsShiftedClampedAndStackedUnderItsIncomingNote)
{
    // The shifts add up after each is limited: 60 + 3 - 2 gives 61, a shift of 40 counts as 24 and
    // gives 84, and a block shift of 9 counts as 7 and gives 67. The sum is then held to 0..127,
    // so 120 + 24 gives 127.
    const struct
    {
        int note, octaveShift, semitoneShift, blockSemitoneShift, expected;
    } cases[] = {
        {60, 0, 0, 0, 60},   {60, 1, 0, 0, 72},   {60, -2, 0, 0, 36},  {60, 0, 3, -2, 61},
        {60, 0, 40, 0, 84},  {60, 0, -40, 0, 36}, {60, 0, 0, 9, 67},   {60, 0, 0, -9, 53},
        {120, 2, 0, 0, 127}, {3, -2, 0, 0, 0},    {200, 0, 0, 0, 127},
    };
    for (const auto& c : cases)
    {
        BlockEngine block;
        block.state.sequenceSettings.voidSemitoneShift = c.blockSemitoneShift;
        VoidPatternModulation modulation;
        modulation.octaveShift = c.octaveShift;
        modulation.semitoneShift = c.semitoneShift;

        EXPECT_EQ (stackVoidNoteOn (block, c.note, 0, modulation), c.expected) << c.note << " " << c.octaveShift;
        // An incoming note above 127 is filed under 127, so the 200 row looks there.
        const auto incoming = std::min (c.note, 127);
        ASSERT_EQ (block.transposedNoteStacks[(size_t) incoming].size(), 1u);
        // The note-on was given velocity 0, which is held as 1.
        EXPECT_EQ (block.heldNoteVelocities[(size_t) incoming], 1);
    }
}

TEST (VoidNoteTransposition, NoteOffsEndTheOldestStackedNoteThenFallBackToTheBlocksShifts)
{
    BlockEngine block;
    VoidPatternModulation up;
    up.octaveShift = 1;
    VoidPatternModulation down;
    down.octaveShift = -1;
    stackVoidNoteOn (block, 50, 90, up);
    stackVoidNoteOn (block, 50, 91, down);
    EXPECT_EQ (block.heldNoteVelocities[50], 91);

    // Changed while both notes are still stacked: their note-offs must return the notes recorded
    // at note-on, 62 and then 38, and only the third, with nothing left to take, uses these
    // shifts.
    block.state.sequenceSettings.voidOctaveShift = 5; // clamped to 2
    block.state.sequenceSettings.voidSemitoneShift = 1;
    EXPECT_EQ (unstackVoidNoteOff (block, 50), 62);
    EXPECT_EQ (unstackVoidNoteOff (block, 50), 38);
    EXPECT_EQ (unstackVoidNoteOff (block, 50), 50 + 24 + 1);
}

// The expected triples are velocity, octave shift and semitone shift. An octave of -4 is limited
// to -2, and velocities 0 and 300 to 1 and 127; with the switch off, 45 is replaced by 100.
TEST (VoidPatternModulation, AVoidPatternsOwnValuesPassVelocityOnlyWhenItsSwitchIsOn)
{
    SequenceSettings settings;
    settings.voidOctaveShift = -4;
    EXPECT_EQ (unmodulatedVoidPatternValues (settings, 0), (VoidPatternModulation{1, -2, 0}));
    EXPECT_EQ (unmodulatedVoidPatternValues (settings, 300), (VoidPatternModulation{127, -2, 0}));
    settings.voidVelocityEnabled = false;
    settings.voidOctaveShift = 1;
    EXPECT_EQ (unmodulatedVoidPatternValues (settings, 45), (VoidPatternModulation{100, 1, 0}));
}
} // namespace
