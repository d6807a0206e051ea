/*
 * Checks how the engine decides to start, stop, restart or swap its sequence, without running an
 * audio block. Keys, matrix triggers and play calls change the state at once, while work for the
 * scheduler stays behind as trigger requests, a pending clock reset with its anchor, and resolved
 * note-offs. Tests set the step position and enter sounding notes by hand, since no scheduler does
 * it here. The last group reads the playback view through a numbered mailbox, once with a writer
 * on a second thread.
 */
#include "playback/PlaybackEngine.h"

#include "support/TestSequences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using InputMode = PlaybackEngine::InputMode;
using SustainMode = PlaybackEngine::SustainMode;
using velmo::test::makeSequenceOfLength;

// An engine with MIDI output, as in the plug-in: starts wait for the audio-block scheduler, so every
// decision the message thread makes stays visible in the engine's state.
class MidiEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine->enableMidiOutput (true);
        // The engine reads the beat of the latest key through this pointer when a key starts the
        // loop. A test moves the next anchor by changing lastNoteOnPpq before that key.
        engine->lastNoteOnPpqSource = &lastNoteOnPpq;
        engine->onStopped = [this] { ++stopCount; };
        engine->setSequence (makeSequenceOfLength (12), false);
    }

    void configure (InputMode input, SustainMode sustain)
    {
        engine->setInputMode (input);
        engine->setSustainMode (sustain);
    }

    // Popping empties the queue, so a call returns just the requests made since the previous one,
    // oldest first.
    std::vector<bool> takeTriggerRestarts()
    {
        std::vector<bool> restarts;
        PlaybackEngine::TriggerRequest request;
        while (engine->dequeueTriggerRequest (request))
            restarts.push_back (request.restart);
        return restarts;
    }

    // A note the scheduler sounded on a MIDI channel.
    void enterSoundingNote (int note, int channel)
    {
        // Source and sounding note are the same, in slot 0. The ledger entry alone makes the note
        // count as sounding: the engine ends what the ledger lists, so no note-on has to be sent
        // first.
        engine->getLedger().add (note, note, channel, 0, MidiNoteLedger::OutputRoute::midiOut, true, nullptr, nullptr);
    }

    std::vector<PlaybackEngine::PendingMidiEvent> takeResolvedNoteOffs()
    {
        std::vector<PlaybackEngine::PendingMidiEvent> events;
        PlaybackEngine::PendingMidiEvent event;
        while (engine->popResolvedNoteOff (event))
            events.push_back (event);
        return events;
    }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
    double lastNoteOnPpq = 7.5;
    int stopCount = 0;
};

//======================================================================================================================
// Trigger modes

TEST_F (MidiEngine, TrigRefreshRestartsOnlyWhenTheTriggerNoteChanges)
{
    configure (InputMode::midiTranspose, SustainMode::trigRefresh);

    // The second 60 equals the stored trigger note and 62 does not, hence false, false, true. The
    // first key has nothing to be compared with and counts as no change.
    engine->handleMidiNoteOn (60, 100);
    engine->handleMidiNoteOn (60, 100);
    engine->handleMidiNoteOn (62, 100);
    EXPECT_EQ (takeTriggerRestarts(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE (engine->isPlaying());

    // The first trigger after a stop never restarts: the previous trigger note is gone.
    engine->stop();
    engine->handleMidiNoteOn (64, 100);
    EXPECT_EQ (takeTriggerRestarts(), (std::vector<bool>{false}));
}

TEST_F (MidiEngine, TrigFreeAndTrigCycleNeverAskForARestart)
{
    for (const auto mode : {SustainMode::trigFree, SustainMode::trigCycle})
    {
        configure (InputMode::midiTranspose, mode);
        engine->handleMidiNoteOn (60, 100);
        engine->handleMidiNoteOn (62, 100);
        engine->triggerFromMatrix (64, 90);
        EXPECT_EQ (takeTriggerRestarts(), (std::vector<bool>{false, false, false}));
        // Without this stop the second mode would begin with the engine running and the trigger
        // note of the first mode still stored.
        engine->stop();
    }
}

TEST_F (MidiEngine, NoteOffsNeverStopATriggerMode)
{
    configure (InputMode::fixed, SustainMode::trigRefresh);
    engine->handleMidiNoteOn (60, 100);
    // In a Trig mode the key only triggers. Its release carries no meaning for the transport, even
    // with fixed input.
    engine->handleMidiNoteOff (60);
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (stopCount, 0);
}

TEST_F (MidiEngine, TriggersOnAnEmptySequenceRecordTheNoteButQueueNothing)
{
    configure (InputMode::midiTranspose, SustainMode::trigFree);
    engine->setSequence (PlaybackSequence{}, false);

    engine->handleMidiNoteOn (60, 200);
    EXPECT_EQ (engine->getHeldNote(), 60);
    EXPECT_EQ (engine->getHeldVelocity(), 127);
    EXPECT_TRUE (takeTriggerRestarts().empty());
    EXPECT_FALSE (engine->isPlaying());
}

TEST_F (MidiEngine, StopPreservingTriggerPositionKeepsTheStepAndTheTriggerNote)
{
    configure (InputMode::fixed, SustainMode::trigRefresh);
    engine->handleMidiNoteOn (60, 100);
    engine->setCurrentStepIndex (5);
    takeTriggerRestarts();

    // A plain stop forgets the trigger note and goes back to step 0; this one keeps both. It is
    // still a real stop for whoever listens, as onStopped runs once.
    engine->stopPreservingTriggerPosition();
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->getState().stepIndex, 5);
    EXPECT_EQ (engine->getCurrentTriggerNote(), 60);
    EXPECT_EQ (stopCount, 1);

    // The pattern continues where it stood; the same note still counts as the same trigger.
    engine->handleMidiNoteOn (60, 100);
    EXPECT_EQ (engine->getState().stepIndex, 5);
    EXPECT_EQ (takeTriggerRestarts(), (std::vector<bool>{false}));
}

// The Global Matrix routes a Loop-mode engine's notes by the key that started it, not by each note it plays.
TEST_F (MidiEngine, InLoopModesTheTriggerNoteIsTheLatestKeyOrMatrixTriggerUntilAStop)
{
    configure (InputMode::midiTranspose, SustainMode::loopOn);
    engine->handleMidiNoteOn (40, 100);
    EXPECT_EQ (engine->getCurrentTriggerNote(), 40);

    engine->triggerFromMatrix (52, 100); // running: the pattern goes on, the key is the trigger's
    EXPECT_EQ (engine->getCurrentTriggerNote(), 52);
    EXPECT_TRUE (takeTriggerRestarts().empty()) << "a Loop mode queues no trigger";

    engine->stop();
    EXPECT_EQ (engine->getCurrentTriggerNote(), -1);
}

TEST_F (MidiEngine, StopPreservingTriggerPositionIsAPlainStopInLoopModes)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->play();
    engine->setCurrentStepIndex (5);

    // Keeping the position is reserved for the Trig modes, so here step 5 falls back to 0 as after
    // stop.
    engine->stopPreservingTriggerPosition();
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->getState().stepIndex, 0);
}

TEST_F (MidiEngine, TrigCycleExternalStartStopsWithoutNotifyingAndForgetsTheHeldNote)
{
    configure (InputMode::fixed, SustainMode::trigCycle);
    engine->handleMidiNoteOn (60, 100);
    engine->setCurrentStepIndex (4);

    // Goes further than stop, which keeps the held note. It also leaves onStopped uncalled, so
    // whoever reacts to a stop is not set off by the external start.
    engine->resetTrigCycleFromExternalStart();
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->getState().stepIndex, 0);
    EXPECT_EQ (engine->getHeldNote(), -1);
    EXPECT_EQ (engine->getCurrentTriggerNote(), -1);
    EXPECT_EQ (stopCount, 0);

    // Outside Trig Cycle it does nothing.
    configure (InputMode::fixed, SustainMode::trigFree);
    engine->handleMidiNoteOn (60, 100);
    engine->resetTrigCycleFromExternalStart();
    EXPECT_TRUE (engine->isPlaying());
}

//======================================================================================================================
// Loop modes

TEST_F (MidiEngine, MidiTransposeLoopOnPlaysLegatoWhileANoteIsHeld)
{
    configure (InputMode::midiTranspose, SustainMode::loopOn);
    std::vector<int> rebuilds;
    // Both callbacks write to one list, so a key shows up twice. The result 60, 60, 64, 64 shows
    // that the legato key runs them just as the first one does.
    engine->onNoteStartEarly = [&] (int note) { rebuilds.push_back (note); };
    engine->onNoteStart = [&] (int note) { rebuilds.push_back (note); };

    engine->handleMidiNoteOn (60, 100);
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_TRUE (engine->getClockSchedule().pendingReset);
    EXPECT_DOUBLE_EQ (engine->getClockSchedule().anchorPpq, 7.5);

    // A second note while the first is held only recompiles: the position and the anchor stay.
    engine->setCurrentStepIndex (3);
    // If the second key started the loop anew, the anchor would move to 9.0. It stays at 7.5, the
    // value read for the first key.
    lastNoteOnPpq = 9.0;
    engine->handleMidiNoteOn (64, 100);
    EXPECT_EQ (rebuilds, (std::vector<int>{60, 60, 64, 64}));
    EXPECT_EQ (engine->getState().stepIndex, 3);
    EXPECT_DOUBLE_EQ (engine->getClockSchedule().anchorPpq, 7.5);

    // Releasing the first note, no longer held, changes nothing; releasing the second stops.
    engine->handleMidiNoteOff (60);
    EXPECT_TRUE (engine->isPlaying());
    // The held note is the latest key, here 64, and only its release ends the loop. Otherwise
    // letting go of the earlier key in a legato line would cut the pattern.
    engine->handleMidiNoteOff (64);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (stopCount, 1);
}

TEST_F (MidiEngine, MidiTransposeNoteAfterAReleaseCutsAndRestartsOnItsOwnAnchor)
{
    configure (InputMode::midiTranspose, SustainMode::loopOn);
    engine->handleMidiNoteOn (60, 100);
    engine->setCurrentStepIndex (4);
    engine->handleMidiNoteOff (60);
    EXPECT_FALSE (engine->isPlaying());

    // Entered after the stop, which would have ended it too. The note-off for 74 on channel 3 can
    // therefore only come from the start on key 62.
    enterSoundingNote (74, 3);
    lastNoteOnPpq = 12.25;
    engine->handleMidiNoteOn (62, 100);

    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getState().stepIndex, 0);
    EXPECT_TRUE (engine->getClockSchedule().pendingReset);
    EXPECT_DOUBLE_EQ (engine->getClockSchedule().anchorPpq, 12.25);
    EXPECT_EQ (engine->getLedger().activeCount(), 0);
    const auto noteOffs = takeResolvedNoteOffs();
    ASSERT_EQ (noteOffs.size(), 1u);
    EXPECT_EQ (noteOffs[0].data1, 74);
    EXPECT_EQ (noteOffs[0].channelCode, 3);
}

TEST_F (MidiEngine, WithoutAnAnchorSourceANoteStartsOnTheNextGridPoint)
{
    configure (InputMode::midiTranspose, SustainMode::loopOn);
    // With no source there is no beat to anchor to, and -1 records that. The 7.5 in the fixture
    // must not leak in.
    engine->lastNoteOnPpqSource = nullptr;
    engine->handleMidiNoteOn (60, 100);
    EXPECT_DOUBLE_EQ (engine->getClockSchedule().anchorPpq, -1.0);
}

TEST_F (MidiEngine, FixedLoopOnStartedByANoteStopsOnItsNoteOff)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->handleMidiNoteOn (60, 100);
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_TRUE (engine->wasStartedByHeldNote());
    EXPECT_TRUE (engine->getClockSchedule().pendingReset);

    // Fixed input never restarts or cuts on a further note.
    engine->setCurrentStepIndex (2);
    // 62 replaces 60 as the held note without touching the running loop. That is why the release
    // of 62 stops it further down.
    engine->handleMidiNoteOn (62, 100);
    EXPECT_EQ (engine->getState().stepIndex, 2);

    engine->handleMidiNoteOff (62);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_FALSE (engine->wasStartedByHeldNote());
}

TEST_F (MidiEngine, FixedLoopOnStartedByPlayIgnoresNoteOffs)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    // A start by play belongs to no key and takes no anchor, although the source offers 7.5. Key
    // 60, pressed later, does not take the loop over, so its release is ignored.
    engine->play();
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_TRUE (engine->getClockSchedule().pendingReset);
    EXPECT_DOUBLE_EQ (engine->getClockSchedule().anchorPpq, -1.0);

    engine->handleMidiNoteOn (60, 100);
    engine->handleMidiNoteOff (60);
    EXPECT_TRUE (engine->isPlaying());
}

TEST_F (MidiEngine, LoopOffStopsOnTheNoteOffInBothInputModes)
{
    for (const auto input : {InputMode::fixed, InputMode::midiTranspose})
    {
        configure (input, SustainMode::loopOff);
        engine->handleMidiNoteOn (60, 100);
        engine->handleMidiNoteOff (60);
        EXPECT_FALSE (engine->isPlaying());
    }
}

TEST_F (MidiEngine, PlayOnlyStartsAFixedLoopWithSteps)
{
    // Each block breaks one condition and keeps the other two: the input must be fixed, the mode a
    // Loop mode, and the sequence must have steps.
    configure (InputMode::midiTranspose, SustainMode::loopOn);
    engine->play();
    EXPECT_FALSE (engine->isPlaying());

    configure (InputMode::fixed, SustainMode::trigFree);
    engine->play();
    EXPECT_FALSE (engine->isPlaying());

    configure (InputMode::fixed, SustainMode::loopOn);
    engine->setSequence (PlaybackSequence{}, false);
    engine->play();
    EXPECT_FALSE (engine->isPlaying());
}

TEST_F (MidiEngine, MatrixTriggersStartAStoppedLoopButNeverRestartARunningOne)
{
    configure (InputMode::midiTranspose, SustainMode::loopOn);
    int callbacks = 0;
    engine->onNoteStart = [&] (int) { ++callbacks; };

    // Velocity 0 is raised to 1, since MIDI reads a note-on with velocity 0 as a note-off. The
    // start counts as one by a held note, yet its anchor is -1 and not the 7.5 of the last key.
    engine->triggerFromMatrix (60, 0);
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_TRUE (engine->wasStartedByHeldNote());
    EXPECT_DOUBLE_EQ (engine->getClockSchedule().anchorPpq, -1.0);
    EXPECT_EQ (engine->getHeldVelocity(), 1);

    enterSoundingNote (70, 1);
    engine->setCurrentStepIndex (6);
    // Step 6 and the sounding 70 are left alone on a running loop. The callback count of 0 covers
    // both triggers: unlike a key, a matrix trigger does not run onNoteStart.
    engine->triggerFromMatrix (62, 90);
    EXPECT_EQ (engine->getState().stepIndex, 6);
    EXPECT_EQ (engine->getLedger().activeCount(), 1);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (MidiEngine, ChangingInputModeOrEnteringATrigModeStopsAPlayingEngine)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->play();
    engine->setSustainMode (SustainMode::loopOff); // Loop to Loop keeps playing
    EXPECT_TRUE (engine->isPlaying());
    engine->setSustainMode (SustainMode::trigCycle);
    EXPECT_FALSE (engine->isPlaying());

    // Leaves the Trig mode first, because play refuses to start in one and the checks below need a
    // running engine.
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->play();
    engine->setInputMode (InputMode::fixed); // unchanged: nothing happens
    EXPECT_TRUE (engine->isPlaying());
    engine->setInputMode (InputMode::midiTranspose);
    EXPECT_FALSE (engine->isPlaying());
}

TEST_F (MidiEngine, StepResetOnlyKeepsPlayingInLoopOn)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->play();
    engine->setCurrentStepIndex (7);
    // Moves from step 7 to 0 and leaves a StepFX reset pending, so the effects go back to their
    // start together with the steps.
    engine->resetStepPosition();
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getState().stepIndex, 0);
    EXPECT_TRUE (engine->isStepFxResetPending());

    configure (InputMode::fixed, SustainMode::loopOff);
    engine->play();
    // The loop from the first half is still running, as a change between Loop modes does not stop
    // it. It is this reset that ends it in Loop Off.
    engine->resetStepPosition();
    EXPECT_FALSE (engine->isPlaying());
}

TEST_F (MidiEngine, StopEndsEveryNoteAndClearsTheQueuesButKeepsTheHeldNote)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->handleMidiNoteOn (60, 100);
    enterSoundingNote (61, 2);
    enterSoundingNote (62, 20);
    // Gives each queue an entry so that the clearing can be seen. A trigger left behind would
    // otherwise still be waiting for the scheduler after the stop.
    engine->pushMidiControllerEvent (7, 100, 1);
    engine->enqueueTriggerRequest (false);

    engine->stop();

    // These note-offs must outlast the clearing done by the same stop, which is why they travel in
    // the resolved queue and not in the immediate one. Channel 20 comes out as 16.
    const auto noteOffs = takeResolvedNoteOffs();
    ASSERT_EQ (noteOffs.size(), 2u);
    EXPECT_EQ (noteOffs[0].data1, 61);
    EXPECT_EQ (noteOffs[0].channelCode, 2);
    EXPECT_EQ (noteOffs[1].channelCode, 16);
    EXPECT_EQ (engine->getImmediateEventCount(), 0);
    EXPECT_EQ (takeTriggerRestarts().size(), 0u);
    EXPECT_EQ (engine->getHeldNote(), 60);
    EXPECT_FALSE (engine->getClockSchedule().pendingReset);
    EXPECT_EQ (stopCount, 1);
}

//======================================================================================================================
// Sequence hand-over

TEST_F (MidiEngine, HotSwapWrapsThePositionAndEndsNoNote)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->play();
    // With eight steps this position wraps to 9 % 8 = 1, so the index cannot point past the end of
    // the shorter sequence.
    engine->setCurrentStepIndex (9);
    enterSoundingNote (64, 1);

    engine->setSequence (makeSequenceOfLength (8), true);

    EXPECT_EQ (engine->getStepCount(), 8);
    EXPECT_EQ (engine->getState().stepIndex, 1);
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getLedger().activeCount(), 1);
    EXPECT_TRUE (takeResolvedNoteOffs().empty());
}

TEST_F (MidiEngine, HotSwapWrapsThePassCountIntoTheNewPass)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->play();
    for (int step = 0; step < 6; ++step)
        engine->advanceTraversalAfterFiredStep (step);
    ASSERT_EQ (engine->getState().passStepCount, 6);

    auto shorter = makeSequenceOfLength (8);
    // Pass length and step count differ on purpose: 6 % 4 is 2, while wrapping by the eight steps
    // would leave the count at 6.
    shorter.passLength = 4;
    engine->setSequence (shorter, true);
    EXPECT_EQ (engine->getState().passStepCount, 2);
}

TEST_F (MidiEngine, TrigModesAlwaysHotSwapEvenWithoutKeepingThePosition)
{
    configure (InputMode::fixed, SustainMode::trigFree);
    engine->handleMidiNoteOn (60, 100);
    engine->setCurrentStepIndex (10);
    enterSoundingNote (64, 1);

    // In a Loop mode false would mean a fresh start, with the notes cut and step 0. A Trig mode
    // wraps instead, 10 % 4 = 2, and leaves note 64 in the ledger.
    engine->setSequence (makeSequenceOfLength (4), false);
    EXPECT_EQ (engine->getState().stepIndex, 2);
    EXPECT_EQ (engine->getLedger().activeCount(), 1);

    // Also with no steps at all: the engine keeps running on nothing.
    engine->setSequence (PlaybackSequence{}, false);
    // A Loop mode stops on an empty sequence. Here the engine stays on, although there is no
    // length left to wrap the position by.
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getStepCount(), 0);
}

TEST_F (MidiEngine, FreshSequenceWhilePlayingEndsEveryNoteAndRestartsAtTheNextGridPoint)
{
    configure (InputMode::midiTranspose, SustainMode::loopOn);
    engine->handleMidiNoteOn (60, 100);
    engine->setCurrentStepIndex (5);
    enterSoundingNote (64, 4);
    enterSoundingNote (67, 4);

    // Notes of the old sequence have no later step to end them, so both are cut first. The anchor
    // goes from the key's 7.5 to -1, and the restart waits for the next grid point.
    engine->setSequence (makeSequenceOfLength (6), false);

    const auto noteOffs = takeResolvedNoteOffs();
    ASSERT_EQ (noteOffs.size(), 2u);
    EXPECT_EQ (noteOffs[0].data1, 64);
    EXPECT_EQ (noteOffs[1].data1, 67);
    EXPECT_EQ (noteOffs[1].type, 1);
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getState().stepIndex, 0);
    EXPECT_TRUE (engine->getClockSchedule().pendingReset);
    EXPECT_DOUBLE_EQ (engine->getClockSchedule().anchorPpq, -1.0);
    EXPECT_TRUE (engine->isStepFxResetPending());
}

TEST_F (MidiEngine, FreshEmptySequenceStopsAndClearsTheMailbox)
{
    configure (InputMode::fixed, SustainMode::loopOn);
    engine->play();
    // Puts a step into the mailbox, so that the empty sequence has something to wipe and the
    // reader a number to move on from.
    engine->broadcastStep (60, 0, -1);

    std::uint32_t lastSeen = 0;
    PlaybackEngine::UiPlaybackEvent event;
    ASSERT_TRUE (engine->pollLatestPlaybackStep (lastSeen, event));

    engine->setSequence (PlaybackSequence{}, false);
    EXPECT_FALSE (engine->isPlaying());
    // The wipe arrives as a new report with default fields. Without a new number, a reader that
    // had already seen the last step would go on showing it.
    ASSERT_TRUE (engine->pollLatestPlaybackStep (lastSeen, event));
    EXPECT_EQ (event, PlaybackEngine::UiPlaybackEvent{});
}

TEST_F (MidiEngine, FreshSequenceWhileStoppedEndsCountedBranchNotes)
{
    engine->branchNoteOn (70, 100, 2);
    engine->branchNoteOn (70, 100, 2);
    PlaybackEngine::PendingMidiEvent event;
    // Takes out the two note-ons, so the pops at the end see only what setSequence queued: one
    // note-off for 70, although it was counted twice.
    while (engine->popImmediateEvent (event))
    {
    }
    const int generation = engine->getBranchGeneration();

    engine->setSequence (makeSequenceOfLength (3), false);

    EXPECT_EQ (engine->getBranchNoteCount (70), 0);
    EXPECT_GT (engine->getBranchGeneration(), generation);
    ASSERT_TRUE (engine->popImmediateEvent (event));
    EXPECT_EQ (event.type, 1);
    EXPECT_EQ (event.data1, 70);
    EXPECT_FALSE (engine->popImmediateEvent (event));
}

//======================================================================================================================
// Playback view

TEST_F (MidiEngine, BroadcastStepPublishesTheStepAndCountsItsRow)
{
    auto sequence = makeSequenceOfLength (4);
    // Differs from the step's index, so the row count shows which of the two is used: row 5 is
    // counted for step 2.
    sequence.steps[2].stepFxPosition = 5;
    sequence.steps[2].stepFxRow = 3;
    sequence.steps[2].alternateIndex = 9;
    engine->setSequence (sequence, false);
    engine->setClockReadMask (3, nullptr);
    int fired = 0;
    engine->onStepFired = [&] { ++fired; };

    std::uint32_t lastSeen = 0;
    PlaybackEngine::UiPlaybackEvent event;
    // Reads away any report left by setting the sequence and brings lastSeen up to date. Whether
    // there was one does not matter, so the result is not checked.
    engine->pollLatestPlaybackStep (lastSeen, event);

    engine->broadcastStep (62, 2, -1);
    ASSERT_TRUE (engine->pollLatestPlaybackStep (lastSeen, event));
    EXPECT_EQ (event, (PlaybackEngine::UiPlaybackEvent{1, 62, 2, 5, 3, 4, 2}));
    // A successful poll moves lastSeen forward, so asking again before the next report returns
    // false.
    EXPECT_FALSE (engine->pollLatestPlaybackStep (lastSeen, event));
    EXPECT_EQ (engine->getFiredStepCount(), 1);
    EXPECT_EQ (engine->getRowFireCount (5), 1);
    EXPECT_EQ (fired, 1);

    // A step without its own StepFX position counts under its index.
    engine->broadcastStep (60, 0, 1);
    EXPECT_EQ (engine->getRowFireCount (0), 1);

    // A negative index reports "nothing" and fires no callback.
    engine->broadcastStep (-1, -1, -1);
    ASSERT_TRUE (engine->pollLatestPlaybackStep (lastSeen, event));
    EXPECT_EQ (event, (PlaybackEngine::UiPlaybackEvent{0, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ (fired, 2);
    EXPECT_EQ (engine->getFiredStepCount(), 2);
}

TEST_F (MidiEngine, ClockTicksChangeOnlyTheClockPosition)
{
    engine->setClockReadMask (4, nullptr);
    engine->broadcastStep (61, 1, -1);

    std::uint32_t lastSeen = 0;
    PlaybackEngine::UiPlaybackEvent event;
    // With a length of 4 the position is held within 0 to 3 and not wrapped: 9 gives 3, where 9 %
    // 4 would give 1, and -4 gives 0. Note 61 and step 1 stay as the last broadcast left them.
    for (const auto& [position, expected] : std::vector<std::pair<int, int>>{{2, 2}, {9, 3}, {-4, 0}})
    {
        engine->broadcastClockTick (position);
        ASSERT_TRUE (engine->pollLatestPlaybackStep (lastSeen, event));
        EXPECT_EQ (event, (PlaybackEngine::UiPlaybackEvent{2, 61, 1, 1, -1, 1, expected}));
    }
}

TEST (PlaybackEngineMailbox, AReaderNeverSeesANewSequenceNumberWithOlderFields)
{
    auto engine = std::make_unique<PlaybackEngine>();
    constexpr int kReports = 20000;
    std::atomic<bool> done{false};

    std::thread writer (
        [&]
        {
            // Uses the report number as the note, which lets the reader compare the fields with
            // the sequence number. The reader may skip reports when the writer is faster, but it
            // must not go back to an older one.
            for (int report = 0; report < kReports; ++report)
                engine->broadcastStep (report, report, report);
            // Set after the last report, so a reader that sees it can rely on the final report
            // being in the mailbox.
            done = true;
        });

    std::uint32_t lastSeen = 0;
    PlaybackEngine::UiPlaybackEvent event;
    int polls = 0;
    int lastNote = -1;
    // The second condition covers a writer that finishes before the first poll. lastSeen is then
    // still 0, so one poll succeeds and the checks run at least once.
    while (!done.load() || polls == 0)
    {
        if (!engine->pollLatestPlaybackStep (lastSeen, event))
            continue;

        ++polls;
        // Report k is published as sequence number k + 1; a reader may only see that report or a newer one.
        EXPECT_GE (event.note, (int) lastSeen - 1);
        // EXPECT lets the loop go on after a failure. An ASSERT would leave the test with the
        // thread not joined, and the destructor of std::thread would then terminate the program.
        EXPECT_GE (event.note, lastNote);
        lastNote = event.note;
    }
    writer.join();
}

TEST_F (MidiEngine, ListenersAreListedOnceAndRemovedCompletely)
{
    struct Listener : PlaybackListener
    {
        void playbackStepChanged (int, int) override {}
    } first, second;

    engine->addListener (&first);
    // A pointer listed twice would be notified twice and could survive a single remove, and a null
    // entry could not be called at all. Both adds therefore leave the list as it is.
    engine->addListener (&first);
    engine->addListener (nullptr);
    engine->addListener (&second);
    EXPECT_EQ (engine->getListeners().size(), 2u);

    engine->removeListener (&first);
    ASSERT_EQ (engine->getListeners().size(), 1u);
    EXPECT_EQ (engine->getListeners()[0], &second);
}
} // namespace
