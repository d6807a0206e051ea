/*
 * Checks how a note played by one pattern block reaches the blocks that listen to it, first on
 * bare helper classes and then through the whole processor. The listener cases publish the state
 * of a few block engines and record what PatternListeners::forEach reports for source block 0. The
 * flush cases fill an OrderedInternalEventSorter by hand and read its delivery order back as text.
 * The rest call the processor's routing functions under its lock; notes from pattern blocks then
 * need a run of the async work, while void blocks and the monophonic matrix trigger act within the
 * call.
 */
#include "processor/PluginProcessor.h"

#include "processor/OrderedInternalEventSorter.h"
#include "processor/PatternListeners.h"
#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Pattern-to-pattern routes: who listens to a block, the ordered hand-over of played notes and its flush, void
// blocks passing notes along at once, and the Global Matrix route through a hand-made route table.

namespace
{
using namespace velmo::test;
using Listener = std::pair<int, int>; // destination block, destination bank (-1 the block as a whole)

constexpr int kPatternInput = RoutingRig::kPatternInput;

//======================================================================================================================
// Who listens

struct ListenerCase
{
    // Becomes part of the test's name through the generator at the end of the case list, so it has
    // to be unique and made of letters and digits, as GoogleTest expects.
    const char* name;
    std::function<void (BlockEngine&)> configure; // the destination, block 1; the source is block 0
    // Compared as a whole vector, so order and repeats count: a destination reported twice fails
    // its case. Empty means that block 1 must not hear block 0 at all.
    std::vector<Listener> expected;
};

// Puts the block as a whole on the pattern input with block 0 as its source. Both fields matter:
// the channel code selects the kind of input, and the index says which block is heard.
void listenToBlockZero (StepFxPattern& stepFx)
{
    stepFx.midiInChannel = kPatternInput;
    stepFx.internalMidiSourceBlock = 0;
}

// Gives one bank an input that replaces the block's for that bank. The source index goes with
// kPatternInput; callers that pass another code leave it at -1.
void separateInput (StepFxBankData& bank, int code, int source = -1)
{
    bank.separateMidiInput = true;
    bank.midiInOverrideChannel = code;
    bank.internalMidiSourceBlock = source;
}

class ListenerRule : public ::testing::TestWithParam<ListenerCase>
{
};

// Walks the listeners twice over the same two blocks, before and after publishing, so that a case
// with a listener shows both that the setting works and that it works only once published.
TEST_P (ListenerRule, DecidesWhetherTheBlockOrOneOfItsBanksHearsTheSource)
{
    PatternListeners::BlockList blocks;
    for (int index = 0; index < 2; ++index)
        blocks.push_back (std::make_unique<BlockEngine>());
    GetParam().configure (*blocks[1]);

    // The routes run inside processBlock: they go by what the block published, never by the state the pages write.
    std::vector<Listener> heard;
    const auto listen = [&]
    {
        // Both walks share the vector, so it is emptied first; otherwise the second result would
        // be appended to the first.
        heard.clear();
        PatternListeners::forEach (blocks, {}, 0, [&] (int block, int bank) { heard.emplace_back (block, bank); });
        return heard;
    };
    EXPECT_EQ (listen(), std::vector<Listener>{}) << "heard a change that was not published";
    // Publishes what configure wrote. Without this call the second walk would see the same view as
    // the first, and the cases that expect a listener would fail.
    blocks[1]->refreshAudioView();
    EXPECT_EQ (listen(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (PatternRoutes, ListenerRule,
                          ::testing::Values (ListenerCase{"MonophonicBlockNamingTheSource",
                                                          [] (BlockEngine& b) { listenToBlockZero (b.state.stepFx); },
                                                          {{1, -1}}},
                                             ListenerCase{"MonophonicBlockWhoseLiveBankIsOff",
                                                          [] (BlockEngine& b)
                                                          {
                                                              listenToBlockZero (b.state.stepFx);
                                                              // A monophonic block hears the source through its
                                                              // live bank. Moving the live bank to 2 and switching
                                                              // that one off silences the block, whatever the
                                                              // state of its other banks.
                                                              b.state.stepFx.liveBank = 2;
                                                              b.state.stepFx.banks[2].patternBankActive = false;
                                                          },
                                                          {}},
                                             ListenerCase{"MonophonicBlockWhoseLiveBankHasAnotherInput",
                                                          [] (BlockEngine& b)
                                                          {
                                                              listenToBlockZero (b.state.stepFx);
                                                              // The case leaves liveBank alone and counts on bank
                                                              // 0 being live. That bank's own input replaces the
                                                              // block's, so the block no longer hears block 0
                                                              // although it still names it.
                                                              separateInput (b.state.stepFx.banks[0], 5);
                                                          },
                                                          {}},
                                             ListenerCase{"MonophonicBlockWhoseLiveBankNamesTheSourceToo",
                                                          [] (BlockEngine& b)
                                                          {
                                                              listenToBlockZero (b.state.stepFx);
                                                              // The bank's own input leads to the same source as
                                                              // the block's, so the block still hears it. The
                                                              // result is one entry for the block, not a second
                                                              // one for bank 0.
                                                              separateInput (b.state.stepFx.banks[0], kPatternInput, 0);
                                                          },
                                                          {{1, -1}}},
                                             ListenerCase{"BankOnAnInputOfItsOwn",
                                                          [] (BlockEngine& b) {
                                                              // The block itself does not name the source here, so
                                                              // the bank is reported under its own index, as {1,
                                                              // 2}. It does not have to be the live bank.
                                                              separateInput (b.state.stepFx.banks[2], kPatternInput, 0);
                                                          },
                                                          {{1, 2}}},
                                             ListenerCase{"InactiveBankOnAnInputOfItsOwn",
                                                          [] (BlockEngine& b)
                                                          {
                                                              separateInput (b.state.stepFx.banks[2], kPatternInput, 0);
                                                              b.state.stepFx.banks[2].patternBankActive = false;
                                                          },
                                                          {}},
                                             ListenerCase{"BankNamingTheSourceTheBlockNamesAlready",
                                                          [] (BlockEngine& b)
                                                          {
                                                              listenToBlockZero (b.state.stepFx);
                                                              // Block and bank both name block 0. The block's
                                                              // entry covers the bank, so {1, 2} is not added and
                                                              // one played note is not handed over twice.
                                                              separateInput (b.state.stepFx.banks[2], kPatternInput, 0);
                                                          },
                                                          {{1, -1}}},
                                             ListenerCase{"PolyphonicBlockWithOneActiveBankFollowingIt",
                                                          [] (BlockEngine& b)
                                                          {
                                                              listenToBlockZero (b.state.stepFx);
                                                              b.state.stepFx.midiInputHandling = 1;
                                                              // A polyphonic block needs one active bank that
                                                              // still uses the block's input. Bank 0 is off and
                                                              // banks 1 and 3 listen elsewhere, which leaves bank
                                                              // 2 to keep the block listening.
                                                              b.state.stepFx.banks[0].patternBankActive = false;
                                                              separateInput (b.state.stepFx.banks[1], 7);
                                                              separateInput (b.state.stepFx.banks[3], 7);
                                                          },
                                                          {{1, -1}}},
                                             ListenerCase{"PolyphonicBlockWhoseActiveBanksAllListenElsewhere",
                                                          [] (BlockEngine& b)
                                                          {
                                                              listenToBlockZero (b.state.stepFx);
                                                              b.state.stepFx.midiInputHandling = 1;
                                                              // With each bank on an input of its own, nothing is
                                                              // left that uses the block's input, so naming block
                                                              // 0 at block level has no effect.
                                                              for (auto& bank : b.state.stepFx.banks)
                                                                  separateInput (bank, 7);
                                                          },
                                                          {}},
                                             ListenerCase{"VoidBlockNamingTheSource",
                                                          [] (BlockEngine& b)
                                                          {
                                                              b.state.patternType = 1;
                                                              listenToBlockZero (b.state.stepFx);
                                                              // A void block is heard as a whole and its bank
                                                              // switches do not count: a switched-off live bank,
                                                              // which silences a monophonic block, changes nothing
                                                              // here.
                                                              b.state.stepFx.banks[0].patternBankActive = false;
                                                          },
                                                          {{1, -1}}},
                                             ListenerCase{"VoidBlockWhoseBankNamesTheSource",
                                                          [] (BlockEngine& b)
                                                          {
                                                              b.state.patternType = 1;
                                                              // The same setting on an ordinary pattern block
                                                              // reports the bank. A void block does not listen
                                                              // through its banks, so nothing is reported.
                                                              separateInput (b.state.stepFx.banks[1], kPatternInput, 0);
                                                          },
                                                          {}},
                                             ListenerCase{"BlockNamingAnotherSource",
                                                          [] (BlockEngine& b)
                                                          {
                                                              b.state.stepFx.midiInChannel = kPatternInput;
                                                              // The input kind is right but the index is not: the
                                                              // walk asks who hears block 0, and this block waits
                                                              // for block 2.
                                                              b.state.stepFx.internalMidiSourceBlock = 2;
                                                          },
                                                          {}}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Covers the order of the walk and the madrigal filter together. Block 1 is in no madrigal and
// still hears the source; blocks 2 and 3 name the source but share a madrigal without it, so they
// drop out.
TEST (PatternRoutes, ListenersComeInBlockOrderWithABlocksBanksBeforeTheBlockAndMadrigalMembersHearOnlyFellows)
{
    PatternListeners::BlockList blocks;
    for (int index = 0; index < 5; ++index)
        blocks.push_back (std::make_unique<BlockEngine>());
    // Bank 3 is set up before bank 1, yet the walk has to report {1, 1} before {1, 3}: the order
    // comes from the bank index, not from the order of the edits.
    separateInput (blocks[1]->state.stepFx.banks[3], kPatternInput, 0);
    separateInput (blocks[1]->state.stepFx.banks[1], kPatternInput, 0);
    listenToBlockZero (blocks[2]->state.stepFx);
    listenToBlockZero (blocks[3]->state.stepFx);
    listenToBlockZero (blocks[4]->state.stepFx);
    listenToBlockZero (blocks[0]->state.stepFx); // the source never hears itself

    std::vector<MadrigalState> madrigals (2);
    // Members are named by block id, not by index. They are listed here against block order, which
    // must not matter to the result.
    madrigals[0].memberBlockIds = {blocks[3]->state.blockId, blocks[2]->state.blockId};
    madrigals[1].memberBlockIds = {blocks[0]->state.blockId, blocks[4]->state.blockId};
    for (auto& block : blocks)
        block->refreshAudioView();

    std::vector<Listener> heard;
    PatternListeners::forEach (blocks, madrigals, 0, [&] (int block, int bank) { heard.emplace_back (block, bank); });
    EXPECT_EQ (heard, (std::vector<Listener>{{1, 1}, {1, 3}, {4, -1}}))
        << "2 and 3 belong to a madrigal the source is not in; 4 is the source's fellow member";
}

//======================================================================================================================
// The ordered flush

PendingInternalPatternMidiEvent orderedEvent (bool isNoteOn, int destination, int source, int note, int lane = -1)
{
    // Builds an event as a route would queue it, with velocity 90 for a note-on and 0 for a
    // note-off. Lane -1 stands for a note that belongs to no lane.
    PendingInternalPatternMidiEvent event;
    event.isNoteOn = isNoteOn;
    event.destinationBlock = destination;
    event.sourceBlock = source;
    event.lane = lane;
    event.note = note;
    event.velocity = isNoteOn ? 90 : 0;
    return event;
}

// Sorts first, because the delivery walk relies on the sorted order, then writes one line per
// event as "on destination<-source:lane note". A failed comparison thus shows the whole order at a
// glance.
std::vector<std::string> deliveryOrder (OrderedInternalEventSorter& sorter)
{
    sorter.sort();
    std::vector<std::string> order;
    sorter.forEachInDeliveryOrder (
        [&] (const PendingInternalPatternMidiEvent& e)
        {
            order.push_back (juce::String::formatted ("%s %d<-%d:%d n%d", e.isNoteOn ? "on" : "off", e.destinationBlock,
                                                      e.sourceBlock, e.lane, e.note)
                                 .toStdString());
        });
    return order;
}

// Note-offs come first, then note-ons, each group sorted by destination, source and lane. So n63
// on lane -1 overtakes n62 on lane 4, which arrived earlier. The pitch is no sort key: the three
// note-ons from 0 to 2 keep their arrival order 60, 64, 59.
TEST (OrderedFlush, DeliversEveryNoteOffBeforeAnyNoteOnSortedByRouteWithEqualRoutesInArrivalOrder)
{
    OrderedInternalEventSorter sorter;
    sorter.add (orderedEvent (true, 2, 0, 60));
    sorter.add (orderedEvent (true, 1, 3, 61));
    sorter.add (orderedEvent (false, 2, 0, 50));
    sorter.add (orderedEvent (true, 1, 0, 62, 4));
    sorter.add (orderedEvent (true, 1, 0, 63));
    sorter.add (orderedEvent (false, 1, 0, 51));
    sorter.add (orderedEvent (true, 2, 0, 64));
    sorter.add (orderedEvent (true, 2, 0, 59));

    EXPECT_EQ (deliveryOrder (sorter),
               (std::vector<std::string>{"off 1<-0:-1 n51", "off 2<-0:-1 n50", "on 1<-0:-1 n63", "on 1<-0:4 n62",
                                         "on 1<-3:-1 n61", "on 2<-0:-1 n60", "on 2<-0:-1 n64", "on 2<-0:-1 n59"}));
}

// Sending each note-off first would let a note that starts and ends within one flush sound on. A
// note-off that closes a note-on queued before it in the same flush is therefore delivered after
// the note-ons; the others stay in front.
TEST (OrderedFlush, ANoteOffThatEndsANoteOnOfTheSameFlushFollowsTheNoteOns)
{
    OrderedInternalEventSorter sorter;
    sorter.add (orderedEvent (false, 1, 0, 60)); // ends a note of an earlier flush
    sorter.add (orderedEvent (true, 1, 0, 60));
    sorter.add (orderedEvent (true, 1, 0, 62));
    sorter.add (orderedEvent (false, 1, 0, 62)); // ends the note-on just before it
    // The single note-on for 62 is already matched by the note-off before, so this one counts as
    // ending an older note and goes to the front group.
    sorter.add (orderedEvent (false, 1, 0, 62)); // one more than this flush opened
    // Note 60 is open at this point, but on lane -1. The lane is part of the match, so this
    // note-off on lane 2 pairs with nothing and goes to the front.
    sorter.add (orderedEvent (false, 1, 0, 60, 2));

    EXPECT_EQ (deliveryOrder (sorter),
               (std::vector<std::string>{"off 1<-0:-1 n60", "off 1<-0:-1 n62", "off 1<-0:2 n60", "on 1<-0:-1 n60",
                                         "on 1<-0:-1 n62", "off 1<-0:-1 n62"}));
}

//======================================================================================================================
// Routes through the processor

class PatternRoutesInTheProcessor : public ::testing::Test
{
protected:
    // Plays a note as if the source block had produced it, holding the processor lock for the
    // call. It does not run the async work, so a test can look at the state before the flush and
    // after it. Bank -1 means that no particular bank played the note.
    void route (int source, bool isNoteOn, int note, int bank = -1)
    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        rig.processor().routeInternalPatternMidiNoteFromBlock (source, bank, isNoteOn, note, isNoteOn ? 90 : 0);
    }

    RoutingRig rig;
    // Bound from rig, so it has to stay declared after it: members are initialised in declaration
    // order.
    VelmoAudioProcessor& processor = rig.processor();
};

// The call leaves the listener stopped and sets the pending flag; running the async work then
// starts it with the played note as transpose root. The flag matters because it is what gets the
// queue flushed later.
TEST_F (PatternRoutesInTheProcessor, AListenerHearsItsSourceOnlyAfterTheNextFlushNeverWithinTheCall)
{
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    const int listener = rig.addPatternBlock (kPatternInput, 2, source);
    auto& engine = *rig.block (listener).engine;

    route (source, true, 64);
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_NE (processor.getPendingAsyncWork() & AsyncWorkSignal::orderedInternalNotes, 0u);

    rig.host.runAsyncWork();
    EXPECT_TRUE (engine.isPlaying());
    EXPECT_EQ (rig.block (listener).state.runtimeState.midiTransposeRoot, 64);

    route (source, false, 64);
    rig.host.runAsyncWork();
    EXPECT_TRUE (engine.isPlaying()) << "a source's note-off never stops its listener";
}

// Links between blocks are stored as indices, and rearranging the blocks changes the indices. The
// link has to be rewritten with the move, or stopping the source would no longer reach the bank
// engine it started.
TEST_F (PatternRoutesInTheProcessor, APolyphonicListenerStillStopsWithItsSourceAfterTheArrangementReordersThem)
{
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    const int listener = rig.addPatternBlock (kPatternInput, 2, source);
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        rig.block (listener).state.stepFx.midiInputHandling = 1;
    }
    route (source, true, 64);
    rig.host.runAsyncWork();
    ASSERT_TRUE (rig.block (listener).bankEngines[0]->isPlaying());

    std::vector<PatternPresentation> arrangement;
    // The new order is listener, former block 0, source. Records carry block ids, which survive
    // the move, while the variables source and listener hold old indices afterwards; hence the
    // literal 0 and 2 below.
    for (const int index : {listener, 0, source})
    {
        PatternPresentation record;
        record.blockId = rig.block (index).state.blockId;
        arrangement.push_back (record);
    }
    ASSERT_TRUE (processor.synchronizePatternPresentation (arrangement));
    ASSERT_EQ (rig.block (0).state.stepFx.internalMidiSourceBlock, 2) << "the link follows its source";

    // Index 2 is now the source. Stopping it must also stop the polyphonic bank its note started,
    // unlike a note-off sent to a monophonic listener.
    processor.stopPatternPlayback (2);
    EXPECT_FALSE (rig.block (0).bankEngines[0]->isPlaying());
}

// One note is played by bank 2 and another on lane 40, and both go to a MIDI pool and to a
// polyphonic listener. The pool must tell them apart by source id, and the listener must keep the
// lane with each note.
TEST_F (PatternRoutesInTheProcessor, PlayedNotesReachTheSourcesPoolsUnderTheirVoiceStreamAndLanesAreClampedTo31)
{
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    const int listener = rig.addPatternBlock (kPatternInput, 2, source);
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        rig.block (listener).state.stepFx.midiInputHandling = 1;
    }
    MidiPoolState pool;
    pool.patternSourceBlockIds = {rig.block (source).state.blockId};
    ASSERT_TRUE (processor.setMidiPoolState (0, pool));

    route (source, true, 60, 2);
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        processor.routeInternalPatternMidiLaneFromBlock (source, -1, 40, true, 67, 90);
    }
    rig.host.runAsyncWork();

    const auto& delivered = processor.midiPoolRuntimes[0].deliveredSourceIds[(size_t) source];
    // The id separates streams of one block: bank 2 adds 200 here, while bank -1 in the next line
    // takes away 100. For a source at index 1 this gives 1200 + 1000 + 200 = 2400.
    EXPECT_EQ (delivered[60], 1200 + 1000 * source + 200);
    // Lane 40 is clamped to 31 and enters the id as lane plus one, 32. For a source at index 1
    // this gives 1200 + 1000 - 100 + 32 = 2132.
    EXPECT_EQ (delivered[67], 1200 + 1000 * source - 100 + 32);

    const auto& block = rig.block (listener);
    // Keyed by note, so that the test does not depend on which bank took which note. A negative
    // source note marks a bank that holds none and is skipped.
    std::map<int, int> laneByNote;
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        if (block.bankSourceNote[(size_t) bank] >= 0)
            laneByNote[block.bankSourceNote[(size_t) bank]] = block.bankSourceLane[(size_t) bank];
    EXPECT_EQ (laneByNote, (std::map<int, int>{{60, -1}, {67, 31}}));
}

// Note-on and note-off wait in the same queue. If the flush sent the note-off first, the void
// block would pass on a note with nothing left to end it; the pairing rule of the sorter prevents
// that.
TEST_F (PatternRoutesInTheProcessor, AVoidListenerPassesANoteAndItsNoteOffFromOneFlushWithoutLeavingItSounding)
{
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    rig.addVoidBlock (kPatternInput, 6, source);

    route (source, true, 60);
    route (source, false, 60);
    rig.host.runAsyncWork();
    const auto sent = rig.nextBlockNotesOn (6);
    EXPECT_EQ (RoutingRig::noteOnNotes (sent), (std::vector<int>{60}));
    EXPECT_TRUE (soundingNotes (sent).empty());
}

// Two void blocks that name each other form a loop, and since void blocks hand notes on within the
// call, an unlimited loop would never return. The note may come back to its first block once and
// must end there.
TEST_F (PatternRoutesInTheProcessor, VoidBlocksListeningToEachOtherPassANoteRoundOnceAndStop)
{
    const int first = rig.addVoidBlock (RoutingRig::kInputOff, 6);
    const int second = rig.addVoidBlock (kPatternInput, 7, first);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        // The first block is created with its input off because the second does not exist yet. The
        // loop is closed here, and the edit ends before the note is sent.
        rig.block (first).state.stepFx.midiInChannel = kPatternInput;
        rig.block (first).state.stepFx.internalMidiSourceBlock = second;
    }
    std::map<int, int> passes;
    processor.onPatternToPatternStep = [&passes] (int block) { ++passes[block]; };

    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        processor.handleVoidPatternNote (first, true, 60, 100); // as the coordinator hands it a note
    }
    // The note goes first, second, first: the first block passes it on twice and the second once.
    // The same count shows in the output, with two note-ons on channel 6 and one on channel 7.
    EXPECT_EQ (passes, (std::map<int, int>{{first, 2}, {second, 1}}));
    const auto sent = rig.nextBlockNotes();
    EXPECT_EQ (RoutingRig::noteOnNotes (RoutingRig::onChannel (sent, 6)), (std::vector<int>{60, 60}));
    EXPECT_EQ (RoutingRig::noteOnNotes (RoutingRig::onChannel (sent, 7)), (std::vector<int>{60}));
}

// No async work is run between the call and the checks, so the listener can be playing only if the
// void block reached it directly. Its transpose root of 55 shows that the note arrived as well as
// the trigger.
TEST_F (PatternRoutesInTheProcessor, AVoidBlocksPassThroughReachesItsListenersAtOnce)
{
    const int voidBlock = rig.addVoidBlock (RoutingRig::kInputOff, 6);
    const int listener = rig.addPatternBlock (kPatternInput, 2, voidBlock);
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        processor.handleVoidPatternNote (voidBlock, true, 55, 100);
    }
    EXPECT_TRUE (rig.block (listener).engine->isPlaying()) << "no queue between a void block and its listeners";
    EXPECT_EQ (rig.block (listener).state.runtimeState.midiTransposeRoot, 55);
}

//======================================================================================================================
// Global Matrix route

class GlobalMatrixRoute : public PatternRoutesInTheProcessor
{
protected:
    // Sets up one source and three destinations that differ in how they take the route: mono by
    // its block input, poly by bank 1 alone, and deaf not at all, since its input is 5 and not 17.
    void SetUp() override
    {
        source = rig.addPatternBlock (RoutingRig::kInputOff, 17);
        mono = rig.addPatternBlock (17, 2);
        poly = rig.addPatternBlock (7, 3);
        deaf = rig.addPatternBlock (5, 4);
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        auto& polyFx = rig.block (poly).state.stepFx;
        polyFx.midiInputHandling = 1;
        separateInput (polyFx.banks[1], 17);
        // The live bank's switch plays no part for the monophonic trigger.
        rig.block (mono).state.stepFx.banks[0].patternBankActive = false;
    }

    // Swaps in a whole table through an atomic store, as a pointer to const. A reader that already
    // loaded the old table keeps it alive through its own reference. The table should not be
    // changed after this call; null means that no table is present.
    void publish (std::shared_ptr<MatrixMidiRouteTable> table)
    {
        std::atomic_store (&processor.matrixMidiRouteTable, std::shared_ptr<const MatrixMidiRouteTable> (table));
    }

    // The trigger note selects the routes, and the played note is the one that gets mapped. With
    // -1 the played note serves as both.
    void routeMatrix (int from, bool isNoteOn, int note, int triggerNote)
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        processor.routeMatrixMidiNoteFromBlock (from, isNoteOn, note, 90, triggerNote);
    }

    // Block indices, valid once SetUp has run; -1 until then.
    int source = -1, mono = -1, poly = -1, deaf = -1;
};

TEST_F (GlobalMatrixRoute, MapsTheNoteThroughEveryRouteToADestinationInTurnAndTriggersTheBlocksThatTakeIt)
{
    auto table = std::make_shared<MatrixMidiRouteTable>();
    table->addRoute (source, 60, {mono, 100, 60, 72});
    table->addRoute (source, 60, {poly, 100, 40, 52});
    // The second route to mono takes the first one's result, not the played note. The order shows
    // in the number: 64 becomes 66 and then 63, while this route alone would give 64 and the
    // reverse order 66.
    table->addRoute (source, 60, {mono, -100, 21, 108});
    table->addRoute (source, 60, {deaf, 100, 60, 72});
    publish (table);

    rig.processor().rebuildPattern (mono, false); // a pattern to trigger, as an edit or a load leaves it

    routeMatrix (source, true, 64, -1);
    EXPECT_FALSE (rig.block (mono).engine->isPlaying()) << "the key note is the played note: no routes for 64";

    routeMatrix (source, true, 64, 60);
    // 64 maps onto 60..72 as 66, which the reversed full keyboard maps to 21 + 87 - 45 = 63.
    EXPECT_EQ (rig.block (mono).state.runtimeState.lastPlayedMidiNote, 63);
    EXPECT_EQ (rig.block (mono).state.runtimeState.midiTransposeRoot, 63);
    EXPECT_TRUE (rig.block (mono).engine->isPlaying());
    EXPECT_EQ (rig.block (deaf).state.runtimeState.lastPlayedMidiNote, -1) << "its MIDI In is not the route";

    // The monophonic block was triggered within the call, but the polyphonic one gets its note
    // from the async work. Its pending flag is therefore checked before the work runs, and its
    // banks afterwards.
    EXPECT_NE (processor.getPendingAsyncWork() & AsyncWorkSignal::matrixPolyNotes, 0u);
    rig.host.runAsyncWork();
    const auto& banks = rig.block (poly).bankNote;
    EXPECT_NE (std::find (banks.begin(), banks.end(), 46), banks.end()) << "64 on 40..52 is 46";
}

// Each call must leave mono's last played note at -1. The note and trigger are 60, for which the
// table does hold a route from the source, so the calls fail to play because of the one thing
// wrong with each of them.
TEST_F (GlobalMatrixRoute, RoutesNoNoteOffsNoSourceBeyondSixtyThreeAndNothingWithoutATable)
{
    auto table = std::make_shared<MatrixMidiRouteTable>();
    table->addRoute (source, 60, {mono, 100, 60, 72});
    publish (table);

    routeMatrix (source, false, 60, 60);
    // Sources run from 0 to 63, and 64 and -1 lie just outside at either end. They have to be
    // turned away quietly instead of being used to look up routes.
    routeMatrix (64, true, 60, 60);
    routeMatrix (-1, true, 60, 60);
    EXPECT_EQ (rig.block (mono).state.runtimeState.lastPlayedMidiNote, -1);

    // Takes the table away and repeats a note-on that has a matching route in it. Routing has to
    // cope with a null table, which then simply plays nothing.
    publish (nullptr);
    routeMatrix (source, true, 60, 60);
    EXPECT_EQ (rig.block (mono).state.runtimeState.lastPlayedMidiNote, -1);
}
} // namespace
