/*
 * Sends notes from one pattern block to another through the coordinator and checks which engines
 * start, restart, go on running or stop. Each test adds blocks to a rig, sets what they listen to,
 * delivers notes by hand and then looks at engine state and at the events the rig recorded. The
 * settings must be in place before a note is delivered, because the coordinator matches the source
 * against them on arrival. Accepted notes leave records of which source and source bank fed a
 * destination, and a later release of that source works from them. Void blocks and routing loops
 * turn one release into a chain, and the last group follows the similar chain of restarts set off
 * by an external note.
 */
#include "playback/PlaybackCoordinator.h"

#include "support/BlockSettings.h"
#include "support/CoordinatorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{
using velmo::test::CoordinatorRig;
using velmo::test::setSeparateBankInput;
using velmo::test::setStoredPlayMode;
using BankNotes = std::array<int, BlockEngine::kBankCount>;

constexpr int kA = 0;
constexpr int kB = 1;
constexpr int kC = 2;
constexpr int kD = 3;
// The two stored modes differ when a block upstream is started from outside: a listener in
// kStoredTrigCycle goes back to its first step, one in kStoredTrigFree runs on untouched.
constexpr int kStoredTrigFree = 3;
constexpr int kStoredTrigCycle = 4;
// As a block's or bank's input, this value means that notes come from the block named as its
// internal source, not from a MIDI channel.
constexpr int kPatternInput = 1000;

// Both fields are needed: the channel value selects pattern input, the second says which pattern.
// The source is a position in the rig's block list, so a test that reorders the list has to set
// the link again.
void listenToPattern (BlockEngine& block, int source)
{
    block.state.stepFx.midiInChannel = kPatternInput;
    block.state.stepFx.internalMidiSourceBlock = source;
}

// A block of this type hands notes on. Its effect therefore shows in rig.voidNotes and the route
// records, not in an engine that starts.
void makeVoid (BlockEngine& block)
{
    block.state.patternType = 1;
}

// Spreads incoming notes over the four bank engines in place of the main engine, so tests on such
// a block look at bankEngine() and the bank arrays.
void makePolyphonic (BlockEngine& block)
{
    block.state.stepFx.midiInputHandling = 1;
}

// Googletest builds a new fixture for each test, so the rig starts afresh and block indices count
// up from 0 in the order of the addBlock() calls.
class InternalNotes : public ::testing::Test
{
protected:
    // A note-on and its note-off from a source's main engine (or one of its banks), as the processor delivers them.
    void noteOn (int destination, int source, int note, int sourceBank = -1, int lane = -1)
    {
        // A source bank of -1 stands for the source's main engine, 0 to 3 for its banks A to D.
        // Releases are matched on the same pair of source and bank, so a note sent with bank 2 is
        // not undone by a release for -1.
        rig.coordinator.handleInternalPatternNote (destination, source, sourceBank, lane, true, note, 100);
    }
    void noteOff (int destination, int source, int note, int sourceBank = -1, int lane = -1)
    {
        rig.coordinator.handleInternalPatternNote (destination, source, sourceBank, lane, false, note, 0);
    }
    // Reads the pitch of the first step, which follows the incoming note once the sequence has
    // been moved to its root. The sequence must have at least one step, as front() on an empty one
    // is undefined.
    int rootOf (PlaybackEngine& engine) { return engine.getSequence().steps.front().note; }

    CoordinatorRig rig;
};

//======================================================================================================================
// Monophonic destinations

TEST_F (InternalNotes, AListeningBlockStartsAtTheSourcesNoteAndRunsUntilTheSourceIsReleased)
{
    const int source = rig.addBlock();
    // Takes index 1, which leaves the source at 0 and the listener at 2, so the checks on recorded
    // indices cannot pass for a neighbouring block.
    rig.addBlock();
    const int listener = rig.addBlock();
    listenToPattern (rig.block (listener), source);
    setStoredPlayMode (rig.block (listener), kStoredTrigFree);

    noteOn (listener, source, 64);
    EXPECT_TRUE (rig.mainEngine (listener).isPlaying());
    EXPECT_EQ (rootOf (rig.mainEngine (listener)), 64);
    EXPECT_EQ (rig.block (listener).state.runtimeState.midiTransposeRoot, 64);
    EXPECT_EQ (rig.auxiliaryNoteBlocks, std::vector<int>{listener});

    // The note-off changes nothing for a monophonic listener: it is the release of the source that
    // ends playback.
    noteOff (listener, source, 64);
    EXPECT_TRUE (rig.mainEngine (listener).isPlaying());

    // A step other than 0 is needed here, or a position that was kept could not be told from one
    // that was reset.
    rig.mainEngine (listener).setCurrentStepIndex (5);
    rig.coordinator.releaseInternalDestinationsForSource (source, -1);
    EXPECT_FALSE (rig.mainEngine (listener).isPlaying());
    EXPECT_EQ (rig.mainEngine (listener).getState().stepIndex, 5); // the trigger position is kept
    EXPECT_EQ (rig.bankMaskChanges.back(), listener);
}

// The second note-on finds the loop at step 4 with root 60. It must leave the engine running, move
// the root to 67 and go back to step 0, so a new note is a restart and not only a transposition.
TEST_F (InternalNotes, ASecondNoteRestartsARunningLoopAtTheNewRoot)
{
    const int source = rig.addBlock();
    const int listener = rig.addBlock();
    listenToPattern (rig.block (listener), source);

    noteOn (listener, source, 60);
    rig.mainEngine (listener).setCurrentStepIndex (4);
    noteOn (listener, source, 67);

    EXPECT_TRUE (rig.mainEngine (listener).isPlaying());
    EXPECT_EQ (rootOf (rig.mainEngine (listener)), 67);
    EXPECT_EQ (rig.mainEngine (listener).getState().stepIndex, 0);
}

// Two refusals are covered. The listener's pattern names the source, but its live bank A has an
// input of its own, which wins; the stranger has no link to any pattern. A refused note must leave
// no trace, hence the checks on all three records.
TEST_F (InternalNotes, NotesFromAPatternTheLiveBankDoesNotListenToDoNothing)
{
    const int source = rig.addBlock();
    const int listener = rig.addBlock();
    listenToPattern (rig.block (listener), source);
    setSeparateBankInput (rig.block (listener), kA, 5); // the live bank listens to channel 5 itself
    const int stranger = rig.addBlock();

    noteOn (listener, source, 60);
    noteOn (stranger, source, 60); // listens to MIDI In 0, not to the pattern

    EXPECT_TRUE (rig.playingBlocks().empty());
    EXPECT_TRUE (rig.auxiliaryNoteBlocks.empty());
    EXPECT_TRUE (rig.bankMaskChanges.empty());
}

TEST_F (InternalNotes, AnAuthorisedSourcePlaysABlockListeningToNothingUntilTheLastSuchSourceIsReleased)
{
    const int block = rig.addBlock();
    const int first = rig.addBlock();
    const int second = rig.addBlock();
    // With input -1 the block listens to nothing, so the plain internal route would not match. The
    // authorised call skips that match and records the source and bank instead, which is what the
    // releases below are compared with.
    rig.block (block).state.stepFx.midiInChannel = -1;

    rig.coordinator.handleAuthorizedInternalPatternNote (block, first, -1, -1, true, 60, 100);
    rig.coordinator.handleAuthorizedInternalPatternNote (block, second, 2, -1, true, 62, 100);
    EXPECT_TRUE (rig.mainEngine (block).isPlaying());
    EXPECT_EQ (rig.mainEngine (block).getSequence().steps.front().note, 62);

    rig.coordinator.releaseInternalDestinationsForSource (second, 1); // another bank of the source: not recorded
    // Takes away one of two recorded feeds. The pair (second, 2) is still there, so the engine has
    // to go on until that one is released too.
    rig.coordinator.releaseInternalDestinationsForSource (first, -1);
    EXPECT_TRUE (rig.mainEngine (block).isPlaying());

    rig.coordinator.releaseInternalDestinationsForSource (second, 2);
    EXPECT_FALSE (rig.mainEngine (block).isPlaying());
    EXPECT_TRUE (rig.coordinator.getAuthorisedRouteSources().empty());
}

TEST_F (InternalNotes, ReleaseStopsAListenerWhoseLiveBankWasSwitchedOffWhileItPlayed)
{
    const int source = rig.addBlock();
    const int listener = rig.addBlock();
    listenToPattern (rig.block (listener), source);

    noteOn (listener, source, 60);
    // Switching the live bank off does not itself stop the engine, which the ASSERT confirms. The
    // release must still find the listener, though its only matching bank is now inactive;
    // otherwise the engine would play on with nothing left to stop it.
    rig.coordinator.setPatternBankActive (listener, kA, false);
    ASSERT_TRUE (rig.mainEngine (listener).isPlaying());

    rig.coordinator.releaseInternalDestinationsForSource (source, -1);
    EXPECT_FALSE (rig.mainEngine (listener).isPlaying());
}

//======================================================================================================================
// Polyphonic destinations

TEST_F (InternalNotes, APoolFillsThePolyphonicBanksAndReleasesOnlyTheBanksOfOneSourceId)
{
    const int block = rig.addBlock();
    auto& poly = rig.block (block);
    makePolyphonic (poly);
    // Input 1103 goes with source id -2003: notes under that id are accepted and those under -2002
    // are not. Being negative, a pool id cannot be mistaken for a block index.
    poly.state.stepFx.midiInChannel = 1103;
    constexpr int pool = -2003;

    noteOn (block, pool, 60, 7);
    noteOn (block, pool, 62, 7);
    noteOn (block, pool, 64, 9);
    noteOn (block, pool, 65, 9);
    noteOn (block, pool, 67, 9);  // steals D
    noteOn (block, -2002, 69, 9); // another pool: not listened to

    // The first four notes fill A to D as 60, 62, 64 and 65. Then 67 finds no free bank and
    // replaces 65 in D, and 69 is refused, so it steals nothing.
    EXPECT_EQ (poly.bankNote, (BankNotes{60, 62, 64, 67}));
    EXPECT_EQ (poly.bankSourceBlock, (BankNotes{pool, pool, pool, pool}));
    EXPECT_EQ (poly.bankSourceBank, (BankNotes{7, 7, 9, 9}));

    // Only banks whose recorded source bank is 7 are let go, that is A and B. C and D came from
    // the same pool under 9, so comparing the pool alone would stop all four.
    rig.coordinator.releaseInternalDestinationsForSource (pool, 7);

    EXPECT_EQ (poly.bankNote, (BankNotes{-1, -1, 64, 67}));
    EXPECT_FALSE (rig.bankEngine (block, kA).isPlaying());
    EXPECT_FALSE (rig.bankEngine (block, kB).isPlaying());
    EXPECT_TRUE (rig.bankEngine (block, kC).isPlaying());
    EXPECT_TRUE (rig.bankEngine (block, kD).isPlaying());
}

TEST_F (InternalNotes, AnInternalNoteOffFreesTheBankButLeavesItsEnginePlaying)
{
    const int source = rig.addBlock();
    const int block = rig.addBlock();
    makePolyphonic (rig.block (block));
    listenToPattern (rig.block (block), source);

    // Lane 2 is stored with the note. A note-off has to agree in lane as well as in source and
    // pitch, so two lanes playing the same pitch do not cut each other off.
    noteOn (block, source, 60, -1, 2);
    noteOff (block, source, 60, -1, 1); // another lane: not this bank's note
    EXPECT_EQ (rig.block (block).bankNote[kA], 60);

    // Drops the mask change reported by the note-on, so the single entry checked below must come
    // from the note-off.
    rig.clearRecords();
    noteOff (block, source, 60, -1, 2);
    EXPECT_EQ (rig.block (block).bankNote[kA], -1);
    EXPECT_EQ (rig.block (block).bankSourceNote[kA], -1);
    // The bank is free for another note while its engine runs on. A free bank is thus not the same
    // as a silent one, and bankNote alone cannot tell whether an engine has to be stopped.
    EXPECT_TRUE (rig.bankEngine (block, kA).isPlaying());
    EXPECT_EQ (rig.bankMaskChanges, std::vector<int>{block});

    // The freed bank still answers for its source until the source is released.
    rig.coordinator.releaseInternalDestinationsForSource (source, -1);
    EXPECT_FALSE (rig.bankEngine (block, kA).isPlaying());
}

TEST_F (InternalNotes, ABankOnItsOwnInputTakesItsSourcesNotesAlone)
{
    const int source = rig.addBlock();
    const int other = rig.addBlock();
    const int block = rig.addBlock();
    auto& poly = rig.block (block);
    makePolyphonic (poly);
    // The pattern follows one block and bank C another, so each delivery below shows which of the
    // two links was consulted.
    listenToPattern (poly, other);
    setSeparateBankInput (poly, kC, kPatternInput, source);
    auto& separated = rig.bankEngine (block, kC);
    // Sends velocity 100 for note-offs as well; the isNoteOn flag alone tells the two apart.
    const auto deliver = [&] (int from, int bank, bool isNoteOn, int note, int lane = -1)
    { rig.coordinator.handleSeparatedInternalPatternBankNote (block, from, -1, lane, bank, isNoteOn, note, 100); };

    deliver (other, kC, true, 60);  // the pattern's source, not the bank's
    deliver (source, kB, true, 60); // B follows the pattern
    EXPECT_FALSE (separated.isPlaying());
    EXPECT_FALSE (rig.bankEngine (block, kB).isPlaying());

    deliver (source, kC, true, 62, 1);
    EXPECT_TRUE (separated.isPlaying());
    EXPECT_EQ (rootOf (separated), 62);
    EXPECT_EQ (poly.bankNote[kC], 62);
    EXPECT_EQ (poly.bankSourceBlock[kC], source);
    // The token counts allocations of the bank. It goes to 1 here and stays there when 62 arrives
    // again, because a repeated note on a running bank keeps the allocation it has.
    EXPECT_EQ (poly.bankAllocationTokens[kC].load(), 1u);

    deliver (source, kC, true, 62, 1); // same note: a retrigger only
    EXPECT_EQ (poly.bankAllocationTokens[kC].load(), 1u);

    deliver (source, kC, false, 62, 0); // wrong lane
    EXPECT_EQ (poly.bankSourceNote[kC], 62);
    deliver (source, kC, false, 62, 1);
    EXPECT_EQ (poly.bankSourceNote[kC], -1);
    EXPECT_EQ (poly.bankNote[kC], -1);
    EXPECT_TRUE (separated.isPlaying());

    deliver (source, kC, true, 64, 1);
    // Besides stopping the engine, the release wipes the bank's source. A link left behind would
    // let a later release of that source act on a bank it no longer feeds.
    rig.coordinator.releaseInternalDestinationsForSource (source, -1);
    EXPECT_FALSE (separated.isPlaying());
    EXPECT_EQ (poly.bankSourceBlock[kC], -1);
}

TEST_F (InternalNotes, DeliveryToAMissingOrVoidDestinationDoesNothing)
{
    const int source = rig.addBlock();
    const int voidBlock = rig.addBlock();
    makeVoid (rig.block (voidBlock));
    // Bank A of the void block names the right source, so only the block's type can be the reason
    // why the separated note is refused. The plain route is refused as well, since the pattern
    // itself does not follow the source.
    setSeparateBankInput (rig.block (voidBlock), kA, kPatternInput, source);
    // Puts an empty entry at index 2. The loop then covers a negative index, a void block, a null
    // entry and an index past the end.
    rig.blocks.push_back (nullptr);

    for (const int destination : {-1, voidBlock, 2, 9})
    {
        rig.coordinator.handleSeparatedInternalPatternBankNote (destination, source, -1, -1, kA, true, 60, 100);
        rig.coordinator.handleInternalPatternNote (destination, source, -1, -1, true, 60, 100);
    }
    // Releasing must put up with the same bad indices, here the null entry and a negative number
    // that no note was sent under.
    rig.coordinator.releaseInternalDestinationsForSource (2, -1);
    rig.coordinator.releaseInternalDestinationsForSource (-5, -1);

    EXPECT_TRUE (rig.voidNotes.empty());
    EXPECT_TRUE (rig.bankMaskChanges.empty());
}

//======================================================================================================================
// Void blocks and chains of releases

TEST_F (InternalNotes, AVoidBlockPassesOnTheNotesOfTheSourceItListensTo)
{
    const int source = rig.addBlock();
    const int voidBlock = rig.addBlock();
    makeVoid (rig.block (voidBlock));
    listenToPattern (rig.block (voidBlock), source);

    noteOn (voidBlock, source, 60, 2);
    // Source 5 is not in the list at all; the note is turned down because the void block follows
    // another source, and so it appears neither in voidNotes nor in the route record.
    noteOn (voidBlock, 5, 61); // not its source
    noteOff (voidBlock, source, 60, 2);

    using VoidNote = CoordinatorRig::VoidNote;
    EXPECT_EQ (rig.voidNotes, (std::vector<VoidNote>{{voidBlock, true, 60, 100}, {voidBlock, false, 60, 0}}));
    // One entry for two passed notes: the note-on counts as auxiliary activity, the note-off does
    // not.
    EXPECT_EQ (rig.auxiliaryNoteBlocks, std::vector<int>{voidBlock});
    EXPECT_TRUE (rig.bankMaskChanges.empty());
    // The record of source bank 2 outlives the note-off. It says who feeds the void block, and it
    // is only a release of that source bank that removes it.
    EXPECT_EQ (rig.coordinator.getVoidRouteSourceBanks().at (voidBlock), std::set<int>{2});
}

TEST_F (InternalNotes, ReleasingAVoidBlocksLastSourceReleasesWhatItPassedOn)
{
    rig.addBlock();
    const int source = rig.addBlock();
    const int voidBlock = rig.addBlock();
    rig.addBlock();
    const int listener = rig.addBlock();
    makeVoid (rig.block (voidBlock));
    listenToPattern (rig.block (voidBlock), source);
    listenToPattern (rig.block (listener), voidBlock);

    // The void block is now fed by the source's main engine (-1) and by its bank 2, which gives
    // two entries to remove before anything downstream may stop.
    noteOn (voidBlock, source, 60);
    noteOn (voidBlock, source, 60, 2);
    // The rig only notes down what a void block passes on, so the test delivers the note to the
    // listener itself.
    noteOn (listener, voidBlock, 60);

    rig.coordinator.releaseInternalDestinationsForSource (source, 2);
    EXPECT_TRUE (rig.mainEngine (listener).isPlaying()); // the main engine still feeds the void block

    // Removes the last feed. With its set of source banks empty, the void block is released as a
    // source in turn, and that stops the listener.
    rig.coordinator.releaseInternalDestinationsForSource (source, -1);
    EXPECT_FALSE (rig.mainEngine (listener).isPlaying());
    EXPECT_TRUE (rig.coordinator.getVoidRouteSourceBanks().empty());
}

TEST_F (InternalNotes, TwoVoidBlocksListeningToEachOtherAreEachReleasedOnce)
{
    const int first = rig.addBlock();
    const int second = rig.addBlock();
    const int firstListener = rig.addBlock();
    const int secondListener = rig.addBlock();
    makeVoid (rig.block (first));
    makeVoid (rig.block (second));
    listenToPattern (rig.block (first), second);
    listenToPattern (rig.block (second), first);
    listenToPattern (rig.block (firstListener), first);
    listenToPattern (rig.block (secondListener), second);
    // From here on an engine that stops also releases what it drives, which nests further releases
    // inside the one under way. Without this the test would not reach the repeated calls it is
    // meant to cover.
    rig.releaseDestinationsWhenEnginesStop();

    noteOn (first, second, 60);
    noteOn (second, first, 60);
    noteOn (firstListener, first, 60);
    noteOn (secondListener, second, 60);

    // Releasing the first block empties the second, which is then released as a source and leads
    // back to the first. The chain has to notice that it has been there already; otherwise it
    // would go round without end or stop a listener twice.
    rig.coordinator.releaseInternalDestinationsForSource (first, -1);

    EXPECT_EQ (rig.stopCount (firstListener), 1);
    EXPECT_EQ (rig.stopCount (secondListener), 1);
    EXPECT_TRUE (rig.playingBlocks().empty());
    EXPECT_TRUE (rig.coordinator.getVoidRouteSourceBanks().empty());
}

TEST_F (InternalNotes, ADestinationReachedTwiceInOneChainIsStoppedOnce)
{
    // The source feeds two void blocks; the listener follows the first and was also handed notes by the second.
    const int source = rig.addBlock();
    const int firstVoid = rig.addBlock();
    const int secondVoid = rig.addBlock();
    const int listener = rig.addBlock();
    for (const int voidBlock : {firstVoid, secondVoid})
    {
        makeVoid (rig.block (voidBlock));
        listenToPattern (rig.block (voidBlock), source);
        // Delivered after the block was made void and linked to the source, since the route record
        // is only written for a note that matches.
        noteOn (voidBlock, source, 60);
    }
    listenToPattern (rig.block (listener), firstVoid);
    setStoredPlayMode (rig.block (listener), kStoredTrigFree);
    noteOn (listener, firstVoid, 60);
    // The listener's own link names firstVoid, so a note from secondVoid gets in only by the
    // authorised call. The listener can now be reached by its link and by this record.
    rig.coordinator.handleAuthorizedInternalPatternNote (listener, secondVoid, -1, -1, true, 62, 100);
    rig.releaseDestinationsWhenEnginesStop();

    rig.coordinator.releaseInternalDestinationsForSource (source, -1);

    EXPECT_EQ (rig.stopCount (listener), 1);
    EXPECT_FALSE (rig.mainEngine (listener).isPlaying());
    // The record from secondVoid must go too, even though the listener may already have been
    // stopped by way of firstVoid. Skipping a stopped destination altogether would leave a stale
    // entry.
    EXPECT_TRUE (rig.coordinator.getAuthorisedRouteSources().empty());
}

TEST_F (InternalNotes, ACycleBackIntoAnotherEngineOfTheReleasedBlockStillReleasesThatEnginesDestinations)
{
    // Block 0's main engine drives block 1, block 1 drives block 0's bank A, and bank A drives block 2.
    const int looped = rig.addBlock();
    const int middle = rig.addBlock();
    const int downstream = rig.addBlock();
    setSeparateBankInput (rig.block (looped), kA, kPatternInput, middle);
    listenToPattern (rig.block (middle), looped);
    makePolyphonic (rig.block (downstream));
    listenToPattern (rig.block (downstream), looped);
    rig.releaseDestinationsWhenEnginesStop();

    noteOn (middle, looped, 60);
    rig.coordinator.handleSeparatedInternalPatternBankNote (looped, middle, -1, -1, kA, true, 62, 100);
    // Names bank A as the sender, so the downstream block depends on (looped, bank A) and not on
    // the main engine that is stopped below.
    noteOn (downstream, looped, 64, kA);
    ASSERT_TRUE (rig.bankEngine (downstream, kA).isPlaying());

    // The chain runs from (0, -1) to middle, to (0, bank A), and on to downstream. Visited sources
    // must be told apart by block and bank together: if block 0 counted as done after its main
    // engine, the downstream bank would be left playing.
    rig.mainEngine (looped).stop(); // releases (looped, -1), which comes back to (looped, bank A)

    EXPECT_FALSE (rig.mainEngine (middle).isPlaying());
    EXPECT_FALSE (rig.bankEngine (looped, kA).isPlaying());
    EXPECT_FALSE (rig.bankEngine (downstream, kA).isPlaying());
    EXPECT_EQ (rig.block (downstream).bankNote[kA], -1);
}

TEST_F (InternalNotes, RecordsKeptByBlockIndexFollowTheirBlocksWhenTheListIsReordered)
{
    const int source = rig.addBlock();
    const int polyphonic = rig.addBlock();
    const int authorised = rig.addBlock();
    const int passing = rig.addBlock();
    // Keeps the source out of the way of the external note below, which is meant for the void
    // block alone.
    rig.block (source).state.stepFx.midiInChannel = -1;
    makePolyphonic (rig.block (polyphonic));
    listenToPattern (rig.block (polyphonic), source);
    rig.block (authorised).state.stepFx.midiInChannel = -1;
    makeVoid (rig.block (passing));

    noteOn (polyphonic, source, 64);
    rig.coordinator.handleAuthorizedInternalPatternNote (authorised, source, -1, -1, true, 62, 100);
    rig.coordinator.handleExternalNoteOn (60, 100, 1); // held by the void block
    ASSERT_TRUE (rig.bankEngine (polyphonic, kA).isPlaying());
    ASSERT_TRUE (rig.mainEngine (authorised).isPlaying());

    // The list turns round: old index i is now 3 - i.
    std::reverse (rig.blocks.begin(), rig.blocks.end());
    rig.coordinator.wireAllEngineCallbacks();
    // The position in the vector is the old index and the value the new one, so the source moves
    // from 0 to 3 and the void block from 3 to 0. The list must already be in its new order when
    // the records are translated.
    rig.coordinator.remapBlockIndices ({3, 2, 1, 0});
    const auto now = [] (int oldIndex) { return 3 - oldIndex; };
    listenToPattern (rig.block (now (polyphonic)), now (source)); // the link follows, as the processor moves it

    rig.coordinator.releaseInternalDestinationsForSource (now (source), -1);
    EXPECT_FALSE (rig.bankEngine (now (polyphonic), kA).isPlaying());
    EXPECT_FALSE (rig.mainEngine (now (authorised)).isPlaying());

    // Forgets the note-on that was passed before the move. The note-off must then come out under
    // the void block's new index, 0; a held-note record still using 3 would send it to the wrong
    // block.
    rig.voidNotes.clear();
    rig.coordinator.handleExternalNoteOff (60, 1);
    EXPECT_EQ (rig.voidNotes, (std::vector<CoordinatorRig::VoidNote>{{now (passing), false, 60, 0}}));
}

TEST_F (InternalNotes, RecordsOfABlockThatLeftTheListAreForgotten)
{
    const int source = rig.addBlock();
    const int polyphonic = rig.addBlock();
    makePolyphonic (rig.block (polyphonic));
    listenToPattern (rig.block (polyphonic), source);
    // The authorised call on a polyphonic block leaves two kinds of record, the bank's source
    // fields and the list of authorised sources. Both have to lose the source when it goes.
    rig.coordinator.handleAuthorizedInternalPatternNote (polyphonic, source, -1, -1, true, 64, 100);
    ASSERT_EQ (rig.block (polyphonic).bankSourceBlock[kA], source);

    rig.blocks.erase (rig.blocks.begin() + source);
    // -1 marks a block that has left the list, and the polyphonic block moves from 1 to 0. If its
    // bank kept the old source number 0, it would now name the block itself.
    rig.coordinator.remapBlockIndices ({-1, 0});

    EXPECT_EQ (rig.block (0).bankSourceBlock[kA], -1);
    // Emptied to kNoSourceBank and not to -1, since -1 as a source bank is a real value: the main
    // engine.
    EXPECT_EQ (rig.block (0).bankSourceBank[kA], BlockEngine::kNoSourceBank);
    EXPECT_TRUE (rig.coordinator.getAuthorisedRouteSources().empty());
}

//======================================================================================================================
// Trig Cycle restarts

class TrigCycleChain : public InternalNotes
{
protected:
    // Starts a trigger-mode block from its source and moves it off its first step.
    void startAwayFromTheFirstStep (int block, int source)
    {
        noteOn (block, source, 60);
        // A failed ASSERT in a helper only returns from the helper, so the calling test would
        // still go on to its own checks.
        ASSERT_TRUE (rig.mainEngine (block).isPlaying());
        rig.mainEngine (block).setCurrentStepIndex (3);
    }

    // Both conditions matter. A released engine is stopped as well but keeps its step, whereas a
    // restarted one is stopped and back at step 0, ready for its next trigger.
    bool restarted (PlaybackEngine& engine) { return !engine.isPlaying() && engine.getState().stepIndex == 0; }
};

TEST_F (TrigCycleChain, AnExternalStartRestartsTrigCyclePatternsDownstreamButNotTrigFree)
{
    // The key ranges keep the roles apart: external note 64 lies within 60 to 72 but not within 21
    // to 40, so it starts this block only. Internal notes are not held to the range, as note 60
    // still starts the listeners.
    const int started = rig.addBlock (60, 72);
    const int cycle = rig.addBlock (21, 40);
    const int cycleOfCycle = rig.addBlock (21, 40);
    const int trigFree = rig.addBlock (21, 40);
    listenToPattern (rig.block (cycle), started);
    listenToPattern (rig.block (cycleOfCycle), cycle);
    listenToPattern (rig.block (trigFree), started);
    setStoredPlayMode (rig.block (started), kStoredTrigCycle);
    setStoredPlayMode (rig.block (cycle), kStoredTrigCycle);
    setStoredPlayMode (rig.block (cycleOfCycle), kStoredTrigCycle);
    setStoredPlayMode (rig.block (trigFree), kStoredTrigFree);
    startAwayFromTheFirstStep (cycle, started);
    startAwayFromTheFirstStep (cycleOfCycle, cycle);
    startAwayFromTheFirstStep (trigFree, started);
    // Plants a route entry for note 60 by hand, to show that a restart also clears the notes the
    // block remembers and not just its step position.
    rig.block (cycle).matrixPolyNoteBank[60] = kB;

    rig.coordinator.handleExternalNoteOn (64, 100, 1);

    EXPECT_TRUE (restarted (rig.mainEngine (cycle)));
    EXPECT_EQ (rig.mainEngine (cycle).getHeldNote(), -1);
    EXPECT_EQ (rig.block (cycle).matrixPolyNoteBank[60], -1);
    // Reached through the first listener, so the walk goes on past the direct listeners of the
    // started block.
    EXPECT_TRUE (restarted (rig.mainEngine (cycleOfCycle)));
    EXPECT_TRUE (rig.mainEngine (trigFree).isPlaying());
    EXPECT_EQ (rig.mainEngine (trigFree).getState().stepIndex, 3);
    EXPECT_TRUE (rig.mainEngine (started).isPlaying()); // the started block itself is never restarted
}

TEST_F (TrigCycleChain, APolyphonicListenerRestartsTheBanksFollowingThePatternNotAnOwnInputBank)
{
    const int started = rig.addBlock (60, 72);
    const int block = rig.addBlock (21, 40);
    auto& poly = rig.block (block);
    makePolyphonic (poly);
    listenToPattern (poly, started);
    // Bank C leaves the pattern's input for channel 7. The three notes from the started block
    // therefore land in A, B and D.
    setSeparateBankInput (poly, kC, 7);
    setStoredPlayMode (poly, kStoredTrigCycle);
    for (const int note : {60, 62, 64})
        noteOn (block, started, note);
    rig.coordinator.handleExternalNoteOn (30, 100, 7); // C takes channel 7 itself
    ASSERT_EQ (poly.bankNote, (BankNotes{60, 62, 30, 64}));
    // Moves all four banks off step 0, so that C, still at step 2 afterwards, is shown to have
    // been left alone.
    for (int bank = kA; bank <= kD; ++bank)
        rig.bankEngine (block, bank).setCurrentStepIndex (2);

    rig.coordinator.handleExternalNoteOn (66, 100, 1);

    for (const int bank : {kA, kB, kD})
        EXPECT_TRUE (restarted (rig.bankEngine (block, bank))) << bank;
    EXPECT_TRUE (rig.bankEngine (block, kC).isPlaying());
    EXPECT_EQ (rig.bankEngine (block, kC).getState().stepIndex, 2);
    EXPECT_EQ (poly.bankNote, (BankNotes{-1, -1, 30, -1}));
}

TEST_F (TrigCycleChain, ARoutingCycleEndsAndAnOwnInputBankRestartsAlone)
{
    // The started block feeds bank A of the first listener on its own input; the first listener's pattern
    // follows the second listener, which follows the first: a cycle.
    const int started = rig.addBlock (60, 72);
    const int first = rig.addBlock (21, 40);
    const int second = rig.addBlock (21, 40);
    auto& poly = rig.block (first);
    makePolyphonic (poly);
    listenToPattern (poly, second);
    setSeparateBankInput (poly, kA, kPatternInput, started);
    listenToPattern (rig.block (second), first);
    setStoredPlayMode (poly, kStoredTrigCycle);
    setStoredPlayMode (rig.block (second), kStoredTrigCycle);
    // Bank A has its own input, so its note must come by the separated call; the plain call below
    // reaches bank B through the pattern's link.
    rig.coordinator.handleSeparatedInternalPatternBankNote (first, started, -1, -1, kA, true, 60, 100);
    noteOn (first, second, 62); // bank B, through the pattern's input
    startAwayFromTheFirstStep (second, first);
    rig.bankEngine (first, kA).setCurrentStepIndex (3);
    rig.bankEngine (first, kB).setCurrentStepIndex (3);

    rig.coordinator.handleExternalNoteOn (64, 100, 1);

    EXPECT_TRUE (restarted (rig.bankEngine (first, kA)));
    // The walk goes from the started block to bank A, then to the second listener, which leads
    // back to the first. The first has been handled by then, so the walk ends there and bank B,
    // which follows the second listener, stays at step 3.
    EXPECT_EQ (rig.bankEngine (first, kB).getState().stepIndex, 3); // reached through bank A only
    EXPECT_TRUE (restarted (rig.mainEngine (second)));
}

TEST_F (TrigCycleChain, NothingIsRestartedWithoutAStartedBlock)
{
    const int source = rig.addBlock (60, 72);
    const int listener = rig.addBlock (21, 40);
    listenToPattern (rig.block (listener), source);
    setStoredPlayMode (rig.block (listener), kStoredTrigCycle);
    startAwayFromTheFirstStep (listener, source);

    rig.coordinator.resetTrigCycleDescendantsForExternalStart ({});
    // With two blocks in the list, -1 and 7 both lie outside it, so they have to be skipped
    // without restarting anything.
    rig.coordinator.resetTrigCycleDescendantsForExternalStart ({-1, 7});
    // Note 30 does lie within the listener's 21 to 40, but the listener takes its notes from a
    // pattern and not from MIDI, so it is not started either.
    rig.coordinator.handleExternalNoteOn (30, 100, 1); // outside the source's range: nothing starts

    EXPECT_EQ (rig.mainEngine (listener).getState().stepIndex, 3);
    EXPECT_TRUE (rig.mainEngine (listener).isPlaying());
}
} // namespace
