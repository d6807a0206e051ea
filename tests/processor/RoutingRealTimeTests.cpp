#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"
#include "support/BusyPatternState.h"
#include "support/RoutingRig.h"

#include <gtest/gtest.h>

// The routes that run on the audio thread inside processBlock allocate nothing: a busy block feeds a listening
// block, a void block, a MIDI pool and a Round Robin madrigal of two members, and a second busy block plays
// through the Global Matrix route into a block that takes it. The message thread does its work every five blocks.

namespace
{
using namespace velmo::test;

TEST (RoutingRealTime, NoteLaneMadrigalAndGlobalMatrixRoutesAllocateNothingInProcessBlock)
{
    RoutingRig rig;
    auto& processor = rig.processor();
    const auto makeBusy = [&] (int index, int outCode)
    {
        const juce::ScopedLock lock (processor.processorLock);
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
} // namespace
