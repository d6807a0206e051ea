/*
 * Checks what the playback engine sends for the controller lanes of its steps: holds, ramps,
 * wobbles, glides, chance and special out codes. Small helpers build one-lane steps and the
 * expected events; the fixture loads steps into a new engine, starts them with a held note,
 * renders up to a given sample and hands back the controllers. The thread through most cases is
 * the lane's last value: a later glide or ramp starts from it, and a stop or restart clears it.
 * Parameterised cases run at several block sizes against the same expectations, so event times
 * must not depend on where blocks begin.
 */
#include "playback/MidiCcSlew.h"
#include "playback/PlaybackEngine.h"
#include "support/HostedEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// Controller lanes sent with steps of one quarter note (22050 samples at 120 BPM and 44.1 kHz). Expected values are
// worked out from the glide rules: time constant c = 5.995 s^3 + 0.005 for a slew of s x 100 percent.

namespace
{
using namespace velmo::test;

// Glide values lie 22050 / 16 = 1378.125 samples apart, so the small blocks often hold none of
// them and a block of 4096 holds two or three.
const int blockSizes[] = {32, 64, 512, 1024, 4096};
constexpr int kController = 74;

// Shape 0 holds the value, 1 ramps to it and 2 wobbles around it. ccProb keeps its default, and
// the tests that expect an event from every firing rely on that default being certain.
PlaybackStep::CcLane lane (int shape, int value, int slew = 0)
{
    PlaybackStep::CcLane result;
    result.ccNumber = kController;
    result.ccShape = shape;
    result.ccValue = value;
    result.ccSlew = slew;
    return result;
}

// The length of one quarter note puts the steps at 0, 22050, 44100 and so on, the grid the
// expected times are built on. Out code 1 sends to the host; 17 and 18 are the special cases
// tested below.
PlaybackStep stepWithLane (int note, const PlaybackStep::CcLane& ccLane, int outCode = 1)
{
    PlaybackStep step;
    step.note = note;
    step.lengthPpq = 1.0;
    step.midiOutCode = outCode;
    step.ccLaneCount = 1;
    step.ccLanes[0] = ccLane;
    return step;
}

HostEvent cc (std::int64_t sample, int value, int number = kController)
{
    return HostEvent::controller (sample, number, value);
}

// Halves go away from zero, so 62.5 becomes 63; rounding to even would give 62 and miss the
// engine's value.
int roundedHalfAway (double value)
{
    return (int) std::lround (value);
}

// The test parameter is the block size in samples.
class ControllerLanes : public ::testing::TestWithParam<int>
{
protected:
    // Plays the steps in a loop from the host's first sample and returns the controllers sent before `end`.
    HostEvents play (std::vector<PlaybackStep> steps, std::int64_t end)
    {
        // A new engine for each call starts without a last value, so nothing from an earlier call
        // can make the first step glide.
        hosted = std::make_unique<HostedEngine> (44100.0, GetParam());
        PlaybackSequence sequence;
        sequence.steps = std::move (steps);
        hosted->engine->setSequence (sequence, false);
        // The note is not released, which keeps the pattern looping for as long as the test
        // renders.
        hosted->engine->handleMidiNoteOn (48, 100);
        hosted->renderUntil (end);
        return eventsOfKind (hosted->eventsBefore (end), {HostEvent::Kind::controller});
    }

    // Empty until play() has run; kept afterwards so that a test can go on rendering or look at
    // events other than controllers.
    std::unique_ptr<HostedEngine> hosted;
};

TEST (MidiCcSlew, ProgressFollowsTheTimeConstantOfTheSlew)
{
    const double c = 5.995 * 0.125 + 0.005; // slew 50
    EXPECT_DOUBLE_EQ (MidiCcSlew::holdProgress (1.0, 50), 1.0 - std::exp (-1.0 / c));
    // With slew 0 the time constant is 0.005, so half a step in, e^(-100) is too small to change
    // 1.0.
    EXPECT_DOUBLE_EQ (MidiCcSlew::holdProgress (0.5, 0), 1.0);
    // Slew 0 has to be a plain line for ramps: the slewed formula x - c (1 - e^(-x/c)) would give
    // 0.495 here.
    EXPECT_DOUBLE_EQ (MidiCcSlew::rampProgress (0.5, 0), 0.5);
    // Slew 100 gives c = 6, so a ramp covers only about 8 percent of its way by the end of the
    // step.
    EXPECT_DOUBLE_EQ (MidiCcSlew::rampProgress (1.0, 100), 1.0 - (1.0 - std::exp (-1.0 / 6.0)) * 6.0);
    EXPECT_DOUBLE_EQ (MidiCcSlew::rampProgress (2.0, 0), 1.0) << "x is a fraction of the step";
    EXPECT_DOUBLE_EQ (MidiCcSlew::holdProgress (-1.0, 50), 0.0);
}

// The first glide value comes a sixteenth into the step, at sample 23428 with value 10, and the
// sixteenth falls on the next step's tick.
TEST_P (ControllerLanes, AHoldGlideRisesInSixteenStepsAndRemembersWhereItEnded)
{
    // From 0 to 127 at slew 50: the last of the sixteen values is 127 x (1 - e^(-1/0.754375)) = 93.25, sent as 93
    // and remembered unrounded, so that a ramp to 93 on the next step still has a quarter to go.
    const auto controllers =
        play ({stepWithLane (60, lane (0, 0)), stepWithLane (61, lane (0, 127, 50)), stepWithLane (62, lane (1, 93))},
              44100 + 22050 + 1);

    const double c = 5.995 * 0.125 + 0.005;
    HostEvents expected{cc (0, 0)};
    for (int k = 1; k <= 16; ++k)
        expected.push_back (
            cc (std::llround (22050 + k * 22050 / 16.0), roundedHalfAway (127.0 * (1.0 - std::exp (-(k / 16.0) / c)))));
    // All sixteen values round to 93, yet they are sent. Had the lane remembered the rounded 93,
    // the ramp would have found itself at its target and sent a single event.
    for (int k = 1; k <= 16; ++k)
        expected.push_back (cc (std::llround (44100 + k * 22050 / 16.0), 93));
    expected.push_back (cc (66150, 0)); // the first step again
    // Index 0 is the first step's 0, so index 16 is the last value of the glide.
    EXPECT_EQ (expected[16].data2, 93);
    EXPECT_TRUE (sameEventsWithin (controllers, expected));
}

// The first window ends 100 samples into the second firing, before that firing's first glide value
// at 1378 samples, so one event is expected.
TEST_P (ControllerLanes, AGlideNeverStartsFromNothing)
{
    // One step in a loop: its first firing has no last value, so no glide; later ones glide (here to where they
    // are). A stop forgets the last value.
    auto controllers = play ({stepWithLane (60, lane (0, 100, 50))}, 22050 + 100);
    EXPECT_EQ (controllers, (HostEvents{cc (0, 100)}));

    auto& engine = *hosted->engine;
    // Ending at 44101 takes in the sixteenth value at 44100, while the third firing, which begins
    // there, has its own first value later.
    hosted->renderUntil (44101);
    EXPECT_EQ (
        eventsOfKind (eventsBetween (hosted->host.getEvents(), 22050, 44101), {HostEvent::Kind::controller}).size(),
        16u);

    engine.stop();
    engine.handleMidiNoteOn (48, 100);
    const auto restart = hosted->host.getSamplePosition();
    hosted->renderUntil (restart + 22050 - 100);
    controllers = eventsOfKind (eventsBetween (hosted->host.getEvents(), restart, restart + 22050),
                                {HostEvent::Kind::controller});
    EXPECT_EQ (controllers, (HostEvents{cc (restart, 100)}));
}

// Every restart of the position forgets where the lanes ended, so the first step after it never glides: the pattern
// sends 0, glides to 127, and the restarted first step sends its 0 once at its tick.
TEST (ControllerLanesRestart, TheFirstStepAfterAnyRestartSendsItsValueOnce)
{
    using Engine = PlaybackEngine;
    // One way to restart: start gets the pattern running, restart is called once restartAt is
    // reached, and the checks that follow are the same for every case.
    struct Case
    {
        const char* name;
        std::function<void (HostedEngine&)> start;
        std::function<void (HostedEngine&)> restart;
        std::int64_t restartAt = 22050 + 11025; // inside the gliding second step
    };

    const auto loopOnHeldNote = [] (HostedEngine& hosted) { hosted.engine->handleMidiNoteOn (48, 100); };
    const Case cases[] = {
        {"Step Reset in Loop On", loopOnHeldNote, [] (HostedEngine& hosted) { hosted.engine->resetStepPosition(); }},
        {"a new root restarts the position", loopOnHeldNote,
         [] (HostedEngine& hosted) { hosted.engine->restartPatternPositionForNewRoot(); }},
        {"the step position set to the first step", loopOnHeldNote,
         [] (HostedEngine& hosted) { hosted.engine->setCurrentStepIndex (0); }},
        {"Trig Refresh restarted by another note",
         [] (HostedEngine& hosted)
         {
             hosted.engine->setSustainMode (Engine::SustainMode::trigRefresh);
             hosted.engine->handleMidiNoteOn (48, 100);
             hosted.renderUntil (22050);
             hosted.engine->handleMidiNoteOn (48, 100);
         },
         [] (HostedEngine& hosted) { hosted.engine->handleMidiNoteOn (50, 100); }},
        {"the host stops and starts again", loopOnHeldNote,
         [] (HostedEngine& hosted)
         {
             hosted.host.playHead.isPlaying = false;
             // One block has to be rendered while the host is stopped; flipping the flag back at
             // once would leave the engine no block in which to see the stop.
             hosted.renderBlocks (1);
             hosted.host.playHead.isPlaying = true;
         }},
        {"a matrix trigger after a Loop Off run ended",
         [] (HostedEngine& hosted)
         {
             hosted.engine->setInputMode (Engine::InputMode::fixed);
             hosted.engine->setSustainMode (Engine::SustainMode::loopOff);
             hosted.engine->play();
         },
         [] (HostedEngine& hosted)
         {
             // A failed ASSERT in a lambda leaves only the lambda, so the trigger is skipped but
             // the test goes on. The two steps end at 44100, so 2048 samples later the run should
             // be over.
             ASSERT_FALSE (hosted.engine->isPlaying()) << "the run ended by itself";
             hosted.engine->triggerFromMatrix (60, 100);
         },
         44100 + 2048},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        HostedEngine hosted (44100.0, 512);
        // The slew on this step gives the test its force: with a remembered value it would glide
        // down to 0 in sixteen events instead of sending 0 once.
        auto first = stepWithLane (60, lane (0, 0, 50));
        auto second = stepWithLane (61, lane (0, 127, 50));
        first.ccLanes[0].ccNumber = second.ccLanes[0].ccNumber = 1;
        PlaybackSequence sequence;
        sequence.steps = {first, second};
        hosted.engine->setSequence (sequence, false);

        testCase.start (hosted);
        hosted.renderUntil (testCase.restartAt);
        const auto restartedAt = hosted.host.getSamplePosition();
        const auto gliding = eventsOfKind (eventsBetween (hosted.host.getEvents(), 22050 + 1, restartedAt),
                                           {HostEvent::Kind::controller});
        // Makes sure the lane has moved away from 0 before the restart, so there is a value to
        // forget.
        EXPECT_GE (gliding.size(), 2u) << "the second step glides from 0";

        testCase.restart (hosted);
        hosted.renderUntil (restartedAt + 2 * 22050);
        const auto events = eventsBetween (hosted.host.getEvents(), restartedAt, restartedAt + 2 * 22050);
        // The restarted step need not fire at the very sample of the restart, so its tick is taken
        // from its note-on. Two quarter notes were rendered to leave room for that wait.
        const auto firstNote = std::find_if (events.begin(), events.end(),
                                             [] (const HostEvent& event)
                                             { return event.kind == HostEvent::Kind::noteOn && event.data1 == 60; });
        ASSERT_NE (firstNote, events.end()) << "the first step plays again";
        const auto tick = firstNote->sample;

        const auto atTick = eventsOfKind (eventsBetween (events, tick, tick + 1), {HostEvent::Kind::controller});
        // Searches rather than compares, so other controllers on the same tick do no harm; the
        // check after it allows none within the step.
        EXPECT_NE (std::find (atTick.begin(), atTick.end(), cc (tick, 0, 1)), atTick.end());
        EXPECT_TRUE (
            eventsOfKind (eventsBetween (events, tick + 1, tick + 22050 - 100), {HostEvent::Kind::controller}).empty())
            << "nothing glides within the step";
    }
}

// The first ramp has no last value and the second is already at its target, so each sends once on
// its tick. The ramp back to 50 at 66150 adds nothing on that tick, as ramps send their first
// value a sixteenth later.
TEST_P (ControllerLanes, ARampToTheSameValueSendsItOnceAndAnyOtherRampsInSixteenSteps)
{
    const auto controllers =
        play ({stepWithLane (60, lane (1, 50)), stepWithLane (61, lane (1, 50)), stepWithLane (62, lane (1, 100))},
              44100 + 22050 + 1);

    HostEvents expected{cc (0, 50), cc (22050, 50)};
    for (int k = 1; k <= 16; ++k)
        expected.push_back (cc (std::llround (44100 + k * 22050 / 16.0), roundedHalfAway (50.0 + 50.0 * k / 16.0)));
    EXPECT_EQ (expected.back().data2, 100);
    EXPECT_EQ (expected[5].data2, 63) << "62.5 rounds away from zero";
    EXPECT_TRUE (sameEventsWithin (controllers, expected));
}

TEST_P (ControllerLanes, AWobbleSwingsThirtyTwoAroundTheValueAndClampsAtZero)
{
    const auto controllers = play ({stepWithLane (60, lane (2, 10))}, 22050);

    // Eight values 2756.25 samples apart, the first on the tick itself: 10 + 32 sin(2 pi k / 8).
    // At k = 1 that is 32.6, sent as 33; at k = 5 it is -12.6, sent as 0. Repeated zeros are still
    // sent.
    const int values[] = {10, 33, 42, 33, 10, 0, 0, 0};
    HostEvents expected;
    for (int k = 0; k < 8; ++k)
        expected.push_back (cc (std::llround (k * 22050 / 8.0), values[k]));
    EXPECT_TRUE (sameEventsWithin (controllers, expected));
}

// The ramp runs from 100 down to 20, 5 per value, which is possible only if the silent first step
// stored its 100. Without it the second step would send 20 once.
TEST_P (ControllerLanes, OutCodeEighteenSendsNothingButTheLaneStillRemembers)
{
    const auto controllers =
        play ({stepWithLane (60, lane (0, 100), 18), stepWithLane (61, lane (1, 20))}, 22050 + 22050 + 1);

    HostEvents expected;
    for (int k = 1; k <= 16; ++k)
        expected.push_back (cc (std::llround (22050 + k * 22050 / 16.0), 100 - 5 * k));
    EXPECT_TRUE (sameEventsWithin (controllers, expected));

    const auto firstStep = eventsBetween (hosted->host.getEvents(), 0, 22050);
    EXPECT_TRUE (firstStep.empty()) << "no note, no pitch wheel, no controller on out code 18";
}

// Chance 0 silences lanes 0 to 2, leaving lane 3 with controller 128, one above the MIDI range.
// Although its shape is a wobble, it publishes its plain value once. Rendering ends before 44100,
// where the loop would publish again.
TEST (ControllerLanesInternal, InternalLanesAndOutCodeSeventeenPublishInsteadOfSending)
{
    HostedEngine hosted;
    std::vector<std::pair<int, int>> published;
    hosted.engine->ccLaneSourceOffset = 100;
    hosted.engine->onInternalCc = [&] (int laneNumber, int value) { published.emplace_back (laneNumber, value); };

    auto internal = stepWithLane (60, lane (0, 5));
    internal.ccLaneCount = 4;
    internal.ccLanes[0].ccProb = 0.0f;
    internal.ccLanes[1].ccProb = 0.0f;
    internal.ccLanes[2].ccProb = 0.0f;
    internal.ccLanes[3] = lane (2, 77);
    internal.ccLanes[3].ccNumber = 128;
    const auto routed = stepWithLane (61, lane (0, 55), 17);

    PlaybackSequence sequence;
    sequence.steps = {internal, routed};
    hosted.engine->setSequence (sequence, false);
    hosted.engine->handleMidiNoteOn (48, 100);
    hosted.renderUntil (44000);

    EXPECT_EQ (published, (std::vector<std::pair<int, int>>{{103, 77}, {100, 55}}))
        << "lane 3 plus the offset for the internal controller; the offset alone for out code 17";
    EXPECT_TRUE (eventsOfKind (hosted.host.getEvents(), {HostEvent::Kind::controller}).empty());
}

// A hold without slew sends one event per firing, so counting events counts firings. For 400 even
// chances the mean is 200 and the standard deviation 10, so the limits of 160 and 240 lie four
// deviations out.
TEST (ControllerLanesChance, AnEvenChanceFiresAboutHalfTheTime)
{
    HostedEngine hosted (44100.0, 512);
    auto step = stepWithLane (60, lane (0, 64));
    step.lengthPpq = 0.25;
    step.ccLanes[0].ccProb = 0.5f;
    PlaybackSequence sequence;
    sequence.steps = {step};
    hosted.engine->setSequence (sequence, false);
    hosted.engine->handleMidiNoteOn (48, 100);

    constexpr int steps = 400;
    hosted.renderUntil ((std::int64_t) (steps * 0.25 * 22050));
    const auto fired = (int) eventsOfKind (hosted.host.getEvents(), {HostEvent::Kind::controller}).size();
    EXPECT_GT (fired, steps * 4 / 10);
    EXPECT_LT (fired, steps * 6 / 10);
}

// Only the TEST_P cases are repeated for each block size; the plain TEST cases above choose their
// own engine settings.
INSTANTIATE_TEST_SUITE_P (BlockSizes, ControllerLanes, ::testing::ValuesIn (blockSizes));
} // namespace
