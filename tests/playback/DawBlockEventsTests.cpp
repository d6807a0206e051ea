/*
 * Checks which MIDI events an engine sends, and on which sample, when it is driven block by block
 * through an offline host. Each test sets up a hosted engine, queues notes or changes between
 * blocks, renders on and compares the host's recorded events with a list worked out by hand. Input
 * given between two blocks takes effect at the first sample of the next, so many tests render one
 * block first to move that sample away from 0. Several also read the pending-event count, to show
 * that a cut note leaves nothing queued behind it.
 */
#include "playback/PlaybackEngine.h"
#include "support/HostedEngine.h"
#include "support/InitPattern.h"
#include "support/TestSequences.h"

#include <gtest/gtest.h>

#include <vector>

// Queues, triggers, routes and clock gating of the audio-block half, at 120 BPM and 44.1 kHz (22050 samples a
// quarter note) unless a test says otherwise.

namespace
{
using namespace velmo::test;
using Kind = HostEvent::Kind;
using SustainMode = PlaybackEngine::SustainMode;

// A pitch wheel value has 14 bits, 0 to 16383, and 8192 is its rest position.
constexpr int kCentre = 8192;

// Gives every step the same length and gate. The gate is a share of the step: one quarter note at
// 0.5 sounds for 11025 of its 22050 samples.
PlaybackSequence sequenceOfLength (std::initializer_list<int> notes, double lengthPpq, float gate = 1.0f)
{
    auto sequence = makeSequence (notes);
    for (auto& step : sequence.steps)
    {
        step.lengthPpq = lengthPpq;
        step.noteLengthOverride = gate;
    }
    return sequence;
}

HostEvents notesOn (const HostEvents& events)
{
    return eventsOfKind (events, {Kind::noteOn});
}

//======================================================================================================================
// Message-thread queues

TEST (DawBlockEvents, QueuedMessagesGoOutAtTheStartOfTheNextBlock)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    hosted.renderBlocks (1);

    engine.passthroughMidiNoteOn (64, 100, 2, false);
    engine.controllerChange (7, 99, 3);
    // The bend is signed here but unsigned at the host: -8192 + 8192 gives the wheel value 0
    // expected below.
    engine.pushMidiPitchBendEvent (-8192, 4);
    hosted.renderBlocks (1);
    engine.passthroughMidiNoteOff (64, 2);
    hosted.renderBlocks (1);

    EXPECT_EQ (hosted.host.getEvents(),
               (HostEvents{HostEvent::noteOn (512, 64, 100, 2), HostEvent::controller (512, 7, 99, 3),
                           HostEvent::pitchWheel (512, 0, 4), HostEvent::noteOff (1024, 64, 2)}));
}

// The note goes out as 60 + 12 = 72. Its note-off must also carry 72, because an off worked out
// from the new transpose would name 60 and leave 72 hanging.
TEST (DawBlockEvents, ANoteOffEndsTheNoteThatWasSentThoughTheTransposeChangedSince)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    int transpose = 12;
    engine.globalTransposeSource = &transpose;
    engine.setSequence (sequenceOfLength ({60}, 4.0), false);
    engine.handleMidiNoteOn (48, 100);
    hosted.renderBlocks (1);

    transpose = 0;
    engine.stop(); // the ledger hands the sounding note back; its note-off waits for the next block
    hosted.renderBlocks (1);

    EXPECT_EQ (noteEvents (hosted.host.getEvents()),
               (HostEvents{HostEvent::noteOn (0, 72, 100), HostEvent::noteOff (512, 72)}));
}

// Code 5 is used as the channel itself, while 0 and 99 fall back to channel 1. Code 17 goes only
// to the matrix callback and 18 only to the slot callback. The counts of 2 are one note-on plus
// one note-off.
TEST (DawBlockEvents, OutCodesPickTheChannelOrTheRoute)
{
    struct RouteCase
    {
        int outCode;
        int channel; // 0: nothing reaches the host
        int matrixNotes;
        int publishedNotes;
    };
    const RouteCase cases[] = {{5, 5, 0, 2}, {0, 1, 0, 2}, {99, 1, 0, 2}, {17, 0, 2, 0}, {18, 0, 0, 2}};

    for (const auto& route : cases)
    {
        HostedEngine hosted (44100.0, 512);
        auto& engine = *hosted.engine;
        int matrixNotes = 0, publishedNotes = 0;
        // A wrong pitch adds 100, so it can never make up the expected count of 0 or 2.
        engine.onGlobalMatrixNote = [&] (bool, int note, int) { matrixNotes += note == 60 ? 1 : 100; };
        engine.onInternalSlotNote = [&] (bool, int slot, int note, int) { publishedNotes += slot == 0 && note == 60; };
        auto sequence = sequenceOfLength ({60}, 1.0, 0.5f);
        sequence.steps[0].midiOutCode = route.outCode;
        engine.setSequence (sequence, false);
        engine.handleMidiNoteOn (48, 100);
        // Far enough for the note-off at 11025, yet short of 22050, where the one-step pattern
        // would play again.
        hosted.renderUntil (20000);

        HostEvents expected;
        if (route.channel > 0)
            expected = {HostEvent::noteOn (0, 60, 100, route.channel),
                        HostEvent::pitchWheel (0, kCentre, route.channel),
                        HostEvent::noteOff (11025, 60, route.channel)};
        EXPECT_TRUE (sameEventsWithin (hosted.host.getEvents(), expected)) << "out code " << route.outCode;
        EXPECT_EQ (matrixNotes, route.matrixNotes) << "out code " << route.outCode;
        EXPECT_EQ (publishedNotes, route.publishedNotes) << "out code " << route.outCode;
    }
}

//======================================================================================================================
// Clock

TEST (DawBlockEvents, WithoutAHostPositionTheEngineClockRunsAtTheEngineTempo)
{
    // With no answer from the play head the engine's own 90 BPM counts: 44100 x 60 / 90 = 29400
    // samples a step. The 100 extra samples let the third note, at 58800, be seen.
    HostedEngine hosted (44100.0, 512);
    hosted.host.playHead.answers = false;
    installInitPattern (*hosted.engine, 60);
    hosted.engine->setTempo (90);
    hosted.engine->handleMidiNoteOn (60, 90);
    hosted.renderUntil (2 * 29400 + 100);

    EXPECT_TRUE (sameEventsWithin (
        notesOn (hosted.host.getEvents()),
        {HostEvent::noteOn (0, 60, 90), HostEvent::noteOn (29400, 61, 90), HostEvent::noteOn (58800, 62, 90)}));
}

TEST (DawBlockEvents, AHostWithoutATempoKeepsItsPositionAndLendsTheEngineTempo)
{
    HostedEngine hosted (44100.0, 512);
    hosted.host.playHead.bpm = {};
    installInitPattern (*hosted.engine, 60);
    hosted.engine->setTempo (90);
    hosted.engine->setPatternSyncMode (1);

    // The play head does not move without a tempo, so the test moves it at the engine's 90 BPM, from quarter
    // note 10. The note asks to start at 10.5: the next beat, quarter note 11, lies 29400 samples after 10.
    const auto renderBlockAt = [&] (int block)
    {
        // Each block moves the position by 512 x 1.5 / 44100, about 0.0174 quarter notes. Any
        // other step would disagree with the engine's tempo.
        hosted.host.playHead.ppqPosition = 10.0 + block * 512 * 90.0 / 60.0 / 44100.0;
        hosted.renderBlocks (1);
    };
    renderBlockAt (0);
    hosted.lastNoteOnPpq = 10.5;
    hosted.engine->handleMidiNoteOn (60, 90);
    // Sixty blocks in all make 30720 samples: past the expected note at 29400, but well before a
    // second step at 58800.
    for (int block = 1; block < 60; ++block)
        renderBlockAt (block);

    EXPECT_TRUE (sameEventsWithin (notesOn (hosted.host.getEvents()), {HostEvent::noteOn (29400, 60, 90)}));
}

TEST (DawBlockEvents, UnreadClockPositionsAndSkippedStepsPassWithoutANote)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    auto sequence = sequenceOfLength ({60, 61, 62, 63}, 1.0);
    sequence.steps[1].skip = true;
    engine.setSequence (sequence, false);
    // The mask repeats over two ticks, so odd ticks are silent and do not advance the pattern.
    // Tick 0 plays 60, tick 2 passes over the skipped 61 and plays 62, tick 4 plays 63 and tick 6
    // wraps to 60.
    const bool reads[] = {true, false};
    engine.setClockReadMask (2, reads);
    engine.setSubdivision (3); // an unread tick lasts a quarter note too
    engine.handleMidiNoteOn (48, 100);
    hosted.renderUntil (6 * 22050 + 100);

    // Ticks 0, 2, 4, 6 read; the skipped step gives its place to the next one.
    EXPECT_TRUE (sameEventsWithin (notesOn (hosted.host.getEvents()),
                                   {HostEvent::noteOn (0, 60, 100), HostEvent::noteOn (44100, 62, 100),
                                    HostEvent::noteOn (88200, 63, 100), HostEvent::noteOn (132300, 60, 100)}));
}

TEST (DawBlockEvents, ATimingChangeWhilePlayingReTimesTheNextStepFromTheBlockStart)
{
    for (const int blockSize : {64, 4096})
    {
        HostedEngine hosted (44100.0, blockSize);
        installInitPattern (*hosted.engine, 60);
        hosted.lastNoteOnPpq = 0.0;
        hosted.engine->handleMidiNoteOn (60, 90);

        // 32768 is a multiple of both 64 and 4096, so the change meets a block start at either
        // size and one expected list serves both.
        constexpr std::int64_t changeAt = 32768;
        hosted.renderUntil (changeAt);
        // The host's 120 BPM still sets the pace, so the step stays 22050 samples long. What
        // changes is its origin: the sounding 61 is cut at 32768 and the next step comes at 54818
        // instead of 44100.
        hosted.engine->setTempo (100);
        hosted.renderUntil (changeAt + 22050 + 100);

        EXPECT_TRUE (sameEventsWithin (noteEvents (hosted.host.getEvents()),
                                       {HostEvent::noteOn (0, 60, 90), HostEvent::noteOff (22050, 60),
                                        HostEvent::noteOn (22050, 61, 90), HostEvent::noteOff (changeAt, 61),
                                        HostEvent::noteOn (changeAt + 22050, 62, 90)}))
            << "block size " << blockSize;
    }
}

//======================================================================================================================
// Trigger modes

TEST (DawBlockEvents, EveryTriggerFiresAtTheBlockStartAndCutsTheOneBefore)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    // In this mode the key picks no pitch. Repeating key 60 moves on from step 60 to step 61, and
    // the different key 62 goes back to step 60.
    engine.setSustainMode (SustainMode::trigRefresh);
    engine.setSequence (sequenceOfLength ({60, 61, 62}, 1.0), false);
    hosted.renderBlocks (1);

    engine.handleMidiNoteOn (60, 100);
    engine.handleMidiNoteOn (60, 100);
    engine.handleMidiNoteOn (62, 100); // another note restarts from the first step
    hosted.renderBlocks (1);

    EXPECT_EQ (
        noteEvents (hosted.host.getEvents()),
        (HostEvents{HostEvent::noteOn (512, 60, 100), HostEvent::noteOff (512, 60), HostEvent::noteOn (512, 61, 100),
                    HostEvent::noteOff (512, 61), HostEvent::noteOn (512, 60, 100)}));
}

// The first trigger leaves a note-off and a whole second hit queued for 11537. If they survived
// the cut, they would end or double the new note of the same pitch, whose hits run from 5632 to
// 16657 and on to 27682.
TEST (DawBlockEvents, ATriggerOfTheSamePitchSoundsItsWholeGateWhateverThePreviousOneLeftQueued)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    engine.setSustainMode (SustainMode::trigFree);
    auto sequence = sequenceOfLength ({60}, 1.0); // 22050 samples, full gate
    sequence.steps[0].hasStepFx = true;
    sequence.steps[0].ratchetCountMode = 1;
    sequence.steps[0].authoredRatchetCount = 2;
    sequence.steps[0].probRatchet = 1.0f;
    engine.setSequence (sequence, false);
    hosted.renderBlocks (1);

    engine.handleMidiNoteOn (60, 100); // hits at 512 and 11537, each 11025 long
    hosted.renderBlocks (10);
    engine.handleMidiNoteOn (60, 100); // at 5632: cuts the first hit; the second belonged to the cut step
    // Rendering well past the last note-off at 27682 also shows that one trigger plays its step
    // once and does not loop.
    hosted.renderUntil (60000);

    EXPECT_EQ (noteEvents (hosted.host.getEvents()),
               (HostEvents{HostEvent::noteOn (512, 60, 100), HostEvent::noteOff (5632, 60),
                           HostEvent::noteOn (5632, 60, 100), HostEvent::noteOff (16657, 60),
                           HostEvent::noteOn (16657, 60, 100), HostEvent::noteOff (27682, 60)}));
    EXPECT_EQ (engine.getPendingEventCount(), 0u);
}

TEST (DawBlockEvents, AFullRingOfTriggersFiresInOneBlock)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    engine.setSustainMode (SustainMode::trigFree);
    engine.setSequence (sequenceOfLength ({60, 61, 62, 63}, 1.0), false);
    hosted.renderBlocks (1);

    for (int trigger = 0; trigger < PlaybackEngine::kTriggerRingSize; ++trigger)
        engine.handleMidiNoteOn (60, 100);
    hosted.renderBlocks (1);
    // A second batch shows that the ring takes new triggers once a block has emptied it. The total
    // of 300 note-ons means that none was lost in either batch.
    for (int trigger = 0; trigger < 44; ++trigger)
        engine.handleMidiNoteOn (60, 100);
    hosted.renderBlocks (1);

    const auto ons = notesOn (hosted.host.getEvents());
    EXPECT_EQ ((int) eventsBetween (ons, 512, 513).size(), PlaybackEngine::kTriggerRingSize);
    EXPECT_EQ ((int) eventsBetween (ons, 1024, 1025).size(), 44);
    EXPECT_EQ (ons.size(), 300u);
    EXPECT_EQ (soundingNotes (hosted.host.getEvents()).size(), 1u) << "each trigger cut the one before";
}

// The note would last four quarter notes, 88200 samples. The transport start at 1024 ends it
// early, takes its queued note-off away and, in this mode, starts no new step.
TEST (DawBlockEvents, ATransportStartEndsTheNotesTheLastTriggersLeftSounding)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    hosted.host.playHead.isPlaying = false;
    engine.setSustainMode (SustainMode::trigFree);
    engine.setSequence (sequenceOfLength ({60}, 4.0), false);
    engine.handleMidiNoteOn (60, 100);
    hosted.renderBlocks (2);

    hosted.host.playHead.isPlaying = true;
    hosted.renderBlocks (1);

    EXPECT_EQ (noteEvents (hosted.host.getEvents()),
               (HostEvents{HostEvent::noteOn (0, 60, 100), HostEvent::noteOff (1024, 60)}));
    EXPECT_EQ (engine.getPendingEventCount(), 0u);
}

TEST (DawBlockEvents, SwappingInAnEmptyPatternEndsItsNotesButNotThePassedThroughOnes)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    engine.setSustainMode (SustainMode::trigFree);
    engine.setSequence (sequenceOfLength ({60}, 4.0), false);
    engine.handleMidiNoteOn (60, 100);
    hosted.renderBlocks (1);

    engine.setSequence (PlaybackSequence{}, false); // a Trig mode always swaps in place
    hosted.renderBlocks (1);
    EXPECT_EQ (noteEvents (hosted.host.getEvents()),
               (HostEvents{HostEvent::noteOn (0, 60, 100), HostEvent::noteOff (512, 60)}));
    EXPECT_EQ (engine.getPendingEventCount(), 0u);

    // An engine without steps keeps what it passes through sounding until its own note-off.
    engine.passthroughMidiNoteOn (40, 90, 1, false);
    hosted.renderBlocks (10);
    engine.passthroughMidiNoteOff (40, 1);
    hosted.renderBlocks (1);
    // Ten blocks after 1024 is 6144, so the note ends only where its own note-off was handed in.
    EXPECT_EQ (noteEvents (eventsBetween (hosted.host.getEvents(), 1024, 8192)),
               (HostEvents{HostEvent::noteOn (1024, 40, 90), HostEvent::noteOff (6144, 40)}));
}

//======================================================================================================================
// A full pending queue

TEST (DawBlockEvents, AFullPendingQueueDropsNotesAndControllersButSendsNoteOffsAtTheLastSample)
{
    HostedEngine hosted (44100.0, 512);
    auto& engine = *hosted.engine;
    engine.setSustainMode (SustainMode::trigFree);

    // Every trigger sends twelve wobble lanes of eight points over sixteen quarter notes: the first point of each
    // now, seven later, plus a note-off sixteen quarter notes on: 85 pending events a trigger, of which the next
    // trigger drops the note-off.
    auto sequence = sequenceOfLength ({60}, 16.0);
    auto& step = sequence.steps[0];
    // The points of a lane lie 16 / 8 = 2 quarter notes apart, 44100 samples, so after the first
    // point nothing falls due inside the block and the queue can only grow: 12 x 7 = 84
    // controllers a trigger.
    step.ccLaneCount = 12;
    for (int laneIndex = 0; laneIndex < 12; ++laneIndex)
    {
        step.ccLanes[(size_t) laneIndex].ccNumber = 20 + laneIndex;
        step.ccLanes[(size_t) laneIndex].ccShape = 2;
    }
    engine.setSequence (sequence, false);
    hosted.renderBlocks (1);

    for (int trigger = 0; trigger < 50; ++trigger)
        engine.handleMidiNoteOn (60, 100);
    hosted.renderBlocks (1);

    // 48 triggers leave 84 x 48 + 1 = 4033 events; the 49th drops that note-off, fits 64 of its controllers and
    // loses 20 and its note-off; the 50th loses 84 controllers and its note-off.
    EXPECT_EQ (engine.getPendingEventCount(), 4096u);
    // The two lost note-offs count as overflow although they are still sent: 20 + 1 + 84 + 1 =
    // 106.
    EXPECT_EQ (engine.getPendingOverflowCount(), 20u + 1u + 84u + 1u);

    const auto notes = noteEvents (hosted.host.getEvents());
    const auto lastSample = eventsBetween (notes, 1023, 1024);
    // A note-off without room in the queue goes out on the block's last sample, 512 + 511 = 1023.
    // This shortens the notes of triggers 49 and 50 instead of leaving them sounding.
    EXPECT_EQ (lastSample, (HostEvents{HostEvent::noteOff (1023, 60), HostEvent::noteOff (1023, 60)}));
    EXPECT_EQ ((int) notesOn (notes).size(), 50);
    EXPECT_TRUE (soundingNotes (notes).empty()) << "no note is left hanging";
}
} // namespace
