#include "model/PatternCompiler.h"
#include "processor/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include "BenchPatterns.h"
#include "VelmoBenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

// What the modulation matrices cost a compile and the audio thread: one compile of a typical pattern through the
// processor's hooks (64 active Global Matrix rows and 8 Pattern Matrix rows, default rows, no hooks); the processor
// lock held by the refresh that recompiles 16 modulated blocks after a controller moved (budget 100 us in all); and
// the longest processBlock of 64 samples, waiting for the lock included, while the host sweeps a controller without a
// pause and the message thread recompiles every block it reaches (budget 145 us, 10 % of the block).

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 64;
constexpr int kBlockCount = 16;

// Row r reads controller r + 1 (the last eight the mod wheel, pressure and pitch bend) and moves one of the step,
// settings and stack values, on every block.
std::array<ModMatrixRow, 64> activeGlobalRows()
{
    constexpr int destinations[] = {4, 5, 7, 9, 12, 13, 14, 15, 16, 17, 11, 8};
    std::array<ModMatrixRow, 64> rows{};
    for (int r = 0; r < 64; ++r)
    {
        auto& row = rows[(size_t) r];
        row.sourceId = r < 56 ? 2 : (r % 2 == 0 ? 8 : 9);
        row.sourceDetailId = r + 1;
        row.amount = 20 + r % 60;
        row.destinationId = destinations[r % 12];
        row.rangeMin = row.destinationId == 15 ? -2 : 0;
        row.rangeMax = row.destinationId == 15 ? 2 : 100;
    }
    return rows;
}

void addPatternRows (PatternState& state)
{
    constexpr int destinations[] = {4, 5, 7, 13, 14, 15, 9, 12};
    for (int k = 0; k < 8; ++k)
    {
        auto& row = state.stepFx.patternMatrix[(size_t) k];
        row.sourceId = k % 2 == 0 ? 2 : 4;
        row.sourceDetailId = 70 + k;
        row.amount = 50;
        row.destinationId = destinations[k];
        row.rangeMin = row.destinationId == 15 ? -1 : 0;
        row.rangeMax = row.destinationId == 15 ? 1 : 100;
    }
}

std::unique_ptr<VelmoAudioProcessor> makeProcessor (bool globalRows, bool patternRows,
                                                    velmo::test::FakePlayHead* playHead = nullptr)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    if (playHead != nullptr)
        processor->setPlayHead (playHead);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        while ((int) processor->blocks.size() < kBlockCount)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        for (int index = 0; index < kBlockCount; ++index)
        {
            auto& state = processor->blocks[(size_t) index]->state;
            const auto id = state.blockId;
            state = velmo::bench::typicalPattern();
            state.blockId = id;
            state.laneIndex = index;
            state.stepFx.midiOutChannel = 1 + index;
            if (patternRows)
                addPatternRows (state);
        }
    }
    if (globalRows)
        processor->setGlobalModMatrixRows (activeGlobalRows());
    for (int cc = 0; cc < 128; ++cc)
        processor->sourceValues.ccSourceValues[(size_t) cc].store ((float) ((cc * 37) % 128) / 127.0f);
    processor->prepareToPlay (kSampleRate, kBlockSize);
    return processor;
}

// One compile of block 0 as a note-on asks for it: argument 0 without hooks, 1 with the hooks and default rows, 2 with
// 64 active Global Matrix rows and 8 Pattern Matrix rows.
void compileWithHooks (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    auto processor = makeProcessor (mode == 2, mode == 2);
    const PatternCompileHooks none;
    const auto& hooks = mode == 0 ? none : processor->coordinator->getCompileHooks();
    const auto& pattern = processor->blocks[0]->state;
    PatternCompileOptions options;
    options.rootNote = 60;
    juce::Random random (1);
    PatternCompileSeeds seeds;
    for (auto _ : state)
    {
        auto compiled =
            PatternCompiler::compileWithoutWriting (pattern, pattern.runtimeState, 0, options, hooks, random, seeds);
        benchmark::DoNotOptimize (compiled.build.steps.data());
    }
}
BENCHMARK (compileWithHooks)->ArgName ("rows")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// The refresh after a controller moved, with all 16 blocks playing: its whole time, and the part of it that holds the
// processor lock (the rest runs with the lock let go of).
void refreshOfSixteenModulatedBlocks (benchmark::State& state)
{
    auto processor = makeProcessor (true, true);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        processor->handleExternalNoteOn (60, 100, 1);
    }

    double released = 0.0;
    Clock::time_point releasedAt;
    processor->processorLock.onReleaseChanged = [&] (bool isReleased)
    {
        if (isReleased)
            releasedAt = Clock::now();
        else
            released += std::chrono::duration<double, std::micro> (Clock::now() - releasedAt).count();
    };

    std::vector<double> held;
    int value = 0;
    for (auto _ : state)
    {
        value = (value + 1) % 128;
        processor->sourceValues.modWheelSourceValue.store ((float) value / 127.0f);
        processor->notifyModSourceChangedAsync();
        released = 0.0;
        const auto start = Clock::now();
        processor->handleAsyncUpdate();
        const double total = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
        held.push_back (total - released);
    }
    processor->processorLock.onReleaseChanged = nullptr;

    std::sort (held.begin(), held.end());
    state.counters["held_p50_us"] = held[held.size() / 2];
    state.counters["held_p99_us"] = held[std::min (held.size() - 1, held.size() * 99 / 100)];
    state.counters["held_max_us"] = held.back();
    state.counters["budget_us"] = 100.0;
}
BENCHMARK (refreshOfSixteenModulatedBlocks)->Unit (benchmark::kMicrosecond)->Iterations (300);

// The audio thread: one processBlock per 64 samples of real time, a controller message in every block, timed from
// before it takes the lock to its return.
void processBlockDuringAControllerSweep (benchmark::State& state)
{
    for (auto _ : state)
    {
        velmo::test::FakePlayHead playHead;
        auto processor = makeProcessor (true, true, &playHead);
        std::atomic<bool> finished{false};
        std::vector<double> durations;
        bool realtime = false;
        constexpr auto runTime = std::chrono::seconds (4);
        durations.reserve ((size_t) (4.0 * kSampleRate / kBlockSize) + 64);

        std::thread audioThread (
            [&]
            {
                sched_param priority{};
                priority.sched_priority = 80;
                realtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;
                juce::AudioBuffer<float> audio (2, kBlockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (1 << 16);
                const auto period = std::chrono::duration_cast<Clock::duration> (
                    std::chrono::duration<double> (kBlockSize / kSampleRate));
                const auto start = Clock::now();
                auto next = start;
                int block = 0;
                while (Clock::now() - start < runTime)
                {
                    std::this_thread::sleep_until (next);
                    next += period;
                    midi.clear();
                    if (block == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 1);
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, (block * 3) % 128), 2);
                    ++block;
                    const auto before = Clock::now();
                    processor->processorLock.enter();
                    processor->processBlock (audio, midi);
                    processor->processorLock.exit();
                    durations.push_back (std::chrono::duration<double, std::micro> (Clock::now() - before).count());
                    playHead.advance (kBlockSize, kSampleRate);
                }
                finished.store (true);
            });

        int updates = 0;
        while (!finished.load())
        {
            if (processor->isAsyncWorkPending())
            {
                processor->handleAsyncUpdate();
                ++updates;
            }
            else
            {
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }
        audioThread.join();
        processor->setPlayHead (nullptr);

        std::sort (durations.begin(), durations.end());
        state.counters["block_max_us"] = durations.back();
        state.counters["block_p99_us"] = durations[durations.size() * 99 / 100];
        state.counters["block_p50_us"] = durations[durations.size() / 2];
        state.counters["budget_us"] = 0.1 * kBlockSize / kSampleRate * 1.0e6;
        state.counters["updates"] = updates;
        state.counters["realtime"] = realtime ? 1.0 : 0.0;
    }
}
BENCHMARK (processBlockDuringAControllerSweep)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
} // namespace

VELMO_BENCHMARK_MAIN()
