/*
 * Checks how long a step lasts and which extra notes sound with it. The length cases hand a clock
 * bank straight to stepLengthOfClockBank, while the other tests set up a PatternBuildCall, build
 * it and read the steps. Lengths are in quarter notes, so a sixteenth is 0.25 and a whole note 4.
 * A step row can name up to four clock and four stack slots; without a slot that applies, the step
 * falls back to the bank routed by its note or set as default. Some tests edit a call and build it
 * again, so later expectations rest on earlier edits.
 */
#include "model/StepClockResolution.h"
#include "support/PatternBuildCall.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::notesOf;
using velmo::test::PatternBuildCall;

// These are the stored values of clockModeState. A number that is no known mode clocks as Step, as
// the case with 7 shows.
constexpr int kStepMode = 0;
constexpr int kLpbMode = 1;
constexpr int kFitMode = 2;

// Mode 1 makes the slot use its own code; under mode 0 the code would be ignored in favour of the
// running slot. Codes 0 to 3 name a bank, and a negative one can stand for a draw among several,
// such as -7 for banks 2 and 3.
IntervalEntry rowOnClockBank (int code)
{
    IntervalEntry row;
    row.clockBanks[0] = code;
    row.clockBankModes[0] = 1;
    return row;
}

// Method 0 (Stay) counts positions among the pattern's notes, and method 1 (Reach) walks the
// intervals from the step's own note. An entry whose flag is true is a plain distance in semitones
// instead.
StackBank bankOf (std::vector<StackEntry> entries, int method = 0)
{
    StackBank bank;
    bank.entries = std::move (entries);
    bank.method = method;
    return bank;
}

struct LengthCase
{
    // Becomes the end of the test's name, so it has to be unique among the cases and free of
    // spaces and punctuation.
    const char* name;
    ClockBank bank;
    double lengthPpq;
};

// The edit runs on a bank that has its mode set and is otherwise at its defaults, so a case states
// only what differs.
ClockBank clockBank (int mode, std::function<void (ClockBank&)> edit)
{
    ClockBank bank;
    bank.clockModeState = mode;
    edit (bank);
    return bank;
}

class ClockBankStepLength : public testing::TestWithParam<LengthCase>
{
};

TEST_P (ClockBankStepLength, FollowsTheBanksMode)
{
    // Allows a difference of four units in the last place, since thirds and sixths have no exact
    // binary form.
    EXPECT_DOUBLE_EQ (stepLengthOfClockBank (GetParam().bank), GetParam().lengthPpq);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ClockBankStepLength,
    testing::Values (
        LengthCase{"StepSixteenth", clockBank (kStepMode, [] (ClockBank& b) { b.clockResolutionValue = 5; }), 0.25},
        LengthCase{"StepResolutionClampedToWhole",
                   clockBank (kStepMode, [] (ClockBank& b) { b.clockResolutionValue = 0; }), 4.0},
        LengthCase{"StepFourWholes", clockBank (kStepMode, [] (ClockBank& b) { b.clockResolutionValue = 10; }), 16.0},
        LengthCase{"UnknownModeClocksAsStep", clockBank (7, [] (ClockBank&) {}), 1.0},
        LengthCase{"LpbHalfNoteOverThreeLines",
                   clockBank (kLpbMode,
                              [] (ClockBank& b)
                              {
                                  // A half note is 2 quarters and three lines share it, so each
                                  // line takes 2 / 3.
                                  b.clockLpbBeatUnit = 2;
                                  b.clockReadValue = 3;
                              }),
                   2.0 / 3.0},
        LengthCase{"LpbWithoutReadsTakesOneLine", clockBank (kLpbMode, [] (ClockBank& b) { b.clockReadValue = 0; }),
                   1.0},
        LengthCase{"FitOneBarOverTwentyFourReads",
                   clockBank (kFitMode,
                              [] (ClockBank& b)
                              {
                                  // With the circles at their defaults the positions all read. The
                                  // 24th read is then on position 23, and the bar's 4 quarters are
                                  // divided by 24.
                                  b.clockReadValue = 32;
                                  b.clockTotalSteps = 24;
                              }),
                   1.0 / 6.0},
        // Positions 0, 4, 8, 12, 16 and 20 read: the sixth read is on position 20.
        LengthCase{"FitCountsPositionsUntilTheReadsAreMet",
                   clockBank (kFitMode,
                              [] (ClockBank& b)
                              {
                                  // The four positions repeat and one in four reads. Position 20
                                  // is the 21st from the start, so the divisor is 21 and not the
                                  // total of 6.
                                  b.clockReadValue = 4;
                                  b.clockCircles = {true, false, false, false};
                                  b.clockTotalSteps = 6;
                              }),
                   4.0 / 21.0},
        // Reads on positions 1 and 2 of 3: the fourth read is on position 5.
        LengthCase{"FitSkipsPositionsThatDoNotRead",
                   clockBank (kFitMode,
                              [] (ClockBank& b)
                              {
                                  // Positions 1, 2, 4 and 5 read, so six positions go by before
                                  // four reads are met: 4 / 6.
                                  b.clockReadValue = 3;
                                  b.clockCircles[0] = false;
                                  b.clockTotalSteps = 4;
                              }),
                   4.0 / 6.0},
        LengthCase{"FitWithoutReadsDividesByTheTotal",
                   clockBank (kFitMode,
                              [] (ClockBank& b)
                              {
                                  // This fit value spans 32 quarters where the default spans 4.
                                  // With both positions off, counting would never meet a read, so
                                  // the total itself divides the span: 32 / 5 = 6.4.
                                  b.clockFitValue = 0;
                                  b.clockReadValue = 2;
                                  b.clockCircles[0] = b.clockCircles[1] = false;
                                  b.clockTotalSteps = 5;
                              }),
                   32.0 / 5.0}),
    [] (const testing::TestParamInfo<LengthCase>& testCase) { return std::string (testCase.param.name); });

TEST (StepClockResolution, FirstSlotBankTimesTheStep)
{
    auto call = PatternBuildCall::forAscendingNotes (2);
    call.stepFxEntries = {rowOnClockBank (2)};
    auto& bank = call.settings.clockBanks[2];
    bank.clockModeState = kLpbMode;
    bank.clockLpbBeatUnit = 2;
    bank.clockReadValue = 3;
    // Swing is held between 10 and 90: 95 becomes 90 here, and the test of routed banks turns 5
    // into 10.
    bank.clockSwingPercent = 95;

    const auto result = call.build();
    const auto& step = result.steps.at (0);

    EXPECT_EQ (step.clockBank, 2);
    EXPECT_DOUBLE_EQ (step.lengthPpq, 2.0 / 3.0);
    EXPECT_EQ (step.rhythm, 0);
    EXPECT_EQ (step.swingPercent, 90);
    // Unused slots hold -1, because 0 is a real bank.
    EXPECT_EQ (step.clockSlotBanks, (std::array<int, 4>{2, -1, -1, -1}));
}

TEST (StepClockResolution, FitDividesItsSpanByThePlayableSteps)
{
    // +4 -3 climbs a semitone every two rows: 24 steps before it is back on C.
    auto call = PatternBuildCall::forIntervals ({4, -3});
    call.stepFxEntries = {rowOnClockBank (0)};
    call.settings.clockBanks[0].clockModeState = kFitMode;
    call.settings.clockBanks[0].clockReadValue = 32;

    const auto result = call.build();

    // Twelve climbs of two rows each make 24. The build supplies this count as the divisor, so the
    // bar's 4 quarters give 4 / 24 = 1 / 6.
    EXPECT_EQ (result.playableStepCount, 24);
    ASSERT_EQ (result.steps.size(), 24u);
    EXPECT_DOUBLE_EQ (result.steps[5].lengthPpq, 1.0 / 6.0);
}

// A length of 0 tells that the step did not choose its bank. Rhythm and swing are still filled in
// from the bank routed for its note.
TEST (StepClockResolution, StepsWithoutAnOwnBankKeepNoLengthAndTheRoutedBanksRhythm)
{
    auto call = PatternBuildCall::forAscendingNotes (3);
    call.settings.midiXposeClkBanks[0] = 1;
    call.settings.clockBanks[1].clockRhythmMode = 1;
    call.settings.clockBanks[1].clockSwingPercent = 5;
    // The loop binds to a member of the temporary result, which keeps the whole result alive until
    // the loop ends.
    for (const auto& step : call.build().steps)
    {
        EXPECT_EQ (step.clockBank, 1);
        EXPECT_EQ (step.lengthPpq, 0.0);
        EXPECT_EQ (step.rhythm, 1);
        EXPECT_EQ (step.swingPercent, 10);
    }
}

// Twelve notes under four seeds give enough draws to meet both banks, and fixed seeds make them
// the same on every run.
TEST (StepClockResolution, RandomSlotCodeDrawsAmongItsBanks)
{
    auto call = PatternBuildCall::forAscendingNotes (12);
    call.stepFxEntries = {rowOnClockBank (-7)}; // C or D
    std::set<int> banks;
    for (juce::int64 seed = 1; seed <= 4; ++seed)
    {
        call.seed = seed;
        for (const auto& step : call.build().steps)
        {
            EXPECT_TRUE (step.clockBank == 2 || step.clockBank == 3) << step.clockBank;
            // The slot reports the bank that was drawn, not the code -7.
            EXPECT_EQ (step.clockSlotBanks[0], step.clockBank);
            banks.insert (step.clockBank);
        }
    }
    EXPECT_EQ (banks, (std::set<int>{2, 3}));
}

TEST (StepClockResolution, SlotProbabilityFallsBackToTheRunningSlot)
{
    PatternBuildCall call;
    call.runtimeState.midiTransposeRoot = 60;
    // Going up one and down one 150 times gives 300 steps without leaving two neighbouring notes.
    for (int i = 0; i < 150; ++i)
        call.legacyIntervals.insert (call.legacyIntervals.end(), {1, -1});
    call.stepFxEntries = {rowOnClockBank (1)};
    call.stepFxEntries[0].probClockBanks[0] = 0.25f;

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 300u);
    int resolved = 0;
    for (const auto& step : result.steps)
    {
        const bool onBankB = step.clockSlotBanks[0] == 1;
        resolved += onBankB ? 1 : 0;
        // A slot that loses its draw finds no running slot to take over from, so the bank routed
        // by note, 0, times the step.
        EXPECT_EQ (step.clockBank, onBankB ? 1 : 0);
    }
    // A chance of 0.25 over 300 steps gives 75 on average with a standard deviation of 7.5. Both
    // bounds lie more than four deviations away, so only a wrong probability should cross them.
    EXPECT_GT (resolved, 40);
    EXPECT_LT (resolved, 110);
}

TEST (StepClockResolution, StickySlotTimesLaterStepsWithoutAMode)
{
    auto call = PatternBuildCall::forAscendingNotes (3);
    call.stepFxEntries = {rowOnClockBank (2), rowOnClockBank (3), IntervalEntry{}};
    call.stepFxEntries[0].clockBankModes[0] = 2;
    // Row 1 names bank 3, but in mode 0 its code does not count and the Sticky bank 2 of row 0
    // goes on. Its relation is still its own.
    call.stepFxEntries[1].clockBankModes[0] = 0;
    call.stepFxEntries[1].clockRelation = 1;

    const auto result = call.build();

    EXPECT_EQ (result.steps[1].clockSlotBanks[0], 2);
    EXPECT_EQ (result.steps[1].clockBank, 2);
    EXPECT_EQ (result.steps[1].clockRelation, 1);
    EXPECT_EQ (result.steps[2].clockBank, 2);
}

TEST (StepClockResolution, SeveralSlotsStepThroughTheirBanksAcrossPasses)
{
    auto call = PatternBuildCall::forAscendingNotes (3);
    IntervalEntry row;
    row.clockBankCount = 2;
    row.clockBanks = {1, 3, -1, -1};
    row.clockBankModes = {1, 1, 0, 0};
    row.clockRelation = 0;
    call.stepFxEntries = {row};

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 6u); // repeated twice so the alternation can change between passes
    std::vector<int> banks;
    for (const auto& step : result.steps)
        banks.push_back (step.clockBank);
    // The alternation runs on over the end of the pass: the three notes get 1, 3, 1 first and 3,
    // 1, 3 next, so each note is timed by both banks.
    EXPECT_EQ (banks, (std::vector<int>{1, 3, 1, 3, 1, 3}));

    call.stepFxEntries[0].clockRelation = 2; // keep the running bank: the one routed by note
    for (const auto& step : call.build().steps)
        EXPECT_EQ (step.clockBank, 0);
}

TEST (StepStackResolution, StayCountsPositionsInThePatternsNotesAndWraps)
{
    auto call = PatternBuildCall::forIntervals ({4, 3, 5});
    call.settings.stackBanks[0] = bankOf ({{1, false}});
    const auto result = call.build();
    ASSERT_EQ (notesOf (result.steps), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ (result.steps[0].stackNotes, (std::vector<int>{64}));
    EXPECT_EQ (result.steps[1].stackNotes, (std::vector<int>{67}));
    EXPECT_EQ (result.steps[2].stackNotes, (std::vector<int>{60})); // the last note wraps to the first

    call.settings.stackBanks[0] = bankOf ({{-1, false}});
    // One position before the first note wraps backwards to the last, 67.
    EXPECT_EQ (call.build().steps[0].stackNotes, (std::vector<int>{67}));
}

TEST (StepStackResolution, ReachWalksTheIntervalsFromTheStepsOwnNote)
{
    auto call = PatternBuildCall::forIntervals ({4, 3});
    call.settings.stackBanks[0] = bankOf ({{1, false}, {-1, false}}, 1);
    const auto result = call.build();
    // From 60, one interval forward is +4 and gives 64; one backward undoes the closing +3 and
    // gives 57. From 64 the same entries give 64 + 3 = 67 and 64 - 4 = 60.
    EXPECT_EQ (result.steps[0].stackNotes, (std::vector<int>{64, 57}));
    EXPECT_EQ (result.steps[1].stackNotes, (std::vector<int>{67, 60}));

    auto farAway = PatternBuildCall::forIntervals ({4, -4});
    // The two intervals cancel out, so the first 1000000 moves come to nothing and one is left: 60
    // + 4 = 64 and 64 - 4 = 60. Shortening the distance by an odd number would end on the wrong
    // interval.
    farAway.settings.stackBanks[0] = bankOf ({{1000001, false}}, 1);
    const auto far = farAway.build();
    ASSERT_EQ (far.steps.size(), 2u);
    EXPECT_EQ (far.steps[0].stackNotes, (std::vector<int>{64}));
    EXPECT_EQ (far.steps[1].stackNotes, (std::vector<int>{60}));
}

TEST (StepStackResolution, ReachFollowsFinishUnlessToldToIgnoreIt)
{
    auto call = PatternBuildCall::forIntervals ({7});
    call.setRangeSemitones (24);
    call.directionBank().loopState = 1;
    call.settings.stackBanks[0] = bankOf ({{1, false}}, 1);
    const auto relative = call.build();
    ASSERT_EQ (relative.steps[4].note, 64); // 88 brought back into the Range
    // Counted from the note that sounds: 64 + 7.
    EXPECT_EQ (relative.steps[4].stackNotes, (std::vector<int>{71}));

    call.settings.stackBanks[0].reachIgnoresMethod = true;
    // Counted from the note before it was brought back: 88 + 7.
    EXPECT_EQ (call.build().steps[4].stackNotes, (std::vector<int>{95}));
}

TEST (StepStackResolution, SemitoneNotesStayOnTheKeyboardAndTheGateLimitsThem)
{
    auto call = PatternBuildCall::forIntervals ({1}, 100);
    call.settings.stackBanks[0] = bankOf ({{12, true}, {-3, true}, {4, true}});
    call.settings.stackBanks[0].gateCount = 2;
    const auto result = call.build();
    // 100 + 12 is past the top key and is clamped to 108, 100 - 3 gives 97, and the gate of 2
    // drops the third entry.
    EXPECT_EQ (result.steps[0].stackNotes, (std::vector<int>{108, 97}));
    EXPECT_EQ (result.steps[0].stackBankNotes[0].count, 2);

    auto many = PatternBuildCall::forAscendingNotes (1);
    std::vector<StackEntry> entries;
    for (int i = 1; i <= 10; ++i)
        entries.push_back ({i, true});
    many.settings.stackBanks[0] = bankOf (entries);
    // No gate is set here, yet the ten entries are cut to the eight notes a step can carry.
    EXPECT_EQ (many.build().steps[0].stackNotes.size(), 8u);
}

TEST (StepStackResolution, GateOverrideOfZeroSilencesEveryBank)
{
    auto call = PatternBuildCall::forAscendingNotes (2);
    call.settings.stackBanks[0] = bankOf ({{3, true}});
    // No step chooses bank 7, but its notes are handed along with the others, so the override has
    // to empty it too.
    call.settings.stackBanks[7] = bankOf ({{5, true}});
    call.stepFxEntries.resize (1);
    call.stepFxEntries[0].stackNoteGateOverride = 0;
    for (const auto& step : call.build().steps)
    {
        EXPECT_TRUE (step.stackNotes.empty());
        for (const auto& bank : step.stackBankNotes)
            EXPECT_EQ (bank.count, 0);
    }
}

TEST (StepStackResolution, TwoSlotsAlternateOverTheWholeSequence)
{
    auto call = PatternBuildCall::forAscendingNotes (3);
    call.settings.stackBanks[1] = bankOf ({{3, true}});
    call.settings.stackBanks[2] = bankOf ({{7, true}});
    IntervalEntry row;
    row.stackBankCount = 2;
    row.stackBanks = {1, 2, -1, -1};
    // Two clock slots stepping through repeat the list once, giving a second pass.
    row.clockBankCount = 2;
    row.clockBanks = {0, 1, -1, -1};
    row.clockBankModes = {1, 1, 0, 0};
    row.clockRelation = 0;
    call.stepFxEntries = {row};

    const auto result = call.build();

    ASSERT_EQ (result.steps.size(), 6u);
    std::vector<int> intervals;
    // at() throws on an empty list, so a step without stack notes fails the test instead of
    // reading past the end.
    for (const auto& step : result.steps)
        intervals.push_back (step.stackNotes.at (0) - step.note);
    // The order does not restart with the second pass; if it did, the fourth value would be 3
    // again.
    EXPECT_EQ (intervals, (std::vector<int>{3, 7, 3, 7, 3, 7}));
}

TEST (StepStackResolution, DefaultBankServesStepsWithoutSlots)
{
    auto call = PatternBuildCall::forAscendingNotes (2);
    call.settings.globalStkBankIdx = 5;
    call.settings.stackBanks[5] = bankOf ({{4, true}});
    // A negative arpeggio time is a valid value and reaches the step with its sign.
    call.settings.stackBanks[5].arpMs = -30;
    call.settings.stackBanks[5].ratchetModeStack = 2;
    call.settings.stackBanks[3] = bankOf ({{9, true}});

    const auto result = call.build();

    const auto& step = result.steps[1];
    EXPECT_EQ (step.defaultStackBank, 5);
    // The second note is 61, so +4 gives 65. Bank 3 below adds its 9 to the same note for 70.
    EXPECT_EQ (step.stackNotes, (std::vector<int>{65}));
    EXPECT_EQ (step.arpMs, -30);
    EXPECT_TRUE (step.stackRatchet);
    EXPECT_EQ (step.stackRatchetMode, 2);
    EXPECT_EQ (step.stackBankNotes[3].count, 1); // every bank's notes are there for the engine
    EXPECT_EQ (step.stackBankNotes[3].notes[0], 70);
}

TEST (StepStackResolution, ArpeggioOverrideReplacesEveryBanksTime)
{
    auto call = PatternBuildCall::forAscendingNotes (1);
    call.settings.stackBanks[0].arpMs = 40;
    // A row at its defaults carries no override, so the bank's own 40 still applies.
    call.stepFxEntries.resize (1);
    EXPECT_EQ (call.build().steps[0].arpMs, 40);

    call.stepFxEntries[0].arpOverrideMs = 900;
    const auto result = call.build();
    const auto& step = result.steps.at (0);
    // 900 is held to the limit of 500. Bank 11 takes the override as well, although it has no
    // entries.
    EXPECT_EQ (step.arpMs, 500);
    EXPECT_EQ (step.stackBankNotes[11].arpMs, 500);
}
} // namespace
