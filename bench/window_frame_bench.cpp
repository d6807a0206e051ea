#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "VelmoBenchMain.h"

// One frame of the open window's live work (the state-restore check, the processor's reports, the poll of every
// engine's mailbox, the hover help), in the common case of a playing window: nothing new since the last frame. The
// window runs it at the display's rate only while an engine plays, a hover is timed or a report waits; this is its
// share of each 16 ms frame, for a preset of 1, 16 and 64 blocks.
namespace
{
void frameWithNothingNew (benchmark::State& state)
{
    VelmoAudioProcessor processor (VelmoAudioProcessor::RunMode::plugin);
    processor.prepareToPlay (44100.0, 512);
    for (int block = 1; block < state.range (0); ++block)
        processor.addBlock (21, 108);
    int engines = 0;
    for (auto& block : processor.blocks)
        block->forEachEngine ([&engines] (PlaybackEngine&) { ++engines; });
    VelmoAudioProcessorEditor editor (processor);
    editor.framePacer.stop();
    editor.runFrame();

    for (auto _ : state)
        benchmark::DoNotOptimize (editor.runFrame());
    state.counters["blocks"] = (double) processor.blocks.size();
    state.counters["engines"] = engines;
    processor.releaseResources();
}
BENCHMARK (frameWithNothingNew)->Arg (1)->Arg (16)->Arg (64)->Unit (benchmark::kMicrosecond);
} // namespace

VELMO_BENCHMARK_MAIN()
