/*
 * Exercises the playback engine as the standalone application drives it, from the step timer
 * through gates, chords, ratchets, glides and controller lanes to locking. A virtual clock runs
 * the timer and the delayed actions, so a test sets timing and sequence, starts playback, moves
 * the clock and compares exact milliseconds. Notes are observed through a recording sampler port,
 * and MIDI output through the engine's queue of immediate events. The last test leaves out the
 * virtual clock and pumps the real message loop instead.
 */
#include "playback/PlaybackEngine.h"
#include "playback/ProcessorLock.h"

#include "support/MessageLoop.h"
#include "support/RecordingSamplerPort.h"
#include "support/VirtualStepClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using velmo::test::RecordingSamplerPort;
using velmo::test::VirtualStepClock;
using SustainMode = PlaybackEngine::SustainMode;
using Times = std::vector<std::int64_t>;

constexpr int kOn = StandaloneSamplerPort::noteOnEvent;
constexpr int kOff = StandaloneSamplerPort::noteOffEvent;
constexpr int kRetune = StandaloneSamplerPort::retuneEvent;

PlaybackStep stepOn (int note)
{
    PlaybackStep step;
    step.note = note;
    return step;
}

PlaybackStep chordOn (int note, std::vector<int> stackNotes, int arpMs = 0)
{
    auto step = stepOn (note);
    step.stackNotes = std::move (stackNotes);
    step.arpMs = arpMs;
    return step;
}

PlaybackStep ratchetsOn (int note, int count, int timing)
{
    auto step = stepOn (note);
    step.ratchetCount = count;
    step.ratchetTiming = timing;
    return step;
}

PlaybackSequence sequenceOf (std::vector<PlaybackStep> steps)
{
    PlaybackSequence sequence;
    sequence.steps = std::move (steps);
    return sequence;
}

// An engine of the standalone application on its own virtual clock, for table cases that each need a fresh one; the
// sample player records every note it is sent, stamped with the clock's time.
struct ClockedEngine
{
    ClockedEngine()
    {
        // The callback captures this, so a ClockedEngine has to stay at the address where it was
        // built; copying or moving it would leave the callback reading the old object's clock.
        sampler.now = [this] { return clock.now(); };
        engine.setStepClock (&clock);
        engine.sampler = &sampler;
    }

    VirtualStepClock clock; // outlives the engine
    RecordingSamplerPort sampler;
    PlaybackEngine engine;
};

// An engine of the standalone application on a virtual clock; the sample player records every note it is sent,
// stamped with the clock's time.
class StandaloneStepping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sampler.now = [this] { return clock.now(); };
        engine->sampler = &sampler;
        engine->setStepClock (&clock);
        // The sample rate matters to the test that compares a synth voice's phase increment, which
        // is computed for the same 48000 Hz.
        engine->prepareToPlay (48000.0, 256);
    }

    // Step mode: the tempo and the subdivision index give the step length.
    void setTiming (int bpm, int subdivision, float noteLength = 1.0f)
    {
        // Subdivision 3 is a quarter note, and 4, 5 and 6 halve it in turn: at 120 BPM index 3
        // gives 500 ms and index 5 gives 125 ms. Fractions are truncated, so index 6 at 200 BPM
        // makes 37 ms out of 37.5.
        engine->setTempo (bpm);
        engine->setSubdivision (subdivision);
        engine->setNoteLength (noteLength);
    }

    void play (const PlaybackSequence& sequence, SustainMode mode = SustainMode::loopOn)
    {
        engine->setSustainMode (mode);
        engine->setSequence (sequence, false);
        engine->play();
    }

    // One motion in a Trig mode.
    void trigger (const PlaybackSequence& sequence, SustainMode mode = SustainMode::trigFree)
    {
        engine->setSustainMode (mode);
        engine->setSequence (sequence, false);
        engine->handleMidiNoteOn (60, 100);
    }

    Times ons (int note) const { return sampler.timesOf (kOn, note); }
    Times offs (int note) const { return sampler.timesOf (kOff, note); }

    VirtualStepClock clock; // outlives the engine
    RecordingSamplerPort sampler;
    // Held by pointer so that a test can destroy the engine early and go on using the clock and
    // the sampler.
    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
};

//======================================================================================================================
// The step timer

TEST_F (StandaloneStepping, TheTimerIsReArmedWithTheLengthOfTheStepJustFired)
{
    setTiming (120, 5); // sixteenths: 125 ms
    play (sequenceOf ({stepOn (60), stepOn (62), stepOn (64)}));

    // The first step sounds inside play() itself, before the clock has moved; the timer is only
    // needed from the second step on.
    EXPECT_EQ (ons (60), Times{0});
    EXPECT_EQ (engine->getSteppingTimerInterval(), 125);
    EXPECT_EQ (clock.nextTickTime (engine.get()), 125);

    clock.advanceTo (400);
    EXPECT_EQ (ons (60), (Times{0, 375}));
    EXPECT_EQ (ons (62), Times{125});
    EXPECT_EQ (ons (64), Times{250});
    // Full-gate notes in Loop On end when the next step starts.
    EXPECT_EQ (offs (60), Times{125});
    EXPECT_EQ (offs (64), Times{375});
}

TEST_F (StandaloneStepping, SwungStepsReArmTheTimerLongThenShort)
{
    setTiming (120, 3);
    // The swing divides a pair of 500 ms steps at 55 %: 550 ms, then 450 ms. The second step
    // therefore enters at 550 and the pair repeats at 1000.
    engine->setResolutionRhythm (2, 55);
    play (sequenceOf ({stepOn (60), stepOn (62)}));

    // One millisecond short of the next pair, whose first note at 2000 would add a third entry to
    // the exact list.
    clock.advanceTo (1999);
    EXPECT_EQ (ons (60), (Times{0, 1000}));
    EXPECT_EQ (ons (62), (Times{550, 1550}));
}

TEST_F (StandaloneStepping, AnUnreadClockPositionOnlyMovesTheClockOn)
{
    setTiming (120, 5);
    const bool reads[] = {true, false};
    engine->setClockReadMask (2, reads);
    play (sequenceOf ({stepOn (60), stepOn (62)}));

    std::uint32_t seen = 0;
    PlaybackEngine::UiPlaybackEvent event;
    clock.advanceTo (125);
    // The latest event belongs to the skipped position: kind 2 at clock position 1, with no note
    // played. The sequence does not move on, so 62 is still the next step and sounds at 250, when
    // the mask is back at its first entry.
    ASSERT_TRUE (engine->pollLatestPlaybackStep (seen, event));
    EXPECT_EQ (event.kind, 2);
    EXPECT_EQ (event.clockPosition, 1);
    EXPECT_TRUE (ons (62).empty());

    clock.advanceTo (300);
    EXPECT_EQ (ons (62), Times{250});
}

TEST_F (StandaloneStepping, TrigModesStepOncePerTriggerWithoutTheTimer)
{
    setTiming (120, 5);
    trigger (sequenceOf ({stepOn (60), stepOn (62)}));
    clock.advanceTo (1000);
    // The second trigger repeats key 60 but sounds 62, because a trigger advances to the next step
    // of the sequence.
    engine->handleMidiNoteOn (60, 100);

    EXPECT_EQ (ons (60), Times{0});
    EXPECT_EQ (ons (62), Times{1000});
    EXPECT_FALSE (engine->isSteppingTimerRunning());
    EXPECT_TRUE (engine->isPlaying());
}

TEST_F (StandaloneStepping, ALoopOffRunEndsAfterTheGateOfItsLastStep)
{
    setTiming (120, 5, 0.5f);
    std::vector<std::int64_t> finished;
    int stops = 0;
    engine->onLoopOffFinished = [&] { finished.push_back (clock.now()); };
    engine->onStopped = [&] { ++stops; };

    play (sequenceOf ({stepOn (60), stepOn (62)}), SustainMode::loopOff);
    clock.advanceTo (1000);

    EXPECT_EQ (ons (62), Times{125});
    EXPECT_EQ (offs (62), Times{187});
    // The last step starts at 125 and its gate is 62.5 ms, truncated to 62. The run finishes
    // there, at 187, and does not wait for the step's end at 250.
    EXPECT_EQ (finished, Times{187});
    EXPECT_EQ (stops, 1);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_FALSE (engine->isSteppingTimerRunning());
    EXPECT_EQ (ons (60), Times{0});
}

//======================================================================================================================
// Gates and chords

TEST_F (StandaloneStepping, AFullGateIsLegatoInLoopOnButEndsAfterTheStepInTrigFree)
{
    struct Case
    {
        SustainMode mode;
        float gate;
        std::int64_t expectedOff;
    };
    const Case cases[] = {
        {SustainMode::loopOn, 1.0f, 125}, // the next step cuts it
        {SustainMode::trigFree, 1.0f, 125},
        {SustainMode::loopOn, 0.5f, 62},
        {SustainMode::trigFree, 0.5f, 62},
    };

    for (const auto& c : cases)
    {
        ClockedEngine fresh;
        fresh.engine.setTempo (120);
        fresh.engine.setSubdivision (5);
        fresh.engine.setNoteLength (c.gate);
        fresh.engine.setSustainMode (c.mode);
        fresh.engine.setSequence (sequenceOf ({chordOn (60, {64, 67})}), false);
        // A note-on starts both modes. In Loop On it also sets the timer going, so the single step
        // comes round again at 125 ms; in Trig Free it plays once.
        fresh.engine.handleMidiNoteOn (60, 100);
        fresh.clock.advanceTo (130);

        for (const int note : {60, 64, 67})
        {
            // Only the first onset is compared, since the Loop On cases have already repeated the
            // chord at 125 by the time the clock reaches 130.
            EXPECT_EQ (fresh.sampler.timesOf (kOn, note).front(), 0) << note;
            EXPECT_EQ (fresh.sampler.timesOf (kOff, note), Times{c.expectedOff})
                << "note " << note << ", mode " << (int) c.mode << ", gate " << c.gate;
        }
    }
}

TEST_F (StandaloneStepping, AnArpeggioEntersNoteByNoteAndEndsTogetherAfterTheLastEntrance)
{
    setTiming (120, 3, 0.5f); // 500 ms, gate 250 ms
    // The chord is given as 60, 67, 64 but enters sorted, at 0, 50 and 100 ms. The gate of 250 ms
    // counts from the last entrance, so the notes end together at 350.
    trigger (sequenceOf ({chordOn (60, {67, 64}, 50)}));
    clock.advanceTo (1000);

    EXPECT_EQ (ons (60), Times{0});
    EXPECT_EQ (ons (64), Times{50});
    EXPECT_EQ (ons (67), Times{100});
    for (const int note : {60, 64, 67})
        EXPECT_EQ (offs (note), Times{350}) << note;
}

TEST_F (StandaloneStepping, AStopDuringAnArpeggioSilencesTheEntrancesStillPending)
{
    setTiming (120, 3);
    play (sequenceOf ({chordOn (60, {64, 67}, 50)}));
    // At 60 ms two of the three entrances have sounded and 67 is still waiting for 100 ms. The
    // stop must both end the two notes and discard that waiting entrance.
    clock.advanceTo (60);
    engine->stop();
    clock.advanceTo (2000);

    EXPECT_EQ (ons (60), Times{0});
    EXPECT_EQ (ons (64), Times{50});
    EXPECT_TRUE (ons (67).empty());
    EXPECT_EQ (offs (60), Times{60});
    EXPECT_EQ (offs (64), Times{60});
    EXPECT_EQ (clock.pendingActionCount(), 0);
}

TEST_F (StandaloneStepping, AnEngineDestroyedWithActionsPendingRunsNoneOfThem)
{
    setTiming (120, 3, 0.5f);
    play (sequenceOf ({chordOn (60, {64, 67}, 50)}));
    ASSERT_GT (clock.pendingActionCount(), 0);
    // The address is kept only to ask the clock about that engine's timer once the object is gone.
    const auto* destroyed = engine.get();
    // Counted before the destruction, so a note sent by the destructor would fail the test just
    // like one sent by a leftover action.
    const auto eventsBefore = sampler.events.size();

    engine.reset();
    clock.advanceTo (5000);

    EXPECT_EQ (sampler.events.size(), eventsBefore);
    EXPECT_FALSE (clock.isTimerRunning (destroyed));
    EXPECT_EQ (clock.pendingActionCount(), 0);
}

//======================================================================================================================
// Ratchets

TEST_F (StandaloneStepping, RatchetHitsFollowTheirShapeInWholeMilliseconds)
{
    struct Case
    {
        const char* name;
        int count;
        int timing;
        Times expectedOns;
        Times expectedOffs;
    };
    // 300 ms steps, gate 0.5.
    const Case cases[] = {
        {"even", 3, 1, {0, 100, 200}, {50, 150, 250}},
        {"ruff", 4, 2, {0, 200, 233, 266}, {100, 216, 249, 282}},
    };

    for (const auto& c : cases)
    {
        ClockedEngine fresh;
        fresh.engine.setTempo (100);
        fresh.engine.setSubdivision (4);
        fresh.engine.setNoteLength (0.5f);
        fresh.engine.setSequence (sequenceOf ({ratchetsOn (60, c.count, c.timing)}), false);
        fresh.engine.play();
        // Stops one millisecond before the step repeats. In the ruff case the hits are spaced 200,
        // 33.3 and 33.3 ms and the short ones last 16.67 ms; onsets and lengths are truncated
        // separately, so the hit at 233 ends at 233 + 16 = 249.
        fresh.clock.advanceTo (299);

        EXPECT_EQ (fresh.sampler.timesOf (kOn, 60), c.expectedOns) << c.name;
        EXPECT_EQ (fresh.sampler.timesOf (kOff, 60), c.expectedOffs) << c.name;
    }
}

TEST_F (StandaloneStepping, FrRatchetsKeepEvenOnsetsAndVaryTheirLengths)
{
    // A fixed seed makes the drawn lengths the same on each run; the checks below still accept the
    // whole permitted range and not one particular sequence.
    juce::Random seeded (7);
    engine->setStandaloneRandom (&seeded);
    setTiming (100, 4, 0.5f); // 300 ms
    trigger (sequenceOf ({ratchetsOn (60, 4, 4)}));
    clock.advanceTo (1000);

    EXPECT_EQ (ons (60), (Times{0, 75, 150, 225}));
    const auto ends = offs (60);
    ASSERT_EQ (ends.size(), 4u);
    for (size_t k = 0; k < ends.size(); ++k)
    {
        // The k-th note-off can be paired with the k-th onset because a hit lasts at most 43 ms
        // and the next one starts 75 ms later.
        const auto length = ends[k] - (std::int64_t) k * 75;
        EXPECT_GE (length, 31) << k; // 0.85 x 75 x 0.5, truncated
        EXPECT_LE (length, 43) << k; // 1.15 x 75 x 0.5
    }
}

TEST_F (StandaloneStepping, EntrancesRatchetsWalkThroughTheChord)
{
    setTiming (100, 4); // 300 ms
    auto step = ratchetsOn (60, 4, 1);
    step.stackNotes = {64, 67};
    // In this mode a hit plays one note of the chord instead of the whole chord, and the walk
    // starts over after the last: 60, 64, 67, then 60 again at 225 ms.
    step.stackRatchetMode = 2;
    trigger (sequenceOf ({step}));
    clock.advanceTo (1000);

    EXPECT_EQ (ons (60), (Times{0, 225}));
    EXPECT_EQ (ons (64), Times{75});
    EXPECT_EQ (ons (67), Times{150});
    EXPECT_EQ (offs (60), (Times{75, 300}));
}

TEST_F (StandaloneStepping, DelayEchoesFollowTheirNoteValueOrTheirMilliseconds)
{
    struct Case
    {
        int syncValue;
        int delayMs;
        int tempo;
        Times expectedOns;
        Times expectedOffs;
    };
    // Three hits over a quarter-note step, gate 0.5: every echo lasts half the step.
    const Case cases[] = {
        {3, 0, 100, {0, 600, 1200}, {300, 900, 1500}}, // a quarter note at 100: 600 ms
        {11, 0, 100, {0, 400, 800}, {300, 700, 1100}}, // its triplet: 400 ms
        {0, 250, 120, {0, 250, 500}, {250, 500, 750}},
    };

    for (const auto& c : cases)
    {
        ClockedEngine fresh;
        fresh.engine.setTempo (c.tempo);
        fresh.engine.setSubdivision (3);
        fresh.engine.setNoteLength (0.5f);
        fresh.engine.setSustainMode (SustainMode::trigFree);
        // The count includes the step's own note, so 3 gives the original and two echoes. At 100
        // BPM and a 600 ms distance they start at 0, 600 and 1200, the last long after the step
        // has ended.
        auto step = ratchetsOn (60, 3, 5);
        step.ratchetDelaySyncValue = c.syncValue;
        step.ratchetDelayMs = c.delayMs;
        fresh.engine.setSequence (sequenceOf ({step}), false);
        fresh.engine.handleMidiNoteOn (60, 100);
        fresh.clock.advanceTo (3000);

        EXPECT_EQ (fresh.sampler.timesOf (kOn, 60), c.expectedOns) << "sync " << c.syncValue;
        EXPECT_EQ (fresh.sampler.timesOf (kOff, 60), c.expectedOffs) << "sync " << c.syncValue;
        // The branch count covers echoes that are sounding, so a value above zero here would mean
        // that an echo was not released.
        EXPECT_EQ (fresh.engine.getBranchNoteCount (60), 0);
    }
}

TEST_F (StandaloneStepping, EchoesOutliveTheStepThatPlayedThem)
{
    setTiming (100, 3); // 600 ms
    auto echoing = ratchetsOn (60, 2, 5);
    echoing.ratchetDelayMs = 100;
    play (sequenceOf ({echoing, stepOn (62)}));

    clock.advanceTo (650);
    EXPECT_EQ (ons (62), Times{600});
    // At 650 ms the step's own note has ended with its gate at 600, but the echo that began at 100
    // lasts a full 600 ms and is still sounding.
    EXPECT_EQ (engine->getBranchNoteCount (60), 1);

    // The first hit ends with its gate, the echo a step length after it began, although a new step came between.
    clock.advanceTo (1000);
    EXPECT_EQ (ons (60), (Times{0, 100}));
    EXPECT_EQ (offs (60), (Times{600, 700}));
    EXPECT_EQ (engine->getBranchNoteCount (60), 0);
}

TEST_F (StandaloneStepping, AStopEndsEchoesStillToCome)
{
    setTiming (100, 3);
    auto echoing = ratchetsOn (60, 4, 5);
    echoing.ratchetDelayMs = 200;
    trigger (sequenceOf ({echoing}));
    // Two of the four hits have started by 250 ms and both still sound, as the full gate lasts 600
    // ms. The stop releases both at once and the hits due at 400 and 600 must not appear.
    clock.advanceTo (250);
    engine->stop();
    clock.advanceTo (3000);

    EXPECT_EQ (ons (60), (Times{0, 200}));
    EXPECT_EQ (offs (60), (Times{250, 250}));
}

//======================================================================================================================
// Glides

struct GlideEvent
{
    // The clock's time when the event was taken from the queue, which equals the time it was
    // queued only if the queue is emptied at each millisecond.
    std::int64_t timeMs;
    PlaybackEngine::PendingMidiEvent event;
};

class StandaloneGlide : public StandaloneStepping
{
protected:
    // Two steps over 400 ms, the second gliding from 60 to the target over half its length.
    void fireGlideTo (int target)
    {
        setTiming (150, 3);
        auto gliding = stepOn (target);
        gliding.portamento = 50;
        engine->setSequence (sequenceOf ({stepOn (60), gliding}), false);
        engine->advanceStep();
        // Throws away what the first step queued, so that the events collected afterwards belong
        // to the gliding step alone.
        takeEvents();
        engine->advanceStep();
    }

    // Moves the clock one millisecond at a time, taking what the engine queues for the next audio block.
    std::vector<GlideEvent> runMidiUntil (std::int64_t endMs)
    {
        // What the step queued at once is taken before the clock moves; otherwise it would carry a
        // time one millisecond late.
        std::vector<GlideEvent> events = takeEvents();
        while (clock.now() < endMs)
        {
            clock.advanceBy (1);
            for (const auto& event : takeEvents())
                events.push_back (event);
        }
        return events;
    }

    std::vector<GlideEvent> takeEvents()
    {
        std::vector<GlideEvent> events;
        PlaybackEngine::PendingMidiEvent event;
        while (engine->popImmediateEvent (event))
            events.push_back (GlideEvent{clock.now(), event});
        return events;
    }

    // A pitch wheel value has 14 bits: data1 holds the low seven and data2 the high seven, with
    // the centre at 8192. Bytes 0 and 64 therefore give a bend of 0.
    static int bendOf (const PlaybackEngine::PendingMidiEvent& event) { return event.data1 + event.data2 * 128 - 8192; }
};

TEST_F (StandaloneGlide, WithMidiOutputSixteenPitchWheelUpdatesCoverThePortamentosShareOfTheStep)
{
    engine->enableMidiOutput (true);
    fireGlideTo (62);
    const auto events = runMidiUntil (400);

    std::vector<std::pair<std::int64_t, int>> bends;
    for (const auto& [time, event] : events)
        if (event.type == 3)
            bends.emplace_back (time, bendOf (event));

    // Sixteen updates and one final centring.
    ASSERT_EQ (bends.size(), 17u);
    for (int k = 1; k <= 16; ++k)
    {
        // The glide covers 50 % of 400 ms, so updates lie 12.5 ms apart. The times are truncated
        // from the exact product, giving 12, 25, 37 and 50, and the error does not build up.
        EXPECT_EQ (bends[(size_t) k - 1].first, (std::int64_t) (k * 12.5)) << "update " << k;
        EXPECT_EQ (bends[(size_t) k - 1].second, (int) std::lround (k * 511.9375)) << "update " << k;
    }
    EXPECT_EQ (bends[15].second, 8191);
    EXPECT_EQ (bends[16], (std::pair<std::int64_t, int>{200, 0})); // centred after the landing

    // The step sounded its own note at once; the landing ends both notes and sounds the target again.
    std::vector<std::tuple<std::int64_t, int, int>> notes;
    for (const auto& [time, event] : events)
        if (event.type <= 1)
            notes.emplace_back (time, event.type, event.data1);
    EXPECT_EQ (notes,
               (std::vector<std::tuple<std::int64_t, int, int>>{{0, 0, 62}, {200, 1, 60}, {200, 1, 62}, {200, 0, 62}}));
}

TEST_F (StandaloneGlide, AWideIntervalReachesFullScaleEarly)
{
    engine->enableMidiOutput (true);
    fireGlideTo (67);
    std::vector<int> bends;
    for (const auto& glide : runMidiUntil (400))
        if (glide.event.type == 3)
            bends.push_back (bendOf (glide.event));

    ASSERT_EQ (bends.size(), 17u);
    // Update 4 of a 7-semitone glide is still below the limit; from update 5 on, the bend stays at
    // full scale until the landing.
    EXPECT_EQ (bends[3], 7167);
    for (size_t k = 4; k < 16; ++k)
        EXPECT_EQ (bends[k], 8191) << k;
}

TEST_F (StandaloneGlide, TheSoundingVoicesTakeTheTargetPitchAtTheFirstUpdate)
{
    fireGlideTo (62);
    clock.advanceTo (400);

    const auto retunes = sampler.eventsOfType (kRetune);
    // Without MIDI output the glide reaches the sampler as retune events in place of pitch wheel
    // values. There are still sixteen of them, but each already names the target note.
    ASSERT_EQ (retunes.size(), 16u);
    EXPECT_EQ (retunes.front().timeMs, 12);
    EXPECT_EQ (retunes.back().timeMs, 200);
    for (const auto& retune : retunes)
        EXPECT_EQ (retune.event.note, 62);

    EXPECT_EQ (offs (60), Times{200});
    EXPECT_EQ (ons (62), (Times{0, 200}));
    EXPECT_EQ (offs (62), Times{200});
    EXPECT_EQ (engine->getCurrentNote(), 62);
    // Every note the glide sounded is matched by one note-off.
    EXPECT_EQ (engine->getLedger().activeCount(), 1);
}

TEST_F (StandaloneGlide, ANewStepCancelsTheRestOfTheGlide)
{
    fireGlideTo (62);
    clock.advanceTo (50);
    engine->advanceStep();
    clock.advanceTo (400);

    // The updates at 12, 25, 37 and 50 ms have run before the new step arrives; the other twelve
    // must be dropped.
    EXPECT_EQ (sampler.eventsOfType (kRetune).size(), 4u);
}

TEST_F (StandaloneGlide, AGlideLandingAfterTheGateEndsTheNoteItCameFromWithoutSoundingTheTargetAgain)
{
    // Trig Free, 400 ms steps, gate 0.5: the second trigger glides from 60 to 62 over 80 % of its step. The gate
    // ends 62 at 200 ms into the step; the landing at 320 ms ends 60 and must not start 62 again, which nothing
    // would end before the next trigger.
    setTiming (150, 3, 0.5f);
    auto gliding = stepOn (62);
    gliding.portamento = 80;
    trigger (sequenceOf ({stepOn (60), gliding}));
    clock.advanceTo (100);
    engine->handleMidiNoteOn (60, 100);
    clock.advanceTo (2000);

    EXPECT_EQ (ons (62), Times{100});
    EXPECT_EQ (offs (62), Times{300});
    // The first step's own gate would have ended 60 at 200 ms. The glide that began at 100 holds
    // it until the landing, 80 % of 400 ms later, so there is a single note-off at 420.
    EXPECT_EQ (offs (60), Times{420});
    EXPECT_EQ (engine->getLedger().activeCount(), 0) << "nothing sounds on after the step";
}

TEST_F (StandaloneGlide, ANoteReplayedAfterAGlideSoundsAtItsOwnPitch)
{
    // On the sine: the glide from 60 retunes 60's voice to 62; when 60 comes round again while that voice still
    // fades out, the note must sound as 60, not as 62.
    sampler.loaded = false;
    setTiming (150, 3); // 400 ms
    auto gliding = stepOn (62);
    gliding.portamento = 50;
    play (sequenceOf ({stepOn (60), gliding, stepOn (60)}));
    clock.advanceTo (790);
    // A voice is looked up by the key that started it, while its note field holds the pitch it now
    // sounds. After the glide the voice of key 60 has note 62.
    const auto retuned = engine->getSynth().findVoice (60);
    ASSERT_TRUE (retuned.has_value());
    ASSERT_EQ (retuned->note, 62) << "the glide moved every sounding voice to its target";

    clock.advanceTo (800);
    const auto replayed = engine->getSynth().findVoice (60);
    ASSERT_TRUE (replayed.has_value());
    EXPECT_TRUE (replayed->active && !replayed->released);
    EXPECT_EQ (replayed->note, 60);
    EXPECT_DOUBLE_EQ (replayed->phaseIncrement, SynthEngine::midiNoteToPhaseIncrement (60, 48000.0));
}

TEST_F (StandaloneGlide, ANewStepThatCutsAGlideShortAlsoEndsTheNoteItGlidedFrom)
{
    // The glide from 60 to 62 is cut at 50 ms, before it lands: the next step (60 again, without glide) must end
    // the note the glide came from as well as the glide's own note, or the first voice, retuned to 62, goes on.
    fireGlideTo (62);
    clock.advanceTo (50);
    engine->advanceStep();

    // Two notes are open when the glide is cut, the one it came from and its own. Both must be
    // released by the new step, because the landing that would have ended 60 is cancelled with the
    // glide.
    EXPECT_EQ (offs (60), Times{50}) << "the note the glide came from";
    EXPECT_EQ (offs (62), Times{50});
    EXPECT_EQ (ons (60), (Times{0, 50}));
    EXPECT_EQ (engine->getLedger().activeCount(), 1) << "only the new step's note sounds";

    clock.advanceTo (400);
    EXPECT_EQ (engine->getLedger().activeCount(), 1);
}

//======================================================================================================================
// Controller lanes

TEST_F (StandaloneStepping, WithoutMidiOutputLanesOnlyKeepTheirMemoryAndPublishInternalControllers)
{
    std::vector<std::pair<int, int>> internal;
    engine->onInternalCc = [&] (int lane, int value) { internal.emplace_back (lane, value); };
    // Added to the lane index when an internal controller is published: lane 3 reports as 13.
    engine->ccLaneSourceOffset = 10;

    auto step = stepOn (60);
    step.ccLaneCount = 4;
    // The first value in the braces is the controller number, the third the value to send and the
    // last the chance of firing. Controller 7 here is an ordinary one and only updates the lane's
    // memory, while 128 on lane 3 goes to the internal callback.
    step.ccLanes[0] = {7, 0, 100, 0, 1.0f};
    step.ccLanes[3] = {128, 0, 77, 0, 1.0f};
    play (sequenceOf ({step}));

    EXPECT_EQ (internal, (std::vector<std::pair<int, int>>{{13, 77}}));
    EXPECT_EQ (engine->getState().ccLastValues[0][7], 100.0);
    EXPECT_EQ (engine->getImmediateEventCount(), 0);

    engine->stop();
    // A stop puts the remembered value back to -1, which means that nothing has been sent yet.
    EXPECT_EQ (engine->getState().ccLastValues[0][7], -1.0);
}

class StandaloneCcLane : public StandaloneStepping
{
protected:
    void SetUp() override
    {
        StandaloneStepping::SetUp();
        engine->enableMidiOutput (true);
    }

    void fire (const PlaybackStep::CcLane& lane, double stepMs, int outCode = 1)
    {
        // Calls the lane code directly, with the test's own memory array and the engine's current
        // step generation, so no sequence has to be played to reach it.
        engine->fireCcLane (lane, memory, stepMs, engine->getStepGeneration(), outCode, 0);
    }

    // (time, controller value) of every controller queued while the clock runs to endMs.
    std::vector<std::pair<std::int64_t, int>> controllersUntil (std::int64_t endMs)
    {
        std::vector<std::pair<std::int64_t, int>> sent;
        for (;;)
        {
            PlaybackEngine::PendingMidiEvent event;
            // The queue is emptied before the end is tested, so a value due exactly at endMs is
            // still collected.
            while (engine->popImmediateEvent (event))
                if (event.type == 2)
                    sent.emplace_back (clock.now(), event.data2);
            if (clock.now() >= endMs)
                return sent;
            clock.advanceBy (1);
        }
    }

    // Filled with -1 because 0 is a valid controller value; a glide test sets its starting point
    // explicitly.
    std::array<double, 128> memory = []
    {
        std::array<double, 128> values{};
        values.fill (-1.0);
        return values;
    }();
};

TEST_F (StandaloneCcLane, AGlideSendsSixteenDelayedValuesOnTheRoundedSixteenthsOfTheStep)
{
    memory[7] = 0.0;
    fire ({7, 0, 127, 50, 1.0f}, 400.0);
    const auto sent = controllersUntil (500);

    ASSERT_EQ (sent.size(), 16u);
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ (sent[(size_t) k - 1].first, 25 * k);
    // The glide starts from the remembered 0 and heads for 127, but sixteen updates do not take it
    // all the way. The memory keeps the fraction, 93.26, that the sent controller value cannot
    // carry.
    EXPECT_EQ (sent.back().second, 93);
    EXPECT_NEAR (memory[7], 93.26, 0.01);
}

TEST_F (StandaloneCcLane, AWobbleStartsAtOnceAndFollowsTruncatedEighths)
{
    fire ({7, 2, 10, 0, 1.0f}, 100.0);
    const auto sent = controllersUntil (200);

    // The eighths trace one sine cycle around the base value 10: the peak is 42, and an eighth of
    // the cycle gives 10 + 32 x 0.707 = 32.6, sent as 33. The lower half would be negative and is
    // held at 0. Times are multiples of 12.5 ms, truncated.
    EXPECT_EQ (sent, (std::vector<std::pair<std::int64_t, int>>{
                         {0, 10}, {12, 33}, {25, 42}, {37, 33}, {50, 10}, {62, 0}, {75, 0}, {87, 0}}));
}

TEST_F (StandaloneCcLane, AStopDropsTheLanesDelayedValues)
{
    memory[7] = 0.0;
    fire ({7, 1, 127, 0, 1.0f}, 160.0); // a ramp: a value every 10 ms
    // A sixteenth of 160 ms is 10 ms, so values have gone out at 10 and 20 and the next is due at
    // 30, after the stop.
    EXPECT_EQ (controllersUntil (25).size(), 2u);
    engine->stop();
    EXPECT_TRUE (controllersUntil (400).empty());
}

TEST_F (StandaloneCcLane, Code18SendsNothingButTheLaneStillRemembers)
{
    fire ({7, 0, 55, 0, 1.0f}, 100.0, 18);
    EXPECT_TRUE (controllersUntil (200).empty());
    EXPECT_EQ (memory[7], 55.0);
}

TEST_F (StandaloneCcLane, TheLaneChanceDrawsFromTheStandaloneGeneratorOnlyWhenItIsUncertain)
{
    juce::Random seeded (1234);
    juce::Random reference (1234);
    engine->setStandaloneRandom (&seeded);

    fire ({7, 0, 64, 0, 1.0f}, 100.0);
    // Both generators share a seed, so equal next numbers show that the lane took nothing from its
    // own.
    EXPECT_EQ (seeded.nextInt(), reference.nextInt()) << "a certain lane draws nothing";

    int fired = 0;
    for (int k = 0; k < 1000; ++k)
    {
        // The memory serves as the witness: it is reset before each attempt and holds 64
        // afterwards only if the lane fired.
        memory[7] = -1.0;
        fire ({7, 0, 64, 0, 0.5f}, 100.0);
        fired += memory[7] >= 0.0 ? 1 : 0;
    }
    // For 1000 even chances the standard deviation is about 16, so a margin of 60 is nearly four
    // of them; the fixed seed keeps the count repeatable.
    EXPECT_NEAR (fired, 500, 60);

    memory[7] = -1.0;
    fire ({7, 0, 64, 0, 0.0f}, 100.0);
    EXPECT_EQ (memory[7], -1.0);
}

//======================================================================================================================
// Threads

bool heldByAnotherThread (const RecursiveLock& lock)
{
    bool entered = false;
    // The attempt needs a thread of its own: the lock is recursive, so its owner would get in and
    // the lock would look free.
    std::thread probe (
        [&]
        {
            entered = lock.tryEnter();
            // The probe gives the lock back itself, since an enter has to be matched by an exit on
            // the same thread.
            if (entered)
                lock.exit();
        });
    probe.join();
    return !entered;
}

TEST_F (StandaloneStepping, TheTimerAndEveryDelayedActionHoldTheProcessorLock)
{
    ProcessorLock processorLock;
    engine->setProcessorLock (&processorLock);
    int unlockedEvents = 0;
    // Runs inside the engine's call to the sampler, at the moment the note is sent, so it sees
    // whether the sending code holds the lock just then.
    sampler.onEvent = [&] (const StandaloneSamplerPort::Event&)
    { unlockedEvents += heldByAnotherThread (processorLock) ? 0 : 1; };

    setTiming (120, 5, 0.5f);
    auto step = chordOn (60, {64, 67}, 20);
    step.ratchetCount = 2;
    step.stackRatchet = true;
    {
        // play() sounds the first step on the caller's thread, so the caller holds the lock here.
        // The block ends before the clock moves; from then on the timer and the delayed actions
        // must take the lock themselves.
        const ProcessorLock::ScopedLockType hold (processorLock);
        play (sequenceOf ({step, stepOn (62)}));
    }
    clock.advanceTo (600);

    // Guards against an empty pass: without enough events the count of unlocked ones would be zero
    // for the wrong reason.
    EXPECT_GT (sampler.events.size(), 20u);
    EXPECT_EQ (unlockedEvents, 0);
}

// Without a step clock the engine runs on the message thread's own timers.
TEST (StandaloneSteppingOnTheMessageThread, TimersRunThereAndDelayedActionsOfADestroyedEngineDoNothing)
{
    RecordingSamplerPort kept;
    RecordingSamplerPort destroyed;
    auto keptEngine = std::make_unique<PlaybackEngine>();
    auto destroyedEngine = std::make_unique<PlaybackEngine>();

    for (auto [engine, sampler] : {std::pair{keptEngine.get(), &kept}, std::pair{destroyedEngine.get(), &destroyed}})
    {
        engine->sampler = sampler;
        engine->setTempo (200);
        engine->setSubdivision (6); // 37 ms
        engine->setNoteLength (0.5f);
        engine->setSequence (sequenceOf ({chordOn (60, {64, 67}, 10), stepOn (72)}), false);
        engine->play();
    }
    // The entrances due 10 and 20 ms after the start are still waiting in the real message loop
    // when this engine goes.
    destroyedEngine.reset();
    const auto destroyedEvents = destroyed.events.size();

    // The second 72 comes in the second pass through the two steps, which shows that the timer
    // keeps re-arming on the message thread.
    EXPECT_TRUE (velmo::test::pumpMessagesUntil ([&kept] { return kept.timesOf (kOn, 72).size() >= 2; }));
    keptEngine->stop();
    // Lets the actions still pending come due, so that none is left behind: each waits far less than this timer.
    EXPECT_TRUE (velmo::test::pumpTimerTicks (150, 1));

    EXPECT_GE (kept.timesOf (kOn, 72).size(), 2u);
    // 67 is the chord's last entrance, 20 ms into the step, so its sounding proves that delayed
    // actions run in the surviving engine and not just the timer.
    EXPECT_GE (kept.timesOf (kOn, 67).size(), 1u);
    EXPECT_EQ (destroyed.events.size(), destroyedEvents);
}
} // namespace
