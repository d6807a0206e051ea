#include "processor/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include "VelmoBenchMain.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

// Time of the one processBlock call in which the patterns fire a step, as a host sees it: the "Init" pattern on a
// held key, quarter-note steps at 120 BPM, so a step falls in every 345th block of 64 samples (every 44th of 512).
// Each step of a pattern sends its previous note's note-off, the pitch wheel centred and the next note-on.
//
// Warm: the quiet blocks between two steps run untimed and nothing else touches the caches. Cold: a workload that
// walks more memory than the last-level cache runs before every step block, as other plug-ins do in a host.
// The figure to read is median_us (every step block is timed on its own, so the median is not spoilt by the other
// programs of a busy machine); mean time per iteration is reported too. Budgets at 44.1 kHz: 64 samples 1451 us,
// 512 samples 11610 us.
//
// Under `valgrind --tool=callgrind --collect-atstart=no` only the timed blocks are counted (the step blocks, or the
// cold quiet blocks), which gives a repeatable instruction count per block.

namespace
{
constexpr double kSampleRate = 44100.0;
constexpr int kHeldKey = 48;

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

// A plug-in instance with `patternCount` blocks of the "Init" pattern, each on its own MIDI channel, all started by
// one held host key.
struct SteppingPlugin
{
    SteppingPlugin (int patternCount, int samplesPerBlock) : blockSize (samplesPerBlock), audio (2, samplesPerBlock)
    {
        processor->setPlayHead (&playHead);
        while ((int) processor->blocks.size() < patternCount)
            processor->addBlock (21, 108);
        {
            const ProcessorLock::ScopedLockType lock (processor->processorLock);
            for (int index = 0; index < patternCount; ++index)
                processor->blocks[(size_t) index]->state.stepFx.midiOutChannel = 1 + index % 16;
        }
        processor->prepareToPlay (kSampleRate, blockSize);
        midi.ensureSize (1 << 16);

        midi.addEvent (juce::MidiMessage::noteOn (1, kHeldKey, (juce::uint8) 100), 0);
        renderBlock();
        serviceMessageThread();
    }

    ~SteppingPlugin() { processor->setPlayHead (nullptr); }

    // The earliest next step of any pattern, in quarter notes.
    double nextStepPpq() const
    {
        double next = std::numeric_limits<double>::infinity();
        for (const auto& block : processor->blocks)
            if (block != nullptr && block->engine != nullptr && block->engine->isPlaying())
                next = std::min (next, block->engine->getClockSchedule().nextStepPpq);
        return next;
    }

    bool nextBlockSteps() const
    {
        const double blockLengthPpq = blockSize * (*playHead.bpm / 60.0 / kSampleRate);
        return nextStepPpq() < *playHead.ppqPosition + blockLengthPpq;
    }

    void renderBlock()
    {
        processor->processBlock (audio, midi);
        playHead.advance (blockSize, kSampleRate);
    }

    // What the host's message thread would have done between two blocks.
    void serviceMessageThread()
    {
        while (processor->isAsyncWorkPending())
            processor->handleAsyncUpdate();
    }

    // Renders the quiet blocks up to the next step block, untimed; false when no pattern plays.
    bool renderUpToNextStep()
    {
        for (int guard = 0; guard < 100000; ++guard)
        {
            if (nextBlockSteps())
                return true;
            midi.clear();
            renderBlock();
            serviceMessageThread();
        }
        return false;
    }

    int blockSize;
    velmo::test::FakePlayHead playHead;
    std::unique_ptr<VelmoAudioProcessor> processor = std::make_unique<VelmoAudioProcessor>();
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

void timeStepBlocks (benchmark::State& state, bool cold)
{
    const int patternCount = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    SteppingPlugin plugin (patternCount, blockSize);
    CacheEvictor evictor;

    std::vector<double> times;
    times.reserve (1 << 16);
    std::int64_t events = 0;

    for (auto _ : state)
    {
        if (!plugin.renderUpToNextStep())
        {
            state.SkipWithError ("no pattern plays");
            return;
        }
        if (cold)
            evictor.evict();

        plugin.midi.clear();
        CALLGRIND_TOGGLE_COLLECT;
        const auto start = std::chrono::steady_clock::now();
        plugin.processor->processBlock (plugin.audio, plugin.midi);
        const auto end = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        plugin.playHead.advance (blockSize, kSampleRate);

        const double seconds = std::chrono::duration<double> (end - start).count();
        state.SetIterationTime (seconds);
        if (times.size() < times.capacity())
            times.push_back (seconds * 1.0e6);
        events += plugin.midi.getNumEvents();
        plugin.serviceMessageThread();
    }

    std::sort (times.begin(), times.end());
    state.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["events_per_step"] = benchmark::Counter ((double) events / (double) state.iterations());
    state.counters["budget_us"] = blockSize / kSampleRate * 1.0e6;
}

// A quiet block after the cache-evicting workload: the part of a cold step block that any block pays.
void timeColdQuietBlocks (benchmark::State& state)
{
    const int patternCount = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    SteppingPlugin plugin (patternCount, blockSize);
    CacheEvictor evictor;
    std::vector<double> times;
    times.reserve (1 << 16);

    for (auto _ : state)
    {
        if (plugin.nextBlockSteps())
        {
            plugin.midi.clear();
            plugin.renderBlock();
            plugin.serviceMessageThread();
        }
        evictor.evict();

        plugin.midi.clear();
        CALLGRIND_TOGGLE_COLLECT;
        const auto start = std::chrono::steady_clock::now();
        plugin.processor->processBlock (plugin.audio, plugin.midi);
        const auto end = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        plugin.playHead.advance (blockSize, kSampleRate);

        const double seconds = std::chrono::duration<double> (end - start).count();
        state.SetIterationTime (seconds);
        if (times.size() < times.capacity())
            times.push_back (seconds * 1.0e6);
    }

    std::sort (times.begin(), times.end());
    state.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2];
}

// The quiet blocks between steps, to show that they cost no more than before.
void timeQuietBlocks (benchmark::State& state)
{
    const int patternCount = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    SteppingPlugin plugin (patternCount, blockSize);

    for (auto _ : state)
    {
        if (plugin.nextBlockSteps())
        {
            state.PauseTiming();
            plugin.midi.clear();
            plugin.renderBlock();
            plugin.serviceMessageThread();
            state.ResumeTiming();
        }
        plugin.midi.clear();
        plugin.renderBlock();
    }
    state.counters["budget_us"] = blockSize / kSampleRate * 1.0e6;
}
} // namespace

static void stepBlockWarm (benchmark::State& state)
{
    timeStepBlocks (state, false);
}
static void stepBlockCold (benchmark::State& state)
{
    timeStepBlocks (state, true);
}
static void quietBlock (benchmark::State& state)
{
    timeQuietBlocks (state);
}

BENCHMARK (stepBlockWarm)
    ->ArgNames ({"patterns", "samples"})
    ->Args ({1, 64})
    ->Args ({1, 512})
    ->Args ({16, 64})
    ->Args ({16, 512})
    ->UseManualTime()
    ->Iterations (400)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (stepBlockCold)
    ->ArgNames ({"patterns", "samples"})
    ->Args ({1, 64})
    ->Args ({1, 512})
    ->Args ({16, 64})
    ->Args ({16, 512})
    ->UseManualTime()
    ->Iterations (200)
    ->Unit (benchmark::kMicrosecond);
static void quietBlockCold (benchmark::State& state)
{
    timeColdQuietBlocks (state);
}

BENCHMARK (quietBlockCold)
    ->ArgNames ({"patterns", "samples"})
    ->Args ({1, 64})
    ->Args ({16, 64})
    ->UseManualTime()
    ->Iterations (200)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (quietBlock)
    ->ArgNames ({"patterns", "samples"})
    ->Args ({1, 64})
    ->Args ({16, 64})
    ->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
