/*
 * Drives sixteen playback engines through an offline host and checks that rendering a block makes
 * no heap allocation. A fixture owns the host, the engines and the renderer, and adds up
 * allocations and sent events block by block. Both tests warm up first, zero the allocation count
 * and then measure, once over a long steady run and once across triggers, jumps, transport changes
 * and run ends.
 */
#include "playback/PlaybackEngine.h"
#include "support/AllocationCounter.h"
#include "support/BusyPattern.h"
#include "support/EngineBlockRenderer.h"
#include "support/OfflineHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace velmo::test;

// Sixteen engines as the plug-in runs them, each playing the busy pattern.
class SixteenBusyEngines
{
public:
    explicit SixteenBusyEngines (int blockSize) : host (44100.0, blockSize)
    {
        std::vector<PlaybackEngine*> pointers;
        for (int index = 0; index < 16; ++index)
        {
            auto engine = std::make_unique<PlaybackEngine>();
            engine->enableMidiOutput (true);
            engine->prepareToPlay (44100.0, blockSize);
            engine->onInternalSlotNote = [] (bool, int, int, int) {};
            // The remainder spreads the sync modes: six engines get mode 0, five get mode 1 and
            // five get mode 2.
            engine->setPatternSyncMode (index % 3);
            engine->setSequence (makeBusySequence(), false);
            engine->handleMidiNoteOn (48, 100);
            pointers.push_back (engine.get());
            engines.push_back (std::move (engine));
        }
        render = std::make_unique<EngineBlockRenderer> (host.playHead, pointers);
        host.collectEvents = false;
    }

    // Renders the blocks, counting the heap allocations made inside them and the events they send.
    void renderCounting (int blocks)
    {
        host.renderBlocks (blocks,
                           [this] (juce::AudioBuffer<float>& audio, int numSamples, juce::MidiBuffer& midi)
                           {
                               // Only the render call runs inside the counter, so work the host
                               // does around the callback stays out of the total.
                               allocations += countAllocations ([&] { (*render) (audio, numSamples, midi); });
                               events += midi.getNumEvents();
                           });
    }

    // Keep this order: members are destroyed in reverse, so the renderer, built from the play head
    // and raw engine pointers, goes before the engines and the host.
    OfflineHost host;
    std::vector<std::unique_ptr<PlaybackEngine>> engines;
    std::unique_ptr<EngineBlockRenderer> render;
    std::int64_t allocations = 0;
    std::int64_t events = 0;
};

TEST (DawBlockRealTime, TenThousandBlocksOfSixteenBusyEnginesAllocateNothing)
{
    SixteenBusyEngines busy (512);
    busy.renderCounting (100);
    busy.allocations = 0;
    busy.events = 0;

    busy.renderCounting (10000);

    EXPECT_EQ (busy.allocations, 0);
    // 10000 blocks of 512 samples are 464 sixteenth notes; each step sends 80 note events and up to 128 controllers
    // per engine.
    EXPECT_GT (busy.events, 16 * 464 * 80);
    for (const auto& engine : busy.engines)
        EXPECT_EQ (engine->getPendingOverflowCount(), 0u);
}

TEST (DawBlockRealTime, TransportEdgesJumpsTriggersAndLoopOffEndsAllocateNothing)
{
    SixteenBusyEngines busy (256);
    auto& trig = *busy.engines[0];
    trig.setSustainMode (PlaybackEngine::SustainMode::trigFree);
    trig.setSequence (makeBusySequence(), false);
    auto& loopOff = *busy.engines[1];
    loopOff.setSustainMode (PlaybackEngine::SustainMode::loopOff);
    loopOff.setSequence (makeBusySequence(), false);
    busy.renderCounting (50);
    busy.allocations = 0;

    auto& playHead = busy.host.playHead;
    for (int round = 0; round < 40; ++round)
    {
        for (int trigger = 0; trigger < 5; ++trigger)
            trig.handleMidiNoteOn (60 + trigger, 100);
        if (!loopOff.isPlaying())
            loopOff.handleMidiNoteOn (48, 100);
        busy.renderCounting (20);

        playHead.ppqPosition = *playHead.ppqPosition - 3.3; // a loop back
        busy.renderCounting (20);

        // Round 0 leaves the host running. From round 1 on each pass flips the state: odd rounds
        // stop it, and the next even round runs its triggers and jump while stopped, then starts
        // it.
        playHead.isPlaying = round % 2 == 0; // stop, then start again
        busy.renderCounting (20);
        // Collecting finished runs each round, outside the counted render, keeps their bounded
        // queue from filling up.
        loopOff.dispatchFinishedLoopOffRuns();
    }

    EXPECT_EQ (busy.allocations, 0);
}
} // namespace
