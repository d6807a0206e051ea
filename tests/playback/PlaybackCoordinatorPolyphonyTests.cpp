/*
 * Checks how a polyphonic block shares incoming notes among its four banks: which bank a note
 * takes, which one it steals when none is free, and what its note-off lets go. The notes come from
 * MIDI channels, from the Global Matrix route and from other patterns, and each kind is found
 * again by records of its own. The tests compare those records with the engines, because a bank's
 * stored note, its lookup entries and its playback must change together when it is taken, stolen
 * or released. The allocation token tells a new allocation, which raises it, from a mere
 * retrigger, which does not.
 */
#include "playback/PlaybackCoordinator.h"

#include "support/BlockSettings.h"
#include "support/CoordinatorRig.h"

#include <gtest/gtest.h>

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
constexpr int kStoredTrigFree = 3;

// Counts by emptying the queue, so a second call only sees triggers that were added since the
// first.
int queuedTriggers (PlaybackEngine& engine)
{
    int count = 0;
    PlaybackEngine::TriggerRequest request;
    while (engine.dequeueTriggerRequest (request))
        ++count;
    return count;
}

// One polyphonic block over the whole keyboard, all four banks following the pattern's MIDI In 0.
class PolyphonicBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        block = rig.addBlock();
        poly().state.stepFx.midiInputHandling = 1;
    }

    // Looked up by index on each call, so no reference is held while a test changes the block
    // list.
    BlockEngine& poly() { return rig.block (block); }
    PlaybackEngine& bank (int index) { return rig.bankEngine (block, index); }
    // Returns a copy, which means that each comparison looks at the banks as they were at that
    // call.
    BankNotes bankNotes() { return poly().bankNote; }
    int rootOf (int index) { return bank (index).getSequence().steps.front().note; }
    unsigned tokenOf (int index) { return poly().bankAllocationTokens[(size_t) index].load(); }

    void noteOn (int note, int channel = 1) { rig.coordinator.handleExternalNoteOn (note, 100, channel); }
    void noteOff (int note, int channel = 1) { rig.coordinator.handleExternalNoteOff (note, channel); }

    CoordinatorRig rig;
    int block = -1;
};

//======================================================================================================================
// External notes

TEST_F (PolyphonicBlock, FourNotesTakeBanksAToDEachAtItsOwnRoot)
{
    for (const int note : {60, 64, 67, 71})
        noteOn (note);

    EXPECT_EQ (bankNotes(), (BankNotes{60, 64, 67, 71}));
    for (int index = kA; index <= kD; ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_TRUE (bank (index).isPlaying());
        EXPECT_EQ (rootOf (index), bankNotes()[(size_t) index]);
        EXPECT_EQ (bank (index).getHeldNote(), bankNotes()[(size_t) index]);
        // One allocation for each bank so far. A bank stolen later shows 2, which is how the tests
        // below recognise a steal or a fresh start.
        EXPECT_EQ (tokenOf (index), 1u);
        EXPECT_EQ (poly().bankChannel[(size_t) index], 1);
    }
    EXPECT_FALSE (rig.mainEngine (block).isPlaying());
    EXPECT_EQ (rig.auxiliaryNotes, (std::vector<int>{60, 64, 67, 71}));
    // The mask is reported once for each note and not once for the whole chord.
    EXPECT_EQ (rig.bankMaskChanges, (std::vector<int>{block, block, block, block}));
}

TEST_F (PolyphonicBlock, AFifthNoteStealsDAndTheStolenNotesNoteOffFindsNoBank)
{
    for (const int note : {60, 64, 67, 71, 72})
        noteOn (note);

    EXPECT_EQ (bankNotes(), (BankNotes{60, 64, 67, 72}));
    EXPECT_EQ (rootOf (kD), 72);
    EXPECT_EQ (tokenOf (kD), 2u);
    // The steal has to remove the lookup entry of the note it displaced. If 71 still pointed at D,
    // its late note-off would end 72, which is what the next step tries.
    EXPECT_EQ (poly().channelNoteBank[1][71], -1);

    noteOff (71);
    EXPECT_EQ (bankNotes(), (BankNotes{60, 64, 67, 72}));
    EXPECT_TRUE (bank (kD).isPlaying());

    noteOff (72);
    EXPECT_EQ (bankNotes(), (BankNotes{60, 64, 67, -1}));
    EXPECT_FALSE (bank (kD).isPlaying());
    EXPECT_TRUE (bank (kC).isPlaying());
}

TEST_F (PolyphonicBlock, BanksWithTheirOwnInputAreTriedFirstAndStolenFirst)
{
    setSeparateBankInput (poly(), kB, 3);

    // A is free and accepts any channel used here, yet 60 goes to B because banks with their own
    // input are tried first. The channel 4 notes then fill A, C and D.
    noteOn (60, 3); // B listens to channel 3 itself
    noteOn (61, 4); // B never takes channel 4
    noteOn (62, 4);
    noteOn (63, 4);
    EXPECT_EQ (bankNotes(), (BankNotes{61, 60, 62, 63}));

    noteOn (64, 4); // steals D, not B
    EXPECT_EQ (bankNotes(), (BankNotes{61, 60, 62, 64}));
    // Channel 3 suits all four banks, and all are taken. B is chosen ahead of D, although D is the
    // usual one to steal.
    noteOn (65, 3); // steals B: the own-input banks come first in the steal order too
    EXPECT_EQ (bankNotes(), (BankNotes{61, 65, 62, 64}));
}

TEST_F (PolyphonicBlock, TheSameNoteOnTwoChannelsTakesTwoBanksReleasedSeparately)
{
    // Lookup goes by channel and note together. With the note alone, the second note-on would look
    // like a repeat of the first and take no bank.
    noteOn (60, 1);
    noteOn (60, 2);
    EXPECT_EQ (bankNotes(), (BankNotes{60, 60, -1, -1}));

    noteOff (60, 2);
    EXPECT_EQ (bankNotes(), (BankNotes{60, -1, -1, -1}));
    EXPECT_TRUE (bank (kA).isPlaying());
    EXPECT_FALSE (bank (kB).isPlaying());

    noteOff (60, 1);
    EXPECT_EQ (bankNotes(), (BankNotes{-1, -1, -1, -1}));
    EXPECT_FALSE (bank (kA).isPlaying());
}

TEST_F (PolyphonicBlock, AnInactiveBankIsNeverTakenAndReactivatingItAllocatesNothing)
{
    rig.coordinator.setPatternBankActive (block, kB, false);
    for (const int note : {60, 64, 67, 71})
        noteOn (note);
    // The three active banks take 60, 64 and 67 as A, C and D. For 71 none is free, so D is stolen
    // while B stays empty.
    EXPECT_EQ (bankNotes(), (BankNotes{60, -1, 64, 71})); // 71 stole D
    EXPECT_FALSE (bank (kB).isPlaying());

    rig.coordinator.setPatternBankActive (block, kB, true);
    EXPECT_EQ (bankNotes(), (BankNotes{60, -1, 64, 71}));

    noteOn (72);
    EXPECT_EQ (bankNotes(), (BankNotes{60, 72, 64, 71}));
}

TEST_F (PolyphonicBlock, ARepeatedNoteOnAPlayingBankOnlyRetriggersIt)
{
    setStoredPlayMode (poly(), kStoredTrigFree);
    noteOn (60);
    // Set by hand as a marker: a fresh allocation puts the count back to 0, so finding 5
    // afterwards shows that the second note-on only retriggered.
    poly().bankStepCounts[kA].store (5);

    noteOn (60);
    EXPECT_EQ (tokenOf (kA), 1u);
    EXPECT_EQ (poly().bankStepCounts[kA].load(), 5);
    EXPECT_EQ (queuedTriggers (bank (kA)), 2);

    // A bank whose engine stopped meanwhile starts afresh for the same note.
    bank (kA).stop();
    noteOn (60);
    // The lookup still names bank A for note 60, but a stopped engine does not count as a repeat.
    // The note is allocated again, which raises the token to 2 and clears the step count.
    EXPECT_EQ (tokenOf (kA), 2u);
    EXPECT_EQ (poly().bankStepCounts[kA].load(), 0);
    EXPECT_EQ (bankNotes(), (BankNotes{60, -1, -1, -1}));
}

TEST_F (PolyphonicBlock, ClearingABanksAllocationFreesItAndKeepsItsToken)
{
    for (const int note : {60, 64, 67, 71})
        noteOn (note);
    poly().bankStepCounts[kD].store (3);

    // The argument is a bank index and not a mask. 9 lies past the last bank and is brought down
    // to D, so A, although it is bit 0 of 9, keeps its note.
    poly().clearBankRuntimeAllocation (9);

    EXPECT_EQ (bankNotes(), (BankNotes{60, 64, 67, -1}));
    EXPECT_EQ (poly().channelNoteBank[1][71], -1);
    EXPECT_EQ (poly().bankChannel[kD], -1);
    EXPECT_EQ (poly().bankStepCounts[kD].load(), 0);
    // Freeing a bank leaves the token alone; only an allocation raises it.
    EXPECT_EQ (tokenOf (kD), 1u);
    EXPECT_EQ (poly().channelNoteBank[1][67], kC);
}

TEST_F (PolyphonicBlock, ReleasingABlockNoteTellsTheBankAndReportsTheMask)
{
    noteOn (60);
    rig.clearRecords();

    rig.coordinator.releasePolyphonicBlock (block, 60, 1);
    EXPECT_EQ (bankNotes(), (BankNotes{-1, -1, -1, -1}));
    EXPECT_FALSE (bank (kA).isPlaying());
    EXPECT_EQ (rig.bankMaskChanges, std::vector<int>{block});

    // The mask is reported even if no bank held the note, so a listener to this event must accept
    // repeats without a change.
    rig.coordinator.releasePolyphonicBlock (block, 60, 1); // nothing left to release
    EXPECT_EQ (rig.bankMaskChanges, (std::vector<int>{block, block}));
}

TEST_F (PolyphonicBlock, AMissingBlockTakesNoNote)
{
    // The real block is index 0 and the null entry index 1. Together with -1 and 7 this covers
    // each kind of index that has no block behind it.
    rig.blocks.push_back (nullptr);
    for (const int missing : {-1, 1, 7})
    {
        EXPECT_EQ (rig.coordinator.allocatePolyBankMatchingInput (missing, 60, 1, false), -1);
        EXPECT_EQ (rig.coordinator.allocatePolyBankMatchingInternalSource (missing, 60, 0, -1, -1, true), -1);
        rig.coordinator.firePolyphonicBlock (missing, 60, 100, 1);
        rig.coordinator.handleMatrixPolyNote (missing, true, 60, 100);
        rig.coordinator.releasePolyphonicBlock (missing, 60, 1);
    }
    EXPECT_TRUE (rig.auxiliaryNotes.empty());
    EXPECT_TRUE (rig.bankMaskChanges.empty());
}

//======================================================================================================================
// Global Matrix route notes

TEST_F (PolyphonicBlock, ARouteNoteFindsNoBankWhenNoBankTakesTheRoute)
{
    // All banks follow the pattern's MIDI input, and none has the route as its input, so the note
    // is dropped without any report.
    rig.coordinator.handleMatrixPolyNote (block, true, 60, 100);

    EXPECT_EQ (bankNotes(), (BankNotes{-1, -1, -1, -1}));
    EXPECT_FALSE (bank (kA).isPlaying());
    EXPECT_TRUE (rig.auxiliaryNotes.empty());
    EXPECT_TRUE (rig.bankMaskChanges.empty());
}

TEST_F (PolyphonicBlock, RouteNotesTakeTheRouteBanksAndTheirNoteOffsReleaseThem)
{
    // 17 is the input value for the route. Notes taken this way have no channel, so their bank is
    // looked up in routeNoteBank and bankChannel stays at -1.
    poly().state.stepFx.midiInChannel = 17;

    rig.coordinator.handleMatrixPolyNote (block, true, 60, 100);
    rig.coordinator.handleMatrixPolyNote (block, true, 64, 100);

    EXPECT_EQ (bankNotes(), (BankNotes{60, 64, -1, -1}));
    EXPECT_EQ (poly().routeNoteBank[64], kB);
    EXPECT_EQ (poly().bankChannel[kB], -1);
    EXPECT_EQ (rootOf (kB), 64);
    EXPECT_EQ (poly().state.runtimeState.midiTransposeRoot, 64);
    EXPECT_EQ (rig.auxiliaryNotes, (std::vector<int>{60, 64}));

    rig.coordinator.handleMatrixPolyNote (block, false, 60, 0);
    EXPECT_EQ (bankNotes(), (BankNotes{-1, 64, -1, -1}));
    EXPECT_FALSE (bank (kA).isPlaying());
    EXPECT_TRUE (bank (kB).isPlaying());
}

TEST_F (PolyphonicBlock, StealingABankLeavesAnotherBanksRouteNoteToItsNoteOff)
{
    // A takes channel notes, D the route; B and C are off, so a second channel note must steal A.
    rig.coordinator.setPatternBankActive (block, kB, false);
    rig.coordinator.setPatternBankActive (block, kC, false);
    // Only D takes the route, and with B and C off only A is left for channel notes, which forces
    // the steal.
    setSeparateBankInput (poly(), kD, 17);

    rig.coordinator.handleMatrixPolyNote (block, true, 60, 100);
    noteOn (60);
    // 64 displaces the channel note 60 in A while D holds the same pitch from the route. The
    // cleanup must go by bank: wiping every entry for pitch 60 would leave D with no way to find
    // its note-off.
    noteOn (64);
    EXPECT_EQ (bankNotes(), (BankNotes{64, -1, -1, 60}));

    rig.coordinator.handleMatrixPolyNote (block, false, 60, 0);
    EXPECT_EQ (bankNotes(), (BankNotes{64, -1, -1, -1}));
    EXPECT_FALSE (bank (kD).isPlaying());
}

//======================================================================================================================
// Notes from other patterns

TEST (PolyphonicInternalAllocation, InternalNotesTakeTheFollowingBanksThenStealDNeverAnOwnInputBank)
{
    CoordinatorRig rig;
    const int source = rig.addBlock();
    const int block = rig.addBlock();
    auto& poly = rig.block (block);
    poly.state.stepFx.midiInputHandling = 1;
    poly.state.stepFx.midiInChannel = 1000;
    poly.state.stepFx.internalMidiSourceBlock = source;
    // Gives B a different source, so notes from the block's source skip it, even when the other
    // banks are full.
    setSeparateBankInput (poly, kB, 1000, 5);

    for (const int note : {60, 62, 64, 65})
        rig.coordinator.handleInternalPatternNote (block, source, -1, 0, true, note, 100);

    // 60, 62 and 64 take A, C and D, then 65 steals D. This explains the token of 2 for D below.
    EXPECT_EQ (poly.bankNote, (BankNotes{60, -1, 62, 65}));
    EXPECT_EQ (poly.bankSourceNote, (BankNotes{60, -1, 62, 65}));
    EXPECT_EQ (poly.bankSourceBlock, (BankNotes{source, -1, source, source}));
    // B shows -2 because it has had no source, while -1 in the others means the main engine of the
    // source.
    EXPECT_EQ (poly.bankSourceBank, (BankNotes{-1, -2, -1, -1}));
    EXPECT_EQ (poly.bankSourceLane, (BankNotes{0, -1, 0, 0}));
    EXPECT_EQ (rig.bankEngine (block, kD).getSequence().steps.front().note, 65);
    EXPECT_EQ (poly.bankAllocationTokens[kD].load(), 2u);
    EXPECT_FALSE (rig.bankEngine (block, kB).isPlaying());
}

TEST (PolyphonicInternalAllocation, AnInternalNoteStealingAnExternalNotesBankClearsOnlyThatBanksEntries)
{
    CoordinatorRig rig;
    const int block = rig.addBlock();
    auto& poly = rig.block (block);
    poly.state.stepFx.midiInputHandling = 1;
    // Fills all four banks from channel 2, with 71 in D, so the internal note that follows can
    // only get in by stealing.
    for (const int note : {60, 64, 67, 71})
        rig.coordinator.handleExternalNoteOn (note, 100, 2);

    // Authorised: the block's own input (0) names no pattern, but a madrigal may still hand it a note.
    rig.coordinator.handleAuthorizedInternalPatternNote (block, 2005, -1, -1, true, 72, 100);

    EXPECT_EQ (poly.bankNote, (BankNotes{60, 64, 67, 72}));
    EXPECT_EQ (poly.channelNoteBank[2][71], -1);
    EXPECT_EQ (poly.channelNoteBank[2][67], kC);
    // An internal note has no channel, so the old 2 must not stay behind in the bank that was
    // taken over.
    EXPECT_EQ (poly.bankChannel[kD], -1);

    rig.coordinator.handleExternalNoteOff (71, 2); // its bank went to the internal note
    EXPECT_TRUE (rig.bankEngine (block, kD).isPlaying());
}
} // namespace
