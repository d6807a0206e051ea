/*
 * Calls the callbacks on a block's engines directly, or starts and stops engines through a
 * ProcessorHost, and reads what the processor recorded: its source values, the pending async work
 * bits and which engines still play. Main and bank engines alike report under the index of the
 * block that owns them. The route tests need playing engines and a published table before the
 * stop. Work that a render leaves pending takes effect in runAsyncWork, which is why the Loop Off
 * test checks the pending bit and the callback separately.
 */
#include "processor/PluginProcessor.h"

#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <memory>

// What the processor wires into the engines for the modulation matrix: the shared values they read, the callbacks
// that publish pattern notes and lanes as sources, the stop callbacks, and the Global Matrix route table.

namespace
{
using namespace velmo::test;

// The action is called as an lvalue and not forwarded, because the same callable serves the main
// engine and then each bank engine.
template <typename Action>
void forEachEngine (BlockEngine& block, Action&& action)
{
    action (*block.engine);
    for (auto& bankEngine : block.bankEngines)
        action (*bankEngine);
}

TEST (ProcessorModulationServices, EveryEngineReadsTheProcessorsSharedValues)
{
    ProcessorHost rig;
    // The appended block holds blocks added after construction to the same wiring as the default
    // one.
    rig.appendBlock (40, 60);
    for (auto& block : rig.processor->blocks)
        forEachEngine (*block,
                       [&] (PlaybackEngine& engine)
                       {
                           EXPECT_EQ (engine.globalTransposeSource, &rig.processor->globalTranspose);
                           EXPECT_EQ (engine.lastNoteOnPpqSource, &rig.processor->lastNoteOnPpq);
                           EXPECT_EQ (engine.ccLaneSourceOffset, 0);
                           EXPECT_EQ (engine.sampler, nullptr) << "the plug-in has no sample player";
                           EXPECT_FALSE (engine.getSynth().settings);
                           EXPECT_TRUE (engine.isMidiOutputEnabled());
                           EXPECT_TRUE (engine.onInternalNote && engine.onInternalSlotNote &&
                                        engine.onGlobalMatrixNote && engine.onInternalCc && engine.onStopped);
                           EXPECT_TRUE (engine.onStepFired) << "the coordinator's callbacks are wired with them";
                       });
}

TEST (ProcessorModulationServices, PlayedNotesAndLanesBecomeTheBlocksSources)
{
    ProcessorHost rig;
    const int second = rig.appendBlock (40, 60);
    auto& values = rig.processor->sourceValues;
    auto& bankEngine = *rig.block (second).bankEngines[2];

    // Note 200 lies above the MIDI range and is expected as 1.0, which is what note 127 gives on a
    // note / 127 scale.
    bankEngine.onInternalNote (true, 200, 90);
    EXPECT_EQ (values.patternNoteSourceValues[(size_t) second].load(), 1.0f);
    EXPECT_EQ (values.patternNoteEventCounts[(size_t) second].load(), 1);
    EXPECT_EQ (rig.processor->getPendingAsyncWork() & AsyncWorkSignal::modulationSources,
               (std::uint32_t) AsyncWorkSignal::modulationSources);

    bankEngine.onInternalNote (false, 12, 0);
    // The slot note 63 and the matrix note 127 each add one event to the first, giving 3, and the
    // later one leaves 127 / 127 = 1.0. The note-off is not counted.
    rig.mainEngine (second).onInternalSlotNote (true, 2, 63, 90);
    rig.mainEngine (second).onGlobalMatrixNote (true, 127, 90);
    EXPECT_EQ (values.patternNoteSourceValues[(size_t) second].load(), 1.0f) << "a note-off publishes nothing";
    EXPECT_EQ (values.patternNoteEventCounts[(size_t) second].load(), 3);
    EXPECT_EQ (values.patternNoteEventCounts[0].load(), 0);

    // Lane 15 is read back at index 11 and lane -3 at index 0, while value 300 reads as 1.0.
    rig.mainEngine (second).onInternalCc (15, 64);
    rig.mainEngine (second).onInternalCc (-3, 300);
    EXPECT_EQ (values.patternLaneSourceValues[(size_t) second][11].load(), 64.0f / 127.0f);
    EXPECT_EQ (values.patternLaneSourceValues[(size_t) second][0].load(), 1.0f);
}

TEST (ProcessorModulationServices, EveryFiredStepAsksForTheRandomHoldWork)
{
    ProcessorHost rig;
    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Nothing may be pending here, or the bit seen after the next block could be left over from
    // routing the note.
    ASSERT_FALSE (rig.processor->isAsyncWorkPending());

    rig.renderBlock(); // fires the first step
    EXPECT_NE (rig.processor->getPendingAsyncWork() & AsyncWorkSignal::randomHolds, 0u);
}

// Blocks 1 and 2 take the Global Matrix route; a published table says which sources feed them.
class GlobalMatrixRouteStops : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int index = 0; index < 3; ++index)
            rig.appendBlock (21, 108);
        for (const int index : {1, 2})
            rig.block (index).state.stepFx.midiInChannel = 17;
        // Starting the engines directly makes all four play without a routed note or a rendered
        // block.
        for (int index = 0; index < 4; ++index)
            rig.mainEngine (index).handleMidiNoteOn (60, 100);
    }

    void publishRoutes (std::initializer_list<std::pair<int, int>> sourceToDestination)
    {
        auto table = std::make_shared<MatrixMidiRouteTable>();
        // Sources index the array and destinations are bits, so routes 0 to 1 and 0 to 3 give
        // source 0 the mask 0b1010. The 64-bit one keeps shifts above 31 defined.
        for (const auto& [source, destination] : sourceToDestination)
            table->destinationMasks[(size_t) source] |= std::uint64_t{1} << destination;
        // The table is filled before the atomic store, so a reader that loads the pointer
        // atomically gets either the old table or the whole new one.
        std::atomic_store (&rig.processor->matrixMidiRouteTable, std::shared_ptr<const MatrixMidiRouteTable> (table));
    }

    ProcessorHost rig;
};

TEST_F (GlobalMatrixRouteStops, AStoppedSourceStopsTheRouteDestinationsItFeeds)
{
    publishRoutes ({{0, 1}, {0, 3}});
    // Starts above zero so that the reset caused by the stop can be seen.
    rig.block (1).matrixPolyAllocationCount = 2;

    rig.mainEngine (0).stop();

    EXPECT_FALSE (rig.mainEngine (1).isPlaying());
    EXPECT_EQ (rig.block (1).matrixPolyAllocationCount, 0);
    EXPECT_TRUE (rig.mainEngine (2).isPlaying()) << "takes the route but is not fed by block 0";
    EXPECT_TRUE (rig.mainEngine (3).isPlaying()) << "fed by block 0 but does not take the route";
}

TEST_F (GlobalMatrixRouteStops, RoutesInACircleStopEachBlockOnce)
{
    // Block 1 feeds 2 and 2 feeds 1, so a stop handed on without regard to blocks already stopped
    // would never return.
    publishRoutes ({{1, 2}, {2, 1}});
    rig.mainEngine (1).stop();
    EXPECT_FALSE (rig.mainEngine (2).isPlaying());
    EXPECT_TRUE (rig.mainEngine (0).isPlaying());
}

TEST (ProcessorModulationServices, ALoopOffRunThatEndsInABlockReportsItsEndOnTheMessageThread)
{
    ProcessorHost rig;
    auto& block = rig.block (0);
    block.state.sequenceSettings.sustainState = 1; // Loop Off
    block.resetStepFxBankSequenceLayersFromSequenceSettings();

    int finished = 0;
    bool finishedDuringABlock = false;
    bool inBlock = false;
    rig.mainEngine (0).onLoopOffFinished = [&]
    {
        ++finished;
        finishedDuringABlock = finishedDuringABlock || inBlock;
    };

    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // The note stays held, so the run has to end by itself; the guard turns a run that never ends
    // into a failed assertion instead of a hang.
    for (int guard = 0; guard < 2000 && rig.mainEngine (0).getFinishedLoopOffRunCount() == 0; ++guard)
    {
        inBlock = true;
        rig.renderBlock();
        inBlock = false;
        // Other work is run as usual, but once the end event is pending it is left alone, so that
        // the state before delivery can be checked below.
        if ((rig.processor->getPendingAsyncWork() & AsyncWorkSignal::engineEndEvents) == 0)
            rig.runAsyncWork();
    }
    ASSERT_EQ (rig.mainEngine (0).getFinishedLoopOffRunCount(), 1);
    EXPECT_NE (rig.processor->getPendingAsyncWork() & AsyncWorkSignal::engineEndEvents, 0u);
    EXPECT_EQ (finished, 0);

    rig.runAsyncWork();
    EXPECT_EQ (finished, 1);
    EXPECT_FALSE (finishedDuringABlock);
    EXPECT_EQ (rig.mainEngine (0).getFinishedLoopOffRunCount(), 0);
}
} // namespace
