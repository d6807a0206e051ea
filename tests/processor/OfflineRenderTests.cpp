#include "processor/PluginProcessor.h"
#include "processor/WindowPresence.h"

#include "support/BouncePreset.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A host rendering offline (a bounce) does not wait for the message thread between blocks: each block then does the
// work earlier blocks asked for itself, so that the bounce plays, event for event, what real time plays on an idle
// machine, whatever the block size and however often the host switches between the two.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;

// How the host paces the blocks: real time on an idle machine (the message thread's work done between any two
// blocks), offline (blocks back to back, the message thread never getting a turn), offline and real time by turns
// of three blocks, the message thread getting a turn after every other offline block, or offline on a thread of the
// host's own while the window is open and the message thread either runs as it pleases or is held by the host.
enum class Pacing
{
    realTime,
    offline,
    switching,
    offlineOnAnotherThreadWithTheWindowOpen,
    offlineOnAnotherThreadWithTheWindowOpenAndTheMessageThreadHeld
};

bool rendersOffline (Pacing pacing, int block)
{
    return pacing == Pacing::offline || pacing == Pacing::offlineOnAnotherThreadWithTheWindowOpen ||
           pacing == Pacing::offlineOnAnotherThreadWithTheWindowOpenAndTheMessageThreadHeld ||
           (pacing == Pacing::switching && (block / 3) % 2 == 1);
}

bool messageThreadRunsAfter (Pacing pacing, int block)
{
    if (pacing == Pacing::realTime)
        return true;
    if (pacing != Pacing::switching)
        return false;
    return !rendersOffline (pacing, block + 1) || block % 2 == 0;
}

// The bounce preset played by the bounce input, with fixed draws for its Random rows.
HostEvents renderBounce (int blockSize, Pacing pacing)
{
    ProcessorHost rig (kSampleRate, blockSize);
    juce::Random modulationRandom (17), routingRandom (29);
    rig.processor->setModulationRandomSource (modulationRandom);
    rig.processor->setRoutingRandomSource (routingRandom);
    rig.processor->applyPresetData (*makeBouncePreset());
    rig.runAsyncWork();

    const auto play = [&]
    {
        playBounceInput (
            rig, [&] (int block) { rig.processor->setNonRealtime (rendersOffline (pacing, block)); },
            [&] (int block)
            {
                if (messageThreadRunsAfter (pacing, block))
                    rig.runAsyncWork();
            });
    };
    if (pacing == Pacing::offlineOnAnotherThreadWithTheWindowOpen)
    {
        const WindowPresence window (*rig.processor);
        std::atomic<bool> rendered{false};
        std::thread renderer (
            [&]
            {
                play();
                rendered.store (true);
            });
        while (!rendered.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        renderer.join();
    }
    else if (pacing == Pacing::offlineOnAnotherThreadWithTheWindowOpenAndTheMessageThreadHeld)
    {
        const WindowPresence window (*rig.processor);
        std::thread renderer (play);
        renderer.join(); // the message thread dispatches nothing until the bounce is done
    }
    else
    {
        play();
    }
    rig.processor->setNonRealtime (false);
    return rig.events();
}

class OfflineRender : public ::testing::TestWithParam<int>
{
};

TEST_P (OfflineRender, TenBouncesPlayEventForEventWhatRealTimePlays)
{
    const int blockSize = GetParam();
    const auto realTime = renderBounce (blockSize, Pacing::realTime);

    // The preset's routes all played: Lead, Echo from Lead's notes, Pooled and the pool's own channel from the pool.
    for (const int channel : {1, 2, 3, 4})
        ASSERT_FALSE (notesOnChannel (realTime, channel).empty()) << "channel " << channel;
    const auto noteOns = eventsOfKind (realTime, {HostEvent::Kind::noteOn});
    EXPECT_EQ (noteOns.front().sample, (1000 / blockSize + 1) * blockSize)
        << "the first step in the block after the key";

    for (int render = 0; render < 10; ++render)
        ASSERT_TRUE (sameEventsWithin (renderBounce (blockSize, Pacing::offline), realTime, 0)) << "bounce " << render;
}

// The window's pages write the model on the message thread without its lock: while it is open, a block rendered on
// another thread has the message thread do the work and waits for it, and still plays what real time plays.
TEST_P (OfflineRender, BouncesOnAnotherThreadWithTheWindowOpenPlayWhatRealTimePlays)
{
    const int blockSize = GetParam();
    const auto realTime = renderBounce (blockSize, Pacing::realTime);
    for (int render = 0; render < 3; ++render)
        ASSERT_TRUE (
            sameEventsWithin (renderBounce (blockSize, Pacing::offlineOnAnotherThreadWithTheWindowOpen), realTime, 0))
            << "bounce " << render;
}

// A host may hold its message thread while another of its threads renders: the first block that asks it for the work
// waits in vain for a while, then every block does the work itself, so the bounce is as exact as without a window.
TEST_P (OfflineRender, BouncesWhileTheHostHoldsTheMessageThreadWithTheWindowOpenPlayWhatRealTimePlays)
{
    const int blockSize = GetParam();
    EXPECT_TRUE (sameEventsWithin (
        renderBounce (blockSize, Pacing::offlineOnAnotherThreadWithTheWindowOpenAndTheMessageThreadHeld),
        renderBounce (blockSize, Pacing::realTime), 0));
}

TEST_P (OfflineRender, SwitchingBetweenOfflineAndRealTimeLosesNothingQueuedInEither)
{
    const int blockSize = GetParam();
    EXPECT_TRUE (
        sameEventsWithin (renderBounce (blockSize, Pacing::switching), renderBounce (blockSize, Pacing::realTime), 0));
}

// A note Lead plays in the block where its key is released reaches Echo and the pool only after the release has
// stopped them: it must not start them again, or at large blocks they would play on with nothing left to stop them.
TEST_P (OfflineRender, EveryRouteFallsSilentWithTheLastKey)
{
    const int blockSize = GetParam();
    const auto lastRelease = bounceInput().back().first;
    const auto afterTheReleaseBlock = (lastRelease / blockSize + 1) * blockSize;
    for (const auto pacing : {Pacing::realTime, Pacing::offline})
    {
        const auto events = renderBounce (blockSize, pacing);
        EXPECT_TRUE (eventsOfKind (eventsBetween (events, afterTheReleaseBlock, kBounceLength + blockSize),
                                   {HostEvent::Kind::noteOn})
                         .empty())
            << (pacing == Pacing::offline ? "offline" : "real time");
        EXPECT_TRUE (soundingNotes (events).empty()) << (pacing == Pacing::offline ? "offline" : "real time");
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, OfflineRender, ::testing::Values (64, 512, 4096),
                          [] (const auto& blockSize) { return "Block" + std::to_string (blockSize.param); });

// Offline work run on the host's rendering thread tells the window nothing there: the reports wait for the message
// thread, which gets them in the order they were made.
TEST (OfflineRenderReports, WorkDoneOnARenderingThreadReachesTheWindowOnlyOnTheMessageThread)
{
    ProcessorHost rig;
    rig.processor->applyPresetData (*makeBouncePreset (false));
    rig.runAsyncWork();

    const auto messageThread = std::this_thread::get_id();
    std::vector<std::string> reports;
    int reportsOffTheMessageThread = 0;
    const auto record = [&] (std::string report)
    {
        if (std::this_thread::get_id() != messageThread)
            ++reportsOffTheMessageThread;
        reports.push_back (std::move (report));
    };
    auto& processor = *rig.processor;
    processor.onMidiInputNote = [&] (bool isNoteOn, int note, int)
    { record ((isNoteOn ? "on " : "off ") + std::to_string (note)); };
    processor.onPatternCompiled = [&] (int block, const CompiledPattern&)
    { record ("compiled " + std::to_string (block)); };
    processor.onMidiCCReceived = [&] (int controller) { record ("cc " + std::to_string (controller)); };

    std::thread renderer (
        [&]
        {
            processor.setNonRealtime (true);
            rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            rig.send (juce::MidiMessage::controllerEvent (1, 74, 90), 20);
            rig.renderBlocks (2);
            rig.send (juce::MidiMessage::noteOff (1, 60), 0);
            rig.renderBlocks (2);
        });
    renderer.join();

    EXPECT_TRUE (reports.empty());
    EXPECT_TRUE (processor.hasDeferredEditorReports());
    EXPECT_FALSE (processor.isAsyncWorkPending()) << "the work itself was done by the blocks";
    EXPECT_FALSE (notesOnChannel (rig.events(), 1).empty()) << "the key started Lead offline";

    EXPECT_TRUE (pumpMessagesUntil ([&processor] { return !processor.hasDeferredEditorReports(); }));

    EXPECT_EQ (reportsOffTheMessageThread, 0);
    const auto at = [&reports] (const std::string& report)
    { return std::find (reports.begin(), reports.end(), report) - reports.begin(); };
    const auto count = (std::ptrdiff_t) reports.size();
    EXPECT_EQ (at ("on 60"), 0);
    EXPECT_LT (at ("cc 74"), count);
    EXPECT_LT (at ("compiled 0"), count);
    EXPECT_LT (at ("on 60"), at ("off 60"));
    EXPECT_LT (at ("off 60"), count);
    processor.setNonRealtime (false);
}
} // namespace
