/*
 * Exercises the hand-over at three levels: a bare queue, a ProcessorHandOver without a processor,
 * and a whole processor inside ProcessorHost. At the lower levels the tests post by hand, empty
 * the queues with consumeEach and clear the work bits with takeWork. In the host rig, send fills a
 * block, renderBlock lets the audio side post, and runAsyncWork serves the posts and tells how
 * many updates that took. The last test drives an AsyncWorkSignal alone, with real threads and the
 * running message loop, to see who gets an update while polling is on or off.
 */
#include "processor/HandOverQueue.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorHandOver.h"

#include "support/MessageLoop.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The hand-over between the audio thread and the message thread: queues that hold their full capacity, posters that
// clamp and count what a full queue refuses, work bits that turn a burst of posts into one update, and the update
// itself.

namespace
{
using namespace velmo::test;

// Empties the queue while reading it, so a second call returns only what was pushed in between.
template <typename Queue>
std::vector<int> drain (Queue& queue)
{
    std::vector<int> values;
    queue.consumeEach ([&values] (int value) { values.push_back (value); });
    return values;
}

TEST (HandOverQueue, HoldsItsFullCapacityInOrderAcrossTheWrap)
{
    HandOverQueue<int, 4> queue;
    for (int value = 1; value <= 4; ++value)
        EXPECT_TRUE (queue.push (value));
    // The refused 5 must leave the stored records alone: the drain below still yields 1 to 4.
    EXPECT_FALSE (queue.push (5)) << "a full queue refuses";
    EXPECT_EQ (drain (queue), (std::vector<int>{1, 2, 3, 4}));

    // The ring now starts near its end: the records wrap into both regions and still come out in order.
    for (int value = 6; value <= 8; ++value)
        queue.push (value);
    EXPECT_EQ (drain (queue), (std::vector<int>{6, 7, 8}));
    // Seven records have passed through by now, and four more must still fit, so wrapping may not
    // cost a slot.
    for (int value = 9; value <= 12; ++value)
        EXPECT_TRUE (queue.push (value));
    EXPECT_EQ (drain (queue), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_EQ (queue.size(), 0);
}

TEST (ProcessorHandOver, PostersClampEveryFieldBeforeWriting)
{
    ProcessorHandOver handOver;

    // The arguments are on or off, note, velocity, channel and position. A note-on with velocity 0
    // is raised to 1, because MIDI reads a note-on of velocity 0 as a note-off.
    handOver.postExternalMidiEvent (true, 200, 0, 40, 3.5);
    handOver.postExternalMidiEvent (false, -5, 99, 0, 3.5);
    std::vector<PendingExternalNote> notes;
    handOver.externalNoteFifo.consumeEach ([&] (const PendingExternalNote& note) { notes.push_back (note); });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_TRUE (notes[0].isNoteOn);
    EXPECT_EQ (std::tuple (notes[0].note, notes[0].velocity, notes[0].channel, notes[0].ppq),
               std::tuple (127, 1, 16, 3.5));
    // A note-off loses its velocity and position whatever was passed: 99 becomes 0 and 3.5 becomes
    // -1.0. Its note -5 and channel 0 are clamped to 0 and 1.
    EXPECT_EQ (std::tuple (notes[1].note, notes[1].velocity, notes[1].channel, notes[1].ppq),
               std::tuple (0, 0, 1, -1.0));

    // The same limits hold here: note 300 becomes 127 and velocity 0 becomes 1, while the block
    // index passes as given.
    handOver.postMatrixPolyEvent (2, 300, 0);
    handOver.matrixPolyFifo.consumeEach (
        [] (const PendingMatrixPolyNote& note)
        { EXPECT_EQ (std::tuple (note.blockIndex, note.note, note.velocity), std::tuple (2, 127, 1)); });

    // Lanes are held to -1..31 and banks to at most 3, but a negative bank such as -4 passes
    // unchanged. Velocity is held to 1..127 for a note-on and set to 0 for a note-off, so 64 in
    // the third case becomes 0.
    const struct
    {
        int lane, destinationBank;
        bool isNoteOn;
        int velocity;
        int expectedLane, expectedBank, expectedVelocity;
    } ordered[] = {{40, 9, true, 500, 31, 3, 127}, {-7, -4, true, 0, -1, -4, 1}, {5, 2, false, 64, 5, 2, 0}};
    for (const auto& c : ordered)
    {
        PendingInternalPatternMidiEvent event;
        event.lane = c.lane;
        event.destinationBank = c.destinationBank;
        event.isNoteOn = c.isNoteOn;
        event.velocity = c.velocity;
        // Below the range in each case, so each event must arrive with note 0.
        event.note = -3;
        handOver.postOrderedInternalPatternMidiEvent (event);
    }
    std::vector<PendingInternalPatternMidiEvent> events;
    handOver.orderedInternalFifo.consumeEach ([&] (const auto& event) { events.push_back (event); });
    ASSERT_EQ (events.size(), 3u);
    for (size_t index = 0; index < events.size(); ++index)
    {
        EXPECT_EQ (events[index].lane, ordered[index].expectedLane) << index;
        EXPECT_EQ (events[index].destinationBank, ordered[index].expectedBank) << index;
        EXPECT_EQ (events[index].velocity, ordered[index].expectedVelocity) << index;
        EXPECT_EQ (events[index].note, 0) << index;
    }

    // Sources outside 0..79 and channels outside 1..16 are refused without counting as dropped.
    handOver.postMidiPoolSourceEvent ({80, 1, true, true, 60, 100, {}});
    handOver.postMidiPoolSourceEvent ({-1, 1, true, true, 60, 100, {}});
    // The highest source that is accepted. Its note and velocity are still clamped, 160 to 127 and
    // 0 to 1.
    handOver.postMidiPoolSourceEvent ({79, 1, false, true, 160, 0, {}});
    handOver.postDirectMidiNote (true, 0, 60, 100);
    handOver.postDirectMidiNote (true, 17, 60, 100);
    EXPECT_EQ (handOver.midiPoolSourceFifo.size(), 1);
    handOver.midiPoolSourceFifo.consumeEach (
        [] (const PendingMidiPoolSourceEvent& event)
        { EXPECT_EQ (std::tuple (event.note, event.velocity), std::tuple (127, 1)); });
    EXPECT_EQ (handOver.directMidiOutFifo.size(), 0);
    // The counter stands for full queues only; a refused argument is no lost event.
    EXPECT_EQ (handOver.getDroppedHandOverEvents(), 0);
}

TEST (ProcessorHandOver, AFullQueueDropsAndCountsWithoutAskingForWork)
{
    ProcessorHandOver handOver;
    for (int index = 0; index < ProcessorHandOver::kControllerNumberCapacity; ++index)
        handOver.notifyMidiCCInputReceivedAsync (index % 128);
    // The request count is read and the bits are cleared once the queue is full, so whatever shows
    // up below stems from the one refused post.
    const auto requests = handOver.work.getUpdateRequestCount();
    handOver.work.takeWork();

    handOver.notifyMidiCCInputReceivedAsync (7);
    EXPECT_EQ (handOver.getDroppedHandOverEvents(), 1);
    EXPECT_EQ (handOver.work.peekWork(), 0u);
    EXPECT_EQ (handOver.work.getUpdateRequestCount(), requests);
}

// A note-off is never lost to a full queue: it is kept aside and still asks for the routing, and a later note-on of
// the same key sends it first, so the key's notes end in the order they were played.
TEST (ProcessorHandOver, ANoteOffAFullQueueRefusesIsKeptAndGoesBeforeTheKeysNextNoteOn)
{
    ProcessorHandOver handOver;
    // The queue is filled with another key on another channel, so nothing in it touches the state
    // of key 60 on channel 3.
    for (int index = 0; index < ProcessorHandOver::kExternalNoteCapacity; ++index)
        handOver.postExternalMidiEvent (true, 30, 100, 2, 0.0);
    // Clears the bits left by the filling; otherwise the check for externalNotes below would pass
    // without the refused note-off.
    handOver.work.takeWork();

    handOver.postExternalMidiEvent (false, 60, 0, 3, -1.0);
    handOver.postExternalMidiEvent (true, 60, 100, 3, 0.0); // refused too: it would come before its note-off
    EXPECT_TRUE (handOver.refusedNoteOffs.isMarked (3, 60));
    EXPECT_NE (handOver.work.peekWork() & AsyncWorkSignal::externalNotes, 0u) << "the refused note-off asks";
    // Both refusals count, even though the note-off is kept aside and will still be sent.
    EXPECT_EQ (handOver.getDroppedHandOverEvents(), 2);

    handOver.externalNoteFifo.consumeEach ([] (const PendingExternalNote&) {});
    // One post writes two records: the mark on channel 3, key 60 is turned into a note-off first,
    // then the new note-on follows. The mark is cleared with it, so the note-off is not sent
    // again.
    handOver.postExternalMidiEvent (true, 60, 90, 3, 1.0);
    std::vector<std::tuple<bool, int, int>> sent;
    handOver.externalNoteFifo.consumeEach ([&] (const PendingExternalNote& note)
                                           { sent.emplace_back (note.isNoteOn, note.note, note.channel); });
    EXPECT_EQ (sent, (std::vector<std::tuple<bool, int, int>>{{false, 60, 3}, {true, 60, 3}}));
    EXPECT_FALSE (handOver.refusedNoteOffs.isMarked (3, 60));
}

TEST (ProcessorHandOver, ThousandAndTwentyFiveNoteOnsInOneBlockDeliverTheFirstThousandAndTwentyFour)
{
    ProcessorHost rig;
    std::vector<int> routed;
    rig.processor->onMidiInputNote = [&routed] (bool isNoteOn, int note, int)
    {
        if (isNoteOn)
            routed.push_back (note);
    };

    std::vector<int> expected;
    for (int index = 0; index < 1025; ++index)
    {
        // Steps of 7 modulo 128 make neighbouring notes differ (index 18 gives 126, index 19 gives
        // 5), so a swapped or missing record would show in the comparison.
        rig.send (juce::MidiMessage::noteOn (1 + index % 16, (index * 7) % 128, (juce::uint8) 100));
        if (index < 1024)
            expected.push_back ((index * 7) % 128);
    }
    rig.renderBlock();
    // Read before the update runs: all 1025 notes meet the queue within one block, with no reader
    // in between to make room.
    EXPECT_EQ (rig.processor->getDroppedHandOverEventCount(), 1);

    rig.runAsyncWork();
    EXPECT_EQ (routed, expected) << "the first 1024 in the order they came, the last one refused";
}

TEST (ProcessorHandOver, AHundredControllersInOneBlockAskForOneUpdate)
{
    ProcessorHost rig;
    std::vector<int> learnt;
    int sourceRefreshes = 0;
    rig.processor->onModulationSourcesChanged = [&] { ++sourceRefreshes; };

    // With no editor listening, the numbers are consumed and dropped.
    rig.sendAndRoute (juce::MidiMessage::controllerEvent (1, 74, 10));
    rig.processor->onMidiCCReceived = [&learnt] (int number) { learnt.push_back (number); };
    // Discards whatever the first controller caused, so the count below belongs to the hundred
    // messages alone.
    sourceRefreshes = 0;

    const auto requestsBefore = rig.processor->getAsyncUpdateRequestCount();
    // The offsets run from 0 to 495, which spreads the messages over a single block.
    for (int number = 0; number < 100; ++number)
        rig.send (juce::MidiMessage::controllerEvent (1 + number % 16, number, number), number * 5);
    rig.renderBlock();

    // The first post asks for the update and the other posts find the request still open. The
    // numbers travel in a queue and the refresh is only a bit, so one update delivers 100 numbers
    // but refreshes the sources once.
    EXPECT_EQ (rig.processor->getAsyncUpdateRequestCount(), requestsBefore + 1);
    EXPECT_EQ (rig.processor->getPendingAsyncWork(),
               (std::uint32_t) (AsyncWorkSignal::modulationSources | AsyncWorkSignal::controllerNumbers));
    EXPECT_EQ (rig.runAsyncWork(), 1);

    std::vector<int> expected;
    for (int number = 0; number < 100; ++number)
        expected.push_back (number);
    // The list starts at 0. Had the 74 sent earlier been kept for a later listener, it would stand
    // in front.
    EXPECT_EQ (learnt, expected);
    EXPECT_EQ (sourceRefreshes, 1);
}

TEST (ProcessorHandOver, WorkPostedWhileTheUpdateRunsIsServedByTheNextUpdate)
{
    ProcessorHost rig;
    std::vector<int> learnt;
    rig.processor->onMidiCCReceived = [&learnt] (int number) { learnt.push_back (number); };
    int refreshes = 0;
    rig.processor->onModulationSourcesChanged = [&]
    {
        // Only the first refresh posts again; if each one did, every update would ask for another
        // and the work would never run out.
        if (refreshes++ == 0)
        {
            rig.processor->notifyMidiCCInputReceivedAsync (99);
            rig.processor->notifyModSourceChangedAsync();
        }
    };

    rig.send (juce::MidiMessage::pitchWheel (1, 0));
    rig.renderBlock();
    // The update has to take its bits before it runs the callbacks. If it cleared them afterwards,
    // the two posts made during the refresh would be wiped and 99 would stay in its queue.
    EXPECT_EQ (rig.runAsyncWork(), 2);
    EXPECT_EQ (learnt, (std::vector<int>{99}));
    EXPECT_EQ (refreshes, 2);
    EXPECT_FALSE (rig.processor->isAsyncWorkPending());
}

TEST (ProcessorHandOver, TheMessageThreadsPollRoutesTheNotesWithoutBeingAsked)
{
    ProcessorHost rig;
    std::vector<int> routed;
    rig.processor->onMidiInputNote = [&routed] (bool, int note, int) { routed.push_back (note); };

    rig.send (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 3);
    rig.renderBlock();
    // Without pending work the pump below would return at once and prove nothing.
    ASSERT_TRUE (rig.processor->isAsyncWorkPending());

    // Runs the real message loop instead of runAsyncWork, so the update has to come about by
    // itself.
    EXPECT_TRUE (pumpMessagesUntil ([&rig] { return !rig.processor->isAsyncWorkPending(); }));
    EXPECT_EQ (routed, (std::vector<int>{67}));
    EXPECT_TRUE (rig.mainEngine (0).isPlaying());
}

TEST (ProcessorHandOver, APoolsDirectNotesLeaveAtTheStartOfTheNextBlockOnItsChannel)
{
    ProcessorHost rig;
    rig.processor->midiPools[2].midiOutChannel = 5;
    // Velocity 0 leaves as 1, as with the other posters. The two events share sample 0, so their
    // order in the output is what keeps the note from hanging.
    rig.processor->postMidiPoolOutputEvent (2, true, 61, 0);
    rig.processor->postMidiPoolOutputEvent (2, false, 61, 80);
    rig.processor->postMidiPoolOutputEvent (3, true, 62, 90); // channel 18: sends nothing
    rig.processor->postMidiPoolOutputEvent (8, true, 63, 90); // no such pool
    rig.renderBlock();

    EXPECT_EQ (rig.events(), (HostEvents{HostEvent::noteOn (0, 61, 1, 5), HostEvent::noteOff (0, 61, 5)}));
}

TEST (ProcessorHandOver, MatrixPolyNotesStartABankOfTheirPolyphonicBlockInTheNextUpdate)
{
    ProcessorHost rig;
    auto& block = rig.block (0);
    block.state.stepFx.midiInputHandling = 1; // Polyphonic
    block.state.stepFx.midiInChannel = 17;    // the Global Matrix route

    rig.processor->postMatrixPolyEvent (0, 64, 0);
    EXPECT_FALSE (block.bankEngines[0]->isPlaying()) << "nothing happens before the message thread's update";
    rig.runAsyncWork();

    // Which bank takes the note is left open; it is enough that one holds 64 and one plays.
    EXPECT_NE (std::find (block.bankNote.begin(), block.bankNote.end(), 64), block.bankNote.end());
    EXPECT_TRUE (std::any_of (block.bankEngines.begin(), block.bankEngines.end(),
                              [] (const auto& engine) { return engine->isPlaying(); }));
}
} // namespace

TEST (ProcessorHandOver, TheWorkPollRunsOnlyWhileAudioMayRunAndNoRequestIsLeftWaiting)
{
    AsyncWorkSignal signal;
    std::vector<std::uint32_t> served;
    // Each call adds one entry holding all the bits it took, so the length of the list is the
    // number of updates and merged requests would show as one combined value.
    signal.onWorkDue = [&]
    {
        served.push_back (signal.takeWork());
        signal.rearm();
    };
    const auto servedCountReaches = [&served] (std::size_t count)
    { return pumpMessagesUntil ([&served, count] { return served.size() >= count; }); };
    // Joining makes sure the request has been made before the next line runs, which the stop
    // further down depends on.
    const auto requestFromAnotherThread = [&signal] (std::uint32_t bits)
    { std::thread ([&signal, bits] { signal.request (bits); }).join(); };

    // Nothing polls while no audio can run: a request made on the message thread posts its own update.
    ASSERT_FALSE (signal.isPolling());
    signal.request (AsyncWorkSignal::editorWake);
    ASSERT_TRUE (servedCountReaches (1));

    // While audio may run, the poll serves the other threads' requests.
    signal.startPolling();
    requestFromAnotherThread (AsyncWorkSignal::randomHolds);
    ASSERT_TRUE (servedCountReaches (2));

    // Stopped before the poll saw it, a request is still served.
    requestFromAnotherThread (AsyncWorkSignal::externalNotes);
    // The message loop has not run since the request, so the poll had no chance to see it.
    // Stopping must pass the leftover bits on, or they would wait until polling starts again.
    signal.stopPolling();
    EXPECT_FALSE (signal.isPolling());
    ASSERT_TRUE (servedCountReaches (3));
    EXPECT_EQ (served, (std::vector<std::uint32_t>{AsyncWorkSignal::editorWake, AsyncWorkSignal::randomHolds,
                                                   AsyncWorkSignal::externalNotes}));
}
