#include "processor/PluginProcessor.h"
#include "processor/WindowPresence.h"

#include "support/BusyPatternState.h"
#include "support/FakePlayHead.h"
#include "support/PlayingAudioThread.h"
#include "support/StressLength.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

// The processor's threads all at once: processBlock on an audio thread with host notes and controller, pressure and
// pitch-bend streams that modulated blocks answer, the asynchronous work (with its recompiles of those blocks), edits
// and rebuilds on the message thread, and a host saving and restoring its state on a third
// thread; and a host switching to offline and back while the window is open. Built for the ThreadSanitizer run
// (scripts/tsan: ten seconds); the ordinary suite runs it for one second (VELMO_STRESS_SECONDS sets another length),
// where it still catches deadlocks and crashes.

namespace
{
using velmo::test::stressLength;
using Clock = std::chrono::steady_clock;
// A stress runs for its length and, on a machine too busy to have run what it counts by then, on until it has, for at
// most this much longer.
constexpr auto kUntilSeenLimit = std::chrono::seconds (60);

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 64;
constexpr int kBlockCount = 5; // the last a void block

// Four blocks over the keyboard: a monophonic one, a polyphonic one, one listening to the first, and one whose
// polyphonic banks take the Global Matrix route.
std::unique_ptr<VelmoAudioProcessor> makeProcessor (velmo::test::FakePlayHead& playHead)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    processor->setPlayHead (&playHead);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        while ((int) processor->blocks.size() < kBlockCount)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        for (int index = 0; index < kBlockCount; ++index)
        {
            auto& block = *processor->blocks[(size_t) index];
            const auto id = block.state.blockId;
            block.state = velmo::test::busyPatternState();
            block.state.blockId = id;
            block.state.laneIndex = index;
            block.state.stepFx.midiOutChannel = 1 + index;
            block.markChanged();
        }
        processor->blocks[1]->state.stepFx.midiInputHandling = 1;
        auto& listener = processor->blocks[2]->state.stepFx;
        listener.midiInChannel = 1000;
        listener.internalMidiSourceBlock = 0;
        auto& routed = processor->blocks[3]->state.stepFx;
        routed.midiInputHandling = 1;
        routed.banks[0].separateMidiInput = true;
        routed.banks[0].midiInOverrideChannel = 17;
        // A Pattern Matrix row on the pressure: a source change recompiles this block.
        auto& pressureRow = processor->blocks[1]->state.stepFx.patternMatrix[0];
        pressureRow.sourceId = 4;
        pressureRow.amount = 60;
        pressureRow.destinationId = 5;
        // Held values the hold pass moves on as the blocks play: a walk on the direction bank (recompiles from step
        // 0) and a Random ratchet count on the polyphonic block's banks (per-step snapshots).
        auto& walkRow = processor->blocks[0]->state.stepFx.patternMatrix[1];
        walkRow.sourceId = 10;
        walkRow.amount = 1;
        walkRow.destinationId = 12;
        walkRow.rangeMax = 3;
        auto& ratchetRow = processor->blocks[1]->state.stepFx.patternMatrix[1];
        ratchetRow.sourceId = 3;
        ratchetRow.destinationId = 7;
        ratchetRow.rangeMin = 1;
        ratchetRow.rangeMax = 4;
        // A Step Reset row on the wheel, and a void block whose notes the Global Matrix modulates.
        auto& resetRow = processor->blocks[0]->state.stepFx.patternMatrix[2];
        resetRow.sourceId = 8;
        resetRow.amount = 100;
        resetRow.destinationId = 18;
        resetRow.rangeMax = 1;
        processor->blocks[kBlockCount - 1]->state.patternType = 1;
    }
    // Global Matrix rows on the controllers and the pitch bend, for every block and for block 0 alone.
    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    rows[0].sourceId = 8;
    rows[0].amount = 100;
    rows[0].destinationId = 15;
    rows[0].rangeMin = -2;
    rows[0].rangeMax = 2;
    rows[1].sourceId = 2;
    rows[1].sourceDetailId = 75;
    rows[1].amount = 50;
    rows[1].destinationId = 4;
    rows[1].targetTypeId = 1;
    rows[1].targetBlockId = processor->blocks[0]->state.blockId;
    rows[2].sourceId = 9;
    rows[2].amount = 100;
    rows[2].destinationId = 14;
    rows[2].rangeMax = 100;
    // A Global Matrix walk over the stack banks recompiles every block it reaches at each of its ticks.
    rows[3].sourceId = 11;
    rows[3].sourceDetail2Id = 2;
    rows[3].amount = 1;
    rows[3].destinationId = 11;
    rows[3].rangeMax = 3;
    // Block 0's notes choose block 2's shift in turn; the polyphonic aftertouch shapes the void block's velocity; the
    // wheel switches a Toggle pool.
    rows[4].sourceId = 10000;
    rows[4].eventChoiceCount = 3;
    rows[4].eventChoices = {0, 7, 12};
    rows[4].eventBehaviorId = 2;
    rows[4].eventPersistence = 2;
    rows[4].destinationId = 15;
    rows[4].targetTypeId = 1;
    rows[4].targetBlockId = processor->blocks[2]->state.blockId;
    rows[5].sourceId = 4;
    rows[5].amount = 80;
    rows[5].destinationId = 4;
    rows[6].sourceId = 8;
    rows[6].amount = 100;
    rows[6].destinationId = 50000;
    rows[6].rangeMin = 1;
    rows[6].rangeMax = 4;
    MidiPoolState pool;
    pool.inputRule = 3;
    pool.sourceExternalChannelMask = 0xf0;
    processor->setMidiPoolState (0, pool);
    processor->setGlobalModMatrixRows (rows);
    processor->prepareToPlay (kSampleRate, kBlockSize);
    return processor;
}

TEST (ThreadStress, AudioMessageAndHostThreadsRunTogetherWithoutRacesOrWaitsForCompiles)
{
    velmo::test::FakePlayHead playHead;
    auto processor = makeProcessor (playHead);
    const auto length = stressLength();
    std::atomic<bool> running{true};
    std::atomic<int> restores{0};

    int held = -1;
    velmo::test::PlayingAudioThread audio (
        *processor, playHead, kBlockSize, kSampleRate, std::chrono::microseconds (200), 7,
        [&held] (juce::MidiBuffer& midi, juce::Random& random)
        {
            if (random.nextInt (8) == 0)
            {
                if (held >= 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, held), 0);
                held = 36 + random.nextInt (48);
                midi.addEvent (juce::MidiMessage::noteOn (1, held, (juce::uint8) (1 + random.nextInt (127))), 1);
            }
            // Controller, pressure and pitch-bend streams: each move asks for the modulated blocks' recompile.
            if (random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), 2);
            if (random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, random.nextInt (128)), 3);
            if (random.nextInt (8) == 0)
                midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), 4);
            if (held >= 0 && random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::aftertouchChange (1, held, random.nextInt (128)), 4);
            if (random.nextInt (8) == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), 5);
        });

    std::thread host (
        [&]
        {
            while (running.load())
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
                restores.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });

    // The message thread: its asynchronous work as soon as it is asked for, and the editor's edits in between.
    juce::Random random (11);
    int edits = 0;
    const auto end = Clock::now() + length;
    while ((Clock::now() < end || audio.blocksPlayed() == 0 || restores.load() == 0) &&
           Clock::now() < end + kUntilSeenLimit)
    {
        if (processor->isAsyncWorkPending())
            processor->handleAsyncUpdate();

        const int block = random.nextInt (kBlockCount);
        switch (random.nextInt (5))
        {
        case 0:
            processor->rebuildPattern (block, true);
            break;
        case 1:
            processor->rebuildPattern (block, true, PatternCompileOptions{}, nullptr, true);
            break;
        case 2:
            processor->setPatternBankActive (block, random.nextInt (4), random.nextBool());
            break;
        case 3:
            processor->applyPlaybackSettingsToBlock (block);
            break;
        default:
            processor->setBlockRange (block, 21 + random.nextInt (12), 96 + random.nextInt (12));
            break;
        }
        ++edits;
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    running.store (false);
    audio.stop();
    host.join();
    while (processor->isAsyncWorkPending())
        processor->handleAsyncUpdate();
    processor->setPlayHead (nullptr);

    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (edits, 0);
}
} // namespace

namespace
{
// The pages' way of editing: the focused block's state written in place with no lock at all, then pushed. processBlock
// must read only what the pushes published (under the ThreadSanitizer run any read of the state itself is a race).
TEST (ThreadStress, PagesWriteTheStateInPlaceWhileProcessBlockPlaysWhatWasPushed)
{
    velmo::test::FakePlayHead playHead;
    auto processor = makeProcessor (playHead);
    const auto length = stressLength();

    velmo::test::PlayingAudioThread audio (
        *processor, playHead, kBlockSize, kSampleRate, std::chrono::microseconds (100), 5,
        [] (juce::MidiBuffer& midi, juce::Random& random)
        {
            // Controllers and program changes: void blocks pass them through by their MIDI In, Out and type.
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (3), 74, random.nextInt (128)), 1);
            midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (128)), 2);
            if (random.nextInt (16) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (40), (juce::uint8) 90), 3);
        });

    juce::Random random (13);
    int pushes = 0;
    const auto end = Clock::now() + length;
    while ((Clock::now() < end || audio.blocksPlayed() == 0) && Clock::now() < end + kUntilSeenLimit)
    {
        if (processor->isAsyncWorkPending())
            processor->handleAsyncUpdate();

        const int block = random.nextInt (kBlockCount);
        auto& state = processor->blocks[(size_t) block]->state;
        state.sequenceSettings.clockSyncMode = random.nextInt (3);
        state.stepFx.midiOutChannel = 1 + random.nextInt (16);
        state.patternType = random.nextInt (2);
        state.active = random.nextInt (4) != 0;
        // The inputs the pattern-to-pattern routes read: a block listens only to blocks before it, so no cycle.
        auto& stepFx = state.stepFx;
        const bool listens = block > 0 && random.nextBool();
        stepFx.midiInChannel = listens ? 1000 : random.nextInt (3);
        stepFx.internalMidiSourceBlock = listens ? random.nextInt (block) : -1;
        stepFx.internalMidiClockMultiplier = 1 + random.nextInt (2);
        stepFx.midiInputHandling = random.nextInt (2);
        stepFx.liveBank = random.nextInt (4);
        auto& bank = stepFx.banks[(size_t) random.nextInt (4)];
        bank.patternBankActive = random.nextInt (4) != 0;
        bank.separateMidiInput = block > 0 && random.nextBool();
        bank.midiInOverrideChannel = bank.separateMidiInput ? 1000 : 0;
        bank.internalMidiSourceBlock = bank.separateMidiInput ? random.nextInt (block) : -1;
        std::this_thread::sleep_for (std::chrono::microseconds (150)); // the audio thread plays the old copy meanwhile

        if (random.nextBool())
            processor->applyPlaybackSettingsToBlock (block);
        else
            processor->rebuildPattern (block, true);
        ++pushes;
        std::this_thread::sleep_for (std::chrono::microseconds (150));
    }

    audio.stop();
    while (processor->isAsyncWorkPending())
        processor->handleAsyncUpdate();
    processor->setPlayHead (nullptr);

    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_GT (pushes, 0);
}
} // namespace

namespace
{
// A host switching between offline and real time every few blocks, as around a bounce, while the window is open: the
// offline blocks run the asynchronous work on the audio thread, and the message thread runs the window's timer and
// the work poll, which tells the window what the offline work reported.
TEST (ThreadStress, ABounceSwitchingBetweenOfflineAndRealTimeWhileTheWindowTicks)
{
    velmo::test::FakePlayHead playHead;
    auto processor = makeProcessor (playHead);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    const auto length = stressLength();
    std::atomic<bool> running{true};
    std::atomic<int> offlineBlocks{0};
    std::atomic<int> realTimeBlocks{0};
    std::atomic<bool> audioDone{false};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, kBlockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (1 << 12);
            juce::Random random (3);
            int held = -1;
            for (int block = 0; running.load(); ++block)
            {
                // Told inside the block, as a VST3 host's process call tells it.
                const bool offline = (block / 4) % 2 == 1;
                processor->setNonRealtime (offline);
                midi.clear();
                if (random.nextInt (6) == 0)
                {
                    if (held >= 0)
                        midi.addEvent (juce::MidiMessage::noteOff (1, held), 0);
                    held = 36 + random.nextInt (48);
                    midi.addEvent (juce::MidiMessage::noteOn (1, held, (juce::uint8) (1 + random.nextInt (127))), 1);
                }
                if (random.nextInt (3) == 0)
                    midi.addEvent (
                        juce::MidiMessage::controllerEvent (1, 1 + random.nextInt (2) * 73, random.nextInt (128)), 2);
                if (random.nextInt (8) == 0)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), 5);
                processor->processBlock (buffer, midi);
                playHead.advance (kBlockSize, kSampleRate);
                (offline ? offlineBlocks : realTimeBlocks).fetch_add (1);
                // A bounce renders back to back; real time waits for the next block.
                if (!offline)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            audioDone.store (true);
        });

    const auto end = Clock::now() + length;
    while ((Clock::now() < end || offlineBlocks.load() == 0 || realTimeBlocks.load() == 0) &&
           Clock::now() < end + kUntilSeenLimit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The message thread keeps serving the offline blocks, which hand it their work while the window is open.
    running.store (false);
    while (!audioDone.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    audio.join();
    processor->setNonRealtime (false);
    while (processor->isAsyncWorkPending() || processor->hasDeferredEditorReports())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    editor.reset();
    processor->setPlayHead (nullptr);

    EXPECT_GT (offlineBlocks.load(), 0);
    EXPECT_GT (realTimeBlocks.load(), 0);
}
} // namespace

namespace
{
// A bounce rendered on the host's thread while the window is open, its pages writing the state in place with no lock
// and pushing it, as they do: the offline blocks hand the work earlier blocks asked for (routing, compiles, holds) to
// the message thread, so no other thread reads or writes the state meanwhile (under the ThreadSanitizer run any access
// from the rendering thread is a race; a compile reading rows being resized could crash).
TEST (ThreadStress, PagesWriteTheStateInPlaceWhileABounceRendersOnAnotherThread)
{
    velmo::test::FakePlayHead playHead;
    auto processor = makeProcessor (playHead);
    const WindowPresence window (*processor);
    const auto length = stressLength();
    std::atomic<bool> running{true};
    std::atomic<bool> rendererDone{false};
    std::atomic<int> offlineBlocks{0};
    std::atomic<int> noteOns{0};

    std::thread renderer (
        [&]
        {
            processor->setNonRealtime (true);
            juce::AudioBuffer<float> buffer (2, kBlockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (1 << 12);
            juce::Random random (9);
            int held = -1;
            for (int block = 0; running.load(); ++block)
            {
                midi.clear();
                if (block % 4 == 0)
                {
                    if (held >= 0)
                        midi.addEvent (juce::MidiMessage::noteOff (1, held), 0);
                    held = 36 + random.nextInt (48);
                    midi.addEvent (juce::MidiMessage::noteOn (1, held, (juce::uint8) 100), 1);
                }
                if (random.nextInt (3) == 0)
                    midi.addEvent (
                        juce::MidiMessage::controllerEvent (1, 1 + random.nextInt (2) * 73, random.nextInt (128)), 2);
                processor->processBlock (buffer, midi);
                for (const auto metadata : midi)
                    if (metadata.getMessage().isNoteOn())
                        noteOns.fetch_add (1);
                playHead.advance (kBlockSize, kSampleRate);
                offlineBlocks.fetch_add (1);
            }
            rendererDone.store (true);
        });

    juce::Random random (21);
    int pushes = 0;
    const auto end = Clock::now() + length;
    while ((Clock::now() < end || noteOns.load() == 0) && Clock::now() < end + kUntilSeenLimit)
    {
        // The message thread's turn: the offline blocks' work, and the window's timers.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // A page's edit, inside one message.
        velmo::test::inAMessage (
            [&]
            {
                const int block = random.nextInt (kBlockCount - 1);
                auto& state = processor->blocks[(size_t) block]->state;
                state.sequenceSettings.clockSyncMode = random.nextInt (3);
                state.stepFx.midiOutChannel = 1 + random.nextInt (16);
                state.stepFx.liveBank = random.nextInt (4);
                state.stepFx.banks[(size_t) random.nextInt (4)].patternBankActive = random.nextInt (4) != 0;
                // The Intervals page adds and removes rows in place.
                auto& rows = state.intervalPattern.rows;
                rows.resize ((size_t) (2 + random.nextInt (7)));
                for (auto& row : rows)
                    row.semitones = random.nextInt (25) - 12;

                if (random.nextBool())
                    processor->applyPlaybackSettingsToBlock (block);
                else
                    processor->rebuildPattern (block, true);
            });
        ++pushes;
    }

    running.store (false);
    while (!rendererDone.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    renderer.join();
    processor->setNonRealtime (false);
    while (processor->isAsyncWorkPending() || processor->hasDeferredEditorReports())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    processor->setPlayHead (nullptr);

    EXPECT_GT (offlineBlocks.load(), 0);
    EXPECT_GT (pushes, 0);
    EXPECT_GT (noteOns.load(), 0) << "the keys started their patterns while the window was open";
}
} // namespace
