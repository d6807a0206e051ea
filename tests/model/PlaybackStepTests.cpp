/*
 * Pins the values of an untouched playback step and checks that copying a sequence copies its
 * nested lists too.
 */
#include "model/PianoNoteEntry.h"
#include "model/PlaybackSequence.h"

#include <gtest/gtest.h>

namespace
{
TEST (PlaybackStepRecord, DefaultStepIsNeutral)
{
    const PlaybackStep step;
    EXPECT_EQ (step.velocity, 100);
    EXPECT_FLOAT_EQ (step.noteLengthOverride, -1.0f);
    EXPECT_EQ (step.midiOutCode, 1);
    EXPECT_EQ (step.stepDirection, 1);
    EXPECT_EQ (step.alternateActiveMask, 1);
    EXPECT_EQ (step.arpOverrideMs, 1001);
    EXPECT_EQ (step.clockBank, -1);
    // All 14 lanes exist with default values even though the count says that none is in use.
    EXPECT_EQ (step.ccLaneCount, 0);
    EXPECT_FALSE (step.hasStepFx);
    EXPECT_TRUE (step.stackNotes.empty());
    ASSERT_EQ (step.ccLanes.size(), 14u);
    for (const auto& lane : step.ccLanes)
    {
        EXPECT_EQ (lane.ccValue, 64);
        EXPECT_FLOAT_EQ (lane.ccProb, 1.0f);
    }
    for (const auto& bank : step.stackBankNotes)
        EXPECT_TRUE (bank == StackBankNotes{});
}

TEST (PlaybackStepRecord, CopiedSequenceSharesNoStorage)
{
    PlaybackSequence source;
    source.steps.resize (2);
    source.steps[1].stackNotes = {60, 64, 67};
    source.directionSteps[3] = -2;

    PlaybackSequence copy = source;
    // Changes the copy at each depth: a note in place, a longer note list and one more step.
    // Shared storage at either level would show in the source, which must keep two steps and 60,
    // 64, 67.
    copy.steps[1].stackNotes[0] = 21;
    copy.steps[1].stackNotes.push_back (72);
    copy.steps.push_back (PlaybackStep{});

    EXPECT_EQ (source.steps.size(), 2u);
    EXPECT_EQ (source.steps[1].stackNotes, (std::vector<int>{60, 64, 67}));
    EXPECT_EQ (copy.directionSteps[3], -2);
}
} // namespace
