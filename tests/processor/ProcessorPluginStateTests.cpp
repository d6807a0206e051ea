/*
 * Feeds byte blocks to setStateInformation and compares captures of the processor from before and
 * after. The PluginState fixture starts from the arranged preset, and its counter shows whether a
 * restore was announced. States go through both forms: the live DeviceState from
 * captureDeviceState, and the bytes from getStateInformation, which are read back through
 * PresetSerializer. Later tests repeat saves and restores while a lock is held, on another thread
 * and with damaged input, and the last two end by checking that a note still plays.
 */
#include "processor/PluginProcessor.h"

#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/FuzzInputs.h"
#include "support/IntervalRows.h"
#include "support/ProcessorHost.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// The plug-in state the host stores: the whole preset as a compressed binary value-tree stream (the plain stream of
// earlier states still reads), restored as a preset, as one pattern into block 0, or not at all; bad bytes never
// change what is loaded, and the standalone application always starts from "Init".

namespace
{
using namespace velmo::test;

// Takes the live state without going through bytes, so two captures can be compared with == to
// show that nothing changed.
std::unique_ptr<DeviceState> capture (const VelmoAudioProcessor& processor)
{
    auto state = std::make_unique<DeviceState>();
    processor.captureDeviceState (*state);
    return state;
}

juce::MemoryBlock stateBytes (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return bytes;
}

// Encodes a preset without a processor, so a test can build its input independently of
// getStateInformation.
juce::MemoryBlock presetBytes (const DeviceState& preset)
{
    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (preset), bytes);
    return bytes;
}

// The preset the bytes hold, as a host's project would read back; null when they hold none.
std::unique_ptr<DeviceState> presetIn (const juce::MemoryBlock& bytes)
{
    auto preset = std::make_unique<DeviceState>();
    if (!PresetSerializer::loadPreset (PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize()),
                                       *preset))
        return nullptr;
    return preset;
}

void restore (VelmoAudioProcessor& processor, const juce::MemoryBlock& bytes)
{
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
}

// Whether a host note on the note makes the processor play: some note-on comes out within a second.
bool playsANote (ProcessorHost& rig, int note)
{
    // Events from earlier in the rig's life are still in the list, so the result depends on an
    // increase and not on finding some note-on.
    const auto before = eventsOfKind (rig.events(), {HostEvent::Kind::noteOn}).size();
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    rig.renderUntil (rig.host.getSamplePosition() + (std::int64_t) rig.host.getSampleRate());
    // The key is released and a few blocks are rendered so that a later call does not start with
    // this note held.
    rig.sendAndRoute (juce::MidiMessage::noteOff (1, note));
    rig.renderBlocks (4);
    return eventsOfKind (rig.events(), {HostEvent::Kind::noteOn}).size() > before;
}

class PluginState : public ::testing::Test
{
protected:
    PluginState()
    {
        processor.onStateRestored = [this] { ++restoreAnnouncements; };
        restore (processor, presetBytes (*makeArrangedPreset()));
        // The restore just above announced itself too; the count starts again so that tests see
        // only their own restores.
        restoreAnnouncements = 0;
    }

    ProcessorHost rig;
    // Bound to the processor inside rig, so it must be declared after rig: members are initialised
    // in the order of declaration.
    VelmoAudioProcessor& processor = *rig.processor;
    int restoreAnnouncements = 0;
};

TEST_F (PluginState, TheSavedStateRestoresIntoAFreshProcessorAsTheSamePreset)
{
    const auto saved = capture (processor);
    // These checks make sure the arranged preset really loaded; without them, two processors
    // holding only defaults could compare equal.
    ASSERT_EQ (saved->blocks.size(), 3u);
    EXPECT_EQ (saved->blocks[1].name, "Lead");
    EXPECT_EQ (saved->blocks[1].blockId, 9101u);
    EXPECT_EQ (saved->midiPools[3].midiOutChannel, 5);
    EXPECT_EQ (saved->multiPatternBehaviours.count ("9101,9201"), 1u);
    EXPECT_EQ (saved->tempo, 100.0);
    EXPECT_EQ (processor.currentPatternName, "High");

    const auto bytes = stateBytes (processor);
    ProcessorHost fresh;
    restore (*fresh.processor, bytes);

    // As the host keeps it: the fresh instance saves the preset the first one saved.
    const auto savedPreset = presetIn (bytes);
    // Comparing what both processors save covers all that a host keeps. The loop further down
    // checks the live blocks as well, in case a difference does not show in the bytes.
    ASSERT_NE (savedPreset, nullptr);
    EXPECT_EQ (savedPreset->blocks[1].stepFx.midiOutChannel, 2);
    const auto restoredPreset = presetIn (stateBytes (*fresh.processor));
    ASSERT_NE (restoredPreset, nullptr);
    EXPECT_EQ (*restoredPreset, *savedPreset);

    const auto live = capture (*fresh.processor);
    for (std::size_t index = 0; index < 3; ++index)
    {
        EXPECT_EQ (live->blocks[index].blockId, saved->blocks[index].blockId);
        EXPECT_EQ (live->blocks[index].intervalPattern, saved->blocks[index].intervalPattern);
        EXPECT_EQ (live->blocks[index].sequenceSettings, saved->blocks[index].sequenceSettings);
    }
    EXPECT_EQ (fresh.processor->currentPatternName, "High");
}

TEST_F (PluginState, AStateSavedWithoutPatternsRestoresAsTheMidiThroughStateWithEverythingElse)
{
    // The arrangement emptied: no pattern plays, but the pools, matrix rows, zone map and tempo are still the user's.
    auto through = capture (processor);
    // Blocks, focus and madrigals are cleared together so that no reference to a removed pattern
    // remains in the state being applied.
    through->blocks.clear();
    through->focusedBlock = -1;
    through->madrigals.clear();
    through->name = "Through";
    processor.applyPresetData (*through);
    ASSERT_FALSE (processor.hasPatternBlocks);
    // Taken from the processor after applying and not from the edited copy, so both sides of the
    // later comparison went through a processor.
    const auto saved = capture (processor);

    ProcessorHost fresh;
    int announcements = 0;
    fresh.processor->onStateRestored = [&announcements] { ++announcements; };
    restore (*fresh.processor, stateBytes (processor));

    EXPECT_EQ (announcements, 1);
    EXPECT_FALSE (fresh.processor->hasPatternBlocks);
    // One block remains in the list even though no pattern plays. Code must ask hasPatternBlocks,
    // not the size of the list, to recognise this state.
    EXPECT_EQ (fresh.processor->blocks.size(), 1u);
    EXPECT_EQ (fresh.processor->presetName, "Through");
    EXPECT_EQ (*capture (*fresh.processor), *saved);
    EXPECT_EQ (capture (*fresh.processor)->midiPools[3].midiOutChannel, 5);
    EXPECT_EQ (capture (*fresh.processor)->tempo, 100.0);

    // loadPreset alone still takes no preset without blocks.
    auto file = std::make_unique<DeviceState>();
    EXPECT_FALSE (PresetSerializer::loadPreset (PresetSerializer::savePreset (*saved), *file));
}

TEST_F (PluginState, FewerThanFourBytesChangeNothing)
{
    const auto before = capture (processor);
    const auto bytes = presetBytes (*makeArrangedPreset());

    // A null pointer is refused even though the size claims 100 bytes, so the size alone does not
    // decide.
    processor.setStateInformation (nullptr, 100);
    // These are the first bytes of a valid preset, so the only thing wrong with them is their
    // number.
    for (int size = 0; size <= 3; ++size)
        processor.setStateInformation (bytes.getData(), size);

    EXPECT_EQ (*capture (processor), *before);
    EXPECT_EQ (restoreAnnouncements, 0);
}

TEST_F (PluginState, BytesThatHoldNeitherAPresetNorAPatternChangeNothing)
{
    const auto before = capture (processor);
    const auto valid = presetBytes (*makeArrangedPreset());
    const juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    // A well-formed tree of another type reads without error, so it has to be refused by its
    // content and not by a failed read.
    const auto otherTree = FuzzInputs::streamOf (juce::ValueTree ("Settings").setProperty ("name", "x", nullptr));
    juce::MemoryBlock noise (4096);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());

    // A compressed state cut short, with a flipped byte, or with a header that promises another length.
    const auto compressed = stateBytes (processor);
    const juce::MemoryBlock compressedCut (compressed.getData(), compressed.getSize() - 5);
    auto compressedFlipped = compressed;
    // The exclusive or with 0x10 changes exactly one bit, in the middle of the data, and leaves
    // the length as it was.
    compressedFlipped[compressed.getSize() / 2] = (char) (compressedFlipped[compressed.getSize() / 2] ^ 0x10);
    auto compressedLying = compressed;
    compressedLying[5] = (char) (compressedLying[5] + 1);

    const std::vector<juce::MemoryBlock> unreadable{truncated,     otherTree,         noise,
                                                    compressedCut, compressedFlipped, compressedLying};
    for (const auto& bytes : unreadable)
    {
        restore (processor, bytes);
        EXPECT_EQ (*capture (processor), *before);
    }
    EXPECT_EQ (restoreAnnouncements, 0);

    // Not even an empty list gains its default block.
    for (int index = 2; index >= 0; --index)
        processor.removeBlock (index);
    // The tree is refused again, now with no blocks left: a refused restore must return before it
    // touches the block list.
    restore (processor, otherTree);
    EXPECT_TRUE (processor.blocks.empty());
}

TEST_F (PluginState, ASinglePatternReplacesOnlyBlockZerosPatternAndNamesThePreset)
{
    IntervalPattern pattern;
    pattern.rows = intervalRowsOf ({5, 5, -3});
    StepFxPattern stepFx;
    stepFx.midiOutChannel = 7;
    SequenceSettings settings;
    settings.clockSyncMode = 1;
    const auto patch =
        PatternSerializer::savePattern ("Solo", "solo-uuid", pattern, stepFx, settings, "a comment", nullptr, false);

    // A copy, not a reference, because it has to hold the block's state from before the restore.
    const auto second = processor.blocks[1]->state;
    const auto presetUuid = processor.presetUuid;
    // This is the address of block 0 itself. Finding the same address afterwards shows that the
    // pattern went into the existing block and that the block was not replaced.
    const auto* firstEngine = processor.blocks[0].get();
    const auto comment = processor.blocks[0]->state.userComment;
    // Moves the focus away from 0 so that its return to the block that took the pattern can be
    // seen.
    processor.focusedBlockIndex = 2;

    restore (processor, FuzzInputs::streamOf (patch));

    ASSERT_EQ (processor.blocks.size(), 3u);
    const auto& first = processor.blocks[0]->state;
    EXPECT_EQ (processor.blocks[0].get(), firstEngine);
    EXPECT_EQ (first.intervalPattern.rows, pattern.rows);
    EXPECT_EQ (first.stepFx.midiOutChannel, 7);
    EXPECT_EQ (first.sequenceSettings.clockSyncMode, 1);
    EXPECT_EQ (first.bankSequenceLayers[3].clockSyncMode, 1) << "layers derived from the loaded settings";
    EXPECT_EQ (first.name, "Solo");
    EXPECT_EQ (first.blockName, "Solo");
    EXPECT_EQ (first.uuid, "solo-uuid");
    EXPECT_EQ (first.userComment, comment) << "the pattern's comment is not taken";
    // The key range 21 to 59 comes from the arranged preset and survives, since a pattern brings
    // no range of its own.
    EXPECT_EQ (first.noteMin, 21);
    EXPECT_EQ (first.noteMax, 59);
    // The preset takes over the pattern's name but keeps its own id, while the current pattern
    // takes both from the loaded patch.
    EXPECT_EQ (processor.presetName, "Solo");
    EXPECT_EQ (processor.presetUuid, presetUuid);
    EXPECT_EQ (processor.currentPatternName, "Solo");
    EXPECT_EQ (processor.currentPatternUuid, "solo-uuid");
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (processor.blocks[1]->state, second);
    EXPECT_EQ (restoreAnnouncements, 1);
    EXPECT_EQ (rig.mainEngine (0).getPatternSyncMode(), 1);
    EXPECT_GT (rig.mainEngine (0).getStepCount(), 0) << "compiled and installed";

    // Into an empty list, the pattern gets a block of its own.
    for (int index = 2; index >= 0; --index)
        processor.removeBlock (index);
    // With no block to take the pattern, a new one is made over the whole range 21 to 108, not the
    // 59 that the old block 0 ended at.
    restore (processor, FuzzInputs::streamOf (patch));
    ASSERT_EQ (processor.blocks.size(), 1u);
    EXPECT_EQ (processor.blocks[0]->state.intervalPattern.rows, pattern.rows);
    EXPECT_EQ (processor.blocks[0]->state.noteMin, 21);
    EXPECT_EQ (processor.blocks[0]->state.noteMax, 108);
    EXPECT_TRUE (processor.hasPatternBlocks);
}

TEST_F (PluginState, SavingAPresetWithoutAUuidGivesItOne)
{
    processor.presetUuid = {};
    const auto bytes = stateBytes (processor);

    // Saving also changes the processor: the new id is kept there and matches the one in the
    // bytes, so the next save carries the same id.
    EXPECT_FALSE (juce::Uuid (processor.presetUuid).isNull());
    const auto read = presetIn (bytes);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->uuid, processor.presetUuid);
}

// A capture never takes the processor lock, so the audio thread never waits for one: a host saves, on the message
// thread or on its own, while a block holds the lock, and gets the whole state.
TEST_F (PluginState, ASaveNeverWaitsForTheLockTheAudioThreadHolds)
{
    // Saved before the lock is taken, as the reference. The comparison also relies on an unchanged
    // state giving the same bytes each time.
    const auto expected = stateBytes (processor);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // Stands in for an audio block: it takes the lock, reports that through held and keeps it
    // until release is set.
    std::thread audio (
        [&]
        {
            const ProcessorLock::ScopedLockType lock (processor.processorLock);
            held.store (true);
            while (!release.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    // Without this wait the saves could finish before the lock is taken, and the test would pass
    // without testing anything.
    while (!held.load())
        std::this_thread::yield();

    // The lock is let go only after both saves, so a save that waited for it would hang here
    // instead of giving a wrong result.
    const auto onThisThread = stateBytes (processor);
    juce::MemoryBlock onHostThread;
    std::thread host ([&] { onHostThread = stateBytes (processor); });
    // The host thread is joined before release is set, which proves that its save ended while the
    // lock was still held.
    host.join();

    release.store (true);
    audio.join();
    EXPECT_EQ (onThisThread, expected);
    EXPECT_EQ (onHostThread, expected);
}

TEST (PluginStateStandalone, TheStandaloneApplicationIgnoresStoredStateAndReturnsToInit)
{
    // Declared before the processor so that it is destroyed after it and stays in place for the
    // processor's whole life.
    TemporaryHome home;
    VelmoAudioProcessor processor (VelmoAudioProcessor::RunMode::standalone);
    processor.prepareToPlay (44100.0, 256);
    // This block and the values below are moved off their defaults, so the checks can tell what
    // the return to Init resets from what it keeps.
    processor.addBlock (60, 80);
    processor.presetName = "Before";
    processor.tempo = 90.0;
    processor.globalModMatrixRows[3].amount = 20;
    processor.multiPatternBehaviours["1,2"] = 2;
    processor.midiPools[0].midiOutChannel = 6;
    int announcements = 0;
    processor.onStateRestored = [&announcements] { ++announcements; };

    // The bytes are a valid preset that a plug-in instance would load, so the Init result comes
    // from the run mode and not from bad data.
    const auto bytes = presetBytes (*makeArrangedPreset());
    restore (processor, bytes);

    ASSERT_EQ (processor.blocks.size(), 1u);
    const auto& block = processor.blocks[0]->state;
    EXPECT_EQ (block.name, "Init");
    EXPECT_EQ (block.blockName, "Init");
    EXPECT_EQ (block.noteMin, 21);
    EXPECT_EQ (block.noteMax, 108);
    EXPECT_EQ (block.intervalPattern.rows.size(), 1u);
    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (processor.presetUuid, "");
    EXPECT_EQ (processor.currentPatternName, "Init");
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (processor.globalModMatrixRows[3], ModMatrixRow{});
    EXPECT_TRUE (processor.multiPatternBehaviours.empty());
    EXPECT_EQ (processor.midiPools[0].midiOutChannel, 6) << "pools stay";
    EXPECT_EQ (processor.tempo, 90.0) << "the tempo stays";
    EXPECT_EQ (announcements, 1);

    // Null data with no length resets and announces here, whereas a plug-in instance ignores
    // anything shorter than four bytes.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (announcements, 2) << "any data, even none";
}

// Hostile bytes from a fixed seed (random, flipped, truncated, spliced and retyped presets and patterns) are fed to
// a playing instance: it never crashes, holds a consistent block list, and still plays afterwards.
TEST (PluginStateFuzz, RandomAndTruncatedBytesNeverStopTheInstancePlaying)
{
    ProcessorHost rig;
    auto& processor = *rig.processor;
    const auto preset = makeArrangedPreset();
    const auto valid = presetBytes (*preset);
    const auto patch =
        PatternSerializer::savePattern ("P", "u", preset->blocks[1].intervalPattern, preset->blocks[1].stepFx,
                                        preset->blocks[1].sequenceSettings, {}, nullptr, false);
    // The valid preset and pattern are the material for the altered inputs, and the fixed seed
    // repeats the same sequence in each run.
    FuzzInputs inputs (20260613, {}, {PresetSerializer::savePreset (*preset), patch});

    // Cuts the preset at 4, 101, 198 and so on. It begins at 4 because shorter data is ignored
    // before any reading.
    for (std::size_t size = 4; size < valid.getSize(); size += 97)
    {
        processor.setStateInformation (valid.getData(), (int) size);
        rig.renderBlock();
    }
    for (int round = 0; round < 200; ++round)
    {
        const auto bytes = inputs.next();
        restore (processor, bytes);
        // Assertions and not expectations, because the lines after them use the blocks and the
        // focus index and make sense only if these hold.
        ASSERT_FALSE (processor.blocks.empty());
        for (const auto& block : processor.blocks)
            ASSERT_NE (block, nullptr);
        ASSERT_GE (processor.focusedBlockIndex, 0);
        ASSERT_LT (processor.focusedBlockIndex, (int) processor.blocks.size());
        // Rendering and running the pending work after each input lets a restored state do its
        // damage in the round that caused it.
        rig.renderBlock();
        rig.runAsyncWork();
    }

    // After the last input the blocks may hold anything, so a known preset is loaded first. Note
    // 40 lies in its first block's range of 21 to 59.
    restore (processor, valid);
    EXPECT_TRUE (playsANote (rig, 40));
}

// The host may save and restore on a thread of its own while the audio thread renders and the message thread routes
// notes: every step takes the processor lock, so nothing is read half-written (the sanitizers watch the memory).
TEST (PluginStateThreads, SavingAndRestoringOnAnotherThreadWhilePlayingIsSafe)
{
    ProcessorHost rig;
    auto& processor = *rig.processor;
    const auto arranged = presetBytes (*makeArrangedPreset());
    restore (processor, arranged);

    std::atomic<bool> done{false};
    std::thread hostThread (
        [&]
        {
            for (int round = 0; round < 40; ++round)
            {
                // Each round has its own block of bytes, and it stays alive until
                // setStateInformation has returned.
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                // Even rounds restore what was just saved and odd rounds the arranged preset.
                // Round 39, the last, is odd.
                processor.setStateInformation (round % 2 == 0 ? saved.getData() : arranged.getData(),
                                               (int) (round % 2 == 0 ? saved.getSize() : arranged.getSize()));
            }
            // Set after the last restore, so the playing loop on the main thread overlaps all the
            // rounds.
            done = true;
        });

    int note = 40;
    while (!done)
    {
        rig.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        rig.send (juce::MidiMessage::noteOff (1, note));
        note = note == 100 ? 40 : note + 7;
    }
    hostThread.join();

    // Each restore held the arranged preset or a save of it, so three blocks with Lead in the
    // middle must remain, however the threads interleaved.
    const auto state = capture (processor);
    ASSERT_EQ (state->blocks.size(), 3u);
    EXPECT_EQ (state->blocks[1].name, "Lead");
    EXPECT_TRUE (playsANote (rig, 40));
}
} // namespace
