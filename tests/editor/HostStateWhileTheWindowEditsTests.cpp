#include "editor/EditorWiringTestRig.h"

#include "persistence/PresetSerializer.h"
#include "support/FakePlayHead.h"
#include "support/PlayingAudioThread.h"
#include "support/StressLength.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/XYLoaderGestures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace velmo::test;

// A host may ask for the plug-in state on a thread of its own while the window edits the model in place on the
// message thread. The capture is then made by the message thread between two of its messages, so the host gets what
// the message thread would save; a message thread the host holds leaves it the last whole state the window kept,
// without reading what the window may be writing.

namespace
{
using Clock = std::chrono::steady_clock;

juce::MemoryBlock savedByTheHost (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return data;
}

juce::String commentOfFirstBlock (const juce::MemoryBlock& data)
{
    DeviceState state;
    if (!PresetSerializer::loadPreset (PresetSerializer::presetFromMemoryBlock (data.getData(), (int) data.getSize()),
                                       state) ||
        state.blocks.empty())
        return "(no preset)";
    return state.blocks.front().userComment;
}

// The host's save on its own thread, while this (the message thread) goes on: `pump` runs the message loop meanwhile,
// else the message thread is held until the save is done, as a host may hold it.
struct SaveOnAHostThread
{
    juce::MemoryBlock data;
    double milliseconds = 0.0;

    SaveOnAHostThread (VelmoAudioProcessor& processor, bool pump)
    {
        std::atomic<bool> done{false};
        std::thread host (
            [&]
            {
                const auto start = Clock::now();
                data = savedByTheHost (processor);
                milliseconds = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
                done.store (true);
            });
        if (pump)
            pumpMessagesUntil ([&done] { return done.load(); }, 20000);
        host.join();
    }
};

class HostStateWhileTheWindowEdits : public WiredWindow
{
protected:
    // The window's first messages (its first hand-over of the arrangement among them) are done before a test saves.
    HostStateWhileTheWindowEdits() { pumpMessages (200); }

    // What the pages do as they load a block or take a gesture: a write in place, which tells the processor nothing.
    void writeCommentInPlace (const juce::String& text) { stateOf (0).userComment = text; }
};
} // namespace

TEST_F (HostStateWhileTheWindowEdits, AHostThreadGetsWhatTheMessageThreadWouldSave)
{
    writeCommentInPlace ("written in place");

    const SaveOnAHostThread save (processor(), true);

    EXPECT_EQ (commentOfFirstBlock (save.data), "written in place") << "made by the message thread, after the write";
    EXPECT_LT (save.milliseconds, 1000.0) << "answered, not left to wait";
    EXPECT_EQ (save.data, savedByTheHost (processor())) << "byte for byte what the message thread saves";
}

TEST_F (HostStateWhileTheWindowEdits, AMessageThreadHeldByTheHostLeavesTheLastWholeStateTheWindowKept)
{
    processor().setBlockUserComment (0, "kept");
    pumpMessages (3 * StateCaptureHandOver::kRefreshDelayMs); // the window's edit is kept shortly after
    const auto onMessageThread = savedByTheHost (processor());

    // Held: the first save waits its bounded time, then takes the state kept; the next does not wait again.
    const SaveOnAHostThread first (processor(), false);
    EXPECT_EQ (first.data, onMessageThread);
    EXPECT_LT (first.milliseconds, 5000.0);
    const SaveOnAHostThread second (processor(), false);
    EXPECT_EQ (second.data, onMessageThread);
    EXPECT_LT (second.milliseconds, 500.0) << "a held message thread is not waited for twice";

    // Once it runs again, it answers again.
    pumpMessages (50);
    writeCommentInPlace ("after the hold");
    const SaveOnAHostThread answered (processor(), true);
    EXPECT_EQ (commentOfFirstBlock (answered.data), "after the hold");
}

namespace
{
// A host saving every few milliseconds on its own thread and an audio thread playing in real time, while the window's
// gestures run on the message thread: selecting blocks (whose pages load in place), deleting and undoing, drawing,
// linking patterns, and editing Global Matrix rows. Built for the ThreadSanitizer run (scripts/tsan); the ordinary
// suite runs it for a second (VELMO_STRESS_SECONDS sets another length).
TEST (WindowThreadStress, AHostSavesEveryFewMillisecondsWhileTheWindowsGesturesRun)
{
    constexpr double kSampleRate = 44100.0;
    constexpr int kBlockSize = 64;
    EditorRig rig;
    FakePlayHead playHead;
    auto& processor = rig.processor();
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (kSampleRate, kBlockSize);
    auto& xy = rig.open().xyLoader;

    std::atomic<bool> running{true};
    std::atomic<int> saves{0};
    std::atomic<int> unreadable{0};

    PlayingAudioThread audio (processor, playHead, kBlockSize, kSampleRate, std::chrono::microseconds (700), 3,
                              [] (juce::MidiBuffer& midi, juce::Random& random)
                              {
                                  if (random.nextInt (8) == 0)
                                      midi.addEvent (
                                          juce::MidiMessage::noteOn (1, 30 + random.nextInt (60), (juce::uint8) 90), 1);
                                  if (random.nextInt (8) == 0)
                                      midi.addEvent (juce::MidiMessage::noteOff (1, 30 + random.nextInt (60)), 2);
                              });

    std::thread host (
        [&]
        {
            while (running.load())
            {
                const auto data = savedByTheHost (processor);
                DeviceState state;
                if (!PresetSerializer::loadPresetOrMidiThroughState (
                        PresetSerializer::presetFromMemoryBlock (data.getData(), (int) data.getSize()), state))
                    unreadable.fetch_add (1);
                saves.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });

    juce::Random random (11);
    int gestures = 0;
    const auto end = Clock::now() + stressLength();
    while (Clock::now() < end || saves.load() < 3)
    {
        const int count = (int) xy.blocks.size();
        switch (random.nextInt (6))
        {
        case 0:
            if (count > 0)
                xy.selectBlock (random.nextInt (count));
            break;
        case 1:
            if (count > 0)
            {
                xy.selectBlock (random.nextInt (count));
                xy.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
            }
            break;
        case 2:
            xy.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z'));
            break;
        case 3:
            if (count < 4)
            {
                const int low = 21 + random.nextInt (60);
                drawBlockByHand (xy, low, low + 6, 1 + random.nextInt (3));
            }
            break;
        case 4:
            if (count > 1)
                xy.onSetPatternMidiIn (1 + random.nextInt (count - 1), 1000, 0);
            break;
        default:
        {
            auto& row = xy.globalMatrixRows[(size_t) random.nextInt (64)];
            row.sourceId = 2;
            row.sourceDetailId = 1 + random.nextInt (100);
            row.amount = random.nextInt (100);
            row.destinationId = 4;
            xy.syncModMatrixControls();
            xy.notifyModMatrixChanged();
            break;
        }
        }
        ++gestures;
        pumpMessages (1);
        if (Clock::now() > end + std::chrono::seconds (60))
            break;
    }

    running.store (false);
    host.join();
    audio.stop();
    pumpMessages (10);
    processor.setPlayHead (nullptr);

    EXPECT_GT (gestures, 0);
    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_GE (saves.load(), 3);
    EXPECT_EQ (unreadable.load(), 0);
}
} // namespace
