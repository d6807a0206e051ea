#include "processor/PluginProcessor.h"

#include "VelmoBenchMain.h"

// Time of one processBlock call against the block's real-time budget
// (512 samples at 44.1 kHz: 11.6 ms).
static void processBlockIdle (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    VelmoAudioProcessor processor;
    processor.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["budget_us"] = blockSize / 44100.0 * 1.0e6;
}
BENCHMARK (processBlockIdle)->Arg (64)->Arg (512);

VELMO_BENCHMARK_MAIN()
