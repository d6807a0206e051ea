/*
 * Checks list operations by setting up blocks, calling one processor method and then comparing
 * block states, the retirement maps and the events the host received. Most tests share a fixture
 * that owns one offline host and a reference to its processor, and they write links and names
 * straight into the block states. Links between blocks are held as indexes, which shift when the
 * list changes, while the retirement maps use ids, so the ids are read before a removal. The last
 * group sounds a chord, takes its block away in four different ways and looks for the note-offs in
 * the next rendered block.
 */
#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <string>

// The processor's block list: adding, removing with link renumbering and retirement, a block's range, names and
// comment, the id lookup, and that a block made or destroyed while the processor runs neither waits for the host's
// next prepareToPlay nor leaves a note hanging.

namespace
{
using namespace velmo::test;

// As an input channel this value selects the notes of another block, whose index stands in
// internalMidiSourceBlock beside it.
constexpr int kPatternInput = 1000;

// Block `index` plays the notes of block `source`; with `bank` 0..3 only that bank does, through its own input.
void feedFrom (VelmoAudioProcessor& processor, int index, int source, int bank = -1)
{
    // A link for the whole block is stored twice, in the StepFX pattern and in the block state.
    // Both copies are written here because the removal test expects both to be renumbered.
    auto& stepFx = processor.blocks[(size_t) index]->state.stepFx;
    if (bank < 0)
    {
        stepFx.midiInChannel = kPatternInput;
        stepFx.internalMidiSourceBlock = source;
        processor.blocks[(size_t) index]->state.internalMidiSourceBlock = source;
        return;
    }
    // A bank's source counts only while separateMidiInput is set, so the flag, the channel and the
    // source are written together.
    auto& bankData = stepFx.banks[(size_t) bank];
    bankData.separateMidiInput = true;
    bankData.midiInOverrideChannel = kPatternInput;
    bankData.internalMidiSourceBlock = source;
}

// An id stays with its block when the indexes shift, so a test can follow one block through a
// removal or a reordering.
std::uint64_t idOf (VelmoAudioProcessor& processor, int index)
{
    return processor.blocks[(size_t) index]->state.blockId;
}

class ProcessorBlockList : public ::testing::Test
{
protected:
    // Blocks 0..count-1, the first being the processor's default block.
    void makeBlocks (int count)
    {
        // The loop counts the default block too: makeBlocks (3) on a fresh processor appends two.
        // A list that is already long enough is left as it is.
        while ((int) rig.processor->blocks.size() < count)
            rig.appendBlock();
    }

    ProcessorHost rig;
    // Bound from rig, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    VelmoAudioProcessor& processor = *rig.processor;
};

TEST_F (ProcessorBlockList, AnAddedBlockIsNamedAfterTheNewBlockCountAndLiesOnTheLaneOfItsIndex)
{
    makeBlocks (2);
    // The focus is moved off 0 so that the check at the end can tell an untouched focus from one
    // reset to 0 or moved to the new block.
    processor.focusedBlockIndex = 1;

    // addBlock returns the new block's index. Names count from one, so index 2 becomes "New
    // Pattern 3".
    EXPECT_EQ (processor.addBlock (72, 60), 2);

    const auto& state = rig.block (2).state;
    EXPECT_EQ (state.name, "New Pattern 3");
    EXPECT_EQ (state.blockName, "New Pattern 3");
    EXPECT_EQ (state.laneIndex, 2);
    EXPECT_TRUE (state.active);
    // The lower limit lies above the upper one on purpose: addBlock neither swaps nor clamps them.
    EXPECT_EQ (state.noteMin, 72) << "the range is stored as given";
    EXPECT_EQ (state.noteMax, 60);
    ASSERT_EQ (state.intervalPattern.rows.size(), 1u) << "the Init pattern";
    EXPECT_EQ (state.intervalPattern.rows[0].semitones, 1);
    EXPECT_TRUE (processor.hasPatternBlocks);
    EXPECT_EQ (processor.focusedBlockIndex, 1);

    // Past the fourth lane the lane is still the index.
    processor.addBlock (21, 108);
    // Three blocks stood before these two calls, so they take the indexes 3 and 4. The last one
    // lies on lane 4 and is the fifth by count.
    processor.addBlock (21, 108);
    EXPECT_EQ (rig.block (4).state.laneIndex, 4);
    EXPECT_EQ (rig.block (4).state.name, "New Pattern 5");
}

// A block added between two audio blocks plays in the next ones at the running rate, as MIDI.
TEST (ProcessorBlockListInAHost, ABlockAddedWhileRunningPlaysAtTheHostsRateWithoutAnotherPrepare)
{
    // Differs from 44100 so that an engine prepared at another rate shows in the step length: a
    // quarter note takes 24000 samples here.
    constexpr double sampleRate = 48000.0;
    ProcessorHost rig (sampleRate, 64);
    // Keeps the default block away from key 64, so that the notes checked below come from the
    // added block alone.
    rig.block (0).state.noteMax = 40;
    rig.renderBlocks (3);

    const int added = rig.processor->addBlock (60, 108);
    EXPECT_TRUE (rig.mainEngine (added).isMidiOutputEnabled());

    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));
    // Two seconds at 120 BPM hold four quarter notes, enough for the three steps compared below.
    rig.renderUntil (rig.host.getSamplePosition() + (std::int64_t) sampleRate * 2);

    const auto notes = eventsOfKind (rig.events(), {HostEvent::Kind::noteOn});
    ASSERT_GE (notes.size(), 3u);
    EXPECT_EQ (notes[0].data1, 64);
    EXPECT_EQ (notes[1].data1, 65);
    EXPECT_EQ (notes[2].data1, 66);
    // A quarter note at 120 BPM at the host's rate (an engine left at the default rate would take 22050 samples).
    EXPECT_NEAR ((double) (notes[2].sample - notes[1].sample), sampleRate / 2.0, 1.0);
}

// Removes block 1 from a list whose links point at it, past it and out of it. A link to the
// removed block becomes -1, a link to a block behind it drops by one, and the links that are lost
// are remembered by id.
TEST_F (ProcessorBlockList, RemovingABlockRetiresItAndRenumbersTheLinksThatFollowIt)
{
    makeBlocks (5);
    feedFrom (processor, 1, 0);                                             // the removed block's own input
    feedFrom (processor, 1, 4, 2);                                          // and its bank C's
    feedFrom (processor, 3, 1);                                             // fed by the removed block
    feedFrom (processor, 4, 2);                                             // fed by a block behind it
    feedFrom (processor, 2, 1, 0);                                          // bank A fed by the removed block
    feedFrom (processor, 0, 3, 3);                                          // bank D fed by a block behind it
    processor.blocks[2]->state.stepFx.banks[1].internalMidiSourceBlock = 3; // no own input: left alone
    // The last index, which no longer exists once four blocks are left.
    processor.focusedBlockIndex = 4;

    // Taken before the removal, since index 2 and those above it name other blocks afterwards.
    const std::array<std::uint64_t, 5> ids{idOf (processor, 0), idOf (processor, 1), idOf (processor, 2),
                                           idOf (processor, 3), idOf (processor, 4)};
    // The comment and the five rows mark the content, so that the restored copy can be told from a
    // freshly made block.
    processor.blocks[1]->state.userComment = "kept";
    processor.blocks[1]->state.intervalPattern.rows.resize (5);

    processor.removeBlock (1);

    ASSERT_EQ (processor.blocks.size(), 4u);
    EXPECT_EQ (idOf (processor, 1), ids[2]);
    ASSERT_EQ (processor.retiredBlocks.count (ids[1]), 1u);
    const auto retired = processor.retiredBlocks.at (ids[1]).restore();
    EXPECT_EQ (retired.blockId, ids[1]);
    EXPECT_EQ (retired.userComment, "kept");
    EXPECT_EQ (retired.intervalPattern.rows.size(), 5u);

    // From here on the indexes are the new ones: the old blocks 2, 3 and 4 now stand at 1, 2 and
    // 3, and block 0 has kept its place.
    const auto& third = rig.block (2).state; // was block 3, fed by the removed block
    EXPECT_EQ (third.stepFx.internalMidiSourceBlock, -1);
    EXPECT_EQ (third.internalMidiSourceBlock, -1);
    const auto& fourth = rig.block (3).state; // was block 4, fed by block 2
    EXPECT_EQ (fourth.stepFx.internalMidiSourceBlock, 1);
    EXPECT_EQ (fourth.internalMidiSourceBlock, 1);
    EXPECT_EQ (rig.block (1).state.stepFx.banks[0].internalMidiSourceBlock, -1);
    // The removal would have turned this 3 into 2 if the bank had its own input switched on, as
    // bank D of block 0 shows in the next check.
    EXPECT_EQ (rig.block (1).state.stepFx.banks[1].internalMidiSourceBlock, 3);
    EXPECT_EQ (rig.block (0).state.stepFx.banks[3].internalMidiSourceBlock, 2);

    // Two links are kept: the removed block's own source, and the source of old block 3, which was
    // the removed block. Old block 4 still has its source under a new index, so it has no entry.
    const std::map<std::uint64_t, std::uint64_t> expectedLinks{{ids[1], ids[0]}, {ids[3], ids[1]}};
    EXPECT_EQ (processor.retiredInternalMidiSources, expectedLinks);
    // Keyed by block id and bank number: bank C of the removed block listened to old block 4, and
    // bank A of old block 2 listened to the removed block.
    const std::map<std::pair<std::uint64_t, int>, std::uint64_t> expectedBankLinks{{{ids[1], 2}, ids[4]},
                                                                                   {{ids[2], 0}, ids[1]}};
    EXPECT_EQ (processor.retiredBankInternalMidiSources, expectedBankLinks);

    EXPECT_EQ (processor.focusedBlockIndex, 3) << "the focus is pulled back inside the list";
    EXPECT_TRUE (processor.hasPatternBlocks);
}

TEST_F (ProcessorBlockList, RemovingTheOnlyBlockLeavesTheMidiThroughState)
{
    processor.removeBlock (0);

    EXPECT_TRUE (processor.blocks.empty());
    EXPECT_FALSE (processor.hasPatternBlocks);
    // The focus is 0 even with no block in the list, so a valid-looking focus does not prove that
    // a block exists.
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (processor.retiredBlocks.size(), 1u);
    rig.renderBlocks (2); // an empty list still renders
}

// The pattern's name and uuid are stored for the block in each case; the three blocks differ in
// whether blockName is replaced too.
TEST_F (ProcessorBlockList, APatternIdentityNamesTheBlockWhenItHasNoNameOrIsFocused)
{
    makeBlocks (3);
    processor.focusedBlockIndex = 2;
    // Block 0 has a name and no focus, block 1 has neither, and block 2 has both, so the name of
    // block 0 is the one that must survive.
    rig.block (0).state.blockName = "Kept";
    rig.block (1).state.blockName = {};
    rig.block (2).state.blockName = "Replaced";

    for (int index = 0; index < 3; ++index)
        processor.setBlockPatternIdentity (index, "Pattern " + juce::String (index), "uuid-" + juce::String (index));

    EXPECT_EQ (rig.block (0).state.name, "Pattern 0");
    EXPECT_EQ (rig.block (0).state.uuid, "uuid-0");
    EXPECT_EQ (rig.block (0).state.blockName, "Kept");
    EXPECT_EQ (rig.block (1).state.blockName, "Pattern 1");
    EXPECT_EQ (rig.block (2).state.blockName, "Pattern 2");
    EXPECT_EQ (processor.currentPatternName, "Pattern 2") << "only the focused block is the current pattern";
    EXPECT_EQ (processor.currentPatternUuid, "uuid-2");
}

TEST_F (ProcessorBlockList, CommentsRangesAndIdsAreKeptPerBlock)
{
    makeBlocks (2);
    processor.setBlockUserComment (1, "second");
    // A reversed range, which has to come back unswapped, as it does from addBlock.
    processor.setBlockRange (1, 90, 30);

    EXPECT_EQ (processor.getBlockUserComment (1), "second");
    EXPECT_EQ (processor.getBlockUserComment (0), "");
    EXPECT_EQ (rig.block (1).state.noteMin, 90);
    EXPECT_EQ (rig.block (1).state.noteMax, 30);

    EXPECT_EQ (processor.blockIndexForId (idOf (processor, 1)), 1);
    EXPECT_EQ (processor.blockIndexForId (kInvalidBlockId), -1);
    // An id beyond the counter's present value, which none of the blocks carries.
    EXPECT_EQ (processor.blockIndexForId (blockIdCounter().load() + 10), -1);
    // Makes the id a duplicate, to fix which block the lookup gives: the lowest index wins.
    rig.block (1).state.blockId = idOf (processor, 0);
    EXPECT_EQ (processor.blockIndexForId (idOf (processor, 0)), 0) << "the first block with the id";
}

TEST_F (ProcessorBlockList, AnIndexOutsideTheListChangesNothing)
{
    makeBlocks (2);
    const auto before = std::make_unique<DeviceState>();
    processor.captureDeviceState (*before);

    // One below the list, one equal to its size, which is the first index past the end, and one
    // far outside.
    for (const int index : {-1, 2, 100})
    {
        processor.removeBlock (index);
        processor.setBlockRange (index, 1, 2);
        processor.setBlockPatternIdentity (index, "x", "y");
        processor.setBlockUserComment (index, "z");
        processor.resetBlockToInitPattern (index);
        EXPECT_EQ (processor.getBlockUserComment (index), "");
    }

    const auto after = std::make_unique<DeviceState>();
    processor.captureDeviceState (*after);
    // Compares the whole captured state, so a change to either block by any of the calls would
    // show.
    EXPECT_EQ (*after, *before);
    EXPECT_TRUE (processor.retiredBlocks.empty());
}

TEST_F (ProcessorBlockList, ResettingToInitKeepsWhatPlacesAndNamesTheBlock)
{
    // The reference is read again after the reset, so the reset has to work on this state in place
    // and not swap in another block.
    auto& state = rig.block (0).state;
    state.name = "Name";
    state.blockName = "Block";
    state.noteMin = 30;
    state.noteMax = 50;
    state.laneIndex = 2;
    state.userComment = "comment";
    state.intervalPattern.rows.resize (5);
    state.intervalPattern.fundamental.semitones = 7;
    state.intervalPattern.midiVelocityEnabled = false;
    state.sequenceSettings.clockSyncMode = 2;
    state.stepFx.liveBank = 3;

    processor.resetBlockToInitPattern (0);

    EXPECT_EQ (state.name, "Name");
    EXPECT_EQ (state.blockName, "Block");
    EXPECT_EQ (state.noteMin, 30);
    EXPECT_EQ (state.noteMax, 50);
    EXPECT_EQ (state.laneIndex, 2);
    EXPECT_EQ (state.userComment, "comment");
    // The velocity switch belongs to the interval pattern but is kept, while the rows and the
    // fundamental around it go back to Init.
    EXPECT_FALSE (state.intervalPattern.midiVelocityEnabled);
    EXPECT_EQ (state.intervalPattern.fundamental, IntervalPatternRow{});
    ASSERT_EQ (state.intervalPattern.rows.size(), 1u);
    EXPECT_EQ (state.intervalPattern.rows[0].semitones, 1);
    EXPECT_EQ (state.stepFx, StepFxPattern{});
    EXPECT_EQ (state.sequenceSettings, SequenceSettings{});
    // The per-bank copies of the sequence settings have to follow the reset as well; bank C stands
    // for them here.
    EXPECT_EQ (state.bankSequenceLayers[2], state.sequenceSettings);
    EXPECT_EQ (rig.mainEngine (0).getPatternSyncMode(), 0);
}

TEST_F (ProcessorBlockList, ANewZoneMapForgetsTheRoundRobinPositions)
{
    makeBlocks (2); // both over the whole keyboard: one zone
    // The key names the zone that note 60 falls in, and the behaviour map is indexed by it.
    const auto zone = processor.coordinator->combinationKeyForNote (60);
    std::map<std::string, int> zones{{zone, PlaybackCoordinator::kZoneRoundRobin}};
    processor.setMultiPatternBehaviours (zones);
    EXPECT_EQ (processor.multiPatternBehaviours, zones);

    // Playing a note in the round-robin zone creates a counter, so there is something to forget.
    processor.handleExternalNoteOn (60, 100, 1);
    ASSERT_FALSE (processor.coordinator->getRoundRobinCounters().empty());

    // The argument is the member that the call sets, so its entries must come through intact.
    // Setting an equal map still clears the counters.
    processor.setMultiPatternBehaviours (processor.multiPatternBehaviours); // its own map
    EXPECT_EQ (processor.multiPatternBehaviours, zones);
    EXPECT_TRUE (processor.coordinator->getRoundRobinCounters().empty());
}

// The routing state the processor keeps by block index (here a MIDI pool's held source) follows the blocks when the
// list loses or reorders them.
TEST_F (ProcessorBlockList, RoutingStateKeptByIndexFollowsItsBlock)
{
    makeBlocks (3);
    const auto firstId = idOf (processor, 0);
    const auto lastId = idOf (processor, 2);
    auto& held = processor.midiPoolRuntimes[0].heldSources;
    held[2] = true;

    // The held flag was set for index 2; its block moves to index 1 and the flag has to go with
    // it, leaving 2 clear.
    processor.removeBlock (1);
    EXPECT_TRUE (held[1]);
    EXPECT_FALSE (held[2]);

    PatternPresentation last;
    last.blockId = lastId;
    PatternPresentation first;
    first.blockId = firstId;
    // Lists the two remaining blocks in reverse order, so the held block moves from index 1 to 0.
    ASSERT_TRUE (processor.synchronizePatternPresentation ({last, first}));
    EXPECT_TRUE (held[0]);
    EXPECT_FALSE (held[1]);
}

//======================================================================================================================
// A block that leaves the list, destroyed or retired, ends its notes

enum class Destruction
{
    removedAndKeptForUndo, // the window's deletion: stopped, then retired out of every audio block
    presentationLeavesItOut,
    presetHasFewerPatterns,
    presetIsMidiThrough
};

class BlockLeavingTheList : public ::testing::TestWithParam<Destruction>
{
};

TEST_P (BlockLeavingTheList, SendsANoteOffForEveryNoteItSoundsInTheNextAudioBlock)
{
    ProcessorHost rig;
    auto& processor = *rig.processor;
    // Splits the keyboard at 60, so that key 64 starts the doomed block and leaves block 0 silent.
    rig.block (0).state.noteMax = 59;
    const int doomed = rig.appendBlock (60, 108);
    auto& doomedState = rig.block (doomed).state;
    doomedState.stepFx.midiOutChannel = 3;
    doomedState.sequenceSettings.stackBanks[0].entries = {{4, false}, {7, false}};
    for (auto& row : doomedState.intervalPattern.rows)
        row.stackBankA = 0; // a chord: three notes sound at once
    // The output channel and the chord were written straight into the state, so they are applied
    // to the block before it plays.
    processor.applyPlaybackSettingsToBlock (doomed);

    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));
    rig.renderBlocks (4);
    ASSERT_FALSE (soundingNotes (rig.events()).empty()) << "the block plays";

    switch (GetParam())
    {
    case Destruction::removedAndKeptForUndo:
        processor.stopPatternPlayback (doomed);
        processor.removeBlock (doomed);
        break;
    case Destruction::presentationLeavesItOut:
    {
        // The presentation names block 0 alone, with its range repeated, and the block it leaves
        // out drops off the list.
        PatternPresentation kept;
        kept.blockId = idOf (processor, 0);
        kept.noteMax = 59;
        processor.synchronizePatternPresentation ({kept});
        break;
    }
    case Destruction::presetHasFewerPatterns:
    case Destruction::presetIsMidiThrough:
    {
        auto state = std::make_unique<DeviceState>();
        processor.captureDeviceState (*state);
        // One block keeps block 0 and drops the doomed one; none at all makes the preset a
        // MIDI-through one.
        state->blocks.resize (GetParam() == Destruction::presetHasFewerPatterns ? 1 : 0);
        processor.applyPresetData (*state);
        break;
    }
    }
    // Holds for the empty preset too: applying it leaves one block in the list, unlike removing
    // the only block.
    ASSERT_EQ (processor.blocks.size(), 1u);

    // The position before rendering is the first sample of the next block, where the note-offs are
    // expected.
    const auto destroyedAt = rig.host.getSamplePosition();
    rig.renderBlock();
    EXPECT_TRUE (soundingNotes (rig.events()).empty());
    for (const auto& event : eventsBetween (rig.events(), destroyedAt, destroyedAt + 1))
        EXPECT_EQ (event.channel, 3);
    // The loop above passes when there are no events, so this check makes sure that some were
    // sent.
    EXPECT_FALSE (eventsBetween (rig.events(), destroyedAt, destroyedAt + 1).empty());
}

INSTANTIATE_TEST_SUITE_P (Ways, BlockLeavingTheList,
                          ::testing::Values (Destruction::removedAndKeptForUndo, Destruction::presentationLeavesItOut,
                                             Destruction::presetHasFewerPatterns, Destruction::presetIsMidiThrough),
                          [] (const auto& testInfo)
                          {
                              // The return type is deduced and has to be the same in each return,
                              // hence the explicit std::string in every case.
                              switch (testInfo.param)
                              {
                              case Destruction::removedAndKeptForUndo:
                                  return std::string ("RemovedAndKeptForUndo");
                              case Destruction::presentationLeavesItOut:
                                  return std::string ("PresentationLeavesItOut");
                              case Destruction::presetHasFewerPatterns:
                                  return std::string ("PresetHasFewerPatterns");
                              case Destruction::presetIsMidiThrough:
                                  return std::string ("PresetIsMidiThrough");
                              }
                              return std::string();
                          });
} // namespace
