/*
 * Builds a processor with sixteen sounding blocks, then alternates untimed rendering with timed
 * calls of advancePatternRandomHolds. Rendering moves the play head on until block 0 has fired a
 * step, so a pass follows fresh playback. A callback on the processor lock adds up the gaps in
 * which the pass lets go of it, and subtracting them from the pass's wall time gives the held
 * time. Both series are sorted at the end and reported as counters.
 */
#include "processor/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include "BenchPatterns.h"
#include "VelmoBenchMain.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// What the hold pass costs: 16 playing blocks, each with 8 Random rows on its step values (velocity, gate, ratchets,
// duration, one step between passes) and 16 Random Global Matrix rows that reach every block but do not tick, so no
// block recompiles. Measured: the whole pass, and the part of it that holds the processor lock (budgets 500 us and
// 145 us, the latter 10 % of a 64-sample block).

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 44100.0;
constexpr int kRenderBlock = 2048;
// Each block takes MIDI channel 1 + index, so 16 is the most that fits channels 1 to 16.
constexpr int kBlockCount = 16;

// The processor keeps a pointer to playHead, so the caller must declare the play head first and
// let it outlive the result.
std::unique_ptr<VelmoAudioProcessor> makePlayingProcessor (velmo::test::FakePlayHead& playHead)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    processor->setPlayHead (&playHead);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        while ((int) processor->blocks.size() < kBlockCount)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        constexpr int destinations[] = {4, 5, 6, 7, 8, 9, 4, 5};
        for (int index = 0; index < kBlockCount; ++index)
        {
            auto& state = processor->blocks[(size_t) index]->state;
            // Assigning the whole pattern state overwrites blockId, so the block's own id is saved
            // here and put back afterwards.
            const auto id = state.blockId;
            state = velmo::bench::typicalPattern();
            state.blockId = id;
            state.laneIndex = index;
            state.stepFx.midiOutChannel = 1 + index;
            for (int k = 0; k < 8; ++k)
            {
                auto& row = state.stepFx.patternMatrix[(size_t) k];
                row = ModMatrixRow{};
                row.sourceId = 3;
                row.sourceDetailId = 1;
                row.sourceDetail2Id = 1;
                row.destinationId = destinations[k];
                row.rangeMin = 0;
                row.rangeMax = 127;
            }
        }
    }
    std::array<ModMatrixRow, 64> rows{};
    for (int r = 0; r < 16; ++r)
    {
        auto& row = rows[(size_t) r];
        row.sourceId = 3;
        row.sourceDetailId = 1;
        row.sourceDetail2Id = 4096; // visited every pass, never ticks
        row.destinationId = r % 2 == 0 ? 4 : 13;
        row.rangeMin = 0;
        row.rangeMax = 100;
    }
    processor->setGlobalModMatrixRows (rows);
    processor->prepareToPlay (kSampleRate, kRenderBlock);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        processor->handleExternalNoteOn (60, 100, 1);
    }
    return processor;
}

void holdPassOfSixteenBlocks (benchmark::State& state)
{
    velmo::test::FakePlayHead playHead;
    // At 999 BPM a quarter note lasts about 60 ms and a 2048-sample block about 46 ms, so each
    // block advances roughly 0.77 quarter notes and few are needed to reach a step.
    playHead.bpm = 999.0;
    auto processor = makePlayingProcessor (playHead);
    juce::AudioBuffer<float> audio (2, kRenderBlock);
    juce::MidiBuffer midi;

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
    std::vector<double> whole;
    int recompiles = 0;
    // Set before the loop, so compiles during the untimed rendering count as well as those in a
    // pass.
    processor->onPatternCompiled = [&recompiles] (int, const CompiledPattern&) { ++recompiles; };
    for (auto _ : state)
    {
        state.PauseTiming();
        // At least one step of every block fires between two passes.
        const int before = processor->blocks[0]->engine->getFiredStepCount();
        // Ends only when block 0 fires, so it relies on the held note and the advancing play head.
        while (processor->blocks[0]->engine->getFiredStepCount() == before)
        {
            midi.clear();
            processor->processBlock (audio, midi);
            playHead.advance (kRenderBlock, kSampleRate);
        }
        state.ResumeTiming();

        // Rendering may also have triggered the lock callback, so its gaps are dropped before the
        // pass starts.
        released = 0.0;
        const auto start = Clock::now();
        processor->advancePatternRandomHolds();
        const double total = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
        whole.push_back (total);
        // A 400 us pass with 280 us of gaps counts as 120 us held.
        held.push_back (total - released);
    }
    // The callback refers to locals that are destroyed before the processor, so it is detached
    // here.
    processor->processorLock.onReleaseChanged = nullptr;

    std::sort (held.begin(), held.end());
    std::sort (whole.begin(), whole.end());
    // Needs sorted, non-empty values. With 300 of them p = 50 reads index 150 and p = 99 index
    // 297; the clamp keeps p = 100 at 299.
    const auto percentile = [] (const std::vector<double>& values, int p)
    { return values[std::min (values.size() - 1, values.size() * (size_t) p / 100)]; };
    state.counters["held_p50_us"] = percentile (held, 50);
    state.counters["held_p99_us"] = percentile (held, 99);
    state.counters["held_max_us"] = held.back();
    state.counters["pass_p50_us"] = percentile (whole, 50);
    state.counters["pass_max_us"] = whole.back();
    state.counters["recompiles"] = recompiles;
}
BENCHMARK (holdPassOfSixteenBlocks)->Unit (benchmark::kMicrosecond)->Iterations (300);
} // namespace

VELMO_BENCHMARK_MAIN()
