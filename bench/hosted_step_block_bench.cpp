#include "support/FakePlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "VelmoBenchMain.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

// The built Velmo.vst3 as a host runs it: loaded through JUCE's VST3 hosting, the "Init" pattern on one held key,
// 64-sample blocks at 44.1 kHz and 120 BPM, rendered back to back. Every block is timed on its own; a block whose
// output holds a note-on is a step block (note-off, pitch wheel centred, note-on), every other one a quiet block.
// Read median_step_us and median_quiet_us, warm (blocks back to back) and cold (a cache-evicting workload before
// each measured block).
//
// VELMO_VST3_BUNDLE names another bundle (a build from before a change, say), so that both are measured by the same
// host on the same machine in one sitting.
//
// Under `valgrind --tool=callgrind --collect-atstart=no` only the step blocks the timing predicts (after the first one)
// are counted, warm or cold, which splits a hosted step block's instructions between the host, the VST3 wrapper and
// VelmoAudioProcessor::processBlock.

namespace
{
constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 64;

juce::File bundleToMeasure()
{
    if (const char* chosen = std::getenv ("VELMO_VST3_BUNDLE"); chosen != nullptr && *chosen != 0)
        return juce::File (juce::String::fromUTF8 (chosen));
    // The binary sits in Velmo.vst3/Contents/<architecture>/.
    return juce::File (VELMO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
    {
        error = "no plug-in in " + bundle.getFullPathName();
        return {};
    }
    return format.createInstanceFromDescription (*descriptions[0], kSampleRate, kBlockSize, error);
}

double median (std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// Larger than the last-level cache of the machines this runs on, written a cache line at a time.
class CacheEvictor
{
public:
    CacheEvictor() : memory (64u << 20, 1) {}

    void evict()
    {
        for (std::size_t index = 0; index < memory.size(); index += 64)
            memory[index] = (std::uint8_t) (memory[index] + 1);
        benchmark::DoNotOptimize (memory.data());
    }

private:
    std::vector<std::uint8_t> memory;
};

// Warm: the blocks run back to back. Cold: once the first step showed where the steps fall (a quarter note apart),
// the workload above runs before every step block and before the quiet block halfway between two steps, as other
// plug-ins of a host do between two blocks of this one; only those blocks are counted then.
void hostedBlocks (benchmark::State& state, bool cold)
{
    juce::String error;
    auto plugin = loadBundle (bundleToMeasure(), error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    juce::AudioBuffer<float> audio (std::max (plugin->getTotalNumOutputChannels(), 1), kBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    velmo::test::FakePlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->enableAllBuses();
    plugin->prepareToPlay (kSampleRate, kBlockSize);
    CacheEvictor evictor;

    // The key reaches the pattern through the plug-in's own message thread.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    plugin->processBlock (audio, midi);
    playHead.advance (kBlockSize, kSampleRate);
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    constexpr std::int64_t kStepSamples = 22050; // a quarter note at 120 BPM
    std::int64_t blockStart = kBlockSize;
    std::int64_t firstStep = -1;
    auto blockHolds = [&] (std::int64_t sample) { return sample >= blockStart && sample < blockStart + kBlockSize; };

    std::vector<double> stepTimes, quietTimes;
    stepTimes.reserve (1 << 12);
    quietTimes.reserve (1 << 20);
    for (auto _ : state)
    {
        bool counted = !cold;
        bool stepDue = false;
        if (firstStep >= 0)
        {
            const auto phase = (blockStart - firstStep) % kStepSamples;
            stepDue = blockHolds (blockStart - phase + kStepSamples) || phase == 0;
            const bool halfway = blockHolds (blockStart - phase + kStepSamples / 2);
            if (cold)
            {
                counted = stepDue || halfway;
                if (counted)
                    evictor.evict();
            }
        }

        midi.clear();
        if (stepDue)
        {
            CALLGRIND_TOGGLE_COLLECT;
        }
        const auto start = std::chrono::steady_clock::now();
        plugin->processBlock (audio, midi);
        const auto end = std::chrono::steady_clock::now();
        if (stepDue)
        {
            CALLGRIND_TOGGLE_COLLECT;
        }
        playHead.advance (kBlockSize, kSampleRate);

        const double micros = std::chrono::duration<double, std::micro> (end - start).count();
        state.SetIterationTime (micros * 1.0e-6);
        bool stepped = false;
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())
            {
                stepped = true;
                if (firstStep < 0)
                    firstStep = blockStart + metadata.samplePosition;
            }
        if (counted)
            (stepped ? stepTimes : quietTimes).push_back (micros);
        blockStart += kBlockSize;
    }

    state.counters["steps"] = (double) stepTimes.size();
    state.counters["median_step_us"] = median (stepTimes);
    state.counters["median_quiet_us"] = median (quietTimes);
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);
}

void hostedBlocksWarm (benchmark::State& state)
{
    hostedBlocks (state, false);
}

void hostedBlocksCold (benchmark::State& state)
{
    hostedBlocks (state, true);
}
} // namespace

// 200 steps: a step every 345th block.
BENCHMARK (hostedBlocksWarm)->UseManualTime()->Iterations (345 * 200)->Unit (benchmark::kMicrosecond);
BENCHMARK (hostedBlocksCold)->UseManualTime()->Iterations (345 * 200)->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
