/*
 * Checks where the engine goes after a step has fired and how long steps last. The traversal tests
 * report steps as fired and read the next index from the engine's state, covering pass windows,
 * per-step directions and a separate list of directions. The timing tests set clock mode, rhythm
 * and step overrides, then compare lengths in quarter notes and milliseconds. The expected times
 * rest on the engine's starting tempo of 120, where a quarter note lasts 500 ms.
 */
#include "playback/PlaybackEngine.h"

#include "support/TestSequences.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
using ClockMode = PlaybackEngine::ClockMode;

// Gives every step the same direction, so the next index depends only on the fired position and
// the window. The pass length is also the size of the window that directions wrap in.
PlaybackSequence directedSequence (int stepCount, int passLength, int direction)
{
    auto sequence = velmo::test::makeSequenceOfLength (stepCount);
    sequence.passLength = passLength;
    sequence.perStepDirection = true;
    for (auto& step : sequence.steps)
        step.stepDirection = direction;
    return sequence;
}

// Drives the traversal directly, without a running clock, on a fresh engine for each test.
class Traversal : public ::testing::Test
{
protected:
    // Fires whatever step the engine points at and lets it choose the next one. The result lists
    // the fired steps, so the position reached after the last firing is not in it.
    std::vector<int> walk (int firings)
    {
        std::vector<int> visited;
        for (int firing = 0; firing < firings; ++firing)
        {
            const int index = engine->getState().stepIndex;
            visited.push_back (index);
            engine->advanceTraversalAfterFiredStep (index);
        }
        return visited;
    }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
};

TEST_F (Traversal, PlainStepsMoveOnAndTheLastStepOfAPassEndsIt)
{
    engine->setSequence (velmo::test::makeSequenceOfLength (8), false);
    // A pending reset is carried out at a crossing, so resolving one first means the flag checked
    // at the end comes from the pass finished here.
    engine->resolveRuntimeStepFxForCrossing (engine->getSequence().steps[0]);

    for (int index = 0; index < 8; ++index)
    {
        // Only step 7 reports the end of the pass. The index then stands at 8, one past the list,
        // rather than back at 0.
        EXPECT_EQ (engine->advanceTraversalAfterFiredStep (index), index == 7) << index;
        EXPECT_EQ (engine->getState().stepIndex, index + 1);
        EXPECT_EQ (engine->getState().lastFiredStepIndex, index);
    }

    // The caller wraps or ends the run; the Sticky values reset at the next crossing.
    EXPECT_TRUE (engine->isStepFxResetPending());
    EXPECT_EQ (engine->getState().passStepCount, 0);
}

TEST_F (Traversal, PerStepDirectionsWrapInsideTheirWindow)
{
    struct Case
    {
        int stepCount;
        int passLength;
        int direction;
        int fired;
        int expectedNext;
    };

    // The direction is added to the fired step's offset in its window, wrapped by the window's
    // size and capped at the last step. From 9 in window 8 to 11, offset 1 + 2 gives 11. Direction
    // 14 from step 1 counts as 12, and 13 mod 5 gives 3, where 14 itself would give 0. A pass
    // length of 0 also takes the whole list as its window.
    const std::vector<Case> cases{
        {8, 8, 3, 6, 1},                     // 9 wraps to 1
        {5, 0, -12, 0, 3},                   // -12 mod 5
        {12, 4, 2, 9, 11},                   // window 8..11
        {10, 4, 2, 8, 9},                    // the last window is short: its offsets 2 and 3 land on the last step
        {10, 4, 1, 9, 9},  {5, 5, 14, 1, 3}, // directions beyond 12 count as 12
        {6, 40, 1, 5, 0},                    // a pass longer than the list is the list
    };

    for (const auto& testCase : cases)
    {
        engine->setSequence (directedSequence (testCase.stepCount, testCase.passLength, testCase.direction), false);
        engine->advanceTraversalAfterFiredStep (testCase.fired);
        EXPECT_EQ (engine->getState().stepIndex, testCase.expectedNext)
            << testCase.stepCount << " steps, window " << testCase.passLength << ", direction " << testCase.direction
            << " from " << testCase.fired;
    }
}

// Four firings make a pass, even when steps repeat. The third window starts at 8 and has just two
// real steps, so offset 2 is capped to 9 and it plays 8, 9, 9, 9. The pass then ends, and offset 1
// + 1 carries over into the first window, which gives 2.
TEST_F (Traversal, TheWindowOnlyMovesAtTheEndOfAPass)
{
    engine->setSequence (directedSequence (10, 4, 1), false);
    EXPECT_EQ (walk (13), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 2}));
}

TEST_F (Traversal, ARandomStepDirectionDrawsAPlaceInsideTheWindow)
{
    // Direction 0 asks for a random place within the window.
    engine->setSequence (directedSequence (12, 4, 0), false);
    engine->setCurrentStepIndex (5);
    const auto before = engine->getRandomStates().direction;

    for (int firing = 0; firing < 40; ++firing)
    {
        const int fired = engine->getState().stepIndex;
        engine->advanceTraversalAfterFiredStep (fired);
        const int windowStart = fired / 4 * 4;
        // The count is back at zero when this firing completed a pass, and only then may the next
        // index lie in the following window. After the window at 8 that is (8 + 4) % 12 = 0.
        const bool passEnded = engine->getState().passStepCount == 0;
        const int expectedStart = passEnded ? (windowStart + 4) % 12 : windowStart;
        EXPECT_GE (engine->getState().stepIndex, expectedStart);
        EXPECT_LT (engine->getState().stepIndex, expectedStart + 4);
    }
    EXPECT_NE (engine->getRandomStates().direction, before);
}

// Pendulum reading turns at the ends without repeating them: 0, 1, 2, 3, 2, 1, 0. With a single
// direction step, pendulum and random reading both stay on it.
TEST_F (Traversal, DirectionStepsAreReadForwardBackwardOrAsAPendulum)
{
    struct Case
    {
        int read;
        int stepCount;
        std::vector<int> expectedReads;
    };

    const std::vector<Case> cases{
        {0, 4, {0, 1, 2, 3, 0, 1}}, {1, 4, {3, 2, 1, 0, 3, 2}}, {2, 4, {0, 1, 2, 3, 2, 1, 0, 1}},
        {2, 1, {0, 0, 0}},          {3, 1, {0, 0, 0}},
    };

    for (const auto& testCase : cases)
    {
        auto sequence = velmo::test::makeSequenceOfLength (64);
        sequence.randomDirectionRead = true;
        sequence.directionRead = testCase.read;
        sequence.directionStepCount = testCase.stepCount;
        // Entry i moves by i + 1 steps, so the distance moved, less one, tells which entry was
        // read. Just the first directionStepCount entries take part.
        sequence.directionSteps = {1, 2, 3, 4, 5, 6, 7, 8};
        engine->setSequence (sequence, false);
        const auto randomBefore = engine->getRandomStates().direction;

        std::vector<int> reads;
        for (size_t firing = 0; firing < testCase.expectedReads.size(); ++firing)
        {
            const int fired = engine->getState().stepIndex;
            engine->advanceTraversalAfterFiredStep (fired);
            reads.push_back ((engine->getState().stepIndex - fired + 64) % 64 - 1);
        }

        EXPECT_EQ (reads, testCase.expectedReads) << "read " << testCase.read;
        // Even the random read leaves the generator alone here, because a single direction step
        // leaves nothing to choose.
        EXPECT_EQ (engine->getRandomStates().direction, randomBefore) << "read " << testCase.read;
        EXPECT_EQ (engine->getState().directionReadCount, testCase.expectedReads.size());
    }
}

// With three entries to choose from, every firing has to change the generator's state, and over
// forty firings each of the three distances must turn up.
TEST_F (Traversal, ARandomReadOverSeveralDirectionStepsDrawsEveryTime)
{
    auto sequence = velmo::test::makeSequenceOfLength (64);
    sequence.randomDirectionRead = true;
    sequence.directionRead = 3;
    sequence.directionStepCount = 3;
    sequence.directionSteps = {1, 2, 3, 1, 1, 1, 1, 1};
    engine->setSequence (sequence, false);

    std::set<int> reads;
    for (int firing = 0; firing < 40; ++firing)
    {
        const int fired = engine->getState().stepIndex;
        const auto before = engine->getRandomStates().direction;
        engine->advanceTraversalAfterFiredStep (fired);
        EXPECT_NE (engine->getRandomStates().direction, before);
        reads.insert ((engine->getState().stepIndex - fired + 64) % 64);
    }
    EXPECT_EQ (reads, (std::set<int>{1, 2, 3}));
}

// No sequence is installed, so the call reports no end of pass and leaves the starting state as it
// was, with -1 for no step fired yet.
TEST_F (Traversal, AnEmptySequenceDoesNotMove)
{
    EXPECT_FALSE (engine->advanceTraversalAfterFiredStep (3));
    EXPECT_EQ (engine->getState().stepIndex, 0);
    EXPECT_EQ (engine->getState().lastFiredStepIndex, -1);
}

//======================================================================================================================
// Lengths

class StepTiming : public ::testing::Test
{
protected:
    // The engine starts with sixteen plain steps. The four-step sequence below is separate and has
    // no effect until install hands it over.
    void SetUp() override { engine->setSequence (velmo::test::makeSequenceOfLength (16), false); }

    PlaybackStep& stepAt (int index) { return steps[(size_t) index]; }

    // Has to follow every edit made through stepAt that the engine should know about.
    void install() { engine->setSequence (sequence, false); }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
    PlaybackSequence sequence = velmo::test::makeSequenceOfLength (4);
    // Refers into sequence, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::vector<PlaybackStep>& steps = sequence.steps;
};

// A swing of 55 gives even ticks 2 * 0.55 = 1.1 of the step and odd ticks 0.9, so each pair still
// adds up to two full steps. The tick decides which is which, not the step's index.
TEST_F (StepTiming, SwingAlternatesLongAndShortTicksInStepMode)
{
    engine->setResolutionRhythm (2, 55);
    EXPECT_DOUBLE_EQ (engine->stepDurationMs (0, 0), 550.0);
    EXPECT_DOUBLE_EQ (engine->stepDurationMs (0, 1), 450.0);
    EXPECT_DOUBLE_EQ (engine->stepDurationMs (0, 2), 550.0);
    EXPECT_DOUBLE_EQ (engine->noteDurationMs (1), 450.0);
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (3, 1), 0.9);
}

TEST_F (StepTiming, TripletsTakeTwoThirdsOfTheStep)
{
    // Subdivision 4 is an eighth note, 250 ms or half a quarter note. The swing amount of 55 has
    // no part in rhythm 1, which is triplets.
    engine->setSubdivision (4);
    engine->setResolutionRhythm (1, 55);
    EXPECT_DOUBLE_EQ (engine->stepDurationMs (0, 0), 250.0 * 2.0 / 3.0);
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (-1, 0), 0.5 * 2.0 / 3.0);
}

// Sixteen sounding steps must fit into 4 quarter notes. With three of four positions sounding,
// five rounds give 15 steps in 20 positions and the sixteenth needs one more, hence 21. If no
// position sounds, the span is divided by the 16 steps themselves.
TEST_F (StepTiming, FitSharesItsSpanAmongThePositionsThatHoldTheSoundingSteps)
{
    const bool threeOfFour[] = {true, true, true, false};
    engine->setClockReadMask (4, threeOfFour);
    engine->setClockMode (ClockMode::fit, 1, 1.0, 16, 4.0);
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (0, 0), 4.0 / 21.0);

    const bool noneOn[] = {false, false, false, false};
    engine->setClockReadMask (4, noneOn);
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (0, 0), 4.0 / 16.0);

    // Rhythm does not apply outside Step mode.
    engine->setResolutionRhythm (1, 55);
    EXPECT_DOUBLE_EQ (engine->noteDurationMs (0), 4.0 / 16.0 * 500.0);
}

// Four lines over a span of 2 quarter notes give 0.5 each, whatever the subdivision.
TEST_F (StepTiming, LinesPerBeatDivideTheirSpan)
{
    engine->setClockMode (ClockMode::lpb, 4, 2.0, 1, 4.0);
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (1, 0), 0.5);
    EXPECT_DOUBLE_EQ (engine->stepDurationMs (1, 0), 250.0);
}

// Step 1 brings its own length and triplet rhythm, so 0.75 * 2/3 = 0.5 holds in each mode. Step 2
// brings a length alone and takes the engine's rhythm, which counts in Step mode only: a swing of
// 70 makes odd tick 1 last 2 - 1.4 = 0.6 of the step.
TEST_F (StepTiming, AStepWithItsOwnLengthAndRhythmKeepsThemInEveryClockMode)
{
    stepAt (1).lengthPpq = 0.75;
    stepAt (1).rhythm = 1;
    stepAt (2).lengthPpq = 0.75; // no rhythm of its own
    install();
    engine->setResolutionRhythm (2, 70);

    for (const auto mode : {ClockMode::step, ClockMode::lpb, ClockMode::fit})
    {
        engine->setClockMode (mode, 3, 1.5, 2, 4.0);
        EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (1, 1), 0.5);
        const double engineRhythm = mode == ClockMode::step ? 0.6 : 1.0;
        EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (2, 1), 0.75 * engineRhythm);
    }
}

// The override doubles the quarter-note step to 2.0, and a rate multiplier of 4 then divides every
// length: 2.0 becomes 0.5, and the plain step becomes 0.25, or 125 ms.
TEST_F (StepTiming, DurationAndMultiplierScaleTheStep)
{
    stepAt (0).noteDurationOverride = 2.0f;
    install();
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (0, 0), 2.0);

    engine->setClockRateMultiplier (4);
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (0, 0), 0.5);
    EXPECT_DOUBLE_EQ (engine->dawPpqPerStepForIndex (1, 0), 0.25);
    EXPECT_DOUBLE_EQ (engine->stepDurationMs (1, 0), 125.0);
}

TEST_F (StepTiming, ANegativeTickUsesTheEnginesOwnTickCount)
{
    engine->setResolutionRhythm (2, 60);
    EXPECT_DOUBLE_EQ (engine->noteDurationMs (-1), 600.0); // tick 0 before anything played
    EXPECT_DOUBLE_EQ (engine->rhythmScaleForTick (-3, 2, 60), 1.2);
    // Rhythm 5 is clamped to 2, so odd tick 3 gets the short half of the swing, 2 - 1.2 = 0.8.
    EXPECT_DOUBLE_EQ (engine->rhythmScaleForTick (3, 5, 60), 0.8);
    EXPECT_DOUBLE_EQ (engine->rhythmScaleForTick (3, 0, 60), 1.0);
}

TEST_F (StepTiming, SettersClampToTheirRanges)
{
    struct TempoCase
    {
        int requested;
        int stored;
    };
    for (const auto& [requested, stored] : std::vector<TempoCase>{{300, 200}, {10, 40}, {133, 133}})
    {
        engine->setTempo (requested);
        EXPECT_EQ (engine->getClockSettings().tempo, stored);
    }

    // Only 1, 2, 4 and 8 are kept as multipliers. Values in between go down to the next lower one,
    // so 7 becomes 4 and not 8.
    for (const auto& [requested, stored] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {3, 2}, {4, 4}, {6, 4}, {7, 4}, {8, 8}, {99, 8}})
    {
        engine->setClockRateMultiplier (requested);
        EXPECT_EQ (engine->getClockSettings().clockMultiplier, stored) << requested;
    }

    engine->setSubdivision (0);
    EXPECT_EQ (engine->getClockSettings().subdivision, 1);
    engine->setSubdivision (11);
    EXPECT_EQ (engine->getClockSettings().subdivision, 10);

    engine->setNoteLength (0.0f);
    EXPECT_FLOAT_EQ (engine->getClockSettings().noteLength, 0.1f);
    engine->setNoteLength (3.0f);
    EXPECT_FLOAT_EQ (engine->getClockSettings().noteLength, 1.0f);

    engine->setResolutionRhythm (5, 99);
    EXPECT_EQ (engine->getRhythm(), 2);
    EXPECT_EQ (engine->getSwingAmount(), 90);

    // Counts are raised to 1 and spans to 0.001, which keeps later divisions away from zero. An
    // infinite span also ends at the lower limit, since no finite step length could come from it.
    engine->setClockMode (ClockMode::lpb, 0, -1.0, -3, std::numeric_limits<double>::infinity());
    EXPECT_EQ (engine->getClockSettings().lpbReads, 1);
    EXPECT_DOUBLE_EQ (engine->getClockSettings().lpbSpanPpq, 0.001);
    EXPECT_EQ (engine->getClockSettings().fitStepCount, 1);
    EXPECT_DOUBLE_EQ (engine->getClockSettings().fitSpanPpq, 0.001);
}

// Positions past the given count are set to true, so a mask shorter than the array never silences
// the rest.
TEST_F (StepTiming, ClockReadsBeyondTheCountAlwaysSound)
{
    const bool flags[] = {false, true, false};
    engine->setClockReadMask (3, flags);
    const auto& mask = engine->getClockSettings().clockReadMask;
    EXPECT_FALSE (mask[0]);
    EXPECT_TRUE (mask[1]);
    EXPECT_FALSE (mask[2]);
    for (size_t position = 3; position < mask.size(); ++position)
        EXPECT_TRUE (mask[position]);

    // The count is capped at 32 even when no flags are passed.
    engine->setClockReadMask (50, nullptr);
    EXPECT_EQ (engine->getClockSettings().clockReadCount, 32);
}

// Fractions are parts of a whole note, which lasts 2000 ms at this tempo: subdivision 3 is a
// quarter, or 500 ms, and 10 is four whole notes, or 8000 ms. Indices outside 1 to 10 fall back to
// the quarter.
TEST_F (StepTiming, SubdivisionTables)
{
    EXPECT_DOUBLE_EQ (PlaybackEngine::subdivisionFraction (5), 1.0 / 16.0);
    EXPECT_DOUBLE_EQ (PlaybackEngine::subdivisionFraction (9), 3.0);
    EXPECT_DOUBLE_EQ (PlaybackEngine::subdivisionFraction (0), 0.25);
    EXPECT_DOUBLE_EQ (engine->subdivisionToMs (3), 500.0);
    EXPECT_DOUBLE_EQ (engine->subdivisionToMs (10), 8000.0);
    EXPECT_DOUBLE_EQ (engine->subdivisionToMs (12), 500.0);
}

// The flag asks for the next step to be timed anew. All the changes that must leave it down come
// before the tempo change that raises it, since afterwards they could not be told apart.
TEST_F (StepTiming, TimingChangesWhilePlayingReTimeTheNextStepOutsideTrigModes)
{
    engine->enableMidiOutput (true);
    engine->play();
    ASSERT_TRUE (engine->isPlaying());

    engine->setTempo (120); // unchanged
    EXPECT_FALSE (engine->getClockSchedule().pendingReanchor);
    engine->setResolutionRhythm (0, 70); // swing amount alone, without swing
    EXPECT_FALSE (engine->getClockSchedule().pendingReanchor);
    engine->setNoteLength (0.5f);
    engine->setClockRateMultiplier (2);
    EXPECT_FALSE (engine->getClockSchedule().pendingReanchor);

    // While rescheduling is held, even a real change of subdivision leaves the flag down.
    engine->setHoldReschedule (true);
    engine->setSubdivision (5);
    EXPECT_FALSE (engine->getClockSchedule().pendingReanchor);
    engine->setHoldReschedule (false);

    engine->setTempo (90);
    EXPECT_TRUE (engine->getClockSchedule().pendingReanchor);

    // The tempo change has raised the flag by now, so the last check needs it lowered on the way
    // into trigFree and not raised again by the new clock mode.
    engine->setSustainMode (PlaybackEngine::SustainMode::trigFree);
    engine->handleMidiNoteOn (60, 100);
    engine->setClockMode (ClockMode::fit, 1, 1.0, 8, 8.0);
    EXPECT_FALSE (engine->getClockSchedule().pendingReanchor);
}
} // namespace
