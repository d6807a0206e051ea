/*
 * Builds small interval patterns and checks the notes walked, the steps played and the cycle,
 * return and direction data that come with them. Each test sets up a PatternBuildCall, adjusts its
 * settings, entries or direction bank, calls build() and reads the result. displayNotes holds the
 * walk itself, while steps holds what is played, which can lack the return note or follow another
 * order. Several tests change the same call and build again, so later checks inherit the earlier
 * settings.
 */
#include "support/PatternBuildCall.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::notesOf;
using velmo::test::PatternBuildCall;

// Values for the direction bank's loopState. From 60 with {7} and a range of 24, Once stops at 81
// because 88 is out of range, while Finish folds 88 to 64 and walks on until it meets the first
// pitch class again. Fill passes such returns and goes on until the range ends.
constexpr int kOnce = 0;
constexpr int kFinish = 1;
constexpr int kFill = 2;

struct MethodCase
{
    const char* name;
    std::vector<int> intervals;
    // Reaches this far both below and above the first note: 24 around 60 allows 36 to 84.
    int rangeSemitones;
    int method;
    std::vector<int> displayNotes;
    std::vector<int> stepNotes; // Loop On
    // Index into displayNotes of the note that returns to the first pitch class. It also supplies
    // the expected cycleReturnNote.
    int cycleEndIndex;          // -1 none
    // Every display note from this index on must be flagged, even one that lies in range by
    // itself. In the Finish case 88 folds to 64, and the following 71 counts as wrapped too.
    int firstWrappedIndex;      // -1 none
};

class StepTraversalMethod : public testing::TestWithParam<MethodCase>
{
};

TEST_P (StepTraversalMethod, WalksTheIntervalsFromTheFirstNote)
{
    const auto& c = GetParam();
    auto call = PatternBuildCall::forIntervals (c.intervals);
    call.setRangeSemitones (c.rangeSemitones);
    call.directionBank().loopState = c.method;

    const auto result = call.build();

    EXPECT_EQ (notesOf (result.displayNotes), c.displayNotes);
    EXPECT_EQ (notesOf (result.steps), c.stepNotes);
    for (std::size_t i = 0; i < result.displayNotes.size(); ++i)
    {
        // With -1 the comparison is false for each index, so no note may carry the flag; otherwise
        // exactly one does.
        EXPECT_EQ (result.displayNotes[i].cycleEnd, (int) i == c.cycleEndIndex) << "display note " << i;
        const bool wrapped = c.firstWrappedIndex >= 0 && (int) i >= c.firstWrappedIndex;
        EXPECT_EQ (result.displayNotes[i].rangeWrapped, wrapped ? 1 : 0) << "display note " << i;
    }
    EXPECT_EQ (result.firstNote, 60);
    EXPECT_EQ (result.cycleReturnNote, c.cycleEndIndex >= 0 ? c.displayNotes[(std::size_t) c.cycleEndIndex] : -1);
}

// Twelve steps of 7 make 84 semitones, or seven whole octaves, so the Finish case closes its cycle
// at index 12. The name of each case becomes part of the test name, so it must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Cases, StepTraversalMethod,
    testing::Values (
        // Sum 12: one pass comes back to the first pitch class an octave up; in Loop On the return is not a step.
        MethodCase{"MajorThirdsOnceEndOnTheReturn", {4, 4, 4}, 48, kOnce, {60, 64, 68, 72}, {60, 64, 68}, 3, -1},
        // 88, 95, 90 and 89 leave [36, 84] and come back as 64, 71... 61 and 65: the same pitch class nearest 60.
        MethodCase{"FifthsFinishBringNotesBackIntoTheRange",
                   {7},
                   24,
                   kFinish,
                   {60, 67, 74, 81, 64, 71, 78, 61, 68, 75, 82, 65, 72},
                   {60, 67, 74, 81, 64, 71, 78, 61, 68, 75, 82, 65},
                   12,
                   4},
        MethodCase{"FifthsOnceStopBeyondTheRange", {7}, 24, kOnce, {60, 67, 74, 81}, {60, 67, 74, 81}, -1, -1},
        // Fill keeps its return as a step and stops before 74 leaves the octave.
        MethodCase{"WholeTonesFillTheOctave",
                   {2},
                   12,
                   kFill,
                   {60, 62, 64, 66, 68, 70, 72},
                   {60, 62, 64, 66, 68, 70, 72},
                   6,
                   -1}),
    [] (const testing::TestParamInfo<MethodCase>& testCase) { return std::string (testCase.param.name); });

TEST (StepTraversal, ReturnNoteIsAStepOutsideLoopOn)
{
    auto call = PatternBuildCall::forIntervals ({4, 4, 4});
    call.settings.sustainState = 1; // Loop Off
    const auto result = call.build();
    // With Loop On the same intervals give three steps, because the repeat already supplies the
    // first pitch class. With Loop Off 72 is played as a fourth step.
    EXPECT_EQ (notesOf (result.steps), (std::vector<int>{60, 64, 68, 72}));
    EXPECT_EQ (result.playableStepCount, 4);
    // The set includes the first note as well as the return.
    EXPECT_EQ (result.cycleReturnNotes, (std::set<int>{60, 72}));
}

TEST (StepTraversal, SequenceIndexCountsEmittedNotesOrWalkedRowsByMethod)
{
    auto call = PatternBuildCall::forIntervals ({2, 2, 3});
    // A skipped row still moves the pitch but emits nothing, so the third display note is 62 + 2 +
    // 3 = 67. A rest does keep its place in the list.
    call.entries[2].skipRest = 1; // walked silently
    call.entries[3].skipRest = 2; // a rest

    auto once = call.build();
    ASSERT_GE (once.displayNotes.size(), 4u);
    EXPECT_EQ (notesOf (once.displayNotes).at (2), 67);
    EXPECT_TRUE (once.displayNotes[2].rest);
    EXPECT_FALSE (once.displayNotes[1].rest);
    EXPECT_EQ (once.displayNotes[1].sourceRow, 1);
    EXPECT_EQ (once.displayNotes[2].sourceRow, 3);
    // Once numbers the emitted notes: 60, 62, 67 and 69 get 0 to 3, and the silent row leaves no
    // gap.
    EXPECT_EQ (once.displayNotes[3].sequenceIndex, 3);

    call.directionBank().loopState = kFinish;
    auto finish = call.build();
    ASSERT_GE (finish.displayNotes.size(), 4u);
    // Finish numbers the walked rows, so the silent row uses up 2, and 67 and 69 get 3 and 4.
    EXPECT_EQ (finish.displayNotes[2].sequenceIndex, 3);
    EXPECT_EQ (finish.displayNotes[3].sequenceIndex, 4);
    EXPECT_TRUE (finish.steps[2].rest);
}

TEST (StepTraversal, SkippedReturnEndsOnceButNotFill)
{
    auto call = PatternBuildCall::forIntervals ({12});
    call.entries[1].skipRest = 1;

    const auto once = call.build();
    EXPECT_EQ (notesOf (once.displayNotes), (std::vector<int>{60}));
    // The return is reported although its row is silent and no display note shows it.
    EXPECT_EQ (once.cycleReturnNote, 72);
    EXPECT_EQ (once.cycleReturnNotes, (std::set<int>{60, 72}));

    call.directionBank().loopState = kFill;
    const auto fill = call.build();
    EXPECT_EQ (notesOf (fill.displayNotes), (std::vector<int>{60}));
    // Fill walks on through each silent octave up to 108, but this field keeps the first return
    // while the set collects them all.
    EXPECT_EQ (fill.cycleReturnNote, 72);
    EXPECT_EQ (fill.cycleReturnNotes, (std::set<int>{60, 72, 84, 96, 108}));
}

TEST (StepTraversal, CutLimitsOnceAndFinishToTheUsableLength)
{
    // +2 +2: sum 4, so the pitch classes repeat after 6 steps.
    for (int method : {kOnce, kFinish})
    {
        auto call = PatternBuildCall::forIntervals ({2, 2});
        call.directionBank().loopState = method;
        // The usable length is 6 steps, so a cut of 2 leaves 6 - 2 = 4.
        call.cutStepCount = 2;
        EXPECT_EQ (notesOf (call.build().steps), (std::vector<int>{60, 62, 64, 66})) << "method " << method;

        // 50 is limited to 5, which leaves 6 - 5 = 1 step, so a cut can never empty the pattern.
        call.cutStepCount = 50; // at most L - 1
        EXPECT_EQ (notesOf (call.build().steps), (std::vector<int>{60})) << "method " << method;
    }

    auto fill = PatternBuildCall::forIntervals ({2, 2});
    fill.directionBank().loopState = kFill;
    fill.setRangeSemitones (8);
    // Has no effect under Fill: the range of 8 alone ends the walk, at 60 + 8 = 68.
    fill.cutStepCount = 2;
    EXPECT_EQ (notesOf (fill.build().steps), (std::vector<int>{60, 62, 64, 66, 68}));
}

TEST (StepTraversal, CutSuppressesTheReturnNote)
{
    auto call = PatternBuildCall::forIntervals ({4, 4, 4});
    call.settings.sustainState = 1;
    // Three steps less one leaves 60 and 64. The walk ends before reaching 72, so there is no
    // return note even with Loop Off, where it would have been a step.
    call.cutStepCount = 1;
    const auto result = call.build();
    EXPECT_EQ (notesOf (result.displayNotes), (std::vector<int>{60, 64}));
    EXPECT_EQ (result.cycleReturnNote, -1);
}

TEST (StepTraversal, StartOffsetBeginsOnTheStepAndTakesTheLeadingRow)
{
    auto call = PatternBuildCall::forIntervals ({2, 3, 4});
    // The offset counts from 1, so 3 skips two intervals and starts at 60 + 2 + 3 = 65.
    call.settings.midiTransposeStartOffsets[0] = 3; // start on the third step
    call.stepFxMode = 0;                            // StepFX from the entry that produced each note
    call.entries[2].velocity = 33;                  // the +3 row leads to the start step
    call.entries[2].velocityMode = 1;
    call.entries[3].velocity = 44;
    call.entries[3].velocityMode = 1;

    const auto result = call.build();

    ASSERT_GE (result.steps.size(), 4u);
    EXPECT_EQ (result.firstNote, 65);
    const auto notes = notesOf (result.steps);
    // From 65 the walk adds 4, then starts over with 2 and 3, giving 69, 71 and 74.
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 4), (std::vector<int>{65, 69, 71, 74}));
    EXPECT_EQ (result.displayNotes[1].sourceRow, 3);
    // After the last row the walk goes back to row 1, not row 0, which is the template entry and
    // holds no interval.
    EXPECT_EQ (result.displayNotes[2].sourceRow, 1);
    EXPECT_EQ (result.steps[0].velocity, 33);
    EXPECT_EQ (result.steps[1].velocity, 44);
    // The cycle notes start from the offset note too: 65 is followed by 69.
    EXPECT_EQ (result.cycleNotes.at (1), 69);
}

TEST (StepTraversal, RangeZeroGivesOneStepFromTheTemplateEntry)
{
    auto call = PatternBuildCall::forIntervals ({4, 3});
    call.setRangeSemitones (0);
    call.entries[0].velocity = 90;
    call.entries[0].ratchetCount = 3;
    // Must match the index of the clock bank set up below, or the step takes its length from
    // another bank.
    call.entries[0].clockBankOverride = 2;
    auto& bank = call.settings.clockBanks[2];
    bank.clockModeState = 1; // LPB
    bank.clockLpbBeatUnit = 2;
    bank.clockReadValue = 3;
    call.settings.stackBanks[0].arpMs = -40;

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 1u);
    const auto& step = result.steps[0];
    EXPECT_EQ (step.note, 60);
    EXPECT_TRUE (step.cycleBoundary);
    EXPECT_EQ (step.stepFxPosition, 0);
    EXPECT_FALSE (step.hasStepFx);
    EXPECT_EQ (step.velocity, 90);
    EXPECT_EQ (step.ratchetCount, 3);
    EXPECT_EQ (step.clockBank, 2);
    // Beat unit over read value: 2 / 3 of a quarter note.
    EXPECT_DOUBLE_EQ (step.lengthPpq, 2.0 / 3.0);
    EXPECT_EQ (step.rhythm, 0);
    EXPECT_EQ (step.arpMs, -40);
    EXPECT_TRUE (step.stackNotes.empty());
    EXPECT_EQ (notesOf (result.displayNotes), (std::vector<int>{60}));
    EXPECT_EQ (result.cycleReturnNotes, (std::set<int>{60}));
    // Nothing is walked at range zero, so the pass length is 0 although one step exists.
    EXPECT_EQ (result.passLength, 0);
}

TEST (StepTraversal, UnusableInputBuildsNothing)
{
    PatternBuildCall noEntries;
    // Comparing with a default result covers every field at once, not just the empty lists.
    EXPECT_TRUE (noEntries.build() == PatternBuildResult{});

    const auto fundamentalOnly = PatternBuildCall::forIntervals ({});
    const auto result = fundamentalOnly.build();
    EXPECT_TRUE (result.steps.empty());
    EXPECT_TRUE (result.displayNotes.empty());
    EXPECT_EQ (result.firstNote, -1);

    auto negativeRange = PatternBuildCall::forIntervals ({1});
    // Unlike a range of zero, which still yields one step, a negative range yields none.
    negativeRange.settings.rangeOctaves = -1;
    EXPECT_TRUE (negativeRange.build().steps.empty());
}

TEST (StepTraversal, PlainIntervalListIsWalkedWhenThereAreNoEntries)
{
    PatternBuildCall call;
    call.legacyIntervals = {4, 4, 4};
    // The start note is set by hand because this call was not made by forIntervals.
    call.runtimeState.midiTransposeRoot = 60;
    const auto result = call.build();
    EXPECT_EQ (notesOf (result.displayNotes), (std::vector<int>{60, 64, 68, 72}));
    EXPECT_EQ (result.displayNotes[0].sourceRow, 0);
    // Notes from the plain list have no entry row behind them, hence -1; the first note still
    // reports row 0.
    EXPECT_EQ (result.displayNotes[1].sourceRow, -1);
}

// Without transpose the note is built from octave and pitch class, so octave 3 with pitch class 2
// gives 4 * 12 + 2 = 50. With transpose the root is used directly and the octave is ignored.
struct StartingNoteCase
{
    bool midiTranspose;
    int startingOctave;
    int rootPitchClass;
    int playedNote;
    int transposeRoot;
    int firstNote;
};

class StepTraversalStartingNote : public testing::TestWithParam<StartingNoteCase>
{
};

TEST_P (StepTraversalStartingNote, ComesFromTheOctaveOrTheTransposeRoot)
{
    const auto& c = GetParam();
    auto call = PatternBuildCall::forIntervals ({1});
    call.settings.midiTransposeActive = c.midiTranspose;
    call.settings.savedStartingOctave = c.startingOctave;
    call.rootPitchClass = c.rootPitchClass;
    call.runtimeState.lastPlayedMidiNote = c.playedNote;
    call.runtimeState.midiTransposeRoot = c.transposeRoot;
    EXPECT_EQ (call.build().firstNote, c.firstNote);
}

// Notes outside 21 to 108 are handled in two ways. The octave path moves by whole octaves and
// keeps the pitch class: 17 becomes 29 and 119 becomes 107. The transpose path limits the value
// instead, so 3 becomes 21.
INSTANTIATE_TEST_SUITE_P (Cases, StepTraversalStartingNote,
                          testing::Values (StartingNoteCase{false, 3, 2, -1, 60, 50},
                                           StartingNoteCase{false, 9, 2, 64, 60, 62}, // the played note's octave
                                           StartingNoteCase{false, 9, 2, -1, 60, 62}, // no note: octave 4
                                           StartingNoteCase{false, 0, 5, -1, 60, 29}, // raised into the keyboard
                                           StartingNoteCase{false, 8, 11, -1, 60, 107},
                                           StartingNoteCase{false, 40, 0, -1, 60, 108},
                                           StartingNoteCase{true, 9, 0, 61, 61, 61},
                                           StartingNoteCase{true, 9, 0, 120, 120, 108},
                                           StartingNoteCase{true, 9, 0, 3, 3, 21}));

TEST (StepTraversal, OptimizeOffsetMovesTheStartTowardsTheRoot)
{
    auto call = PatternBuildCall::forIntervals ({19});
    call.settings.midiTransposeStartOffsets[0] = 2; // one interval in: 60 + 19
    EXPECT_EQ (call.build().firstNote, 79);

    call.settings.optimizeOffset = true;
    // 79 has the pitch class of 55 and 67. 55 is only 5 away from the root 60, while 67 is 7 away,
    // so 55 wins.
    EXPECT_EQ (call.build().firstNote, 55);
}

TEST (StepTraversal, OctaveShiftMovesTheFirstNoteAndFoldsIt)
{
    auto call = PatternBuildCall::forIntervals ({1});
    call.settings.midiOctaveShift = 1;
    call.settings.midiSemitoneShift = -2;
    // 60 + 12 - 2 = 70.
    EXPECT_EQ (call.build().firstNote, 70);

    auto high = PatternBuildCall::forIntervals ({1}, 100);
    high.settings.midiOctaveShift = 1;
    // 100 + 12 = 112 lies above 108, so it folds down an octave and ends where it began.
    EXPECT_EQ (high.build().firstNote, 100);
}

TEST (StepTraversal, CycleNotesWalkOnePatternLengthWithoutRange)
{
    auto call = PatternBuildCall::forIntervals ({4, 4, 4});
    call.setRangeSemitones (5);
    const auto result = call.build();
    EXPECT_EQ (result.patternLength, 3);
    // A range of 5 would stop the walk after 64, but the cycle notes ignore it and cover the three
    // steps plus the return.
    EXPECT_EQ (result.cycleNotes, (std::vector<int>{60, 64, 68, 72}));

    auto skipping = PatternBuildCall::forIntervals ({4, 4, 4});
    skipping.entries[2].skipRest = 1;
    // The silent row drops 68, yet its interval still counts towards 72.
    EXPECT_EQ (skipping.build().cycleNotes, (std::vector<int>{60, 64, 72}));

    auto nearTheTop = PatternBuildCall::forIntervals ({7}, 100);
    const auto top = nearTheTop.build();
    EXPECT_EQ (top.patternLength, 12);
    // The next note would be 114, above the top of the keyboard at 108, so the list ends long
    // before the pattern length of 12.
    EXPECT_EQ (top.cycleNotes, (std::vector<int>{100, 107}));
}

TEST (StepTraversal, DirectionStepsReorderTheDisplayNotes)
{
    auto call = PatternBuildCall::forIntervals ({1});
    call.cutStepCount = 7; // five notes: 60 to 64
    call.directionBank().stepKnobCount = 2;
    call.directionBank().stepValues[1] = 2;

    // The knobs move 1 and 2 places in turn and wrap within the five notes: from 64, two places on
    // is 61. Note and knob line up again only after 2 * 5 = 10 steps.
    EXPECT_EQ (notesOf (call.build().steps), (std::vector<int>{60, 61, 63, 64, 61, 62, 64, 60, 62, 63}));

    call.directionBank().directionState = 1; // Backward
    const auto backward = call.build();
    // Backward reads the knobs in reverse order, 2 before 1, but the moves still go upwards.
    EXPECT_EQ (notesOf (backward.steps), (std::vector<int>{60, 62, 63, 60, 61, 63, 64, 61, 62, 64}));
    EXPECT_EQ (backward.playableStepCount, 10);
    EXPECT_EQ (backward.directionRead, 1);
    EXPECT_EQ (backward.directionStepCount, 2);
    EXPECT_FALSE (backward.randomDirectionRead);
}

TEST (StepTraversal, RandomReadAndPerStepDirectionsLeaveThePatternOrderToTheEngine)
{
    auto call = PatternBuildCall::forIntervals ({1});
    call.cutStepCount = 7;
    call.directionBank().stepKnobCount = 2;
    call.directionBank().stepValues = {2, 30, 1, 1, 1, 1, 1, 1};
    call.directionBank().directionState = 3;

    const auto random = call.build();
    // The steps keep their plain order here, although knob values of 2 and more would have
    // rearranged them.
    EXPECT_EQ (notesOf (random.steps), (std::vector<int>{60, 61, 62, 63, 64}));
    EXPECT_TRUE (random.randomDirectionRead);
    EXPECT_EQ (random.directionSteps[0], 2);
    // 30 is limited to 12, while 2 passes unchanged.
    EXPECT_EQ (random.directionSteps[1], 12);

    // Reset so that the random read of the first build does not carry over into this one.
    call.directionBank().directionState = 0;
    call.perStepDirection = true;
    const auto perStep = call.build();
    EXPECT_EQ (notesOf (perStep.steps), (std::vector<int>{60, 61, 62, 63, 64}));
    EXPECT_TRUE (perStep.perStepDirection);
    EXPECT_FALSE (perStep.randomDirectionRead);

    call.stepFxMode = kStepFxModeUserDefined; // per-step directions move only StepFX mode 1's steps
    EXPECT_FALSE (call.build().perStepDirection);
}

TEST (StepTraversal, DirectionBankRoutedByTheNoteGivesRangeAndMethod)
{
    auto call = PatternBuildCall::forIntervals ({7});
    call.settings.midiXposeDirBanks[0] = 1;
    auto& bank = call.settings.directionBanks[1];
    bank.rangeOctaves = 1;
    bank.loopState = kFinish;

    const auto routed = call.build();
    const auto notes = notesOf (routed.displayNotes);
    // Bank 1 allows one octave around 60, so 74 passes the limit of 72 and wraps to 62, from which
    // the walk goes on to 69.
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 4), (std::vector<int>{60, 67, 62, 69}));
    EXPECT_EQ (routed.displayNotes[2].rangeWrapped, 1);

    call.settings.selectedDirBank = 1; // the bank being edited takes the pattern's own Range
    const auto edited = call.build();
    EXPECT_EQ (edited.displayNotes[2].note, 74);
    EXPECT_EQ (edited.displayNotes[2].rangeWrapped, 0);
}

TEST (StepTraversal, UnisonUnderFillStopsAtTheTraversalBound)
{
    auto call = PatternBuildCall::forIntervals ({0});
    call.directionBank().loopState = kFill;
    const auto result = call.build();

    // An interval of 0 never leaves the range, so Fill has no natural end. The bound lets it add
    // 10000 notes to the first one.
    EXPECT_EQ (result.displayNotes.size(), 10001u);
    EXPECT_EQ (result.steps.size(), 10001u);
    EXPECT_EQ (result.playableStepCount, 10001);
    EXPECT_TRUE (result.displayNotes[1].cycleEnd);
    // Each later note also matches the first pitch class, but only the first return is marked as
    // the cycle end.
    EXPECT_FALSE (result.displayNotes[2].cycleEnd);
    EXPECT_EQ (result.cycleReturnNote, 60);
    EXPECT_EQ (result.passLength, 10001);
}
} // namespace
