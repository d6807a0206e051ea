#include "editor/EditorWiringTestRig.h"

#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "processor/KeptWholeState.h"
#include "processor/MessageThreadGate.h"
#include "processor/ModelWriteCheck.h"
#include "support/AudioThreadStandIn.h"
#include "support/FakePlayHead.h"
#include "support/FuzzInputs.h"
#include "support/IntervalRows.h"
#include "support/PlayingAudioThread.h"
#include "support/StressLength.h"
#include "support/WorstCasePattern.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/XYLoaderGestures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace velmo::test;

// A host may save or restore the plug-in state on a thread of its own while the window edits the model in place on
// the message thread. Either is made between two of the message thread's messages: at once while that thread waits for
// its next message or is stopped between two (as a host's own lock stops it), after the message in progress
// otherwise, so that the host gets what the message thread would save and a restore never lands inside a message. A
// save that cannot wait for a message that does not end gets the last whole state the window kept.

namespace
{
using Clock = std::chrono::steady_clock;

// A host's wait for the message in progress that the tests set where a call must not wait for one: a call that returns
// within their generous wait did not wait for the message, however slowly the machine runs.
constexpr auto kGenerousWait = std::chrono::seconds (20);

// Lengthens the host's wait for the message in progress to a minute while it lives.
struct HostWaitsForever
{
    HostWaitsForever() { MessageThreadGate::instance().hostSaveWaitMs = 60000; }
    ~HostWaitsForever() { MessageThreadGate::instance().hostSaveWaitMs = MessageThreadGate::kHostSaveWaitMs; }
    HostWaitsForever (const HostWaitsForever&) = delete;
    HostWaitsForever& operator= (const HostWaitsForever&) = delete;
};

juce::MemoryBlock savedByTheHost (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return data;
}

DeviceState readState (const juce::MemoryBlock& data)
{
    DeviceState state;
    PresetSerializer::loadPresetOrMidiThroughState (
        PresetSerializer::presetFromMemoryBlock (data.getData(), (int) data.getSize()), state);
    return state;
}

juce::String commentOfFirstBlock (const juce::MemoryBlock& data)
{
    const auto state = readState (data);
    return state.blocks.empty() ? juce::String ("(no preset)") : state.blocks.front().userComment;
}

// What the host restores: the window's own preset with `count` blocks side by side, each named after `name`.
juce::MemoryBlock stateWithBlocks (VelmoAudioProcessor& processor, int count, const juce::String& name)
{
    DeviceState state;
    processor.captureDeviceState (state);
    const auto first = state.blocks.front();
    state.blocks.clear();
    for (int index = 0; index < count; ++index)
    {
        auto block = first;
        block.blockId = 0; // drawn afresh as the state is made live
        block.noteMin = 21 + index * 20;
        block.noteMax = block.noteMin + 15;
        block.laneIndex = index;
        block.name = block.blockName = name + " " + juce::String (index + 1);
        block.userComment = name;
        state.blocks.push_back (block);
    }
    state.name = name;
    state.focusedBlock = 0;
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (state, data);
    return data;
}

// A host's call on its own thread, while this (the message thread) goes on as the test says: running its loop,
// stopped between two messages (as a host's own lock stops it), or inside one message.
struct OnAHostThread
{
    enum class MessageThread
    {
        runs,
        stoppedBetweenMessages,
    };

    OnAHostThread (MessageThread messageThread, const std::function<void()>& call)
    {
        std::atomic<bool> done{false};
        std::thread host (
            [&]
            {
                call();
                done.store (true);
            });
        if (messageThread == MessageThread::runs)
            answered = pumpMessagesUntil ([&done] { return done.load(); },
                                          (int) std::chrono::milliseconds (kGenerousWait).count());
        else
            answered = waitWithoutMessages (done);
        host.join();
    }

    // The message thread stopped between two messages, as a host's own lock stops it.
    static bool waitWithoutMessages (const std::atomic<bool>& done)
    {
        const auto giveUp = Clock::now() + kGenerousWait;
        while (!done.load() && Clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return done.load();
    }

    bool answered = false; // within the tests' generous wait
};

// A host's save started on its own thread, to be collected later.
struct SaveStarted
{
    explicit SaveStarted (VelmoAudioProcessor& processor)
        : result (std::async (std::launch::async, [&processor] { return savedByTheHost (processor); }))
    {
    }
    bool finishedWithin (std::chrono::milliseconds time) { return result.wait_for (time) == std::future_status::ready; }
    // Within the tests' generous wait: with HostWaitsForever, it did not wait for a message.
    bool answered() { return finishedWithin (kGenerousWait); }
    juce::MemoryBlock get() { return result.get(); }

    std::future<juce::MemoryBlock> result;
};

class HostStateWhileTheWindowEdits : public WiredWindow
{
protected:
    // The window's first messages (its first hand-over of the arrangement among them) are done before a test saves.
    HostStateWhileTheWindowEdits() { pumpMessages (200); }

    // What the pages do as they load a block or take a gesture: a write in place, which tells the processor nothing.
    void writeCommentInPlace (const juce::String& text) { stateOf (0).userComment = text; }

    std::vector<juce::String> namesInTheXYLoader()
    {
        std::vector<juce::String> names;
        for (const auto& block : xy().blocks)
            names.push_back (block.name);
        return names;
    }
};

const std::vector<juce::String> restoredNames{"Restored 1", "Restored 2", "Restored 3"};
} // namespace

TEST_F (HostStateWhileTheWindowEdits, AHostThreadGetsWhatTheMessageThreadWouldSave)
{
    writeCommentInPlace ("written in place");
    const HostWaitsForever hostWaitsForever;

    juce::MemoryBlock data;
    const OnAHostThread save (OnAHostThread::MessageThread::runs, [&] { data = savedByTheHost (processor()); });

    EXPECT_EQ (commentOfFirstBlock (data), "written in place");
    EXPECT_TRUE (save.answered) << "answered, not left to wait";
    EXPECT_EQ (data, savedByTheHost (processor())) << "byte for byte what the message thread saves";
}

// A host whose own lock stops the message thread between two messages while it saves or restores on another thread
// (as JUCE's VST3 hosting does) is answered at once, not after the bound; the window shows the restore as soon as the
// message thread runs, before anything else of it touches the model.
TEST_F (HostStateWhileTheWindowEdits, AHostThatStopsTheMessageThreadBetweenMessagesIsAnsweredAtOnce)
{
    const auto restored = stateWithBlocks (processor(), 3, "Restored");
    writeCommentInPlace ("written in place");
    const HostWaitsForever hostWaitsForever;

    juce::MemoryBlock saved;
    const OnAHostThread save (OnAHostThread::MessageThread::stoppedBetweenMessages,
                              [&] { saved = savedByTheHost (processor()); });
    EXPECT_TRUE (save.answered) << "answered at once, not after the bound";
    EXPECT_EQ (commentOfFirstBlock (saved), "written in place");

    const OnAHostThread restore (OnAHostThread::MessageThread::stoppedBetweenMessages, [&]
                                 { processor().setStateInformation (restored.getData(), (int) restored.getSize()); });
    // Made by the host's thread itself, the message thread being stopped: it waited for no message (its time is
    // the compiles of the restored blocks, which a busy machine stretches).
    EXPECT_EQ (processor().blocks.size(), 3u) << "made whole by the host's thread";

    {
        // The next message of the window, whatever it is, starts with the restore shown.
        const MessageThreadGate::ScopedMessage nextMessage;
        EXPECT_EQ (namesInTheXYLoader(), restoredNames);
        EXPECT_EQ (xy().getSelectedPatternName(), "Restored 1");
    }
    pumpMessages (50);
    juce::MemoryBlock after;
    const OnAHostThread saveAfter (OnAHostThread::MessageThread::stoppedBetweenMessages,
                                   [&] { after = savedByTheHost (processor()); });
    EXPECT_EQ (readState (after).blocks.size(), 3u);
    EXPECT_EQ (commentOfFirstBlock (after), "Restored");
    EXPECT_EQ (after, savedByTheHost (processor()));
}

// Inside a message the window may be halfway through a write: a host's save waits for the message to end, and a
// restore is made as it ends, neither touching the model before.
TEST_F (HostStateWhileTheWindowEdits, AHostThreadNeverTouchesTheModelInsideAMessage)
{
    const auto restored = stateWithBlocks (processor(), 3, "Restored");
    const HostWaitsForever hostWaitsForever;

    std::optional<MessageThreadGate::ScopedMessage> message (std::in_place);
    writeCommentInPlace ("first half");
    SaveStarted save (processor());
    EXPECT_FALSE (save.finishedWithin (std::chrono::milliseconds (200))) << "no save inside a message";
    writeCommentInPlace ("whole");
    message.reset();
    ASSERT_TRUE (save.answered()) << "made as the message ended";
    EXPECT_EQ (commentOfFirstBlock (save.get()), "whole") << "made as the message ended";

    message.emplace();
    const OnAHostThread restore (OnAHostThread::MessageThread::stoppedBetweenMessages, [&]
                                 { processor().setStateInformation (restored.getData(), (int) restored.getSize()); });
    EXPECT_TRUE (restore.answered) << "the host is not made to wait for the message";
    writeCommentInPlace ("inside the message");
    EXPECT_EQ (processor().blocks.size(), 1u) << "the restore waits for the message to end";
    EXPECT_EQ (stateOf (0).userComment, "inside the message");
    message.reset();

    EXPECT_EQ (processor().blocks.size(), 3u) << "made as the message ended";
    EXPECT_EQ (stateOf (0).userComment, "Restored") << "nothing the window held before is written over it";
    pumpMessages (50);
    EXPECT_EQ (namesInTheXYLoader(), restoredNames);
    EXPECT_EQ (editor().pagesBlockId(), stateOf (0).blockId);
    EXPECT_EQ (commentOfFirstBlock (savedByTheHost (processor())), "Restored");
}

// A message that does not end within the bound (a host may hold the message thread inside one) leaves a save the last
// whole state the window kept, with every change the model took: the window's edits, a controller it learnt inside
// the asynchronous update, a restore asked for meanwhile. Askers at once wait one bound in all, and the same message is
// not waited for twice.
TEST_F (HostStateWhileTheWindowEdits, AMessageThatDoesNotEndLeavesTheLastWholeStateWithEveryChange)
{
    setLaneLearningAController (xy(), 2);
    ASSERT_TRUE (pumpTimerTicks (KeptWholeState::kAfterEditMs, 2)) << "the edit is kept";
    rig.host.sendAndRoute (juce::MidiMessage::controllerEvent (1, 74, 100));
    ASSERT_EQ (processor().globalModMatrixRows[2].sourceDetailId, 75) << "controller 74 learnt";
    ASSERT_TRUE (pumpTimerTicks (KeptWholeState::kAfterEditMs, 2)) << "the learnt controller is kept";

    std::vector<juce::MemoryBlock> saves;
    {
        const MessageThreadGate::ScopedMessage longMessage;
        // Askers at once wait the host's bound beside each other (bench/message_thread_gate_bench.cpp times them).
        std::vector<SaveStarted> askers;
        askers.emplace_back (processor());
        askers.emplace_back (processor());
        EXPECT_FALSE (askers.front().finishedWithin (std::chrono::milliseconds (200))) << "the bound is waited for";
        for (auto& asker : askers)
            saves.push_back (asker.get());
        const HostWaitsForever hostWaitsForever;
        SaveStarted again (processor());
        ASSERT_TRUE (again.answered()) << "not twice for the same message";
        saves.push_back (again.get());
    }
    for (const auto& data : saves)
        EXPECT_EQ (readState (data).globalMatrixRows[2].sourceDetailId, 75) << "the learnt controller is kept";

    const auto restored = stateWithBlocks (processor(), 2, "Restored");
    {
        const MessageThreadGate::ScopedMessage longMessage;
        const OnAHostThread restore (
            OnAHostThread::MessageThread::stoppedBetweenMessages,
            [&] { processor().setStateInformation (restored.getData(), (int) restored.getSize()); });
        const auto data = SaveStarted (processor()).get();
        EXPECT_EQ (readState (data).blocks.size(), 2u) << "a save after a restore holds the restore";
        EXPECT_EQ (processor().blocks.size(), 1u) << "not made inside the message";
    }
    EXPECT_EQ (processor().blocks.size(), 2u);
}
// A restore that waited for the message in progress never lands over a newer one, whichever thread or path the newer
// took: the model, the window and a save all end on the state the host gave last.
enum class NewerRestore
{
    onTheMessageThread,
    afterTheWindowClosed,
    onASecondHostThread,
};

class TheLastRestoreWins : public HostStateWhileTheWindowEdits, public ::testing::WithParamInterface<NewerRestore>
{
};

TEST_P (TheLastRestoreWins, WhicheverThreadEachCameOn)
{
    const auto older = stateWithBlocks (processor(), 3, "Older");
    const auto newer = stateWithBlocks (processor(), 2, "Newer");
    const auto restore = [this] (const juce::MemoryBlock& data)
    { processor().setStateInformation (data.getData(), (int) data.getSize()); };

    {
        const MessageThreadGate::ScopedMessage message;
        const OnAHostThread waits (OnAHostThread::MessageThread::stoppedBetweenMessages, [&] { restore (older); });
        ASSERT_EQ (processor().blocks.size(), 1u) << "the older restore waits for the message";
        switch (GetParam())
        {
        case NewerRestore::onTheMessageThread:
            restore (newer);
            break;
        case NewerRestore::afterTheWindowClosed:
            rig.editor.reset();
            {
                const OnAHostThread made (OnAHostThread::MessageThread::stoppedBetweenMessages,
                                          [&] { restore (newer); });
            }
            break;
        case NewerRestore::onASecondHostThread:
        {
            const OnAHostThread alsoWaits (OnAHostThread::MessageThread::stoppedBetweenMessages,
                                           [&] { restore (newer); });
            break;
        }
        }
    }
    pumpMessages (50);

    EXPECT_EQ (processor().blocks.size(), 2u);
    EXPECT_EQ (processor().presetName, "Newer");
    EXPECT_EQ (commentOfFirstBlock (savedByTheHost (processor())), "Newer");
    if (rig.editor != nullptr)
        EXPECT_EQ (namesInTheXYLoader(), (std::vector<juce::String>{"Newer 1", "Newer 2"}));
}

INSTANTIATE_TEST_SUITE_P (HostStateWhileTheWindowEdits, TheLastRestoreWins,
                          ::testing::Values (NewerRestore::onTheMessageThread, NewerRestore::afterTheWindowClosed,
                                             NewerRestore::onASecondHostThread));

// The state of `count` blocks that each hold the step builder's worst case, whose compile is long.
juce::MemoryBlock stateOfWorstCases (int count, const juce::String& name)
{
    DeviceState state;
    state.name = name;
    for (int index = 0; index < count; ++index)
    {
        auto block = worstCasePattern();
        block.noteMin = 21 + index * 20;
        block.noteMax = block.noteMin + 15;
        block.laneIndex = index;
        block.name = block.blockName = name + " " + juce::String (index + 1);
        state.blocks.push_back (std::move (block));
    }
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (state, data);
    return data;
}

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// A VST3 host recalls a preset on its UI thread, the message thread, with the window open: however long the blocks
// take to compile, the audio thread waits only for the exchange and each install, not for a compile or for what the
// window copies of it.
TEST (HostRecallOnTheMessageThread, KeepsTheAudioThreadWaitingOnlyForTheExchange)
{
    EditorRig rig; // the window's own report callbacks, which copy what the focused block compiled
    auto& editor = rig.open();
    pumpMessages (100);
    const auto worstCases = stateOfWorstCases (2, "Worst");
    AudioThreadStandIn audio (rig.processor().processorLock);
    const auto start = Clock::now();
    rig.processor().setStateInformation (worstCases.getData(), (int) worstCases.getSize());
    const double restoreMilliseconds = millisecondsSince (start);
    pumpMessages (50); // the window shows it
    audio.stop();

    ASSERT_EQ (rig.processor().blocks.size(), 2u);
    EXPECT_EQ (editor.xyLoader.getSelectedPatternName(), "Worst 1");
    EXPECT_GT (restoreMilliseconds, 100.0) << "two long compiles";
    EXPECT_LT (audio.longestWaitMicroseconds() / 1000.0, restoreMilliseconds / 20.0)
        << "the restore took " << restoreMilliseconds << " ms";
}

// A host thread's restore given while the message thread makes a long one of its own (a host's recall on its UI
// thread) is queued at once, not after that restore's compiles, and the host's order stands: the later one is made
// last, in the model, the window and a save.
TEST_F (HostStateWhileTheWindowEdits, AHostThreadsRestoreDoesNotWaitForOneTheMessageThreadMakes)
{
    const auto worstCases = stateOfWorstCases (3, "Worst");
    const auto later = stateWithBlocks (processor(), 2, "Later");
    ASSERT_EQ (readState (later).blocks.size(), 2u); // its bytes read once, so that the thread's reading is quick

    std::atomic<bool> messageThreadsRestoreDone{false};
    bool hostReturnedFirst = false;
    std::thread host (
        [&]
        {
            while (!MessageThreadGate::instance().messageInProgress())
                std::this_thread::yield();
            std::this_thread::sleep_for (std::chrono::milliseconds (20)); // well inside the long restore
            processor().setStateInformation (later.getData(), (int) later.getSize());
            hostReturnedFirst = !messageThreadsRestoreDone.load();
        });
    processor().setStateInformation (worstCases.getData(), (int) worstCases.getSize());
    messageThreadsRestoreDone.store (true);
    host.join();
    pumpMessages (50);

    EXPECT_TRUE (hostReturnedFirst) << "queued at once, not after the message thread's compiles";
    EXPECT_EQ (processor().presetName, "Later");
    EXPECT_EQ (namesInTheXYLoader(), (std::vector<juce::String>{"Later 1", "Later 2"}));
    EXPECT_EQ (commentOfFirstBlock (savedByTheHost (processor())), "Later");
}

// A host that restores one pattern and saves at once, while the message thread is inside a message that outlasts the
// host's bound, gets the pattern it restored, not the state from before.
TEST_F (HostStateWhileTheWindowEdits, ASaveRightAfterAPatternRestoreHoldsThePattern)
{
    IntervalPattern pattern;
    pattern.rows = intervalRowsOf ({5, 5, -3});
    const auto patch = FuzzInputs::streamOf (PatternSerializer::savePattern (
        "Solo", "solo-uuid", pattern, StepFxPattern{}, SequenceSettings{}, {}, nullptr, false));

    const MessageThreadGate::ScopedMessage longMessage;
    const OnAHostThread restore (OnAHostThread::MessageThread::stoppedBetweenMessages,
                                 [&] { processor().setStateInformation (patch.getData(), (int) patch.getSize()); });
    const auto saved = readState (SaveStarted (processor()).get());
    ASSERT_EQ (saved.blocks.size(), 1u);
    EXPECT_EQ (saved.name, "Solo");
    EXPECT_EQ (saved.blocks.front().name, "Solo");
    EXPECT_EQ (saved.blocks.front().intervalPattern.rows, pattern.rows);
}

// A host that restores a preset and then one pattern while the message thread is inside a message ends, as the
// message ends, on that preset with the pattern in its first block, as between messages: the model, the window and a
// save alike, and a save made while both waited said the same. A preset given after a pattern replaces both.
TEST_F (HostStateWhileTheWindowEdits, RestoresMadeWhileAMessageRunsAreMadeInTheOrderTheHostGaveThem)
{
    const auto three = stateWithBlocks (processor(), 3, "Three");
    IntervalPattern pattern;
    pattern.rows = intervalRowsOf ({5, 5, -3});
    const auto patch = FuzzInputs::streamOf (PatternSerializer::savePattern ("P", "p-uuid", pattern, StepFxPattern{},
                                                                             SequenceSettings{}, {}, nullptr, false));
    const auto restoreOnAHostThread = [this] (const juce::MemoryBlock& data)
    {
        const OnAHostThread restore (OnAHostThread::MessageThread::stoppedBetweenMessages,
                                     [&] { processor().setStateInformation (data.getData(), (int) data.getSize()); });
    };
    const auto namesOf = [] (const DeviceState& state)
    {
        std::vector<juce::String> names;
        for (const auto& block : state.blocks)
            names.push_back (block.name);
        return names;
    };
    const std::vector<juce::String> threeWithThePattern{"P", "Three 2", "Three 3"};

    juce::MemoryBlock savedMeanwhile;
    {
        const MessageThreadGate::ScopedMessage message;
        restoreOnAHostThread (three);
        restoreOnAHostThread (patch);
        ASSERT_EQ (processor().blocks.size(), 1u) << "both wait for the message";
        savedMeanwhile = SaveStarted (processor()).get();
    }
    pumpMessages (50);
    EXPECT_EQ (namesOf (readState (savedMeanwhile)), threeWithThePattern);
    EXPECT_EQ (namesOf (readState (savedByTheHost (processor()))), threeWithThePattern);
    EXPECT_EQ (namesInTheXYLoader(), threeWithThePattern);
    EXPECT_EQ (stateOf (0).intervalPattern.rows, pattern.rows);

    {
        const MessageThreadGate::ScopedMessage message;
        restoreOnAHostThread (patch);
        restoreOnAHostThread (three);
    }
    pumpMessages (50);
    EXPECT_EQ (namesOf (readState (savedByTheHost (processor()))),
               (std::vector<juce::String>{"Three 1", "Three 2", "Three 3"}));
    EXPECT_EQ (namesInTheXYLoader(), (std::vector<juce::String>{"Three 1", "Three 2", "Three 3"}));
}

// The state kept for a host follows the musician's edits, not the playback: while the window is open and the musician
// only plays, the message thread copies nothing; an edit is kept within moments, and what a host then gets from the
// kept state is what it would save.
TEST_F (HostStateWhileTheWindowEdits, PlayingCopiesNothingAndAnEditIsKept)
{
    ASSERT_TRUE (pumpTimerTicks (KeptWholeState::kAfterEditMs, 2)) << "what the window's start made is kept";
    const auto copiesBefore = processor().getWholeStateCaptureCount();

    for (const int key : {48, 55, 60, 67})
        rig.host.send (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90));
    for (int block = 0; block < 300; ++block)
    {
        if (block % 40 == 20)
            rig.host.send (juce::MidiMessage::noteOn (1, 50 + block % 7, (juce::uint8) 80));
        rig.host.renderBlock();
        rig.host.runAsyncWork();
        pumpMessages (5);
    }
    ASSERT_TRUE (engineOf (0).isPlaying());
    EXPECT_EQ (processor().getWholeStateCaptureCount(), copiesBefore) << "no copy of the model while only playing";

    inAMessage ([this] { processor().setBlockUserComment (0, "an edit"); });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor().getWholeStateCaptureCount() > copiesBefore; }))
        << "a copy after the edit";
    ASSERT_TRUE (pumpTimerTicks (KeptWholeState::kAfterEditMs, 2));
    EXPECT_EQ (processor().getWholeStateCaptureCount(), copiesBefore + 1) << "one copy after the edit";

    const MessageThreadGate::ScopedMessage longMessage;
    const auto kept = SaveStarted (processor()).get();
    EXPECT_EQ (commentOfFirstBlock (kept), "an edit");
    EXPECT_EQ (readState (kept).blocks.front().intervalPattern, stateOf (0).intervalPattern);
}

// A write of the model on the message thread outside any of its messages, with the window open, could meet a host's
// save or restore on another thread: the check stops the program where it happens (armed in every test process, as in
// a debug build). This test writes outside a message on purpose, and counts the stops instead of ending.
TEST_F (HostStateWhileTheWindowEdits, AWriteOutsideAMessageIsStoppedWhereItHappens)
{
    ASSERT_TRUE (ModelWriteCheck::isArmed());
    int stopped = 0;
    auto stopTheTest = ModelWriteCheck::setReaction ([&stopped] { ++stopped; });

    inAMessage ([this] { processor().setBlockUserComment (0, "inside a message"); });
    EXPECT_EQ (stopped, 0);
    processor().setBlockUserComment (0, "outside any message");
    EXPECT_EQ (stopped, 1);

    rig.editor.reset();
    processor().setBlockUserComment (0, "no window open");
    EXPECT_EQ (stopped, 1) << "without a window every writer holds the model lock";

    ModelWriteCheck::setReaction (std::move (stopTheTest));
}

namespace
{
// The window's gestures on the message thread, each one message, against an audio thread playing in real time, while
// `host` runs on a thread of its own: selecting blocks (whose pages load in place), deleting and undoing, drawing,
// linking patterns, and editing Global Matrix rows. Built for the ThreadSanitizer run (scripts/tsan); the ordinary
// suite runs it for a second (VELMO_STRESS_SECONDS sets another length). Returns the gestures made.
int runGesturesWhileTheHostWorks (EditorRig& rig, const std::function<void (const std::atomic<bool>& running)>& host,
                                  const std::function<bool()>& hostDidEnough)
{
    constexpr double kSampleRate = 44100.0;
    constexpr int kBlockSize = 64;
    FakePlayHead playHead;
    auto& processor = rig.processor();
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (kSampleRate, kBlockSize);
    auto& editor = rig.editor != nullptr ? *rig.editor : rig.open();

    std::atomic<bool> running{true};
    const auto end = Clock::now() + stressLength();
    // The audio thread plays as many notes as the message thread routes, and none once the stress has run its length:
    // a note only when the update has taken the last ones, so that every message stays short and the length holds
    // however slowly the instrumented program runs (each note compiles twice on the message thread).
    const auto messageThreadTookTheLastNotes = [&processor]
    { return (processor.getPendingAsyncWork() & AsyncWorkSignal::externalNotes) == 0; };
    PlayingAudioThread audio (processor, playHead, kBlockSize, kSampleRate, std::chrono::microseconds (700), 3,
                              [&] (juce::MidiBuffer& midi, juce::Random& random)
                              {
                                  if (Clock::now() > end || !messageThreadTookTheLastNotes())
                                      return;
                                  if (random.nextInt (8) == 0)
                                      midi.addEvent (
                                          juce::MidiMessage::noteOn (1, 30 + random.nextInt (60), (juce::uint8) 90), 1);
                                  if (random.nextInt (8) == 0)
                                      midi.addEvent (juce::MidiMessage::noteOff (1, 30 + random.nextInt (60)), 2);
                              });
    std::thread hostThread ([&] { host (running); });

    juce::Random random (11);
    int gestures = 0;
    while (Clock::now() < end || !hostDidEnough())
    {
        {
            // What the run loop does around every message of the window.
            const MessageThreadGate::ScopedMessage message;
            auto& xy = editor.xyLoader;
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
        }
        ++gestures;
        pumpMessages (1);
        if (Clock::now() > end + std::chrono::seconds (60))
            break;
    }

    running.store (false);
    hostThread.join();
    audio.stop();
    pumpMessages (10);
    processor.setPlayHead (nullptr);
    EXPECT_GT (audio.blocksPlayed(), 0);
    return gestures;
}

TEST (WindowThreadStress, AHostSavesEveryFewMillisecondsWhileTheWindowsGesturesRun)
{
    EditorRig rig;
    std::atomic<int> saves{0};
    std::atomic<int> unreadable{0};
    const int gestures = runGesturesWhileTheHostWorks (
        rig,
        [&] (const std::atomic<bool>& running)
        {
            while (running.load())
            {
                const auto data = savedByTheHost (rig.processor());
                DeviceState state;
                if (!PresetSerializer::loadPresetOrMidiThroughState (
                        PresetSerializer::presetFromMemoryBlock (data.getData(), (int) data.getSize()), state))
                    unreadable.fetch_add (1);
                saves.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        },
        [&] { return saves.load() >= 3; });

    EXPECT_GT (gestures, 0);
    EXPECT_GE (saves.load(), 3);
    EXPECT_EQ (unreadable.load(), 0);
}

// The same gestures while the host restores five different saved states in turn every few milliseconds: no crash, and
// afterwards the window, the model and a save agree.
TEST (WindowThreadStress, AHostRestoresSeveralStatesEveryFewMillisecondsWhileTheWindowsGesturesRun)
{
    EditorRig rig;
    auto& processor = rig.processor();
    rig.open();
    std::vector<juce::MemoryBlock> states;
    for (int count = 1; count <= 5; ++count)
        states.push_back (stateWithBlocks (processor, count, "State " + juce::String (count)));

    std::atomic<int> restores{0};
    const int gestures = runGesturesWhileTheHostWorks (
        rig,
        [&] (const std::atomic<bool>& running)
        {
            juce::Random random (5);
            while (running.load())
            {
                const auto& state = states[(size_t) random.nextInt ((int) states.size())];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                restores.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1 + random.nextInt (6)));
            }
        },
        [&] { return restores.load() >= 5; });
    EXPECT_GT (gestures, 0);
    EXPECT_GE (restores.load(), 5);

    pumpMessages (300);
    auto& xy = rig.editor->xyLoader;
    ASSERT_EQ (xy.blocks.size(), processor.blocks.size());
    for (std::size_t index = 0; index < xy.blocks.size(); ++index)
        EXPECT_EQ (xy.blocks[index].id, processor.blocks[index]->state.blockId) << "block " << index;
    if (!processor.blocks.empty() && processor.hasPatternBlocks)
        EXPECT_EQ (rig.editor->pagesBlockId(),
                   processor.blocks[(size_t) std::max (0, processor.focusedBlockIndex)]->state.blockId);
    juce::MemoryBlock onAHostThread;
    std::thread ([&] { onAHostThread = savedByTheHost (processor); }).join();
    EXPECT_EQ (onAHostThread, savedByTheHost (processor));
}
} // namespace
