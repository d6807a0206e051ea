/*
 * Two benchmarks call the processor directly and time each call by hand with a steady clock. The
 * first builds a processor loaded with matrix rows, pools and madrigals, then in each round
 * renders a block and publishes new source values untimed before it times one selection refresh.
 * The second times how one note is evaluated against a full matrix. Both open the scoped model
 * edit before reading the start time, so the reported percentiles leave out the cost of opening
 * it, while the benchmark's own figure includes it.
 */
#include "processor/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include "BenchPatterns.h"
#include "VelmoBenchMain.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// What a change of the sources costs before any recompile, all of it under the processor lock (budget 100 us): the
// event rows' draws, the Step Reset edges and the pool and madrigal toggles. And what the Global Matrix costs a note a
// void pattern passes (budget 20 us), with 64 active rows on it.

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 44100.0;
constexpr int kRenderBlock = 512;
constexpr int kBlockCount = 16;

// Sorts its own copy, so the caller's samples keep their order. The index is size * p / 100 in
// whole numbers, held to the last entry: 2000 samples give 1980 for p = 99, while p = 100 gives
// 2000 and is clamped to 1999, the maximum. The list must hold at least one value.
double percentile (std::vector<double> values, int p)
{
    std::sort (values.begin(), values.end());
    return values[std::min (values.size() - 1, values.size() * (size_t) p / 100)];
}

void report (benchmark::State& state, const std::vector<double>& times)
{
    state.counters["p50_us"] = percentile (times, 50);
    state.counters["p99_us"] = percentile (times, 99);
    state.counters["max_us"] = percentile (times, 100);
}

// 16 playing blocks, each with a Step Reset row on the mod wheel (every other one also with a lane-amount row on it),
// grouped in four Toggle madrigals; eight Toggle pools of four channels; 52 event rows on the blocks' notes (single
// choices and alternate steps, every persistence) and 12 toggle rows on the mod wheel.
std::unique_ptr<VelmoAudioProcessor> makeSelectionsProcessor (velmo::test::FakePlayHead& playHead)
{
    auto processor = std::make_unique<VelmoAudioProcessor> (VelmoAudioProcessor::RunMode::plugin);
    processor->setPlayHead (&playHead);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        while ((int) processor->blocks.size() < kBlockCount)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        for (int index = 0; index < kBlockCount; ++index)
        {
            auto& state = processor->blocks[(size_t) index]->state;
            // The pattern assignment overwrites the whole state, so the block's own id is saved
            // and put back; the madrigals and event rows below refer to blocks by it.
            const auto id = state.blockId;
            state = velmo::bench::typicalPattern();
            state.blockId = id;
            state.laneIndex = index;
            auto& reset = state.stepFx.patternMatrix[0];
            reset = ModMatrixRow{};
            reset.sourceId = 8;
            reset.amount = 100;
            reset.destinationId = 18;
            reset.rangeMin = 0;
            reset.rangeMax = 1;
            if (index % 2 == 0)
            {
                auto& lane = state.stepFx.patternMatrix[1];
                // Copies the source and amount of the reset row, so one wheel move drives both
                // rows; only the destination and range differ.
                lane = reset;
                lane.destinationId = 40000;
                lane.rangeMin = 50;
                lane.rangeMax = 100;
            }
        }
    }
    processor->prepareToPlay (kSampleRate, kRenderBlock);

    for (int pool = 0; pool < VelmoAudioProcessor::kMidiPoolCount; ++pool)
    {
        MidiPoolState state;
        state.inputRule = 3;
        // Four adjacent bits, shifted by one per pool: pool 0 gets 0x000f, pool 1 gets 0x001e, and
        // pool 4 starts over at 0x000f, so neighbouring pools share channels.
        state.sourceExternalChannelMask = (std::uint16_t) (0xf << (pool % 4));
        processor->setMidiPoolState (pool, state);
    }
    std::vector<MadrigalState> madrigals (4);
    for (int m = 0; m < 4; ++m)
    {
        madrigals[(size_t) m].behaviourId = 1;
        for (int member = 0; member < 4; ++member)
            madrigals[(size_t) m].memberBlockIds.push_back (
                processor->blocks[(size_t) (4 * m + member)]->state.blockId);
    }
    processor->setMadrigalStates (madrigals);

    std::array<ModMatrixRow, 64> rows{};
    for (int r = 0; r < 52; ++r)
    {
        auto& row = rows[(size_t) r];
        // Rows go round the blocks and each targets the block after its source: row 17 reads block
        // 1 and targets block 2, and row 15 wraps from block 15 to block 0.
        const int source = r % kBlockCount;
        row.sourceId = 10000 + source;
        row.sourceDetailId = r % 3 == 0 ? 1 : 2000 + r % 12;
        row.destinationId = r % 4 == 3 ? 19 : 15;
        row.targetTypeId = 1;
        row.targetBlockId = processor->blocks[(size_t) ((source + 1) % kBlockCount)]->state.blockId;
        row.eventChoiceCount = 8;
        for (int c = 0; c < 8; ++c)
        {
            // Destination 19 gets the choices 1 to 8, the other one -4 to 3.
            row.eventChoices[(size_t) c] = row.destinationId == 19 ? 1 + c : c - 4;
            row.eventChoiceProbabilities[(size_t) c] = 30 + 10 * c;
        }
        // Uses the same r % 4 as the destination, so behaviour 3 occurs only on rows with
        // destination 19.
        row.eventBehaviorId = r % 4;
        row.eventPersistence = r % 5 - 1; // Sticky, Soft, 1, 2, 3
    }
    for (int t = 0; t < 12; ++t)
    {
        auto& row = rows[(size_t) (52 + t)];
        row.sourceId = 8;
        row.amount = 100;
        // The first eight rows take 50000 to 50007, one per pool, and the last four 51000 to
        // 51003, one per madrigal: t = 9 gives 51001.
        row.destinationId = t < 8 ? 50000 + t : 51000 + t - 8;
        row.rangeMin = 1;
        row.rangeMax = 4;
    }
    processor->setGlobalModMatrixRows (rows);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        processor->handleExternalNoteOn (60, 100, 1);
    }
    return processor;
}

void chainWithoutRecompiles (benchmark::State& state)
{
    // Declared before the processor, which keeps a pointer to it, so that it is destroyed after
    // it.
    velmo::test::FakePlayHead playHead;
    auto processor = makeSelectionsProcessor (playHead);
    juce::AudioBuffer<float> audio (2, kRenderBlock);
    juce::MidiBuffer midi;
    int resets = 0;
    processor->coordinator->onPatternStepReset = [&resets] (int) { ++resets; };

    std::vector<double> times;
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        midi.clear();
        processor->processBlock (audio, midi);
        playHead.advance (kRenderBlock, kSampleRate);
        // Every source block plays a new note, and the wheel crosses the middle every other round.
        for (int block = 0; block < kBlockCount; ++block)
            processor->publishMatrixNoteSource (block, true, 48 + (round + block) % 24);
        // Alternates between 1 and 0 from round to round, so the wheel rows see a changed value at
        // each refresh after the first.
        processor->sourceValues.modWheelSourceValue.store (round % 2 == 0 ? 1.0f : 0.0f);
        ++round;
        state.ResumeTiming();

        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        const auto start = Clock::now();
        processor->refreshModulationSelections();
        times.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
    }
    report (state, times);
    // Shows that the refreshes really reached the Step Reset path; a count of zero would mean the
    // timings leave that work out.
    state.counters["step_resets"] = resets;
}
BENCHMARK (chainWithoutRecompiles)->Unit (benchmark::kMicrosecond)->Iterations (2000);

void voidNoteWith64ActiveRows (benchmark::State& state)
{
    auto processor = std::make_unique<VelmoAudioProcessor> (VelmoAudioProcessor::RunMode::plugin);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        processor->blocks[0]->state.patternType = 1;
        processor->blocks[0]->state.sequenceSettings.voidVelocityEnabled = true;
    }
    std::array<ModMatrixRow, 64> rows{};
    for (int r = 0; r < 64; ++r)
    {
        auto& row = rows[(size_t) r];
        row.sourceId = r % 3 == 0 ? 8 : 2;
        // Spreads the rows with source 2 over different detail ids, from 2 to 63, instead of
        // having them all read one.
        row.sourceDetailId = 1 + r;
        row.amount = r % 2 == 0 ? 40 : -30;
        row.destinationId = r % 2 == 0 ? 4 : 15;
        row.rangeMin = r % 2 == 0 ? 20 : -2;
        row.rangeMax = r % 2 == 0 ? 120 : 2;
        // Rows 1, 9, 17 and so on up to 57 carry choices, eight in all; being odd, they all have
        // destination 15.
        if (r % 8 == 1)
        {
            row.eventChoiceCount = 4;
            row.eventChoices[0] = -12;
            row.eventChoices[1] = 7;
            row.eventChoices[2] = 12;
            row.eventChoices[3] = 5;
        }
    }
    processor->setGlobalModMatrixRows (rows);
    processor->sourceValues.modWheelSourceValue.store (0.7f);

    std::vector<double> times;
    int note = 0;
    for (auto _ : state)
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
        const auto start = Clock::now();
        // Notes run from 36 to 83 and start over, since the remainder is taken before 36 is added.
        const auto result = processor->evaluateVoidPatternModulation (0, 36 + note++ % 48, 100);
        times.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
        benchmark::DoNotOptimize (result);
    }
    report (state, times);
}
BENCHMARK (voidNoteWith64ActiveRows)->Unit (benchmark::kMicrosecond)->Iterations (20000);
} // namespace

VELMO_BENCHMARK_MAIN()
