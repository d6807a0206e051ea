#include "playback/PlaybackEngine.h"
#include "support/HostedEngine.h"
#include "support/InitPattern.h"
#include "support/TestSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

// Expected sample times below are worked out from the musical rules, not taken from a run: a quarter note lasts
// sampleRate x 60 / bpm samples (22050 at 120 BPM and 44.1 kHz, 29400 at 90 BPM, 24000 at 120 BPM and 48 kHz),
// and every list must come out the same, within one sample, whatever the host's block size.

namespace
{
using namespace velmo::test;

constexpr int kCentre = 8192;
const int blockSizes[] = {32, 64, 512, 1024, 4096};

// A clocked step: the previous note ends, the pitch wheel is centred, the new note starts.
void addClockedStep (HostEvents& expected, std::int64_t sample, int previousNote, int note, int velocity)
{
    if (previousNote >= 0)
        expected.push_back (HostEvent::noteOff (sample, previousNote));
    expected.push_back (HostEvent::pitchWheel (sample, kCentre));
    expected.push_back (HostEvent::noteOn (sample, note, velocity));
}

// The first step after a start at a block's first sample: the note, then the pitch-wheel centre.
void addImmediateFirstStep (HostEvents& expected, std::int64_t sample, int note, int velocity)
{
    expected.push_back (HostEvent::noteOn (sample, note, velocity));
    expected.push_back (HostEvent::pitchWheel (sample, kCentre));
}

int initNote (int step)
{
    return 60 + step % 12;
}

class HostBlocks : public ::testing::TestWithParam<int>
{
protected:
    int blockSize() const { return GetParam(); }
};

//======================================================================================================================
// Step timing at the host's tempo

struct TempoCase
{
    double sampleRate;
    double bpm;
    std::int64_t samplesPerStep;
};

class InitPatternTiming : public ::testing::TestWithParam<std::tuple<TempoCase, int>>
{
};

TEST_P (InitPatternTiming, PlaysOneStepPerQuarterNoteOnTheExactSample)
{
    const auto [tempo, blockSize] = GetParam();
    HostedEngine hosted (tempo.sampleRate, blockSize);
    hosted.host.playHead.bpm = tempo.bpm;
    installInitPattern (*hosted.engine, 60);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (60, 90);

    const auto step = tempo.samplesPerStep;
    const auto end = 13 * step + step / 2;
    hosted.renderUntil (end);

    HostEvents expected;
    addImmediateFirstStep (expected, 0, 60, 90);
    for (int k = 1; k <= 13; ++k)
        addClockedStep (expected, k * step, initNote (k - 1), initNote (k), 90);

    EXPECT_TRUE (sameEventsWithin (hosted.eventsBefore (end), expected));
}

INSTANTIATE_TEST_SUITE_P (TempiAndBlockSizes, InitPatternTiming,
                          ::testing::Combine (::testing::Values (TempoCase{44100.0, 120.0, 22050},
                                                                 TempoCase{44100.0, 90.0, 29400},
                                                                 TempoCase{48000.0, 120.0, 24000}),
                                              ::testing::ValuesIn (blockSizes)));

TEST_P (HostBlocks, ATempoChangeTimesTheFollowingStepsAtTheNewTempo)
{
    HostedEngine hosted (44100.0, blockSize());
    installInitPattern (*hosted.engine, 60);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (60, 90);

    // 120 BPM up to sample 65536 (quarter note 65536 / 22050), then 90 BPM: quarter note k >= 3 lies at
    // 65536 + (k - 65536 / 22050) x 29400 = 29400 k - 21845.33 samples.
    constexpr std::int64_t change = 65536;
    hosted.renderUntil (change);
    hosted.host.playHead.bpm = 90.0;
    const std::int64_t end = 150000;
    hosted.renderUntil (end);

    HostEvents expected;
    addImmediateFirstStep (expected, 0, 60, 90);
    addClockedStep (expected, 22050, 60, 61, 90);
    addClockedStep (expected, 44100, 61, 62, 90);
    addClockedStep (expected, 66355, 62, 63, 90);  // 66354.67
    addClockedStep (expected, 95755, 63, 64, 90);  // 95754.67
    addClockedStep (expected, 125155, 64, 65, 90); // 125154.67
    EXPECT_TRUE (sameEventsWithin (hosted.eventsBefore (end), expected));
}

TEST (DawBlockScheduler, AStepDueExactlyAtABlockBoundaryGoesOutOnTheNextBlocksFirstSample)
{
    // At 32768 Hz and 120 BPM a sample is exactly 2^-14 quarter notes, so the second step falls exactly on the end
    // of the 512th block of 32 samples, which is the first sample of the 513th: it must land there, not one sample
    // early, whatever the block size.
    HostedEngine hosted (32768.0, 32);
    installInitPattern (*hosted.engine, 60);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (60, 90);
    hosted.renderBlocks (513);

    HostEvents expected;
    addImmediateFirstStep (expected, 0, 60, 90);
    addClockedStep (expected, 16384, 60, 61, 90);
    EXPECT_EQ (hosted.host.getEvents(), expected);
}

//======================================================================================================================
// Pattern sync

struct SyncCase
{
    const char* name;
    int syncMode;
    double anchorPpq;
    std::int64_t firstTickSample;  // -1: the block start, as an immediate first step
    std::int64_t secondTickSample; // -1: one quarter note after the first
    std::int64_t firstNoteOff;     // -1: at the second tick
};

// The note is handled at sample 49152 (quarter note 2.2291); 4/4, 120 BPM, tolerance 0.09 quarter notes. A start
// late onto a line fires at the block start and goes on on the line's grid: the second step falls on the next beat.
// When even that beat has passed (the bar's first beat, here), the first step plays whole from the block start and
// the grid picks up at least a step later.
const SyncCase syncCases[] = {
    {"free: the block start", 0, 2.2, -1, -1, -1},
    {"beat, 0.2 late: the next beat, quarter note 3", 1, 2.2, 66150, -1, -1},
    {"beat, 0.05 late: the beat just missed, which is the block start, then beat 3", 1, 2.05, 49152, 66150, -1},
    {"bar, 2.2 into the bar: the next bar, quarter note 4", 2, 2.2, 88200, -1, -1},
    {"bar, 0.05 into the bar: the bar just missed, which is the block start, a whole step, then beat 4", 2, 0.05, 49152,
     88200, 49152 + 22050},
};

class PatternSyncStart : public ::testing::TestWithParam<std::tuple<SyncCase, int>>
{
};

TEST_P (PatternSyncStart, PlacesTheFirstStepOnTheGrid)
{
    const auto [sync, blockSize] = GetParam();
    HostedEngine hosted (44100.0, blockSize);
    installInitPattern (*hosted.engine, 60);
    hosted.engine->setPatternSyncMode (sync.syncMode);

    constexpr std::int64_t noteHandled = 49152;
    hosted.renderUntil (noteHandled);
    hosted.lastNoteOnPpq = sync.anchorPpq;
    hosted.engine->handleMidiNoteOn (60, 90);
    const auto first = sync.firstTickSample < 0 ? noteHandled : sync.firstTickSample;
    const auto second = sync.secondTickSample < 0 ? first + 22050 : sync.secondTickSample;
    const auto end = second + 100;
    hosted.renderUntil (end);

    HostEvents expected;
    if (sync.firstTickSample < 0)
        addImmediateFirstStep (expected, first, 60, 90);
    else
        addClockedStep (expected, first, -1, 60, 90);
    if (sync.firstNoteOff >= 0)
        expected.push_back (HostEvent::noteOff (sync.firstNoteOff, 60));
    addClockedStep (expected, second, sync.firstNoteOff >= 0 ? -1 : 60, 61, 90);
    EXPECT_TRUE (sameEventsWithin (hosted.eventsBefore (end), expected)) << sync.name;
}

INSTANTIATE_TEST_SUITE_P (GridsAndBlockSizes, PatternSyncStart,
                          ::testing::Combine (::testing::ValuesIn (syncCases), ::testing::ValuesIn (blockSizes)));

// The controller lane of such a first step keeps its places on the grid too: of the values it would have sent before
// the block, only the last goes out, at the block start.
TEST (DawBlockScheduler, ALateStartSendsOnlyTheLastMissedLaneValueAtTheBlockStart)
{
    HostedEngine hosted (44100.0, 4096);
    PlaybackSequence sequence;
    PlaybackStep step;
    step.note = 60;
    step.lengthPpq = 1.0;
    step.ccLaneCount = 1;
    step.ccLanes[0].ccNumber = 74;
    step.ccLanes[0].ccShape = 2; // eight wobble points, every eighth of the step: 64, 87, 96, 87, 64, 41, 32, 41
    step.ccLanes[0].ccValue = 64;
    sequence.steps = {step, step};
    hosted.engine->setSequence (sequence, false);
    hosted.engine->setPatternSyncMode (1);

    // Beat line 22050, key 100 samples later, handled for the block at 24576: of the wobble's points, every 2756
    // samples from the line, only the first lies before the block; it goes out at the block start.
    hosted.renderUntil (24576);
    hosted.lastNoteOnPpq = 1.0 + 100.0 / 22050.0;
    hosted.engine->handleMidiNoteOn (60, 90);
    hosted.renderUntil (44100);

    const auto lane = eventsOfKind (hosted.eventsBefore (44100), {HostEvent::Kind::controller});
    HostEvents expected{HostEvent::controller (24576, 74, 64)};
    const int wobble[] = {87, 96, 87, 64, 41, 32, 41};
    for (int k = 1; k < 8; ++k)
        expected.push_back (HostEvent::controller (22050 + std::llround (k * 22050 / 8.0), 74, wobble[k - 1]));
    EXPECT_TRUE (sameEventsWithin (lane, expected));
}

//======================================================================================================================
// Transport

TEST_P (HostBlocks, HostStopEndsTheNotesAndTheEngineClockRunsOnThenHostStartRestarts)
{
    HostedEngine hosted (44100.0, blockSize());
    installInitPattern (*hosted.engine, 60);
    hosted.engine->setTempo (90); // the engine's own tempo: 29400 samples a quarter note
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (60, 90);

    constexpr std::int64_t stopAt = 65536;
    hosted.renderUntil (stopAt);
    hosted.host.playHead.isPlaying = false;

    // The stopping block only ends the sounding note; the free clock then goes on from the end of that block.
    constexpr std::int64_t startAt = 196608;
    hosted.renderUntil (startAt);
    hosted.host.playHead.isPlaying = true;
    hosted.host.playHead.ppqPosition = 8.0;
    hosted.host.playHead.ppqPositionOfLastBarStart = 8.0;
    const auto end = startAt + 22050 + 100;
    hosted.renderUntil (end);

    HostEvents expected;
    addImmediateFirstStep (expected, 0, 60, 90);
    addClockedStep (expected, 22050, 60, 61, 90);
    addClockedStep (expected, 44100, 61, 62, 90);
    expected.push_back (HostEvent::noteOff (stopAt, 62));
    const std::int64_t resumed = stopAt + blockSize();
    int previous = -1;
    for (int j = 0; resumed + j * 29400 < startAt; ++j)
    {
        addClockedStep (expected, resumed + j * 29400, previous, initNote (3 + j), 90);
        previous = initNote (3 + j);
    }
    expected.push_back (HostEvent::noteOff (startAt, previous));
    addImmediateFirstStep (expected, startAt, 60, 90);
    addClockedStep (expected, startAt + 22050, 60, 61, 90);

    EXPECT_TRUE (sameEventsWithin (hosted.eventsBefore (end), expected));
}

struct HostStartCase
{
    const char* name;
    double startPpq;
    double lastBarPpq;
    std::int64_t firstTickAfterStart;
    std::int64_t secondTickAfterStart; // -1: a quarter note after the first
};

class HostStartWithBarSync : public ::testing::TestWithParam<std::tuple<HostStartCase, int>>
{
};

TEST_P (HostStartWithBarSync, RestartsARunningPatternOnTheBarGrid)
{
    const auto [start, blockSize] = GetParam();
    HostedEngine hosted (44100.0, blockSize);
    installInitPattern (*hosted.engine, 60);
    hosted.engine->setPatternSyncMode (2);
    hosted.host.playHead.isPlaying = false;
    hosted.engine->handleMidiNoteOn (60, 90);

    constexpr std::int64_t startAt = 65536;
    hosted.renderUntil (startAt);
    hosted.host.playHead.isPlaying = true;
    hosted.host.playHead.ppqPosition = start.startPpq;
    hosted.host.playHead.ppqPositionOfLastBarStart = start.lastBarPpq;
    const auto first = startAt + start.firstTickAfterStart;
    const auto second = start.secondTickAfterStart < 0 ? first + 22050 : startAt + start.secondTickAfterStart;
    const auto end = second + 100;
    hosted.renderUntil (end);

    // Stopped, the pattern ran on the engine clock at 120 BPM from the first block.
    HostEvents expected;
    addImmediateFirstStep (expected, 0, 60, 90);
    addClockedStep (expected, 22050, 60, 61, 90);
    addClockedStep (expected, 44100, 61, 62, 90);
    expected.push_back (HostEvent::noteOff (startAt, 62));
    addClockedStep (expected, first, -1, 60, 90);
    addClockedStep (expected, second, 60, 61, 90);
    EXPECT_TRUE (sameEventsWithin (hosted.eventsBefore (end), expected)) << start.name;
}

INSTANTIATE_TEST_SUITE_P (
    StartsAndBlockSizes, HostStartWithBarSync,
    ::testing::Combine (::testing::Values (HostStartCase{"on a bar line: at once", 4.0, 4.0, 0, -1},
                                           HostStartCase{"1000 samples after a bar line: at once, then on the beat",
                                                         4.0 + 1000.0 / 22050.0, 4.0, 0, 22050 - 1000},
                                           HostStartCase{"a beat into the bar: the next bar", 5.0, 4.0, 3 * 22050, -1}),
                        ::testing::ValuesIn (blockSizes)));

// A start that came late onto a beat line plays its first step from the block start as if it had begun on the line:
// only what lies before the block is cut off. Its note ends where its gate measured from the line ends; ratchet hits
// keep their places on the grid, and a hit over before the block is dropped rather than crowded in.
TEST (DawBlockScheduler, ALateStartShortensTheFirstStepAndKeepsItsHitsOnTheGrid)
{
    struct Case
    {
        const char* name;
        int blockSize;
        double stepPpq;
        float gate;
        int ratchets;
        HostEvents expectedFirstStep; // note events before the second step
    };
    // The beat line is quarter note 1 (sample 22050); the key comes 100 samples after it. The first step fires at
    // the first block start after the key: 22528 with 512-sample blocks, 24576 with 4096-sample blocks.
    const Case cases[] = {
        {"half gate: the note ends half a step after the line",
         512,
         1.0,
         0.5f,
         1,
         {HostEvent::noteOn (22528, 60, 100), HostEvent::noteOff (33075, 60)}},
        {"four ratchets: the first hit is shortened, the others stay on the grid",
         512,
         1.0,
         1.0f,
         4,
         {HostEvent::noteOn (22528, 60, 100), HostEvent::noteOff (27563, 60), HostEvent::noteOn (27563, 60, 100),
          HostEvent::noteOff (33075, 60), HostEvent::noteOn (33075, 60, 100), HostEvent::noteOff (38588, 60),
          HostEvent::noteOn (38588, 60, 100)}},
        {"eight ratchets on an eighth, 2526 samples late: the hit already over is dropped",
         4096,
         0.5,
         1.0f,
         8,
         {HostEvent::noteOn (24576, 60, 100), HostEvent::noteOff (24806, 60), HostEvent::noteOn (24806, 60, 100),
          HostEvent::noteOff (26184, 60), HostEvent::noteOn (26184, 60, 100), HostEvent::noteOff (27563, 60),
          HostEvent::noteOn (27563, 60, 100), HostEvent::noteOff (28941, 60), HostEvent::noteOn (28941, 60, 100),
          HostEvent::noteOff (30319, 60), HostEvent::noteOn (30319, 60, 100), HostEvent::noteOff (31697, 60),
          HostEvent::noteOn (31697, 60, 100)}},
        {"a tenth of an eighth, over before the block: it still sounds, for its share of what is left",
         4096,
         0.5,
         0.1f,
         1,
         {HostEvent::noteOn (24576, 60, 100), HostEvent::noteOff (24576 + 850, 60)}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        HostedEngine hosted (44100.0, testCase.blockSize);
        PlaybackSequence sequence;
        for (const int note : {60, 61})
        {
            PlaybackStep step;
            step.note = note;
            step.lengthPpq = testCase.stepPpq;
            step.noteLengthOverride = testCase.gate;
            step.ratchetCount = testCase.ratchets;
            sequence.steps.push_back (step);
        }
        hosted.engine->setSequence (sequence, false);
        hosted.engine->setPatternSyncMode (1);

        const std::int64_t handled = 22050 + 100 + testCase.blockSize - (22050 + 100) % testCase.blockSize;
        hosted.renderUntil (handled);
        hosted.lastNoteOnPpq = 1.0 + 100.0 / 22050.0;
        hosted.engine->handleMidiNoteOn (60, 90);
        const auto secondStep = (std::int64_t) std::llround ((1.0 + testCase.stepPpq) * 22050.0);
        hosted.renderUntil (secondStep + 1);

        const auto notes = noteEvents (hosted.eventsBefore (secondStep));
        EXPECT_TRUE (sameEventsWithin (notes, testCase.expectedFirstStep));
        const auto second = noteEvents (eventsBetween (hosted.host.getEvents(), secondStep, secondStep + 1));
        EXPECT_NE (std::find (second.begin(), second.end(), HostEvent::noteOn (secondStep, 61, 100)), second.end())
            << "the second step starts on the grid";
    }
}

//======================================================================================================================
// Host jumps

TEST_P (HostBlocks, ALoopBackEndsTheSoundingNoteAndGoesOnAtOnce)
{
    HostedEngine hosted (44100.0, blockSize());
    installInitPattern (*hosted.engine, 60);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (60, 90);

    constexpr std::int64_t jumpAt = 163840; // quarter note 7.43, back to 0
    hosted.renderUntil (jumpAt);
    hosted.host.playHead.ppqPosition = 0.0;
    hosted.host.playHead.ppqPositionOfLastBarStart = 0.0;
    const auto end = jumpAt + 22050 + 100;
    hosted.renderUntil (end);

    HostEvents expected;
    addImmediateFirstStep (expected, 0, 60, 90);
    for (int k = 1; k <= 7; ++k)
        addClockedStep (expected, k * 22050, initNote (k - 1), initNote (k), 90);
    expected.push_back (HostEvent::noteOff (jumpAt, 67));
    addClockedStep (expected, jumpAt, -1, 68, 90);
    addClockedStep (expected, jumpAt + 22050, 68, 69, 90);

    const auto events = hosted.eventsBefore (end);
    EXPECT_TRUE (sameEventsWithin (events, expected));
    EXPECT_EQ (soundingNotes (events).size(), 1u) << "only the current step sounds";
}

TEST_P (HostBlocks, ALocateForwardWithBeatSyncWaitsForTheNextBeatWithoutABurst)
{
    HostedEngine hosted (44100.0, blockSize());
    installInitPattern (*hosted.engine, 60);
    hosted.engine->setPatternSyncMode (1);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (60, 90);

    constexpr std::int64_t jumpAt = 163840;
    hosted.renderUntil (jumpAt);
    hosted.host.playHead.ppqPosition = 100.5; // half a beat past a beat: the next beat is 11025 samples on
    hosted.host.playHead.ppqPositionOfLastBarStart = 100.0;
    const auto end = jumpAt + 11025 + 22050 + 100;
    hosted.renderUntil (end);

    HostEvents expected;
    for (int k = 0; k <= 7; ++k)
        addClockedStep (expected, k * 22050, k == 0 ? -1 : initNote (k - 1), initNote (k), 90);
    expected.push_back (HostEvent::noteOff (jumpAt, 67));
    addClockedStep (expected, jumpAt + 11025, -1, 68, 90);
    addClockedStep (expected, jumpAt + 11025 + 22050, 68, 69, 90);
    EXPECT_TRUE (sameEventsWithin (hosted.eventsBefore (end), expected));
}

TEST_P (HostBlocks, ANoteStillWaitingToStartWhenTheHostLoopsBackStartsOnTheGridAtTheNewPlace)
{
    HostedEngine hosted (44100.0, blockSize());
    installInitPattern (*hosted.engine, 60);
    hosted.engine->setPatternSyncMode (1);
    hosted.host.playHead.ppqPosition = 100.0;
    hosted.host.playHead.ppqPositionOfLastBarStart = 100.0;
    hosted.renderUntil (8192);

    // The note arrived at the old place; before its start is placed the host loops back to quarter note 0.
    hosted.lastNoteOnPpq = hosted.currentPpq();
    hosted.engine->handleMidiNoteOn (60, 90);
    const auto jumpAt = hosted.host.getSamplePosition();
    hosted.host.playHead.ppqPosition = 0.0;
    hosted.host.playHead.ppqPositionOfLastBarStart = 0.0;
    const auto end = jumpAt + 22050 + 100;
    hosted.renderUntil (end);

    HostEvents expected;
    addClockedStep (expected, jumpAt, -1, 60, 90);
    addClockedStep (expected, jumpAt + 22050, 60, 61, 90);
    EXPECT_TRUE (sameEventsWithin (hosted.eventsBefore (end), expected));
}

TEST_P (HostBlocks, AHostLoopLeavesTheNotesAVoidPatternPassesThroughSounding)
{
    HostedEngine hosted (44100.0, blockSize());
    auto& engine = *hosted.engine;
    hosted.renderUntil (8192);

    engine.passthroughMidiNoteOn (64, 100, 1, false); // the player holds the key through the loop
    const auto heldFrom = hosted.host.getSamplePosition();
    hosted.renderUntil (16384);
    hosted.host.playHead.ppqPosition = 0.0;
    hosted.host.playHead.ppqPositionOfLastBarStart = 0.0;
    hosted.renderUntil (32768);
    engine.passthroughMidiNoteOff (64, 1);
    const auto releasedAt = hosted.host.getSamplePosition();
    hosted.renderUntil (40960);

    EXPECT_EQ (noteEvents (hosted.host.getEvents()),
               (HostEvents{HostEvent::noteOn (heldFrom, 64, 100), HostEvent::noteOff (releasedAt, 64)}));
}

// A pattern that does not play can still sound a note handed to it (a key passed through). Such an engine is at rest
// in every other way, so a block has little to do for it; what it still owes is ending that note when the host
// loops back or stops, and sending the next note it is handed.
struct AtRestCase
{
    const char* name;
    bool hostStops; // otherwise the host loops back to quarter note 0
};

class AtRestEngine : public ::testing::TestWithParam<std::tuple<AtRestCase, int>>
{
};

TEST_P (AtRestEngine, EndsTheNoteItSoundsWhenTheHostLoopsOrStopsAndSendsTheNextOne)
{
    const auto [atRest, blockSize] = GetParam();
    HostedEngine hosted (44100.0, blockSize);
    auto& engine = *hosted.engine;
    installInitPattern (engine, 60);
    hosted.renderUntil (8192);

    engine.passthroughMidiNoteOn (64, 100, 1, false);
    const auto heldFrom = hosted.host.getSamplePosition();
    hosted.renderUntil (16384);
    const auto changedAt = hosted.host.getSamplePosition();
    if (atRest.hostStops)
        hosted.host.playHead.isPlaying = false;
    else
        hosted.host.playHead.ppqPosition = 0.0;
    hosted.renderUntil (24576);

    engine.passthroughMidiNoteOn (65, 90, 1, false);
    const auto nextFrom = hosted.host.getSamplePosition();
    hosted.renderUntil (32768);

    ASSERT_FALSE (engine.isPlaying());
    EXPECT_EQ (noteEvents (hosted.host.getEvents()),
               (HostEvents{HostEvent::noteOn (heldFrom, 64, 100), HostEvent::noteOff (changedAt, 64),
                           HostEvent::noteOn (nextFrom, 65, 90)}));
}

INSTANTIATE_TEST_SUITE_P (
    LoopAndStop, AtRestEngine,
    ::testing::Combine (::testing::Values (AtRestCase{"HostLoops", false}, AtRestCase{"HostStops", true}),
                        ::testing::Values (64, 512)),
    [] (const auto& testCase)
    { return std::string (std::get<0> (testCase.param).name) + std::to_string (std::get<1> (testCase.param)); });

TEST (DawBlockScheduler, ATempoChangeInsideABlockIsNotTakenForAJump)
{
    // The host reports each block's tempo at its start; a tempo doubled halfway through a block of 4096 samples
    // puts the next block 0.093 quarter notes later than the reported tempo says. The pattern plays on.
    HostedEngine hosted (44100.0, 4096);
    installInitPattern (*hosted.engine, 60);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (60, 90);
    hosted.renderUntil (16384);
    hosted.host.playHead.ppqPosition = *hosted.host.playHead.ppqPosition + 2048 * 2.0 / 44100.0;
    hosted.host.playHead.bpm = 240.0;
    hosted.renderUntil (20480);

    // No cut at 16384: the second step comes on time at the new tempo, 11025 samples a quarter note.
    const double secondStepPpqAway = 1.0 - (16384 / 22050.0 + 2048 * 2.0 / 44100.0);
    const auto second = 16384 + std::llround (secondStepPpqAway * 11025);
    EXPECT_TRUE (sameEventsWithin (
        noteEvents (hosted.host.getEvents()),
        {HostEvent::noteOn (0, 60, 90), HostEvent::noteOff (second, 60), HostEvent::noteOn (second, 61, 90)}));
}

//======================================================================================================================
// The end of a Loop Off run

TEST_P (HostBlocks, ALoopOffRunEndsInTheBlockOfItsLastNoteOffAndReportsItOnTheMessageThread)
{
    HostedEngine hosted (44100.0, blockSize());
    auto& engine = *hosted.engine;
    auto sequence = velmo::test::makeSequence ({60, 61, 62});
    for (auto& step : sequence.steps)
    {
        step.lengthPpq = 1.0;
        step.noteLengthOverride = 0.5f;
    }
    engine.setSustainMode (PlaybackEngine::SustainMode::loopOff);
    engine.setSequence (sequence, false);

    std::vector<std::string> calls;
    engine.onStopped = [&] { calls.push_back ("stopped"); };
    engine.onLoopOffFinished = [&] { calls.push_back ("finished"); };
    hosted.lastNoteOnPpq = 0.0;
    engine.handleMidiNoteOn (48, 100);

    // The last note ends at quarter note 2.5, sample 55125.
    std::int64_t finishedInBlock = -1;
    while (hosted.host.getSamplePosition() < 100000)
    {
        hosted.renderBlocks (1);
        EXPECT_TRUE (calls.empty()) << "nothing of the end runs inside the audio block";
        if (engine.dispatchFinishedLoopOffRuns() > 0)
        {
            EXPECT_EQ (finishedInBlock, -1) << "the run ends once";
            finishedInBlock = hosted.host.getBlocksRendered() - 1;
            EXPECT_EQ (calls, (std::vector<std::string>{"stopped", "finished"}));
            EXPECT_FALSE (engine.isPlaying());
        }
        else if (finishedInBlock < 0)
        {
            EXPECT_TRUE (engine.isPlaying());
        }
        calls.clear();
    }

    EXPECT_EQ (finishedInBlock, 55125 / blockSize());

    HostEvents expected;
    addImmediateFirstStep (expected, 0, 60, 100);
    expected.push_back (HostEvent::noteOff (11025, 60));
    addClockedStep (expected, 22050, -1, 61, 100);
    expected.push_back (HostEvent::noteOff (33075, 61));
    addClockedStep (expected, 44100, -1, 62, 100);
    expected.push_back (HostEvent::noteOff (55125, 62));
    EXPECT_TRUE (sameEventsWithin (hosted.host.getEvents(), expected));
}

TEST (DawBlockScheduler, LoopOffEndsBeyondTheRecordsCapacityAreCountedAsLost)
{
    HostedEngine hosted (44100.0, 4096);
    auto& engine = *hosted.engine;
    engine.setSustainMode (PlaybackEngine::SustainMode::loopOff);
    engine.setSequence (velmo::test::makeSequence ({60}), false);
    int stops = 0;
    engine.onStopped = [&] { ++stops; };

    for (int run = 0; run < PlaybackEngine::kFinishedRunQueueSize + 4; ++run)
    {
        engine.handleMidiNoteOn (48, 100);
        hosted.renderBlocks (8);
        ASSERT_FALSE (engine.isPlaying());
    }

    EXPECT_EQ (stops, 0);
    EXPECT_EQ (engine.getDroppedFinishedLoopOffRunCount(), 4u);
    EXPECT_EQ (engine.dispatchFinishedLoopOffRuns(), PlaybackEngine::kFinishedRunQueueSize);
    EXPECT_EQ (stops, PlaybackEngine::kFinishedRunQueueSize);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, HostBlocks, ::testing::ValuesIn (blockSizes));
} // namespace
