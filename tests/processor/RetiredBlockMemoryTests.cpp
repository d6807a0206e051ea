#include "processor/PluginProcessor.h"

#include "support/HeapBytesInUse.h"
#include "support/PolyphonicInitPlay.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// What the arrangement's gestures leave behind in the processor: a block drawn and undone, or a madrigal added and
// deleted, hundreds of times, leaves the memory where it was; a deleted block kept for its undo costs a fraction of
// a live one and comes back playing.

namespace
{
using namespace velmo::test;

constexpr int kVelocity = 90;
constexpr int kPatternInput = 1000;
constexpr std::int64_t kMiB = 1 << 20;

// The processor calls the window makes for each gesture of the arrangement, with the arrangement's own block list
// and the ids its undo records hold kept here.
class Arrangement
{
public:
    explicit Arrangement (VelmoAudioProcessor& processorToArrange) : processor (processorToArrange)
    {
        for (const auto& block : processor.blocks)
            ids.push_back (block->state.blockId);
    }

    // A block drawn over the range: appended, synced, focused and compiled as the window does.
    std::uint64_t draw (int low, int high)
    {
        const int index = processor.addBlock (low, high);
        const auto id = processor.blocks[(size_t) index]->state.blockId;
        ids.push_back (id);
        sync();
        processor.rebuildPattern (index, false, {}, nullptr, false);
        return id;
    }

    // A block deleted (with an undo record when kept), or a drawing undone (without).
    void remove (std::uint64_t id, bool keptForUndo)
    {
        const int index = processor.blockIndexForId (id);
        ASSERT_GE (index, 0);
        processor.stopPatternPlayback (index);
        processor.removeBlock (index);
        std::erase (ids, id);
        if (keptForUndo)
            undoIds.insert (id);
        sync();
    }

    void undoDelete (std::uint64_t id)
    {
        undoIds.erase (id);
        ids.push_back (id);
        sync();
    }

    void sync()
    {
        std::vector<PatternPresentation> list;
        for (const auto id : ids)
        {
            PatternPresentation record;
            record.blockId = id;
            const int index = processor.blockIndexForId (id);
            if (index >= 0)
            {
                record.noteMin = processor.blocks[(size_t) index]->state.noteMin;
                record.noteMax = processor.blocks[(size_t) index]->state.noteMax;
            }
            list.push_back (record);
        }
        processor.synchronizePatternPresentation (list);
        processor.dropRetiredBlocksExcept (undoIds);
    }

private:
    VelmoAudioProcessor& processor;
    std::vector<std::uint64_t> ids;
    std::set<std::uint64_t> undoIds;
};

class RetiredBlockMemory : public ::testing::Test
{
protected:
    RetiredBlockMemory()
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        rig.block (0).state.noteMax = 59; // the drawn blocks have the keys above to themselves
    }

    static std::int64_t bytesInUse() { return (std::int64_t) heapBytesInUse(); }

    void feedFromFirstBlock (std::uint64_t id)
    {
        auto& state = rig.block (processor.blockIndexForId (id)).state;
        state.stepFx.midiInChannel = kPatternInput;
        state.stepFx.internalMidiSourceBlock = 0;
        state.internalMidiSourceBlock = 0;
    }

    ProcessorHost rig;
    VelmoAudioProcessor& processor = *rig.processor;
    Arrangement arrangement{processor};
    std::int64_t step = 22050; // a quarter note at 120 BPM
};

TEST_F (RetiredBlockMemory, DrawingAndUndoingABlockTwoHundredTimesKeepsNothing)
{
    std::int64_t settled = 0;
    for (int round = 0; round < 200; ++round)
    {
        const auto id = arrangement.draw (60, 72);
        feedFromFirstBlock (id); // so that it leaves a link behind too
        arrangement.remove (id, false);
        if (round == 9)
            settled = bytesInUse();
    }

    EXPECT_TRUE (processor.retiredBlocks.empty()) << "no undo record can bring them back";
    EXPECT_TRUE (processor.retiredInternalMidiSources.empty());
    EXPECT_LT (bytesInUse() - settled, kMiB) << "190 rounds kept what less than one block holds";
    EXPECT_EQ (processor.blocks.size(), 1u);
}

TEST_F (RetiredBlockMemory, AddingAndDeletingAMadrigalFiftyTimesKeepsNothing)
{
    std::int64_t settled = 0;
    for (int round = 0; round < 50; ++round)
    {
        MadrigalState madrigal;
        madrigal.madrigalId = 1;
        for (int slot = 0; slot < 4; ++slot)
            madrigal.memberBlockIds.push_back (arrangement.draw (21, 108));
        processor.setMadrigalStates ({madrigal});

        // Its members go without undo records, as the madrigal's deletion takes them.
        for (const auto id : madrigal.memberBlockIds)
            arrangement.remove (id, false);
        processor.setMadrigalStates ({});
        if (round == 4)
            settled = bytesInUse();
    }

    EXPECT_TRUE (processor.retiredBlocks.empty());
    EXPECT_LT (bytesInUse() - settled, kMiB) << "45 rounds of four blocks kept what less than one block holds";
}

// Two hundred deletions, each kept for its undo, cost a few kilobytes each; undone, a block plays again.
TEST_F (RetiredBlockMemory, ABlockKeptForItsUndoCostsItsStateAlone)
{
    constexpr int kCount = 200;
    const auto beforeDrawing = bytesInUse();
    std::vector<std::uint64_t> drawn;
    for (int index = 0; index < kCount; ++index)
        drawn.push_back (arrangement.draw (60 + index % 12, 72));
    const auto live = (bytesInUse() - beforeDrawing) / kCount;

    for (const auto id : drawn)
        arrangement.remove (id, true);
    const auto retired = (bytesInUse() - beforeDrawing) / kCount;

    EXPECT_EQ (processor.retiredBlocks.size(), (size_t) kCount) << "every one of them can come back";
    EXPECT_LT (retired, 16 * 1024) << "a retired block keeps its state as a preset keeps it, not its engines";
    EXPECT_LT (live, kMiB) << "bank engines that never played hold no stores";
    RecordProperty ("liveBlockBytes", std::to_string (live));
    RecordProperty ("retiredBlockBytes", std::to_string (retired));

    // The last one deleted comes back first and plays its pattern for a held key.
    arrangement.undoDelete (drawn.back());
    const int index = processor.blockIndexForId (drawn.back());
    ASSERT_EQ (index, 1);
    EXPECT_GT (rig.block (index).engine->getStepCount(), 0) << "compiled again";
    rig.renderBlocks (2);
    rig.send (juce::MidiMessage::noteOn (1, 72, (juce::uint8) kVelocity));
    rig.renderBlock();
    rig.runAsyncWork();
    rig.renderBlocks (4);
    rig.send (juce::MidiMessage::noteOff (1, 72));
    rig.renderBlock();
    rig.runAsyncWork();
    rig.renderBlocks (2);
    const auto notes = eventsOfKind (rig.events(), {HostEvent::Kind::noteOn});
    ASSERT_FALSE (notes.empty()) << "the revived block plays";
    EXPECT_EQ (notes.front().data1, 72);
}

// A polyphonic block whose banks A and B played is deleted with an undo record and brought back: its new engines play
// every bank again, each taking its stores with its first steps.
TEST_F (RetiredBlockMemory, AnUndoneDeletionBringsTheBlockBackPlayingOnEveryBank)
{
    const auto id = arrangement.draw (60, 72);
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        auto& stepFx = rig.block (1).state.stepFx;
        stepFx.midiInputHandling = 1;
        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        {
            stepFx.banks[(size_t) bank].separateMidiOutput = true;
            stepFx.banks[(size_t) bank].midiOutChannel = bank + 1;
        }
    }
    processor.applyPlaybackSettingsToBlock (1);

    // Each root on its own bank from the block after the chord was routed; an earlier chord's notes are not heard.
    const auto playChord = [this] (const std::vector<int>& roots)
    {
        rig.renderBlocks (2);
        for (const int root : roots)
            rig.send (juce::MidiMessage::noteOn (1, root, (juce::uint8) kVelocity));
        rig.renderBlock();
        rig.runAsyncWork();
        const auto start = rig.host.getSamplePosition();
        releaseChordAndExpectEveryBankPlayedInit (rig, roots, kVelocity, start, step, start);
    };

    playChord ({60, 64});
    arrangement.remove (id, true);
    ASSERT_EQ (processor.retiredBlocks.count (id), 1u);
    EXPECT_EQ (processor.retiredBlocks.at (id).restore().stepFx.midiInputHandling, 1);

    arrangement.undoDelete (id);
    ASSERT_EQ (processor.blockIndexForId (id), 1);
    EXPECT_TRUE (processor.retiredBlocks.empty());
    playChord ({60, 64, 67});
}
} // namespace
