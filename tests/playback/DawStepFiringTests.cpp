#include "playback/PlaybackEngine.h"
#include "support/HostedEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

// One step of a pattern, played from the host's first sample at 120 BPM and 44.1 kHz (22050 samples a quarter
// note), followed by a rest step. Expected times are worked out from the ratchet, arpeggio and delay rules.

namespace
{
using namespace velmo::test;

const int blockSizes[] = {32, 64, 512, 1024, 4096};
constexpr double kSamplesPerPpq = 22050.0;

PlaybackStep stepOn (int note, double lengthPpq, float gate)
{
    PlaybackStep step;
    step.note = note;
    step.lengthPpq = lengthPpq;
    step.noteLengthOverride = gate;
    return step;
}

struct PlayedStep
{
    HostEvents notes;
    std::vector<int> firedStackNotes;
};

PlayedStep playOneStep (const PlaybackStep& step, int blockSize)
{
    HostedEngine hosted (44100.0, blockSize);
    PlaybackSequence sequence;
    sequence.steps = {step, stepOn (62, 1.0, 1.0f)};
    sequence.steps[1].rest = true;
    hosted.engine->setSequence (sequence, false);
    // Beat sync from quarter note 0: the step fires as a clocked step, its controller lanes before its notes.
    hosted.engine->setPatternSyncMode (1);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (48, 100);

    const auto stepEnd = (std::int64_t) (step.lengthPpq * kSamplesPerPpq);
    hosted.renderBlocks (1);
    PlayedStep played;
    played.firedStackNotes = hosted.engine->getState().lastFiredStackNotes;
    hosted.renderUntil (stepEnd + 1);
    EXPECT_EQ (hosted.engine->getCurrentNote(), -1) << "a rest step leaves no current note";
    played.notes = noteEvents (hosted.eventsBefore (stepEnd + 1));
    return played;
}

HostEvent on (std::int64_t sample, int note)
{
    return HostEvent::noteOn (sample, note, 100);
}

HostEvent off (std::int64_t sample, int note)
{
    return HostEvent::noteOff (sample, note);
}

class StepFiring : public ::testing::TestWithParam<int>
{
protected:
    PlayedStep play (const PlaybackStep& step) const { return playOneStep (step, GetParam()); }
};

//======================================================================================================================
// Ratchet shapes

TEST_P (StepFiring, RuffRatchetsPlayOneLongHitThenThreeShortOnes)
{
    auto step = stepOn (60, 1.0, 1.0f);
    step.ratchetCount = 4;
    step.ratchetTiming = 2;

    // Onsets 0, 2/3, 7/9, 8/9 of the step; lengths 2/3, then 1/9 each.
    const HostEvents expected{on (0, 60),     off (14700, 60), on (14700, 60), off (17150, 60),
                              on (17150, 60), off (19600, 60), on (19600, 60), off (22050, 60)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expected));
}

TEST_P (StepFiring, SwingRatchetsAlternateLongAndShort)
{
    auto step = stepOn (60, 1.0, 1.0f);
    step.ratchetCount = 3;
    step.ratchetTiming = 3;

    // Onsets 0, 1/3, 1/2; lengths 1/3, 1/6, 1/3.
    const HostEvents expected{on (0, 60),      off (7350, 60), on (7350, 60),
                              off (11025, 60), on (11025, 60), off (18375, 60)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expected));
}

// The engine's ratchet generator from its first state, as the ratchet rules give it.
std::vector<double> ratchetGeneratorUnits (int count)
{
    std::uint32_t x = 0x6D2B79F5u;
    std::vector<double> units;
    for (int k = 0; k < count; ++k)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        units.push_back ((x & 0xFFFFFFu) / 16777216.0);
    }
    return units;
}

HostEvents expectedFrHits (double gate)
{
    const double spacing = kSamplesPerPpq / 8.0;
    const auto units = ratchetGeneratorUnits (8);
    HostEvents expected;
    for (int k = 0; k < 8; ++k)
    {
        const double onset = k * spacing;
        const double length = std::max (spacing + (2.0 * units[(size_t) k] - 1.0) * 0.15 * spacing, 0.2 * spacing);
        EXPECT_GE (length, 0.85 * spacing);
        EXPECT_LE (length, 1.15 * spacing);
        expected.push_back (on (std::llround (onset), 60));
        expected.push_back (off (std::llround (onset + gate * length), 60));
    }
    std::stable_sort (expected.begin(), expected.end(),
                      [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return expected;
}

TEST_P (StepFiring, FrRatchetsKeepEvenOnsetsAndDrawEachLength)
{
    auto step = stepOn (60, 1.0, 0.8f);
    step.ratchetCount = 8;
    step.ratchetTiming = 4;
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expectedFrHits (0.8)));
}

TEST_P (StepFiring, ACertainControllerLaneDrawsNothingFromTheRatchetGenerator)
{
    auto step = stepOn (60, 1.0, 0.8f);
    step.ratchetCount = 8;
    step.ratchetTiming = 4;
    step.ccLaneCount = 1;
    step.ccLanes[0].ccProb = 1.0f;
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expectedFrHits (0.8)));

    // A lane left to chance draws first, so the ratchet lengths move on by one draw.
    step.ccLanes[0].ccProb = 0.5f;
    EXPECT_FALSE (sameEventsWithin (play (step).notes, expectedFrHits (0.8)));
}

// How the receiving instrument hears one channel: a note-on starts its pitch, the next note-off of that pitch ends
// it. Gives each heard note's length in samples, and counts note-ons that came while their pitch still sounded.
struct HeardNotes
{
    std::vector<std::int64_t> lengths;
    int restruck = 0;
};

HeardNotes hear (const HostEvents& notes)
{
    HeardNotes heard;
    std::map<int, std::int64_t> soundingSince;
    for (const auto& event : notes)
    {
        const auto sounding = soundingSince.find (event.data1);
        if (event.kind == HostEvent::Kind::noteOn)
        {
            heard.restruck += sounding != soundingSince.end() ? 1 : 0;
            soundingSince[event.data1] = event.sample;
        }
        else if (sounding != soundingSince.end())
        {
            heard.lengths.push_back (event.sample - sounding->second);
            soundingSince.erase (sounding);
        }
    }
    return heard;
}

// One pitch repeated with ratchets on every step, at full gate: the last hit of a step ends where the next step
// starts, and in floating point its note-off can fall just after that tick. It must end its own hit, never the
// next step's note of the same pitch. Fr hits, drawn up to 15 % longer than their share, end where the next hit
// or the next step starts.
TEST (StepFiringRepeatedNotes, EveryRatchetHitSoundsForItsShareOfTheStep)
{
    enum Kind
    {
        even = 1,
        ruff = 2,
        swing = 3,
        fr = 4,
        entrances,
        clockSwing
    };
    constexpr int kSteps = 28;

    for (const int blockSize : {64, 512})
        for (const Kind kind : {even, ruff, swing, fr, entrances, clockSwing})
            for (const double stepPpq : {1.0 / 3.0, 1.0 / 6.0})
                for (int hits = 2; hits <= 8; ++hits)
                {
                    SCOPED_TRACE (::testing::Message() << "blocks of " << blockSize << ", kind " << (int) kind
                                                       << ", step " << stepPpq << " ppq, " << hits << " hits");
                    auto step = stepOn (60, stepPpq, 1.0f);
                    step.ratchetCount = hits;
                    step.ratchetTiming = kind <= fr ? (int) kind : (int) even;
                    if (kind == entrances)
                    {
                        step.stackNotes = {67};
                        step.stackRatchetMode = 2;
                    }
                    if (kind == clockSwing)
                    {
                        step.rhythm = 2;
                        step.swingPercent = 60;
                    }

                    // The shortest hit any step of this kind plays, in samples.
                    const double shortestStep = kind == clockSwing ? stepPpq * 0.8 : stepPpq;
                    const double spacing = shortestStep / hits;
                    double shortestHit = spacing;
                    if (kind == ruff)
                        shortestHit = shortestStep / 3.0 / (hits - 1);
                    else if (kind == swing)
                        shortestHit = shortestStep / ((hits + 1) / 2) / 3.0;
                    else if (kind == fr)
                        shortestHit = 0.85 * spacing;

                    HostedEngine hosted (44100.0, blockSize);
                    PlaybackSequence sequence;
                    sequence.steps = {step};
                    hosted.engine->setSequence (sequence, false);
                    hosted.engine->setPatternSyncMode (1);
                    hosted.lastNoteOnPpq = 0.0;
                    hosted.engine->handleMidiNoteOn (48, 100);
                    const auto end = (std::int64_t) (kSteps * stepPpq * kSamplesPerPpq) - 16;
                    hosted.renderUntil (end);

                    const auto notes = noteEvents (hosted.eventsBefore (end));
                    const auto noteOns =
                        std::count_if (notes.begin(), notes.end(),
                                       [] (const HostEvent& event) { return event.kind == HostEvent::Kind::noteOn; });
                    EXPECT_EQ (noteOns, kSteps * hits);

                    const auto heard = hear (notes);
                    EXPECT_EQ (heard.restruck, 0);
                    const auto shortest = std::min_element (heard.lengths.begin(), heard.lengths.end());
                    ASSERT_NE (shortest, heard.lengths.end());
                    EXPECT_GE (*shortest, (std::int64_t) (shortestHit * kSamplesPerPpq) - 1);
                }
}

//======================================================================================================================
// Delay ratchets

TEST_P (StepFiring, DelayEchoesAtATripletEighthLastTheWholeGatedStep)
{
    auto step = stepOn (60, 4.0, 0.5f);
    step.ratchetCount = 3;
    step.ratchetTiming = 5;
    step.ratchetDelaySyncValue = 12; // 0.5 x 2/3 = 1/3 quarter note: 7350 samples

    const HostEvents expected{on (0, 60),      on (7350, 60),   on (14700, 60),
                              off (44100, 60), off (51450, 60), off (58800, 60)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expected));
}

TEST_P (StepFiring, DelayEchoesInMillisecondsFollowTheTempo)
{
    auto step = stepOn (60, 4.0, 0.5f);
    step.ratchetCount = 3;
    step.ratchetTiming = 5;
    step.ratchetDelayMs = 250; // half a quarter note at 120 BPM

    const HostEvents expected{on (0, 60),      on (11025, 60),  on (22050, 60),
                              off (44100, 60), off (55125, 60), off (66150, 60)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expected));
}

TEST_P (StepFiring, DelayEchoesWithEntrancesWalkThroughTheStackNotes)
{
    auto step = stepOn (60, 4.0, 0.5f);
    step.ratchetCount = 3;
    step.ratchetTiming = 5;
    step.ratchetDelaySyncValue = 3; // a quarter note
    step.stackNotes = {64, 67};
    step.stackRatchetMode = 2;

    const auto played = play (step);
    const HostEvents expected{on (0, 60),     on (22050, 64),  off (44100, 60),
                              on (44100, 67), off (66150, 64), off (88200, 67)};
    EXPECT_TRUE (sameEventsWithin (played.notes, expected));
    EXPECT_TRUE (played.firedStackNotes.empty()) << "the echoes end by themselves";
}

//======================================================================================================================
// Chords

TEST_P (StepFiring, AnUpwardArpeggioEntersLowestFirstEvery50Ms)
{
    auto step = stepOn (60, 1.0, 0.5f);
    step.stackNotes = {67, 64};
    step.arpMs = 50; // a tenth of a quarter note at 120 BPM: 2205 samples

    const HostEvents expected{on (0, 60),      on (2205, 64),   on (4410, 67),
                              off (11025, 60), off (13230, 64), off (15435, 67)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expected));
}

TEST (StepFiringChordSlots, AnArpeggioKeepsEachNoteInItsChordSlot)
{
    // Stack notes 67 then 64 over the main note 60: the arpeggio plays 60, 64, 67, and each note keeps the slot it
    // has in the chord (0 the main note, k the k-th stack note), which is how its listeners and its note-off find it.
    HostedEngine hosted;
    std::vector<std::tuple<bool, int, int>> published; // on, slot, note
    hosted.engine->onInternalSlotNote = [&published] (bool on, int slot, int note, int)
    { published.emplace_back (on, slot, note); };
    PlaybackSequence sequence;
    sequence.steps = {stepOn (60, 1.0, 0.5f), stepOn (62, 1.0, 1.0f)};
    sequence.steps[0].stackNotes = {67, 64};
    sequence.steps[0].arpMs = 50;
    sequence.steps[1].rest = true;
    hosted.engine->setSequence (sequence, false);
    hosted.engine->handleMidiNoteOn (48, 100);
    hosted.renderUntil ((std::int64_t) kSamplesPerPpq);

    const std::vector<std::tuple<bool, int, int>> expected{{true, 0, 60},  {true, 2, 64},  {true, 1, 67},
                                                           {false, 0, 60}, {false, 2, 64}, {false, 1, 67}};
    EXPECT_EQ (published, expected);
    EXPECT_TRUE (sameEventsWithin (
        noteEvents (hosted.eventsBefore ((std::int64_t) kSamplesPerPpq)),
        {on (0, 60), on (2205, 64), on (4410, 67), off (11025, 60), off (13230, 64), off (15435, 67)}));
}

TEST_P (StepFiring, ADownwardArpeggioEntersHighestFirst)
{
    auto step = stepOn (60, 1.0, 0.5f);
    step.stackNotes = {67, 64};
    step.arpMs = -50;

    const HostEvents expected{on (0, 67),      on (2205, 64),   on (4410, 60),
                              off (11025, 67), off (13230, 64), off (15435, 60)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expected));
}

TEST_P (StepFiring, AFullGateChordEndsAtTheNextStepInStackOrder)
{
    auto step = stepOn (60, 1.0, 1.0f);
    step.stackNotes = {67, 64};
    step.arpMs = 50;

    // The arpeggiated stack notes would sound past the step; the next step ends them by their chord slots.
    const auto played = play (step);
    const HostEvents expected{on (0, 60),      on (2205, 64),   on (4410, 67),
                              off (22050, 60), off (22050, 67), off (22050, 64)};
    EXPECT_TRUE (sameEventsWithin (played.notes, expected));
    EXPECT_EQ (played.firedStackNotes, (std::vector<int>{67, 64}));
}

TEST_P (StepFiring, EntrancesModeHitsWalkTheChordMainNoteFirst)
{
    auto step = stepOn (60, 1.0, 1.0f);
    step.stackNotes = {64, 67};
    step.stackRatchetMode = 2;
    step.ratchetCount = 5;

    // Five even hits of 4410 samples over the chord 60, 64, 67: 60, 64, 67, 60, 64.
    const HostEvents expected{on (0, 60),      off (4410, 60), on (4410, 64),   off (8820, 64), on (8820, 67),
                              off (13230, 67), on (13230, 60), off (17640, 60), on (17640, 64), off (22050, 64)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, expected));
}

TEST_P (StepFiring, StackNotesRatchetWithTheMainNoteOnlyWhenStackRatchetIsOn)
{
    auto step = stepOn (60, 1.0, 1.0f);
    step.stackNotes = {64};
    step.ratchetCount = 2;

    const HostEvents mainOnly{on (0, 60),     on (0, 64),      off (11025, 60),
                              on (11025, 60), off (22050, 60), off (22050, 64)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, mainOnly));

    step.stackRatchet = true;
    step.stackRatchetMode = 1;
    const HostEvents both{on (0, 60),      on (0, 64),     off (11025, 60), on (11025, 60),
                          off (11025, 64), on (11025, 64), off (22050, 60), off (22050, 64)};
    EXPECT_TRUE (sameEventsWithin (play (step).notes, both));
}

TEST_P (StepFiring, EightStackNotesSoundWithTheMainNoteAndAreAllRemembered)
{
    auto step = stepOn (60, 1.0, 1.0f);
    step.stackNotes = {62, 64, 65, 67, 69, 71, 72, 74};

    const auto played = play (step);
    HostEvents expected{on (0, 60)};
    for (const int note : step.stackNotes)
        expected.push_back (on (0, note));
    expected.push_back (off (22050, 60));
    for (const int note : step.stackNotes)
        expected.push_back (off (22050, note));
    EXPECT_TRUE (sameEventsWithin (played.notes, expected));
    EXPECT_EQ (played.firedStackNotes, step.stackNotes);
}

TEST_P (StepFiring, AnArpeggioLongerThanItsStepLeavesNoNoteHangingAtAnyBlockSize)
{
    // Entrances every 30 ms (1323 samples) over a step of a tenth of a quarter note (2205 samples): the last one
    // falls into the next step. The block is rendered in time order, so the next step ends only what has started
    // by then, even when both lie in one block.
    HostedEngine hosted (44100.0, GetParam());
    PlaybackSequence sequence;
    sequence.steps = {stepOn (60, 0.1, 1.0f), stepOn (72, 1.0, 1.0f)};
    sequence.steps[0].stackNotes = {67, 64};
    sequence.steps[0].arpMs = 30;
    hosted.engine->setSequence (sequence, false);
    hosted.engine->setPatternSyncMode (1);
    hosted.lastNoteOnPpq = 0.0;
    hosted.engine->handleMidiNoteOn (48, 100);
    constexpr std::int64_t loopsAround = 24255; // the two steps last 2205 + 22050 samples
    hosted.renderUntil (loopsAround);

    const HostEvents expected{on (0, 60),    on (1323, 64), off (2205, 60), off (2205, 64),
                              on (2205, 72), on (2646, 67), off (4851, 67)};
    const auto notes = noteEvents (hosted.eventsBefore (loopsAround));
    EXPECT_TRUE (sameEventsWithin (notes, expected));
    EXPECT_EQ (soundingNotes (notes).size(), 1u) << "only the second step's note sounds on";
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, StepFiring, ::testing::ValuesIn (blockSizes));
} // namespace
