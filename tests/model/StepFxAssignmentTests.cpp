/*
 * Checks which step row a played step takes and how the values of that row end up on the step. The
 * tests fill a PatternBuildCall, build it and read the steps. A row is matched to the step's
 * position, one of its alternate lanes is picked, and its modes then weigh its own values against
 * the running ones: mode 1 plays its own, mode 2 also hands it on to later steps of the pass, and
 * mode 0 takes what is running. The list of steps is repeated where rows or lanes need more than
 * one pass to come round.
 */
#include "model/StepFxAssignment.h"
#include "support/PatternBuildCall.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::PatternBuildCall;

// Gives -1 for a step that has no row.
std::vector<int> rowsOf (const PatternBuildResult& result)
{
    std::vector<int> rows;
    for (const auto& step : result.steps)
        rows.push_back (step.stepFxRow);
    return rows;
}

// Lanes are numbered from 1, while the bits of the active mask start at 0, so bit 2 is lane 3.
std::vector<int> lanesOf (const PatternBuildResult& result)
{
    std::vector<int> lanes;
    for (const auto& step : result.steps)
        lanes.push_back (step.alternateIndex);
    return lanes;
}

TEST (StepFxAssignment, FoldRepeatsTheFirstRowsOverThePositions)
{
    auto call = PatternBuildCall::forAscendingNotes (8);
    call.stepFxEntries.resize (8);
    call.foldStepCount = 3;
    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 8u);
    // The row is the position modulo 3, so position 7 takes row 1. The position itself goes on
    // counting to 7.
    EXPECT_EQ (rowsOf (result), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (result.steps[(std::size_t) i].stepFxPosition, i);
    EXPECT_TRUE (result.steps[0].hasStepFx);
}

TEST (StepFxAssignment, StartOffsetShiftsTheRowPositions)
{
    auto call = PatternBuildCall::forAscendingNotes (4);
    // An offset of 2 begins on the second position, so the first step takes row 1, not row 0 or 2.
    call.settings.midiTransposeStartOffsets[0] = 2;
    call.stepFxEntries.resize (8);
    const auto result = call.build();
    ASSERT_GE (result.steps.size(), 2u);
    EXPECT_EQ (result.steps[0].stepFxRow, 1);
    EXPECT_EQ (result.steps[1].stepFxRow, 2);
}

TEST (StepFxAssignment, UserStepListAlignsWithTheNotesAndResetsStickyValuesEveryPass)
{
    auto call = PatternBuildCall::forAscendingNotes (4);
    call.stepFxMode = kStepFxModeUserDefined;
    call.stepFxEntries.resize (3);
    call.stepFxEntries[0].velocity = 70;
    call.stepFxEntries[0].velocityMode = 2; // Sticky

    const auto result = call.build();

    // Four notes and three rows line up again only after 12 steps, their least common multiple.
    ASSERT_EQ (result.steps.size(), 12u);
    EXPECT_EQ (result.passLength, 12);
    EXPECT_EQ (rowsOf (result), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
    std::vector<int> passStarts, velocities;
    for (std::size_t i = 0; i < result.steps.size(); ++i)
    {
        if (result.steps[i].passStart)
            passStarts.push_back ((int) i);
        velocities.push_back (result.steps[i].velocity);
    }
    EXPECT_EQ (passStarts, (std::vector<int>{0, 4, 8}));
    // Row 0 sets 70 at steps 0, 3, 6 and 9, and it holds until the next pass start. Steps 4 and 5
    // open the second pass on rows 1 and 2 with nothing running and fall back to 100; step 8 does
    // the same in the third.
    EXPECT_EQ (velocities, (std::vector<int>{70, 70, 70, 70, 100, 100, 70, 70, 100, 70, 70, 70}));
}

TEST (StepFxAssignment, UserStepListFollowsStepDirectionsOrTheDirectionBank)
{
    auto byStep = PatternBuildCall::forAscendingNotes (4);
    byStep.stepFxMode = kStepFxModeUserDefined;
    byStep.perStepDirection = true;
    byStep.stepFxEntries.resize (4);
    for (auto& row : byStep.stepFxEntries)
        row.stepDirection = 2;
    const auto stepped = byStep.build();
    // A direction of 2 moves two rows on, so the walk wraps from row 2 to row 0 and leaves rows 1
    // and 3 out.
    EXPECT_EQ (rowsOf (stepped), (std::vector<int>{0, 2, 0, 2}));
    EXPECT_EQ (stepped.passLength, 4);

    auto follow = PatternBuildCall::forAscendingNotes (5);
    follow.stepFxMode = kStepFxModeUserDefined;
    follow.userDefinedUsesDirection = true;
    follow.stepFxEntries.resize (5);
    // The moves 1 (the first value's default) and 2 take turns: 0, 1, 3, 4, then 6 wraps to 1. A
    // pair of moves advances 3 rows, so five pairs are needed before the walk is back at its
    // start.
    follow.directionBank().stepKnobCount = 2;
    follow.directionBank().stepValues[1] = 2;
    const auto followed = follow.build();
    // The same Direction Read walk orders the five notes and the five rows: ten steps either way.
    EXPECT_EQ (rowsOf (followed), (std::vector<int>{0, 1, 3, 4, 1, 2, 4, 0, 2, 3}));
    EXPECT_EQ (followed.passLength, 10);
}

TEST (StepFxAssignment, RoundRobinAlternatesStartOnTheAuthoredLane)
{
    auto call = PatternBuildCall::forAscendingNotes (2);
    call.stepFxEntries.resize (1);
    // The reference holds only while the vector keeps its size, so the resize has to come first.
    auto& row = call.stepFxEntries[0];
    row.alternateActiveMask = 0b101; // lanes 1 and 3
    row.alternatePlaybackMode = 2;
    row.alternateIndex = 3;
    row.alternateIndexMode = 1;
    // A lane above the first keeps its entries in a list of its own, with one entry per row, and
    // that list does not exist until it is set.
    call.alternateLane3 = std::vector<IntervalEntry> (1);
    call.alternateLane3->at (0).velocity = 30;
    call.alternateLane3->at (0).velocityMode = 1;

    const auto result = call.build();

    // Both notes share the single row, so the lane moves on at every step: the authored 3 first,
    // then round to 1.
    EXPECT_EQ (lanesOf (result), (std::vector<int>{3, 1, 3, 1})); // the list is repeated once per lane
    EXPECT_EQ (result.steps[0].velocity, 30);
    // Lane 1 is the row itself. It sets no velocity, so the default of 100 remains.
    EXPECT_EQ (result.steps[1].velocity, 100);
    EXPECT_EQ (result.steps[0].alternateActiveMask, 0b101);
    EXPECT_EQ (result.steps[0].alternatePlaybackMode, 2);
}

TEST (StepFxAssignment, AuthoredLaneFallsBackToTheHighestActiveLaneBelowIt)
{
    auto call = PatternBuildCall::forAscendingNotes (1);
    call.stepFxEntries.resize (1);
    // Lanes 1 and 2 are active. Lane 4 is asked for, and the nearest active one below it is 2.
    call.stepFxEntries[0].alternateActiveMask = 0b0011;
    call.stepFxEntries[0].alternateIndex = 4;
    call.stepFxEntries[0].alternateIndexMode = 1;
    EXPECT_EQ (lanesOf (call.build()), (std::vector<int>{2}));
}

// One random lane choice: the first four fields go into the build and the last is the lane
// expected.
struct HashCase
{
    // -1 means that no note has been played.
    int playedNote;
    int row;
    int activeMask;
    // Counted from 0, up to 15 with the list repeated sixteen times.
    int crossing;
    // The hash picks among the active lanes counted from the lowest. With 0b1001 a result of 1 is
    // the second active lane, 4; with 0b1011 a result of 0 is lane 1.
    int lane;
};

class StepFxRandomAlternate : public testing::TestWithParam<HashCase>
{
};

// Eight rows over eight notes: step r + 8c is crossing c of row r.
TEST_P (StepFxRandomAlternate, LaneIsAHashOfNoteRowAndCrossing)
{
    const auto& c = GetParam();
    // The pattern needs a real root even when nothing was played, so -1 builds on 60 while the
    // hash still receives -1.
    auto call = PatternBuildCall::forIntervals ({-1}, c.playedNote < 0 ? 60 : c.playedNote);
    call.runtimeState.lastPlayedMidiNote = c.playedNote;
    // The pattern runs for twelve steps and cutting four leaves eight, one for each row. Without
    // that the index below would not find the right crossing.
    call.cutStepCount = 4;
    call.stepFxEntries.resize (8);
    call.stepFxEntries[(std::size_t) c.row].alternateActiveMask = c.activeMask;
    call.stepFxEntries[(std::size_t) c.row].alternatePlaybackMode = 1;

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 8u * 16u);
    // Row 7 at crossing 15 is 7 + 8 x 15 = 127, the last of the 128 steps.
    const auto& step = result.steps[(std::size_t) (c.row + 8 * c.crossing)];
    EXPECT_EQ (step.stepFxRow, c.row);
    EXPECT_EQ (step.alternateIndex, c.lane);
}

// Lanes worked out from the hash: seed = (note + 1) x 0x9E3779B1 (note -1 counts as 0), then the xxHash32
// avalanche of ((crossing + 1) x 0xC2B2AE3D) xor ((row + 1) x 0x85EBCA77 xor seed), modulo the active lane count.
INSTANTIATE_TEST_SUITE_P (Cases, StepFxRandomAlternate,
                          testing::Values (HashCase{60, 0, 0b1111, 0, 3},   // 0x39DC1C6E mod 4 = 2
                                           HashCase{60, 0, 0b1111, 1, 1},   // 0xBF68C2AC mod 4 = 0
                                           HashCase{60, 0, 0b1111, 2, 2},   // 0x96C63F89 mod 4 = 1
                                           HashCase{60, 0, 0b1111, 3, 1},   // 0x6306CDF8 mod 4 = 0
                                           HashCase{61, 0, 0b1111, 0, 3},   // 0x2355D9EA mod 4 = 2
                                           HashCase{60, 1, 0b1111, 0, 2},   // 0x85191869 mod 4 = 1
                                           HashCase{-1, 0, 0b1001, 0, 4},   // 0xF3E74EA7 mod 2 = 1
                                           HashCase{127, 7, 0b1011, 15, 1}, // 0xF95C3DC6 mod 3 = 0
                                           HashCase{60, 2, 0b0101, 5, 3})); // 0xB9AEA7D3 mod 2 = 1

TEST (StepFxAssignment, RandomAlternatesRepeatTheListSixteenTimesAtMost4096Steps)
{
    auto small = PatternBuildCall::forAscendingNotes (3);
    small.stepFxEntries.resize (1);
    small.stepFxEntries[0].alternateActiveMask = 0b11;
    small.stepFxEntries[0].alternatePlaybackMode = 1;
    const auto first = small.build();
    // Three notes times sixteen. The pass length still counts a single pass.
    EXPECT_EQ (first.steps.size(), 48u);
    EXPECT_EQ (first.passLength, 3);

    small.seed = 99; // the lane choice does not depend on the build's generator
    EXPECT_EQ (lanesOf (small.build()), lanesOf (first));

    PatternBuildCall large;
    large.runtimeState.midiTransposeRoot = 60;
    for (int i = 0; i < 150; ++i)
        large.legacyIntervals.insert (large.legacyIntervals.end(), {1, -1});
    large.stepFxEntries = small.stepFxEntries;
    // 300 steps times sixteen would be 4800, so the list ends at 4096, part of the way through the
    // fourteenth pass.
    EXPECT_EQ (large.build().steps.size(), 4096u);
}

TEST (StepFxAssignment, StickyVelocityHoldsUntilThePassEnds)
{
    auto call = PatternBuildCall::forAscendingNotes (4);
    // Lets the incoming velocity through on steps where none is set, which the flags below tell
    // apart.
    call.velocityThrough = true;
    call.stepFxEntries.resize (4);
    call.stepFxEntries[1].velocity = 60;
    call.stepFxEntries[1].velocityMode = 2;
    call.stepFxEntries[3].velocity = 90;
    call.stepFxEntries[3].velocityMode = 1; // Soft: plays its own, hands nothing on

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 4u);
    EXPECT_EQ (result.steps[0].velocity, 100);
    EXPECT_TRUE (result.steps[0].useInputVelocity);
    EXPECT_EQ (result.steps[1].velocity, 60);
    EXPECT_FALSE (result.steps[1].useInputVelocity);
    EXPECT_EQ (result.steps[2].velocity, 60);
    // Row 2 sets nothing, but the held 60 counts as a set velocity and keeps the incoming one out.
    EXPECT_FALSE (result.steps[2].useInputVelocity);
    EXPECT_EQ (result.steps[3].velocity, 90);
    EXPECT_EQ (result.steps[1].authoredVelocity, 60);
    // The step reports the mode of its own row, not the mode of the row that handed the value on.
    EXPECT_EQ (result.steps[2].velocityMode, 0);
}

TEST (StepFxAssignment, StickyDurationRestAndRatchetsCarryWithinThePass)
{
    auto call = PatternBuildCall::forAscendingNotes (3);
    call.stepFxEntries.resize (3);
    auto& sticky = call.stepFxEntries[0];
    // A rest value of 2 sets both rest and skip, while 1 sets rest alone, as the last step shows.
    sticky.stepRest = 2;
    sticky.restMode = 2;
    sticky.ratchetCount = 4;
    sticky.ratchetCountMode = 2;
    sticky.ratchetTiming = 5;
    sticky.ratchetDelayMs = 120;
    // One mode governs both the ratchet timing and its delay, so the two are carried together.
    sticky.ratchetTimingMode = 2;
    sticky.noteLengthOverride = 0.5f;
    sticky.gateMode = 2;
    call.stepFxEntries[1].noteDurationOverride = 2.0f; // mode 0: the running duration applies
    call.stepFxEntries[2].stepRest = 1;
    // Mode 1 puts the row's own 1 in place of the carried 2, which is why the last step rests
    // without skipping.
    call.stepFxEntries[2].restMode = 1;

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 3u);
    const auto& carried = result.steps[1];
    EXPECT_TRUE (carried.rest);
    EXPECT_TRUE (carried.skip);
    EXPECT_EQ (carried.ratchetCount, 4);
    EXPECT_EQ (carried.ratchetTiming, 5);
    EXPECT_EQ (carried.ratchetDelayMs, 120);
    EXPECT_FLOAT_EQ (carried.noteLengthOverride, 0.5f);
    EXPECT_FLOAT_EQ (carried.noteDurationOverride, 2.0f); // implicit Soft: the row's value differs from none
    EXPECT_TRUE (result.steps[2].rest);
    EXPECT_FALSE (result.steps[2].skip);
}

TEST (StepFxAssignment, DurationWithoutModeTakesItsOwnValueOnlyAtAPassStart)
{
    auto call = PatternBuildCall::forAscendingNotes (2);
    call.stepFxMode = kStepFxModeUserDefined; // no implicit modes here
    call.stepFxEntries.resize (2);
    call.stepFxEntries[0].noteDurationOverride = 2.0f;
    call.stepFxEntries[1].noteDurationOverride = 0.5f;
    const auto result = call.build();
    ASSERT_EQ (result.steps.size(), 2u);
    EXPECT_FLOAT_EQ (result.steps[0].noteDurationOverride, 2.0f);
    // Row 0 took its 2.0 without a Sticky mode and so hands nothing on. The second step is no pass
    // start either, which leaves it the running value of 0 instead of its own 0.5.
    EXPECT_FLOAT_EQ (result.steps[1].noteDurationOverride, 0.0f);
}

TEST (StepFxAssignment, ImplicitModesApplyOnlyToPatternFollowRowsWithoutAlternates)
{
    auto call = PatternBuildCall::forAscendingNotes (2);
    call.stepFxEntries.resize (2);
    // The value differs from the default and no mode is set, so the build fills in mode 1.
    // Otherwise the 80 would not be heard.
    call.stepFxEntries[0].velocity = 80;
    // This one field stands in for both the count mode and the timing mode.
    call.stepFxEntries[0].ratchetMode = 2; // older combined ratchet mode
    call.stepFxEntries[0].ratchetCount = 3;

    const auto implicit = call.build();
    EXPECT_EQ (implicit.steps[0].velocityMode, 1);
    EXPECT_EQ (implicit.steps[0].velocity, 80);
    EXPECT_EQ (implicit.steps[0].ratchetCountMode, 2);
    EXPECT_EQ (implicit.steps[0].ratchetTimingMode, 2);
    EXPECT_EQ (implicit.steps[1].ratchetCount, 3); // Sticky through the older mode

    // An alternate in one row is enough to turn the implicit modes off for the whole list: the
    // velocity checked next belongs to row 0.
    call.stepFxEntries[1].alternateActiveMask = 0b10;
    const auto withAlternates = call.build();
    EXPECT_EQ (withAlternates.steps[0].velocityMode, 0);
    EXPECT_EQ (withAlternates.steps[0].velocity, 100);
    // The older ratchet mode is still translated here. Only user-defined rows, tried last, leave
    // it out.
    EXPECT_EQ (withAlternates.steps[0].ratchetCountMode, 2);

    // A mask with lane 1 alone means no alternates, so the change of step mode is what the last
    // build tests.
    call.stepFxEntries[1].alternateActiveMask = 1;
    call.stepFxMode = kStepFxModeUserDefined;
    const auto userDefined = call.build();
    EXPECT_EQ (userDefined.steps[0].velocityMode, 0);
    EXPECT_EQ (userDefined.steps[0].ratchetCountMode, 0);
}

TEST (StepFxAssignment, EntryModeTakesTheMergedEntryAndKeepsItsLane)
{
    auto call = PatternBuildCall::forIntervals ({1, 1});
    // Twelve steps less nine leave three, so step 1 falls on entry 1.
    call.cutStepCount = 9;
    // In this mode the pattern's own entries carry the step values, and no separate row is looked
    // up.
    call.stepFxMode = 0;
    auto& entry = call.entries[1];
    entry.alternateActiveMask = 0b11;
    entry.alternateIndex = 2;
    entry.alternateIndexMode = 1;
    entry.velocity = 55;
    entry.velocityMode = 1;
    call.alternateLane2 = std::vector<IntervalEntry> (3);
    for (auto& laneEntry : *call.alternateLane2)
    {
        laneEntry.velocity = 10;
        laneEntry.velocityMode = 1;
    }

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 3u);
    const auto& step = result.steps[1];
    // The entry handed in already holds the values of its lane, so the build must not read lane 2
    // again and replace 55 with 10. The lane number is only passed on.
    EXPECT_EQ (step.velocity, 55);
    EXPECT_EQ (step.alternateIndex, 2);
    EXPECT_EQ (step.alternateActiveMask, 0b11);
    EXPECT_EQ (step.stepFxPosition, 1);
    // No step row was involved, yet hasStepFx below is true because the entry supplied the values.
    EXPECT_EQ (step.stepFxRow, -1);
    EXPECT_TRUE (step.hasStepFx);
}

TEST (StepFxAssignment, MidiOutCodeOutsideTheKnownCodesIsChannelOne)
{
    // A code outside 1 to 18 is not moved to the nearest valid one: 19 gives 1, not 18.
    const std::vector<std::pair<int, int>> cases{{0, 1}, {19, 1}, {-3, 1}, {16, 16}, {17, 17}, {18, 18}};
    for (const auto& [code, expected] : cases)
    {
        auto call = PatternBuildCall::forAscendingNotes (1);
        call.stepFxEntries.resize (1);
        call.stepFxEntries[0].midiOutChannel = code;
        EXPECT_EQ (call.build().steps[0].midiOutCode, expected) << "code " << code;
    }
}

TEST (StepFxAssignment, CcLanesAreCopiedClampedAndTheFirstTwoRepeated)
{
    auto call = PatternBuildCall::forAscendingNotes (1);
    call.stepFxEntries.resize (1);
    auto& row = call.stepFxEntries[0];
    row.midiCcLaneCount = 3;
    row.ccLanes[0] = {74, 2, 0, 200, 0, 5, 0.5f};
    row.ccLanes[1] = {200, 9, 0, -4, 0, 0, 3.0f};
    // 128 is the highest number a lane can hold and must pass unchanged, whereas the 200 of the
    // lane before it is lowered to 128.
    row.ccLanes[2].ccNumber = 128;

    const auto result = call.build();
    const auto& step = result.steps.at (0);

    EXPECT_EQ (step.ccLaneCount, 3);
    // The value of 200 is held to 127.
    EXPECT_EQ (step.ccLanes[0], (PlaybackStep::CcLane{74, 2, 127, 5, 0.5f}));
    // The shape 9 is held to 3, the value -4 to 0 and the probability 3 to 1.
    EXPECT_EQ (step.ccLanes[1], (PlaybackStep::CcLane{128, 3, 0, 0, 1.0f}));
    EXPECT_EQ (step.ccLanes[2].ccNumber, 128);
    // The first two lanes appear again at 12 and 13, behind the twelve a step can have, so both
    // places have to agree.
    EXPECT_EQ (step.ccLanes[12], step.ccLanes[0]);
    EXPECT_EQ (step.ccLanes[13], step.ccLanes[1]);
    // Lanes from the count up to the repeated pair stay at their defaults.
    EXPECT_EQ (step.ccLanes[3], PlaybackStep::CcLane{});
}

TEST (StepFxAssignment, StackSlotsTakeTheOlderFieldsWhereTheirOwnAreUnset)
{
    auto call = PatternBuildCall::forAscendingNotes (1);
    call.stepFxEntries.resize (1);
    auto& row = call.stepFxEntries[0];
    row.stackBankA = 4;
    row.stackBankMode = 2;
    row.probStackA = 0.5f;
    row.stackBankB = 6;
    // The third slot has a bank of its own, but that does not raise the count, so it is listed
    // without being played.
    row.stackBanks[2] = 9;
    row.stackRelation = 1;

    const auto result = call.build();
    const auto& step = result.steps.at (0);

    EXPECT_EQ (step.stackSlotCount, 2); // raised for the second slot's bank
    EXPECT_EQ (step.stackSlotBanks, (std::array<int, 4>{4, 6, 9, -1}));
    // A slot that has a bank but no mode gets mode 1. The older mode field reaches the first slot
    // only.
    EXPECT_EQ (step.stackSlotModes, (std::array<int, 4>{2, 1, 1, 0}));
    EXPECT_FLOAT_EQ (step.stackSlotProbs[0], 0.5f);
    EXPECT_EQ (step.stackBanks, (std::array<int, 4>{4, 6, -1, -1})); // slots beyond the count play nothing
    EXPECT_EQ (step.stackBankA, 4);
    EXPECT_EQ (step.stackBankB, 6);
    EXPECT_EQ (step.stackSlotRelation, 1);
}

TEST (StepFxAssignment, StepsWithoutRowsCarryNoStepFx)
{
    auto call = PatternBuildCall::forIntervals ({1});
    call.velocityThrough = true;
    call.stepFxRowCount = 1; // the compiler asks for at least one row even when the bank has none

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 12u);
    for (std::size_t i = 0; i < result.steps.size(); ++i)
    {
        const auto& step = result.steps[i];
        EXPECT_FALSE (step.hasStepFx);
        EXPECT_EQ (step.stepFxRow, -1);
        // The position goes on counting even where there is no row to match it with.
        EXPECT_EQ (step.stepFxPosition, (int) i);
        EXPECT_EQ (step.ccLaneCount, 0);
        EXPECT_EQ (step.midiOutCode, 1);
        EXPECT_EQ (step.velocity, 100);
        EXPECT_TRUE (step.useInputVelocity); // Velocity Through with nothing authored
        // Without a row the step is timed by the bank routed for its note, and the rhythm and
        // swing below are that bank's defaults.
        EXPECT_EQ (step.clockBank, 0);
        EXPECT_EQ (step.rhythm, 0);
        EXPECT_EQ (step.swingPercent, 55);
    }
}
} // namespace
