#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"
#include "support/BusyPatternState.h"
#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The routes that run on the audio thread inside processBlock allocate nothing: a busy block feeds a listening
// block, a void block, a MIDI pool and a Round Robin madrigal of two members, and a second busy block plays
// through the Global Matrix route into a block that takes it. The message thread does its work every five blocks.
// The Global Matrix route also runs while the message thread replaces its table over and over: the audio thread
// neither allocates nor frees a table.

namespace
{
using namespace velmo::test;

TEST (RoutingRealTime, NoteLaneMadrigalAndGlobalMatrixRoutesAllocateNothingInProcessBlock)
{
    RoutingRig rig;
    auto& processor = rig.processor();
    const auto makeBusy = [&] (int index, int outCode)
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        auto& state = rig.block (index).state;
        const auto id = state.blockId;
        state = busyPatternState();
        state.blockId = id;
        state.noteMin = 21;
        state.noteMax = 108;
        state.stepFx.midiInChannel = 0;
        state.stepFx.midiOutChannel = outCode;
        rig.block (index).resetStepFxBankSequenceLayersFromSequenceSettings();
    };

    const int source = 0;
    makeBusy (source, 1);
    rig.addPatternBlock (RoutingRig::kPatternInput, 2, source);
    rig.addVoidBlock (RoutingRig::kPatternInput, 3, source);
    const int memberA = rig.addVoidBlock (RoutingRig::kInputOff, 4);
    const int memberB = rig.addVoidBlock (RoutingRig::kInputOff, 4);
    const int matrixSource = rig.addPatternBlock (0, 17);
    makeBusy (matrixSource, 17);
    const int matrixDestination = rig.addPatternBlock (17, 6);

    MidiPoolState pool;
    pool.patternSourceBlockIds = {rig.block (source).state.blockId};
    pool.midiOutChannel = 5;
    ASSERT_TRUE (processor.setMidiPoolState (0, pool));

    MadrigalState madrigal;
    madrigal.memberBlockIds = {rig.block (memberA).state.blockId, rig.block (memberB).state.blockId};
    madrigal.behaviourId = 2;
    madrigal.midiInChannel = RoutingRig::kPatternInput;
    madrigal.internalSourceBlockId = rig.block (source).state.blockId;
    processor.setMadrigalStates ({madrigal});
    int flashes = 0;
    processor.onBlockFlash = [&flashes] (int) { ++flashes; };

    auto table = std::make_shared<MatrixMidiRouteTable>();
    for (int note = 0; note < 128; ++note)
        table->addRoute (matrixSource, note, {matrixDestination, 50, 40, 80});
    std::atomic_store (&processor.matrixMidiRouteTable, std::shared_ptr<const MatrixMidiRouteTable> (table));
    processor.rebuildPattern (matrixDestination, false);

    rig.host.host.collectEvents = false;
    rig.host.send (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));
    std::int64_t allocations = 0;
    const auto renderCounting = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            rig.host.host.renderBlock (
                [&] (juce::AudioBuffer<float>& audio, int, juce::MidiBuffer& midi)
                { allocations += countAllocations ([&] { rig.host.processInto (audio, midi); }); });
            if (block % 5 == 4)
                rig.host.runAsyncWork();
        }
    };

    renderCounting (200);
    ASSERT_TRUE (rig.block (matrixDestination).engine->isPlaying());
    ASSERT_GT (flashes, 0);
    allocations = 0;
    renderCounting (3000);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (processor.getDroppedHandOverEventCount(), 0);
    EXPECT_EQ (processor.madrigalHeldTargets.getRefusedNoteOnCount(), 0);
}

// A busy block on the Global Matrix route feeds four blocks through 64 rows (64 routes on every key) while the message
// thread republishes 1000 tables, half of them through the rows, half handed over with a deleter that records the
// thread that frees them.
TEST (RoutingRealTime, TheGlobalMatrixRouteAllocatesAndFreesNothingWhileTheMessageThreadRepublishesTables)
{
    RoutingRig rig;
    auto& processor = rig.processor();
    const int source = rig.addPatternBlock (0, 17);
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        auto& state = rig.block (source).state;
        const auto id = state.blockId;
        state = busyPatternState();
        state.blockId = id;
        state.stepFx.midiInChannel = 0;
        state.stepFx.midiOutChannel = 17;
        rig.block (source).resetStepFxBankSequenceLayersFromSequenceSettings();
    }
    std::vector<int> destinations;
    for (int channel = 2; channel <= 5; ++channel)
    {
        destinations.push_back (rig.addPatternBlock (17, channel));
        processor.rebuildPattern (destinations.back(), false);
    }

    auto rows = std::make_unique<GlobalMatrixRows>();
    const auto setRows = [&] (int shift)
    {
        for (int index = 0; index < 64; ++index)
        {
            auto& row = (*rows)[(size_t) index];
            row.sourceId = 10000 + source;
            row.sourceBlockId = 0;
            row.destinationId = 30000 + destinations[(size_t) (index % 4)];
            row.destinationBlockId = 0;
            row.rangeMin = 40 + (index + shift) % 30;
            row.rangeMax = 72;
        }
        processor.setGlobalModMatrixRows (*rows);
    };
    setRows (0);
    ASSERT_EQ (processor.getMatrixMidiRouteTable()->routesFor (source, 60).size(), 64u);

    rig.host.host.collectEvents = false;
    rig.host.send (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));
    for (int block = 0; block < 20; ++block)
    {
        rig.host.renderBlock();
        rig.host.runAsyncWork();
    }
    ASSERT_TRUE (rig.block (destinations[0]).engine->isPlaying());

    std::vector<std::uint64_t> ids;
    for (const auto& block : processor.blocks)
        ids.push_back (block->state.blockId);
    std::atomic<bool> republishing{true};
    std::atomic<std::int64_t> audioAllocations{0};
    std::atomic<int> audioBlocks{0};
    std::thread::id audioThreadId;
    std::atomic<bool> audioThreadKnown{false};
    std::atomic<int> tablesFreed{0};
    std::atomic<int> tablesFreedOnTheAudioThread{0};

    std::thread audio (
        [&]
        {
            audioThreadId = std::this_thread::get_id();
            audioThreadKnown = true;
            while (republishing || audioBlocks < 200)
            {
                rig.host.host.renderBlock (
                    [&] (juce::AudioBuffer<float>& buffer, int, juce::MidiBuffer& midi)
                    { audioAllocations += countAllocations ([&] { rig.host.processInto (buffer, midi); }); });
                ++audioBlocks;
            }
        });
    while (!audioThreadKnown)
        std::this_thread::yield();

    const auto recordingDeleter = [&] (const MatrixMidiRouteTable* table)
    {
        ++tablesFreed;
        if (std::this_thread::get_id() == audioThreadId)
            ++tablesFreedOnTheAudioThread;
        delete table;
    };
    for (int round = 0; round < 1000; ++round)
    {
        if (round % 2 == 0)
            setRows (round);
        else
            processor.publishMatrixMidiRouteTable (std::shared_ptr<const MatrixMidiRouteTable> (
                new MatrixMidiRouteTable (buildMatrixMidiRouteTable (*rows, {}, ids)), recordingDeleter));
        if (round % 50 == 0)
            rig.host.runAsyncWork();
    }
    republishing = false;
    audio.join();
    // Retires the last recorded table; a replaced table no reader holds is kept to build the next one into, so the
    // recorded tables still alive that way are let go of too.
    processor.publishMatrixMidiRouteTable (std::make_shared<const MatrixMidiRouteTable>());
    processor.spareMatrixMidiRouteTable.reset();

    EXPECT_GE (audioBlocks.load(), 200);
    EXPECT_EQ (audioAllocations.load(), 0);
    EXPECT_EQ (tablesFreed.load(), 500);
    EXPECT_EQ (tablesFreedOnTheAudioThread.load(), 0);
}
} // namespace
