/*
 * Starts notes through a pool, a madrigal or the internal pattern route, changes the block list
 * while those notes are held or still queued, then checks that they end, or arrive, under the new
 * indices. The fixture's changeList takes one entry per old block: its new index, or -1 for a
 * removed one. Pool and route events enter the processor directly under its lock, so no pattern
 * has to play to produce them. Notes routed inside the processor wait for runAsyncWork, so a list
 * change made before that call meets them in the queue.
 */
#include "processor/PluginProcessor.h"

#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <vector>

// The routing state kept by block index follows the block list when blocks are reordered or removed: pool sources,
// madrigal held targets and the queued notes. What a removed block can no longer end is ended at once.

namespace
{
using namespace velmo::test;

// Indices a test took before changeList are stale after it, so the tests spell out the new ones by
// hand.
class RoutingRemap : public ::testing::Test
{
protected:
    // Rebuilds the list in the new order (blocks mapped to -1 are destroyed), rewires the engines' callbacks and has
    // the routing state follow, as the block list's own operations do.
    void changeList (const std::vector<int>& newIndexOfOld)
    {
        auto& processor = rig.processor();
        {
            const ProcessorLock::ScopedLockType lock (processor.processorLock);
            // The new list has one slot per kept block, so the new indices must run from 0 without
            // gaps or repeats. With {0, -1, 1} two are kept, and old block 2 lands in slot 1.
            const auto kept = (size_t) std::count_if (newIndexOfOld.begin(), newIndexOfOld.end(),
                                                      [] (int index) { return index >= 0; });
            VelmoAudioProcessor::BlockList next (kept);
            for (size_t old = 0; old < newIndexOfOld.size(); ++old)
                if (newIndexOfOld[old] >= 0)
                    next[(size_t) newIndexOfOld[old]] = std::move (processor.blocks[old]);
            // Blocks mapped to -1 were not moved out, so they go with the old list here, still
            // under the lock.
            processor.blocks = std::move (next);
        }
        processor.wireMatrixCallbacks();
        // Comes last and gets the same map, when the blocks already sit at their new indices.
        processor.remapRoutingStateForBlockOrder (newIndexOfOld);
    }

    void poolEvent (int source, int voice, bool isNoteOn, int note)
    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        rig.processor().processMidiPoolSourceEvent ({source, voice, true, isNoteOn, note, isNoteOn ? 90 : 0, {}});
    }

    // Only hands the note over; a listening block has it after the next runAsyncWork.
    void route (int source, bool isNoteOn, int note)
    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        rig.processor().routeInternalPatternMidiNoteFromBlock (source, -1, isNoteOn, note, isNoteOn ? 90 : 0);
    }

    // Two pattern sources of pool 0 (OR, Held, Combine, out channel 5) at indices 1 and 2.
    void makePoolOfTwoBlocks()
    {
        first = rig.addPatternBlock (RoutingRig::kInputOff, RoutingRig::kNoOutput);
        second = rig.addPatternBlock (RoutingRig::kInputOff, RoutingRig::kNoOutput);
        MidiPoolState pool;
        pool.midiOutChannel = 5;
        // The pool names its sources by block id, which survives a move, but its runtime arrays
        // are indexed by block position and have to be remapped.
        pool.patternSourceBlockIds = {rig.block (first).state.blockId, rig.block (second).state.blockId};
        ASSERT_TRUE (rig.processor().setMidiPoolState (0, pool));
    }

    RoutingRig rig;
    int first = -1, second = -1;
};

TEST_F (RoutingRemap, APoolsSourcesFollowTheirBlocksSoANoteOffAfterAReorderStillEndsItsNote)
{
    makePoolOfTwoBlocks();
    const int voice = VelmoAudioProcessor::makePoolPatternVoiceToken (first, -1, -1);
    poolEvent (first, voice, true, 60);

    // Old block 1 goes to 2 and old 2 to 1, so the held flag has to move from slot 1 to slot 2.
    changeList ({0, 2, 1});
    const auto& runtime = rig.processor().midiPoolRuntimes[0];
    EXPECT_TRUE (runtime.heldSources[2]);
    EXPECT_FALSE (runtime.heldSources[1]);
    EXPECT_EQ (runtime.deliveredSourceIds[2][60], voice) << "the id stays: the patterns it reached know it";
    EXPECT_EQ (runtime.lastOutputSource, -1);

    // The release carries a token built from the new index 2, while the delivered id was built
    // from index 1; the note must end all the same.
    poolEvent (2, VelmoAudioProcessor::makePoolPatternVoiceToken (2, -1, -1), false, 60);
    // Nothing was rendered between the two events, so the note-on and its note-off come out in the
    // same block.
    const auto sent = rig.nextBlockNotesOn (5);
    EXPECT_EQ (RoutingRig::noteOnNotes (sent), (std::vector<int>{60}));
    EXPECT_EQ (RoutingRig::noteOffNotes (sent), (std::vector<int>{60}));
}

TEST_F (RoutingRemap, ARemovedPoolSourceEndsTheNotesThePoolPassedForItAndThePoolReleasesWhenNoSourceIsLeft)
{
    makePoolOfTwoBlocks();
    const int firstVoice = VelmoAudioProcessor::makePoolPatternVoiceToken (first, -1, -1);
    poolEvent (first, firstVoice, true, 60);
    poolEvent (second, VelmoAudioProcessor::makePoolPatternVoiceToken (second, -1, -1), true, 62);
    // Takes the two note-ons out first, so that the next block shows what the removal itself
    // sends.
    rig.nextBlockNotes();

    // The first source is destroyed while holding 60, and the second moves from 2 to 1. No
    // note-off is sent for 60; the remap has to produce it.
    changeList ({0, -1, 1});
    auto& processor = rig.processor();
    EXPECT_EQ (RoutingRig::noteOffNotes (rig.nextBlockNotesOn (5)), (std::vector<int>{60}));
    EXPECT_EQ (processor.midiPoolRuntimes[0].retiredSourceIds, (std::set<int>{firstVoice}))
        << "the second source still holds the pool open";

    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        // Stops the remaining source at its new index, which ends 62 and lets the pool forget the
        // retired voice.
        processor.handlePatternMidiPoolSourceStopped (1, -1);
    }
    EXPECT_EQ (RoutingRig::noteOffNotes (rig.nextBlockNotesOn (5)), (std::vector<int>{62}));
    EXPECT_TRUE (processor.midiPoolRuntimes[0].retiredSourceIds.empty());
}

TEST_F (RoutingRemap, MadrigalHeldTargetsFollowTheirMembersAndANoteFromARemovedSourceEndsAtOnce)
{
    const int memberA = rig.addVoidBlock (RoutingRig::kInputOff, 1);
    const int memberB = rig.addVoidBlock (RoutingRig::kInputOff, 1);
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, RoutingRig::kNoOutput);
    auto& processor = rig.processor();

    MadrigalState external;
    external.memberBlockIds = {rig.block (memberA).state.blockId};
    external.behaviourId = 2;
    external.midiInChannel = 0;
    MadrigalState fromPattern;
    fromPattern.memberBlockIds = {rig.block (memberB).state.blockId};
    fromPattern.midiInChannel = RoutingRig::kPatternInput;
    fromPattern.internalSourceBlockId = rig.block (source).state.blockId;
    processor.setMadrigalStates ({external, fromPattern});

    rig.noteOn (60, 1);
    // The host's 60 goes to member A and the pattern's 64 to member B, so each note shows whose
    // target was kept or ended.
    route (source, true, 64);
    rig.host.runAsyncWork();
    ASSERT_EQ (rig.block (memberA).transposedNoteStacks[60].size(), 1u);
    ASSERT_EQ (rig.block (memberB).transposedNoteStacks[64].size(), 1u);

    // Member A moves to the end; the pattern source leaves.
    changeList ({0, 2, 1, -1});
    rig.host.runAsyncWork();
    EXPECT_TRUE (rig.block (1).transposedNoteStacks[64].empty()) << "its source can no longer end it";

    rig.noteOff (60, 1);
    EXPECT_TRUE (rig.block (2).transposedNoteStacks[60].empty()) << "the note-off found member A at its new index";
    EXPECT_TRUE (processor.madrigalHeldTargets.empty());
}

TEST_F (RoutingRemap, QueuedNotesFollowTheirBlocksAndNotesOfARemovedBlockAreDropped)
{
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, RoutingRig::kNoOutput);
    ASSERT_EQ (rig.addPatternBlock (RoutingRig::kPatternInput, 2, source), 2) << "the listener";
    const int poly = rig.addPatternBlock (17, 3);
    auto& processor = rig.processor();
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        rig.block (poly).state.stepFx.midiInputHandling = 1;
    }

    route (source, true, 60);
    // Both notes are still queued when the list changes: one for the listener at 2, one for the
    // poly block at 3.
    processor.postMatrixPolyEvent (poly, 50, 90);

    // [0, source, listener, poly] becomes [0, poly, listener, source]; the link follows its block as the list's own
    // operations keep it.
    changeList ({0, 3, 2, 1});
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        rig.block (2).state.stepFx.internalMidiSourceBlock = 3;
    }
    rig.host.runAsyncWork();
    EXPECT_TRUE (rig.block (2).engine->isPlaying());
    EXPECT_EQ (rig.block (2).state.runtimeState.midiTransposeRoot, 60);
    const auto& banks = rig.block (1).bankNote;
    EXPECT_NE (std::find (banks.begin(), banks.end(), 50), banks.end()) << "the poly block, now at 1";

    route (3, true, 62); // queued for the listener, which then leaves
    // The listener at 2 is destroyed and the source moves from 3 into its place, so a queued note
    // still aimed at index 2 would start the wrong block.
    changeList ({0, 1, -1, 2});
    rig.host.runAsyncWork();
    EXPECT_FALSE (rig.block (2).engine->isPlaying()) << "the source, now where the listener was, heard nothing";
}
} // namespace
