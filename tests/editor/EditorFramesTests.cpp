#include "support/gui/EditorRig.h"

#include "support/VirtualStepClock.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// What the open window costs while it waits, counted rather than timed: the standalone application's engines step
// on a virtual clock and the window's frames run on the same clock, so a simulated second holds exactly the frames
// and wakes a real one would. Between two milliseconds the message thread runs whatever asynchronous update the
// processor asked for, as it does in the application (the update is what wakes the window when a step fires).

namespace
{
struct FramesRig
{
    explicit FramesRig (int clockResolution = 3)
    {
        auto& block = rig.host.block (0);
        for (auto& clockBank : block.state.sequenceSettings.clockBanks)
            clockBank.clockResolutionValue = clockResolution;
        block.resetStepFxBankSequenceLayersFromSequenceSettings();
        block.forEachEngine ([this] (PlaybackEngine& engine) { engine.setStepClock (&clock); });
        rig.open();
        editor().framePacer.setClock (&clock);
        editor().stepEffects.setProviderPollClock (&clock);
    }

    VelmoAudioProcessorEditor& editor() { return *rig.editor; }
    PlaybackEngine& engine() { return *rig.host.block (0).engine; }
    FramePacer& frames() { return editor().framePacer; }

    void runFor (int ms)
    {
        for (int i = 0; i < ms; ++i)
        {
            clock.advanceBy (1);
            rig.host.runAsyncWork();
        }
    }

    // Runs millisecond by millisecond until the condition holds, at most limitMs; true when it held.
    bool runUntil (const std::function<bool()>& condition, int limitMs)
    {
        for (int ms = 0; ms < limitMs && !condition(); ++ms)
            runFor (1);
        return condition();
    }

    struct Cost
    {
        int frames = 0;
        int wakes = 0;
    };

    // The frames and wakes of a stretch of simulated time.
    Cost costOf (int ms)
    {
        const Cost before{frames().getFrameCount(), frames().getWakeCount()};
        runFor (ms);
        return {frames().getFrameCount() - before.frames, frames().getWakeCount() - before.wakes};
    }

    VirtualStepClock clock; // outlives the engines and the window, which stop their timers on it
    EditorRig rig{EditorRig::standalone()};
};
} // namespace

TEST (EditorFrames, AnIdleWindowRunsNoFrameAndAPlayingOneFollowsEveryStepAtTheFrameRate)
{
    FramesRig rig (5); // sixteenth notes at the preset's 120 BPM
    rig.runFor (100);  // the first frame reads what the engines hold, then the frames stop
    ASSERT_FALSE (rig.frames().isRunning());

    const auto idle = rig.costOf (1000);
    EXPECT_EQ (idle.frames, 0);
    EXPECT_EQ (idle.wakes, 0);

    // As a click on the on-screen keys plays it.
    inAMessage ([&] { rig.editor().kbDisplayPiano.onNoteOn (60, 100); });
    ASSERT_EQ (rig.engine().getSteppingTimerInterval(), 125) << "a sixteenth note at 120 BPM";

    // A played second, frame by frame: every step the engine fired is lit by the frame that follows it.
    const int firedBefore = rig.engine().getFiredStepCount();
    const auto framesBefore = rig.frames().getFrameCount();
    const auto wakesBefore = rig.frames().getWakeCount();
    std::vector<int> litRows;
    int lastSequence = (int) rig.editor().playbackPoll.mainStepSequenceSeen.at (0);
    for (int ms = 0; ms < 1000; ++ms)
    {
        const int fired = rig.engine().getFiredStepCount();
        const int frames = rig.frames().getFrameCount();
        rig.runFor (1);
        if (rig.frames().getFrameCount() == frames)
            continue;
        if (rig.engine().getFiredStepCount() != fired)
            continue; // a step fired in the same millisecond as the frame: the next frame shows it
        const int sequence = (int) rig.editor().playbackPoll.mainStepSequenceSeen[0];
        if (sequence != lastSequence)
            litRows.push_back (rig.editor().stepEffects.getActivePlaybackStep());
        lastSequence = sequence;
    }
    const int steps = rig.engine().getFiredStepCount() - firedBefore;
    const int frames = rig.frames().getFrameCount() - framesBefore;
    RecordProperty ("playing_second_frames", frames);
    RecordProperty ("playing_second_wakes", rig.frames().getWakeCount() - wakesBefore);
    EXPECT_EQ (steps, 8);
    EXPECT_GE ((int) litRows.size(), steps - 1) << "each step shows (the last may wait for the next frame)";
    EXPECT_GE (frames, 55);
    EXPECT_LE (frames, 1000 / FramePacer::kFrameIntervalMs + 1) << "never more than the display's rate";
    EXPECT_LE (rig.frames().getWakeCount() - wakesBefore, 1) << "the frames run on while it plays";
    for (std::size_t i = 1; i < litRows.size(); ++i)
        EXPECT_NE (litRows[i], litRows[i - 1]) << "the highlight moves with every step";

    // Released, the stop shows and the frames end.
    inAMessage ([&] { rig.editor().kbDisplayPiano.onNoteOff (60); });
    rig.runFor (200);
    EXPECT_EQ (rig.editor().stepEffects.getActivePlaybackStep(), -1);
    EXPECT_FALSE (rig.frames().isRunning());
    const auto after = rig.costOf (1000);
    EXPECT_EQ (after.frames, 0);
    EXPECT_EQ (after.wakes, 0);
}

TEST (EditorFrames, AStepThatFiresAndEndsBetweenTwoFramesStillLights)
{
    FramesRig rig;
    rig.runFor (100);
    ASSERT_FALSE (rig.frames().isRunning());

    // A key tapped for a few milliseconds: its first step fires and the release stops the engine, both before the
    // next frame; the mailbox holds only the stop.
    inAMessage ([&] { rig.editor().kbDisplayPiano.onNoteOn (60, 100); });
    rig.runFor (3);
    inAMessage ([&] { rig.editor().kbDisplayPiano.onNoteOff (60); });
    rig.runFor (1);
    ASSERT_FALSE (rig.engine().isPlaying());
    ASSERT_TRUE (rig.frames().isRunning()) << "the step woke the window";

    std::vector<int> shown;
    for (int frame = 0; frame < 3; ++frame)
    {
        const int frames = rig.frames().getFrameCount();
        while (rig.frames().getFrameCount() == frames && rig.clock.now() < 1000)
            rig.runFor (1);
        shown.push_back (rig.editor().stepEffects.getActivePlaybackStep());
    }
    EXPECT_EQ (shown, (std::vector<int>{0, -1, -1})) << "lit for one frame, then the stop";
    rig.runFor (100);
    EXPECT_FALSE (rig.frames().isRunning());
}

TEST (EditorFrames, ReportsAndThePointerWakeTheWindowAndAHoverKeepsItAwakeOnlyWhileItIsTimed)
{
    FramesRig rig;
    auto& editor = rig.editor();
    rig.runFor (100);
    ASSERT_FALSE (rig.frames().isRunning());

    // A report recorded under the processor lock is acted on at the next frame.
    editor.velmoProcessor.onMidiInputNote (true, 64, 1);
    EXPECT_TRUE (rig.frames().isRunning());
    rig.runFor (FramePacer::kFrameIntervalMs);
    EXPECT_EQ (editor.wiring.heldInputNotes.count (64), 1u);
    rig.runFor (100);
    EXPECT_FALSE (rig.frames().isRunning());

    // The audio thread only raises the processor's flag; its next update wakes the window.
    editor.velmoProcessor.onBlockFlash (0);
    EXPECT_TRUE (rig.frames().isRunning()) << "on the message thread the flash wakes the window at once";
    rig.runFor (100);
    EXPECT_EQ (editor.xyLoader.getFlashBlockIndex(), 0);
    EXPECT_FALSE (rig.frames().isRunning());
    editor.velmoProcessor.requestEditorWake();
    rig.runFor (1);
    EXPECT_TRUE (rig.frames().isRunning());
    rig.runFor (100);
    EXPECT_FALSE (rig.frames().isRunning());

    // A pointer resting on a control keeps the frames only until its manual section shows.
    juce::Component* underPointer = &editor.stepEffects.getCutKnob();
    double now = 0.0;
    editor.manualHover.setProbes ({[&underPointer] { return underPointer; }, [&now] { return now; }});
    editor.pointerActivity.mouseMove (SyntheticMouse (*underPointer).makeEvent ({}, {}, 1, false));
    rig.runFor (100);
    EXPECT_TRUE (rig.frames().isRunning()) << "the rest is being timed";
    now = 3000.0;
    rig.runFor (100);
    EXPECT_TRUE (editor.textDisplayPattern.isShowingManualText());
    EXPECT_FALSE (rig.frames().isRunning()) << "nothing changes now until the pointer moves";
}

TEST (EditorFrames, TheStepFxPageLooksAtItsProvidersOnlyForAWhileAfterAnEditOrAClick)
{
    FramesRig rig;
    auto& editor = rig.editor();
    auto& page = editor.stepEffects;
    const auto aWhile = StepEffects::kProviderPollTicks * StepEffects::kProviderPollIntervalMs;
    const auto notPolling = [&page] { return !page.isPollingProviders(); };
    ASSERT_TRUE (rig.runUntil (notPolling, aWhile + 100)) << "the opening's while ends";

    inAMessage ([&] { editor.rebuildSequenceForBlock (0); }); // what an edit of the pages ends in
    // The compile may finish on another thread: its report is waited for in real time, the while in virtual time.
    EXPECT_TRUE (pumpMessagesUntil (
        [&]
        {
            rig.runFor (1);
            return page.isPollingProviders();
        }))
        << "the compile's report starts another while";
    EXPECT_TRUE (rig.runUntil (notPolling, aWhile + 100)) << "and it ends";

    editor.pointerActivity.mouseDown (SyntheticMouse (page).makeEvent ({}, {}, 1, false));
    EXPECT_TRUE (page.isPollingProviders()) << "a click may edit what the providers give";
    rig.runFor (aWhile / 2);
    EXPECT_TRUE (page.isPollingProviders());
    EXPECT_TRUE (rig.runUntil (notPolling, aWhile));
}
