/*
 * Runs each way of asking for a compile against a fresh rig and counts, from a hook inside the
 * compile, how often another thread could take the processor lock. Each table entry prepares a
 * block, then acts on it; the hook goes in between the two, so compiles made by the preparation
 * are not counted. The test passes when enough compiles ran and the lock was free in every one
 * counted.
 */
#include "processor/PluginProcessor.h"

#include "support/LockProbe.h"
#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Whoever asks for a compile (a host note on a monophonic or a polyphonic block, the editor, a rebuild of playing
// banks, a controller, a listening pattern, a host restoring its state on a thread of its own), the audio thread can
// take the processor lock while the pattern compiles: a compile hook asks another thread to take it.

namespace
{
using velmo::test::RoutingRig;

constexpr int kAllChannels = 0;
constexpr int kOutChannel = 1;

// One row of the table: how to prepare a rig, what to do to it and which compiles count.
struct EntryPoint
{
    const char* name;
    // Sets the rig up (unprobed) and returns the block whose compiles are probed.
    std::function<int (RoutingRig&)> setUp;
    // Runs with the hook installed and gets the block index that setUp returned.
    std::function<void (RoutingRig&, int block)> act;
    // When set, a compile with a negative requested bank is ignored, so only those made for a bank
    // count.
    bool onlyBankCompiles = false;
    // Guards against an empty pass: with no compiles at all, the comparison of the two counters
    // would hold as 0 == 0.
    int minimumCompiles = 1;
};

void makePolyphonic (RoutingRig& rig, int block)
{
    const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
    rig.block (block).state.stepFx.midiInputHandling = 1;
}

// The order matters: the rendered block takes in the note, and the async work it leaves behind is
// run afterwards.
void playNote (RoutingRig& rig, int note)
{
    rig.host.send (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    rig.host.renderBlock();
    rig.host.runAsyncWork();
}

int patternBlock (RoutingRig& rig)
{
    return rig.addPatternBlock (kAllChannels, kOutChannel);
}

TEST (CompilesLetGoOfTheProcessorLock, WhoeverAsksForTheCompile)
{
    const std::vector<EntryPoint> entryPoints{
        {"host note on a monophonic block", patternBlock, [] (RoutingRig& rig, int) { playNote (rig, 60); }, false, 2},
        {"host note on a polyphonic block",
         [] (RoutingRig& rig)
         {
             const int block = patternBlock (rig);
             makePolyphonic (rig, block);
             return block;
         },
         [] (RoutingRig& rig, int) { playNote (rig, 64); }, true, 1},
        {"editor rebuild", patternBlock,
         [] (RoutingRig& rig, int block) { rig.processor().rebuildPattern (block, true); }, false, 1},
        {"rebuild of playing banks",
         [] (RoutingRig& rig)
         {
             const int block = patternBlock (rig);
             makePolyphonic (rig, block);
             // A note has to start a bank here, or the rebuild would find none playing.
             playNote (rig, 60);
             rig.host.renderBlocks (4);
             return block;
         },
         [] (RoutingRig& rig, int block)
         {
             // Confirms that the set-up left bank 0 playing; otherwise this entry would not
             // exercise what its name says.
             ASSERT_TRUE (rig.block (block).bankEngines[0]->isPlaying());
             rig.processor().rebuildPattern (block, true, PatternCompileOptions{}, nullptr, true);
         },
         true, 1},
        {"modulation refresh",
         [] (RoutingRig& rig)
         {
             const int block = patternBlock (rig);
             // A Pattern Matrix row on the mod wheel: only blocks with rows recompile when a source moves.
             const VelmoAudioProcessor::ScopedModelEdit edit (rig.processor());
             auto& row = rig.block (block).state.stepFx.patternMatrix[0];
             row.sourceId = 8;
             row.amount = 100;
             row.destinationId = 4;
             rig.block (block).markChanged();
             return block;
         },
         [] (RoutingRig& rig, int)
         {
             // Controller 1 is the mod wheel, the source of the row set up above, so this moves
             // it.
             rig.host.send (juce::MidiMessage::controllerEvent (1, 1, 64));
             rig.host.renderBlock();
             rig.host.runAsyncWork();
         },
         false, 1},
        {"listening pattern",
         [] (RoutingRig& rig)
         {
             const int source = patternBlock (rig);
             const int listener = rig.addPatternBlock (RoutingRig::kPatternInput, RoutingRig::kNoOutput, source);
             playNote (rig, 60);
             // The listener is returned, not the source, so the source's own compiles are not
             // counted.
             return listener;
         },
         [] (RoutingRig& rig, int)
         {
             // Enough rendering for the source to play on, with the async work run after each
             // block so that the listener can follow it.
             for (int block = 0; block < 40; ++block)
             {
                 rig.host.renderBlock();
                 rig.host.runAsyncWork();
             }
         },
         false, 2},
        {"restore on a host thread", patternBlock,
         [] (RoutingRig& rig, int)
         {
             juce::MemoryBlock state;
             rig.processor().getStateInformation (state);
             std::thread host ([&rig, &state]
                               { rig.processor().setStateInformation (state.getData(), (int) state.getSize()); });
             // Joining before the counters are read makes the hook's increments on that thread
             // visible here.
             host.join();
         },
         false, 1},
    };

    for (const auto& entry : entryPoints)
    {
        SCOPED_TRACE (entry.name);
        RoutingRig rig;
        const int block = entry.setUp (rig);

        int compiles = 0;
        int compilesWithTheLockFree = 0;
        auto& processor = rig.processor();
        PatternCompileHooks hooks;
        hooks.modulateSettings =
            [&, block] (SequenceSettings&, PatternRuntimeState&, int blockIndex, int, int, int requestedBank, int)
        {
            // Compiles of other blocks are skipped. For a bank-only entry, a requested bank of -1
            // is skipped too, while 0 is counted.
            if (blockIndex != block || (entry.onlyBankCompiles && requestedBank < 0))
                return;
            ++compiles;
            // Asked from a second thread, as the audio thread would: a try from the compiling
            // thread would succeed on a re-entrant lock even while it held it.
            if (velmo::test::anotherThreadCanTake (processor.processorLock))
                ++compilesWithTheLockFree;
        };
        processor.coordinator->setCompileHooks (std::move (hooks));

        entry.act (rig, block);

        EXPECT_GE (compiles, entry.minimumCompiles);
        // Equality, not a minimum: a single compile made under the lock fails the entry.
        EXPECT_EQ (compilesWithTheLockFree, compiles);
    }
}
} // namespace
