#include "persistence/PresetSerializer.h"
#include "processor/PluginProcessor.h"
#include "support/VisitedBanksPreset.h"

#include "VelmoBenchMain.h"

#include <algorithm>
#include <chrono>
#include <memory>

// Saving and loading a big preset, one and sixteen blocks each with a 64-step pattern whose four banks were all
// visited on the StepFX page (every visit pads the bank's four lane lists to 64 rows): through the preset file (the
// editor's save and load, applied to a processor) and through the host's plug-in state (getStateInformation and
// setStateInformation of a prepared processor, which applies and compiles). The budget is 100 ms per block for a
// load and 50 ms per block for a save; "ms/block" gives the mean per block, "best ms/block" the fastest run's (on a
// shared machine the nearest to an idle one's), "bytes" the size of the file or state.

namespace
{
constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;

std::unique_ptr<DeviceState> bigPreset (int blockCount)
{
    return velmo::test::presetWithEveryBankVisited (blockCount);
}

std::unique_ptr<VelmoAudioProcessor> preparedProcessor()
{
    auto processor = std::make_unique<VelmoAudioProcessor> (VelmoAudioProcessor::RunMode::plugin);
    processor->prepareToPlay (kSampleRate, kBlockSize);
    return processor;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Each run's time per block: the mean, and the best (the figure nearest an idle machine's when others share it).
struct BlockTimes
{
    double total = 0.0;
    double best = 1.0e30;

    void add (double ms)
    {
        total += ms;
        best = std::min (best, ms);
    }

    void report (benchmark::State& benchState, int blockCount, size_t bytes) const
    {
        benchState.counters["ms/block"] = total / (double) benchState.iterations() / blockCount;
        benchState.counters["best ms/block"] = best / blockCount;
        benchState.counters["bytes"] = (double) bytes;
    }
};

// The editor's preset save: the text written to a file.
void presetFileSave (benchmark::State& benchState)
{
    const int blockCount = (int) benchState.range (0);
    const auto preset = bigPreset (blockCount);
    const auto file = juce::File::createTempFile (".vlmp");
    BlockTimes times;
    for (auto _ : benchState)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (PresetSerializer::savePresetToFile (*preset, file));
        times.add (millisecondsSince (start));
    }
    times.report (benchState, blockCount, (size_t) file.getSize());
    file.deleteFile();
}

// The editor's preset load: the file read into a preset, which a processor then makes live (and compiles).
void presetFileLoad (benchmark::State& benchState)
{
    const int blockCount = (int) benchState.range (0);
    const auto file = juce::File::createTempFile (".vlmp");
    PresetSerializer::savePresetToFile (*bigPreset (blockCount), file);
    auto processor = preparedProcessor();
    BlockTimes times;
    for (auto _ : benchState)
    {
        const auto start = std::chrono::steady_clock::now();
        auto loaded = std::make_unique<DeviceState>();
        if (!PresetSerializer::loadPresetFromFile (file, *loaded))
            benchState.SkipWithError ("the preset did not load");
        processor->applyPresetData (*loaded);
        times.add (millisecondsSince (start));
    }
    times.report (benchState, blockCount, (size_t) file.getSize());
    file.deleteFile();
}

std::unique_ptr<VelmoAudioProcessor> processorHolding (int blockCount)
{
    auto processor = preparedProcessor();
    processor->applyPresetData (*bigPreset (blockCount));
    return processor;
}

void hostStateSave (benchmark::State& benchState)
{
    const int blockCount = (int) benchState.range (0);
    auto processor = processorHolding (blockCount);
    juce::MemoryBlock state;
    BlockTimes times;
    for (auto _ : benchState)
    {
        const auto start = std::chrono::steady_clock::now();
        processor->getStateInformation (state);
        times.add (millisecondsSince (start));
    }
    times.report (benchState, blockCount, state.getSize());
}

void hostStateLoad (benchmark::State& benchState)
{
    const int blockCount = (int) benchState.range (0);
    juce::MemoryBlock state;
    processorHolding (blockCount)->getStateInformation (state);
    auto processor = preparedProcessor();
    BlockTimes times;
    for (auto _ : benchState)
    {
        const auto start = std::chrono::steady_clock::now();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        times.add (millisecondsSince (start));
    }
    if (processor->blocks.size() != (size_t) blockCount)
        benchState.SkipWithError ("the state did not load");
    times.report (benchState, blockCount, state.getSize());
}
} // namespace

BENCHMARK (presetFileSave)->Arg (1)->Arg (16)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (presetFileLoad)->Arg (1)->Arg (16)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (hostStateSave)->Arg (1)->Arg (16)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (hostStateLoad)->Arg (1)->Arg (16)->Unit (benchmark::kMillisecond)->Iterations (5);

VELMO_BENCHMARK_MAIN()
