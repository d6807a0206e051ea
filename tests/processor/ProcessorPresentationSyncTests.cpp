#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

// The editor's arrangement brought into the block list by block id: blocks keep their engines and state wherever
// they move, retired blocks come back whole, unknown ids make blocks, blocks left out go, and the links and matrix
// source values that name blocks by index follow them.

namespace
{
using namespace velmo::test;

constexpr int kPatternInput = 1000;

class PresentationSync : public ::testing::Test
{
protected:
    PresentationSync()
    {
        while (processor.blocks.size() < 3)
            rig.appendBlock();
        for (int index = 0; index < 3; ++index)
        {
            ids.push_back (block (index).state.blockId);
            engines.push_back (processor.blocks[(size_t) index].get());
        }
    }

    BlockEngine& block (int index) { return *processor.blocks[(size_t) index]; }

    // The arrangement as it stands, one record per block.
    std::vector<PatternPresentation> arrangement()
    {
        std::vector<PatternPresentation> list;
        for (auto& blockEngine : processor.blocks)
        {
            PatternPresentation record;
            record.blockId = blockEngine->state.blockId;
            record.noteMin = blockEngine->state.noteMin;
            record.noteMax = blockEngine->state.noteMax;
            record.laneIndex = blockEngine->state.laneIndex;
            list.push_back (record);
        }
        return list;
    }

    static PatternPresentation recordFor (std::uint64_t id)
    {
        PatternPresentation record;
        record.blockId = id;
        return record;
    }

    void feedFrom (int index, int source)
    {
        auto& state = block (index).state;
        state.stepFx.midiInChannel = kPatternInput;
        state.stepFx.internalMidiSourceBlock = source;
        state.internalMidiSourceBlock = source;
    }

    void feedBankFrom (int index, int bank, int source)
    {
        auto& bankData = block (index).state.stepFx.banks[(size_t) bank];
        bankData.separateMidiInput = true;
        bankData.midiInOverrideChannel = kPatternInput;
        bankData.internalMidiSourceBlock = source;
    }

    int sourceOf (int index) { return block (index).state.stepFx.internalMidiSourceBlock; }

    ProcessorHost rig;
    VelmoAudioProcessor& processor = *rig.processor;
    std::vector<std::uint64_t> ids;
    std::vector<BlockEngine*> engines;
};

TEST_F (PresentationSync, TheSameBlocksInTheSameOrderOnlyTakeTheArrangementsFields)
{
    block (1).state.name = "Pattern name";
    auto list = arrangement();
    auto& record = list[1];
    record.patternType = 1;
    record.noteMin = 40;
    record.noteMax = 50;
    record.laneIndex = 3;
    record.active = false;
    record.patchFile = "/patterns/Bass.vlm";
    record.displayName = "Bass";
    list[2].displayName = {};
    block (2).state.name = "Unnamed keeps this";

    EXPECT_FALSE (processor.synchronizePatternPresentation (list));

    for (int index = 0; index < 3; ++index)
        EXPECT_EQ (processor.blocks[(size_t) index].get(), engines[(size_t) index]);
    const auto& state = block (1).state;
    EXPECT_EQ (state.patternType, 1);
    EXPECT_EQ (state.noteMin, 40);
    EXPECT_EQ (state.noteMax, 50);
    EXPECT_EQ (state.laneIndex, 3);
    EXPECT_FALSE (state.active);
    EXPECT_EQ (state.patchFile, "/patterns/Bass.vlm");
    EXPECT_EQ (state.blockName, "Bass");
    EXPECT_EQ (state.name, "Bass");
    EXPECT_EQ (block (2).state.blockName, "");
    EXPECT_EQ (block (2).state.name, "Unnamed keeps this") << "an empty display name leaves the pattern name";
    EXPECT_TRUE (processor.hasPatternBlocks);
}

TEST_F (PresentationSync, SwappedBlocksKeepTheirEnginesStateLinksAndSourceValues)
{
    feedFrom (2, 0);
    feedBankFrom (1, 3, 0);
    block (0).state.userComment = "first";
    processor.focusedBlockIndex = 0;
    processor.publishMatrixNoteSource (0, true, 127);
    processor.publishMatrixCcSource (0, 5, 127);
    processor.publishMatrixNoteSource (1, true, 0);

    auto list = arrangement();
    std::swap (list[0], list[1]);
    EXPECT_TRUE (processor.synchronizePatternPresentation (list));

    EXPECT_EQ (processor.blocks[0].get(), engines[1]);
    EXPECT_EQ (processor.blocks[1].get(), engines[0]);
    EXPECT_EQ (block (1).state.userComment, "first");
    EXPECT_EQ (sourceOf (2), 1) << "the link follows its source to its new index";
    EXPECT_EQ (block (2).state.internalMidiSourceBlock, 1);
    EXPECT_EQ (block (0).state.stepFx.banks[3].internalMidiSourceBlock, 1);
    EXPECT_EQ (processor.focusedBlockIndex, 1) << "the focus follows its block";

    const auto& values = processor.sourceValues;
    EXPECT_EQ (values.patternNoteSourceValues[1].load(), 1.0f);
    EXPECT_EQ (values.patternNoteEventCounts[1].load(), 1);
    EXPECT_EQ (values.patternLaneSourceValues[1][5].load(), 1.0f);
    EXPECT_EQ (values.patternNoteSourceValues[0].load(), 0.0f);
    EXPECT_EQ (values.patternNoteEventCounts[0].load(), 1);
    EXPECT_EQ (values.patternLaneSourceValues[0][5].load(), 0.0f);
}

TEST_F (PresentationSync, ARemovedBlockComesBackWholeWithTheLinksToAndFromIt)
{
    feedFrom (1, 0); // the removed block is fed by block 0
    feedFrom (2, 1); // and feeds block 2
    feedBankFrom (0, 2, 1);
    block (1).state.userComment = "removed";
    block (1).state.intervalPattern.rows.resize (4);

    processor.removeBlock (1);
    ASSERT_EQ (processor.blocks.size(), 2u);
    EXPECT_EQ (sourceOf (1), -1);
    EXPECT_FALSE (processor.synchronizePatternPresentation (arrangement())) << "the editor's next sync";
    EXPECT_EQ (processor.retiredBlocks.size(), 1u);

    // The undo puts it back first, with new engines that play its pattern.
    auto list = arrangement();
    list.insert (list.begin(), recordFor (ids[1]));
    EXPECT_TRUE (processor.synchronizePatternPresentation (list));

    ASSERT_EQ (processor.blocks.size(), 3u);
    EXPECT_EQ (block (0).state.blockId, ids[1]);
    EXPECT_GT (block (0).engine->getStepCount(), 0) << "compiled";
    EXPECT_FALSE (block (0).engine->isPlaying()) << "silent until a key starts it";
    EXPECT_EQ (block (0).state.userComment, "removed");
    EXPECT_EQ (block (0).state.intervalPattern.rows.size(), 4u);
    EXPECT_EQ (sourceOf (0), 1) << "its own input: the old block 0, now at 1";
    EXPECT_EQ (sourceOf (2), 0) << "the block it fed listens to it again";
    EXPECT_EQ (block (1).state.stepFx.banks[2].internalMidiSourceBlock, 0);
    EXPECT_TRUE (processor.retiredBlocks.empty());
    EXPECT_TRUE (processor.retiredInternalMidiSources.empty());
    EXPECT_TRUE (processor.retiredBankInternalMidiSources.empty());
    EXPECT_TRUE (block (0).engine->isMidiOutputEnabled());

    // Removed once more, it is retired once.
    processor.removeBlock (0);
    EXPECT_EQ (processor.retiredBlocks.size(), 1u);
    EXPECT_EQ (processor.retiredBlocks.at (ids[1]).restore().userComment, "removed");
}

// A link that waits for its removed source comes back only to a listener whose input still names a pattern: an input
// chosen meanwhile stands and ends the link. A madrigal member's own input, kept aside, takes the source by id while
// the madrigal's input plays on.
TEST_F (PresentationSync, AWaitingLinkComesBackOnlyToAnInputThatStillNamesAPattern)
{
    struct LinkCase
    {
        const char* what;
        std::function<void (PatternState&)> meanwhile; // what happens to the listener (block 2) while 1 is away
        int expectedIn;
        int expectedSource;
        std::uint64_t expectedKeptSource; // of a kept own routing; 0 where none
    };
    const std::uint64_t sourceId = ids[1];
    const LinkCase cases[] = {
        {"input left waiting", [] (PatternState&) {}, kPatternInput, 1, 0},
        {"a channel chosen", [] (PatternState& s) { s.stepFx.midiInChannel = 5; }, 5, -1, 0},
        {"input off", [] (PatternState& s) { s.stepFx.midiInChannel = -1; }, -1, -1, 0},
        {"a member whose own input waits",
         [] (PatternState& s)
         {
             s.routingBeforeMadrigal = OwnMidiRouting{};
             s.routingBeforeMadrigal->midiInChannel = kPatternInput;
             s.stepFx.midiInChannel = 3; // the madrigal's input
         },
         3, -1, sourceId},
        {"a member whose own input is a channel",
         [] (PatternState& s)
         {
             s.routingBeforeMadrigal = OwnMidiRouting{};
             s.routingBeforeMadrigal->midiInChannel = 4;
             s.stepFx.midiInChannel = 3;
         },
         3, -1, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = arrangement();
        feedFrom (2, 1);
        feedBankFrom (2, 0, 1);
        processor.removeBlock (1);
        ASSERT_EQ (processor.retiredInternalMidiSources.size(), 1u);
        auto& listener = block (1).state;
        c.meanwhile (listener);
        listener.stepFx.banks[0].midiInOverrideChannel = 6; // the bank's channel chosen meanwhile

        EXPECT_TRUE (processor.synchronizePatternPresentation (before)) << "the undo";

        const auto& back = block (2).state;
        EXPECT_EQ (back.stepFx.midiInChannel, c.expectedIn);
        EXPECT_EQ (sourceOf (2), c.expectedSource);
        EXPECT_EQ (back.internalMidiSourceBlock, c.expectedSource);
        EXPECT_EQ (back.stepFx.banks[0].midiInOverrideChannel, 6);
        EXPECT_EQ (back.stepFx.banks[0].internalMidiSourceBlock, -1);
        EXPECT_EQ (back.routingBeforeMadrigal.has_value() ? back.routingBeforeMadrigal->sourceBlockId : 0,
                   c.expectedKeptSource);
        EXPECT_TRUE (processor.retiredInternalMidiSources.empty()) << "the link ended or came back";
        EXPECT_TRUE (processor.retiredBankInternalMidiSources.empty()) << "the bank's chosen channel ended its link";

        auto& reset = block (2).state;
        reset.routingBeforeMadrigal.reset();
        reset.stepFx.banks[0] = StepFxBankData{};
        feedFrom (2, -1);
    }
}

// A block's inputs carried away by the ids of their sources (as the window's clipboard carries a pattern) and set on
// another block find their sources by id: a live one wherever it now is; a deleted one is waited for, named by the
// waiting input when read again, and linked once the sync brings it back; never the block itself, nor a block that
// is gone.
TEST_F (PresentationSync, InputsSetBySourceIdFindTheirSourcesWhereverTheyAre)
{
    feedFrom (1, 0);
    feedBankFrom (1, 3, 0);
    const auto copied = processor.inputSourceIdsOf (1);
    EXPECT_EQ (copied.pattern, ids[0]);
    EXPECT_EQ (copied.banks, (std::array<std::uint64_t, 4>{0, 0, 0, ids[0]}));
    // The copied pattern's positions go along unchanged, as a paste writes them; the ids then set the links.
    const auto copiedStepFx = block (1).state.stepFx;
    const auto pasteInto = [this, &copiedStepFx] (int index, const InputSourceIds& sources)
    {
        block (index).state.stepFx = copiedStepFx;
        processor.linkInputsToSourcesById (index, sources);
    };
    const auto bankSourceOf = [this] (int index)
    { return block (index).state.stepFx.banks[3].internalMidiSourceBlock; };

    pasteInto (2, copied);
    EXPECT_EQ (sourceOf (2), 0);
    EXPECT_EQ (block (2).state.internalMidiSourceBlock, 0) << "as a preset stores it";
    EXPECT_EQ (bankSourceOf (2), 0);
    pasteInto (0, copied);
    EXPECT_EQ (sourceOf (0), -1) << "never its own source";
    EXPECT_EQ (bankSourceOf (0), -1);
    pasteInto (2, {12345, {0, 0, 0, 12345}});
    EXPECT_EQ (sourceOf (2), -1) << "no block has the id";
    EXPECT_EQ (bankSourceOf (2), -1);
    EXPECT_TRUE (processor.retiredInternalMidiSources.empty());
    EXPECT_TRUE (processor.retiredBankInternalMidiSources.empty());

    // The source deleted: the copied positions name another block now, the id none in the list.
    block (0).state.stepFx = StepFxPattern{};
    block (2).state.stepFx = StepFxPattern{};
    const auto before = arrangement();
    processor.removeBlock (0);
    ASSERT_EQ (processor.inputSourceIdsOf (0), copied) << "a waiting input names its source";
    pasteInto (1, copied);
    EXPECT_EQ (sourceOf (1), -1);
    EXPECT_EQ (bankSourceOf (1), -1);

    EXPECT_TRUE (processor.synchronizePatternPresentation (before)) << "the undo";
    EXPECT_EQ (sourceOf (2), 0) << "the pasted input listens to its source again";
    EXPECT_EQ (bankSourceOf (2), 0);
    EXPECT_EQ (sourceOf (1), 0) << "as the copied one does";
    EXPECT_TRUE (processor.retiredInternalMidiSources.empty());
    EXPECT_TRUE (processor.retiredBankInternalMidiSources.empty());
}

// The blocks a sync adds are made before it, without the processor lock; the sync only puts them in place. What the
// sync does not use is not kept for a later one.
TEST_F (PresentationSync, BlocksPreparedForTheListAreTheOnesItAdds)
{
    block (1).state.userComment = "removed";
    processor.removeBlock (1);
    auto list = arrangement();
    list.push_back (recordFor (ids[1]));
    list.push_back (recordFor (blockIdCounter().load() + 100));

    processor.prepareBlocksFor (list);
    ASSERT_EQ (processor.blocksReadyToAdd.size(), 2u);
    const auto* revived = processor.blocksReadyToAdd.at (ids[1]).get();
    EXPECT_EQ (revived->state.userComment, "removed");
    EXPECT_TRUE (processor.retiredBlocks.contains (ids[1])) << "retired until the sync takes it";

    auto shorter = list;
    shorter.pop_back();
    EXPECT_TRUE (processor.synchronizePatternPresentation (shorter));
    EXPECT_EQ (processor.blocks.back().get(), revived);
    EXPECT_TRUE (processor.retiredBlocks.empty());
    EXPECT_TRUE (processor.blocksReadyToAdd.empty()) << "the block made for the id left out is not kept";
}

TEST_F (PresentationSync, IdZeroMakesABlockWithAFreshIdAndTheConstructedPattern)
{
    const auto nextId = blockIdCounter().load();
    auto list = arrangement();
    auto fresh = recordFor (kInvalidBlockId);
    fresh.displayName = "Drawn";
    fresh.noteMin = 30;
    fresh.noteMax = 40;
    list.push_back (fresh);

    EXPECT_TRUE (processor.synchronizePatternPresentation (list));

    ASSERT_EQ (processor.blocks.size(), 4u);
    const auto& state = block (3).state;
    EXPECT_GE (state.blockId, nextId);
    EXPECT_TRUE (state.intervalPattern.rows.empty());
    EXPECT_EQ (state.blockName, "Drawn");
    EXPECT_EQ (state.name, "Drawn");
    EXPECT_EQ (state.noteMin, 30);
    EXPECT_TRUE (block (3).engine->isMidiOutputEnabled()) << "prepared for the running processor";
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ (processor.blocks[(size_t) index].get(), engines[(size_t) index]);
}

TEST_F (PresentationSync, ABlockLeftOutIsDestroyedAndItsIdLaterMakesAFreshBlock)
{
    feedFrom (2, 1);
    block (1).state.userComment = "gone";

    auto list = arrangement();
    list.erase (list.begin() + 1);
    EXPECT_TRUE (processor.synchronizePatternPresentation (list));
    ASSERT_EQ (processor.blocks.size(), 2u);
    EXPECT_TRUE (processor.retiredBlocks.empty());
    EXPECT_EQ (sourceOf (1), -1);
    EXPECT_TRUE (processor.retiredInternalMidiSources.empty()) << "a link to a destroyed block is lost for good";

    list.push_back (recordFor (ids[1]));
    EXPECT_TRUE (processor.synchronizePatternPresentation (list));
    ASSERT_EQ (processor.blocks.size(), 3u);
    EXPECT_EQ (block (2).state.blockId, ids[1]);
    EXPECT_EQ (block (2).state.userComment, "");
    EXPECT_EQ (sourceOf (1), -1);
}

TEST_F (PresentationSync, AnUnknownIdIsAdoptedSoThatLaterBlocksNeverRepeatIt)
{
    const auto adopted = blockIdCounter().load() + 500;
    auto list = arrangement();
    list.push_back (recordFor (adopted));

    EXPECT_TRUE (processor.synchronizePatternPresentation (list));
    EXPECT_EQ (block (3).state.blockId, adopted);
    EXPECT_EQ (takeNextId (blockIdCounter()), adopted + 1);
}

TEST_F (PresentationSync, AnEmptyArrangementEntersTheMidiThroughStateAndKeepsTheBlocks)
{
    processor.focusedBlockIndex = 2;

    EXPECT_TRUE (processor.synchronizePatternPresentation ({}));
    EXPECT_FALSE (processor.hasPatternBlocks);
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    ASSERT_EQ (processor.blocks.size(), 3u);
    EXPECT_EQ (processor.blocks[2].get(), engines[2]);

    EXPECT_FALSE (processor.synchronizePatternPresentation ({})) << "it held no pattern blocks any more";

    for (int index = 2; index >= 0; --index)
        processor.removeBlock (index);
    EXPECT_FALSE (processor.synchronizePatternPresentation ({}));
    EXPECT_EQ (processor.focusedBlockIndex, -1) << "no block to focus";

    EXPECT_TRUE (processor.synchronizePatternPresentation ({recordFor (ids[0])}));
    EXPECT_TRUE (processor.hasPatternBlocks);
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (block (0).state.blockId, ids[0]) << "revived";
}

TEST_F (PresentationSync, ARepeatedIdTakesTheLiveBlocksThenTheRetiredOneThenANewOne)
{
    // Blocks 0 and 1 share an id; a retired block waits under it too; block 2 listens to block 0.
    const auto shared = ids[0];
    block (1).state.blockId = shared;
    auto retired = block (0).state;
    retired.blockId = shared;
    retired.userComment = "retired";
    processor.retiredBlocks.insert_or_assign (shared, RetiredBlock (retired));
    feedFrom (2, 0);

    std::vector<PatternPresentation> list (4, recordFor (shared));
    list.push_back (recordFor (ids[2]));
    EXPECT_TRUE (processor.synchronizePatternPresentation (list));

    ASSERT_EQ (processor.blocks.size(), 5u);
    EXPECT_EQ (processor.blocks[0].get(), engines[0]);
    EXPECT_EQ (processor.blocks[1].get(), engines[1]);
    EXPECT_EQ (block (2).state.userComment, "retired");
    EXPECT_GT (block (2).engine->getStepCount(), 0) << "the revived block is compiled, not the first live one";
    EXPECT_EQ (block (3).state.blockId, shared);
    EXPECT_EQ (block (3).state.userComment, "");
    EXPECT_EQ (processor.blocks[4].get(), engines[2]);
    EXPECT_EQ (sourceOf (4), 3) << "a link to a repeated id resolves to its last block";
}

// A block the arrangement turns from one pattern type into the other ends what it sounds under the old type: the
// key's release, routed by the new type, would no longer reach it.
class RetypedBlock : public ::testing::TestWithParam<int>
{
};

TEST_P (RetypedBlock, EndsWhatItSoundedUnderItsOldType)
{
    const int oldType = GetParam();
    ProcessorHost rig;
    auto& processor = *rig.processor;
    rig.block (0).state.patternType = oldType;
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    rig.renderBlocks (8);
    ASSERT_FALSE (soundingNotes (rig.events()).empty());

    PatternPresentation retyped;
    retyped.blockId = rig.block (0).state.blockId;
    retyped.patternType = 1 - oldType;
    EXPECT_FALSE (processor.synchronizePatternPresentation ({retyped}));

    rig.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    rig.renderBlocks (40);
    EXPECT_FALSE (rig.mainEngine (0).isPlaying());
    EXPECT_TRUE (soundingNotes (rig.events()).empty());
}

INSTANTIATE_TEST_SUITE_P (FromEitherType, RetypedBlock, ::testing::Values (0, 1),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param == 0 ? "IntervalToVoid" : "VoidToInterval"); });
} // namespace
