#include "model/PatternCompiler.h"
#include "processor/PluginProcessor.h"

#include "BenchPatterns.h"
#include "VelmoBenchMain.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// The two costs of the Global Matrix MIDI route: rebuilding and publishing the route table on the message thread
// after the rows or the blocks changed (64 any-note route rows, 8192 routes), with the part of it that holds the
// processor lock and so keeps the audio thread waiting; and one note routed on the audio thread through 64 routes on
// its key, against the 1451 us budget of a 64-sample block at 44.1 kHz; and a monophonic destination's longest sequence
// moved onto the routed note's root, as the trigger does on the audio thread before the compile for that root comes.

namespace
{
constexpr int kSources = 8;
constexpr int kDestinations = 4;

// Blocks 0..7 send on the route; blocks 8..11 take it. Row r routes any note of block r % 8 (or, with
// `oneSource`, of block 0) to block 8 + r % 4.
std::unique_ptr<VelmoAudioProcessor> makeRoutedProcessor (bool oneSource)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    {
        const ProcessorLock::ScopedLockType lock (processor->processorLock);
        while ((int) processor->blocks.size() < kSources + kDestinations)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        for (int index = 0; index < kSources + kDestinations; ++index)
        {
            auto& stepFx = processor->blocks[(size_t) index]->state.stepFx;
            stepFx.midiInChannel = index < kSources ? 0 : 17;
            stepFx.midiOutChannel = index < kSources ? 17 : 2;
        }
    }
    processor->prepareToPlay (44100.0, 64);
    for (int index = kSources; index < kSources + kDestinations; ++index)
        processor->rebuildPattern (index, false);

    auto rows = std::make_unique<GlobalMatrixRows>();
    for (int index = 0; index < 64; ++index)
    {
        auto& row = (*rows)[(size_t) index];
        row.sourceId = 10000 + (oneSource ? 0 : index % kSources);
        row.destinationId = 30000 + kSources + index % kDestinations;
        row.rangeMin = 36 + index % 24;
        row.rangeMax = 84;
    }
    processor->setGlobalModMatrixRows (*rows);
    return processor;
}

double microsecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// The whole refresh: the rows resolved under the lock, the table built outside it, swapped in under it, and the
// old table released after it.
static void routeTableBuildAndPublish (benchmark::State& state)
{
    auto processor = makeRoutedProcessor (false);
    for (auto _ : state)
        processor->refreshMatrixRouteDestinationMask();
    state.counters["routes"] = (double) processor->getMatrixMidiRouteTable()->routeList.size();
    state.counters["budget_us"] = 1000.0;
}
BENCHMARK (routeTableBuildAndPublish)->Unit (benchmark::kMicrosecond);

// Percentiles of the times one thread held the lock; the longest ones on a loaded machine are preemptions.
void reportHeld (benchmark::State& state, std::vector<double>& held, double budget)
{
    if (held.empty())
        return;
    std::sort (held.begin(), held.end());
    const auto at = [&held] (double fraction) { return held[(size_t) (fraction * (double) (held.size() - 1))]; };
    state.counters["held_p50_us"] = at (0.5);
    state.counters["held_p99_us"] = at (0.99);
    state.counters["held_p999_us"] = at (0.999);
    state.counters["held_max_us"] = held.back();
    state.counters["budget_us"] = budget;
}

// The parts of the refresh that hold the processor lock: collecting the ids and resolving the 64 rows, then the
// swap, as refreshMatrixRouteDestinationMask does them.
static void routeTableLockHeld (benchmark::State& state)
{
    auto processor = makeRoutedProcessor (false);
    auto table = processor->getMatrixMidiRouteTable();
    std::vector<double> held;
    held.reserve (1 << 20);
    for (auto _ : state)
    {
        double microseconds = 0.0;
        {
            const auto start = std::chrono::steady_clock::now();
            const ProcessorLock::ScopedLockType lock (processor->processorLock);
            std::vector<std::uint64_t> ids;
            ids.reserve (processor->blocks.size());
            for (const auto& block : processor->blocks)
                ids.push_back (block->state.blockId);
            benchmark::DoNotOptimize (resolveMatrixMidiRouteRows (processor->globalModMatrixRows, ids));
            microseconds += microsecondsSince (start);
        }
        {
            // The retired table is the one kept in `table`, so the swap frees nothing here, as under the lock.
            const auto start = std::chrono::steady_clock::now();
            const ProcessorLock::ScopedLockType lock (processor->processorLock);
            benchmark::DoNotOptimize (std::atomic_exchange (&processor->matrixMidiRouteTable, table));
            microseconds += microsecondsSince (start);
        }
        if (held.size() < held.capacity())
            held.push_back (microseconds);
    }
    reportHeld (state, held, 20.0);
}
BENCHMARK (routeTableLockHeld)->Unit (benchmark::kMicrosecond);

// Replacing the rows as an edit does: the 64 rows (8 KB each) are copied and re-bound under the lock, the table is
// built outside it. The second figure is the part under the lock.
static void setGlobalMatrixRows (benchmark::State& state)
{
    auto processor = makeRoutedProcessor (false);
    auto rows = std::make_unique<GlobalMatrixRows> (processor->globalModMatrixRows);
    for (auto _ : state)
        processor->setGlobalModMatrixRows (*rows);
}
BENCHMARK (setGlobalMatrixRows)->Unit (benchmark::kMicrosecond);

static void setGlobalMatrixRowsLockHeld (benchmark::State& state)
{
    auto processor = makeRoutedProcessor (false);
    auto rows = std::make_unique<GlobalMatrixRows> (processor->globalModMatrixRows);
    std::vector<double> held;
    held.reserve (1 << 20);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const ProcessorLock::ScopedLockType lock (processor->processorLock);
        processor->globalModMatrixRows = *rows;
        std::vector<std::uint64_t> ids;
        for (const auto& block : processor->blocks)
            ids.push_back (block->state.blockId);
        remapDynamicPatternRouteIds (processor->globalModMatrixRows, ids, true);
        benchmark::DoNotOptimize (resolveMatrixMidiRouteRows (processor->globalModMatrixRows, ids));
        if (held.size() < held.capacity())
            held.push_back (microsecondsSince (start));
    }
    reportHeld (state, held, 20.0);
}
BENCHMARK (setGlobalMatrixRowsLockHeld)->Unit (benchmark::kMicrosecond);

// One note of block 0 through its 64 routes to four destinations, as its engine hands it over on the audio thread.
static void routedNoteSixtyFourRoutesOnOneKey (benchmark::State& state)
{
    auto processor = makeRoutedProcessor (true);
    const ProcessorLock::ScopedLockType lock (processor->processorLock);
    if (processor->getMatrixMidiRouteTable()->routesFor (0, 60).size() != 64)
        state.SkipWithError ("expected 64 routes on the key");

    int note = 0;
    for (auto _ : state)
    {
        processor->routeMatrixMidiNoteFromBlock (0, true, 48 + note, 100, 60);
        note = (note + 1) % 24;
    }
    state.counters["budget_us"] = 5.0;
}
BENCHMARK (routedNoteSixtyFourRoutesOnOneKey)->Unit (benchmark::kMicrosecond);

// The step builder's longest sequence (Unison under Fill, read by a Pendulum of eight Direction Steps), each step
// with a three-note stack, compiled on 60.
static PlaybackSequence longestStackedSequenceOnSixty()
{
    auto pattern = velmo::bench::worstCase();
    pattern.sequenceSettings.stackBanks[0].entries = {{4, false}, {7, false}, {12, true}};
    std::vector<IntervalEntry> rows (pattern.intervalPattern.rows.size());
    for (auto& row : rows)
    {
        row.stackBanks = {0, -1, -1, -1};
        row.stackBankModes = {1, 0, 0, 0};
    }
    for (auto& bank : pattern.stepFx.banks)
    {
        bank.patternEntries = rows;
        bank.patternBankInitialised = true;
    }
    pattern.resetStepFxBankSequenceLayersFromSequenceSettings();

    PatternCompileOptions options;
    options.rootNote = 60;
    juce::Random random (7);
    return PatternCompiler::compile (pattern, 0, options, {}, random).build;
}

// Moves the sequence back and forth between two roots a fifth apart, as routed keys would.
static void moveBetweenRoots (benchmark::State& state, const PlaybackSequence& sequence)
{
    PlaybackEngine engine;
    engine.setSequence (sequence, false);
    if (engine.getSequence().transposeRoot != 60)
        state.SkipWithError ("expected a MIDI Transpose sequence built on 60");

    bool up = true;
    for (auto _ : state)
    {
        engine.transposeSequenceToRoot (up ? 67 : 60);
        up = !up;
        benchmark::DoNotOptimize (engine.getSequence().steps.front().note);
    }
    state.counters["steps"] = (double) engine.getStepCount();
    // 1 when the trigger moves a sequence this long, 0 when it leaves it for the compile.
    engine.transposeSequenceToRoot (67);
    state.counters["moved"] = engine.getSequence().transposeRoot == 67 ? 1.0 : 0.0;
    state.counters["budget_us"] = 1451.0;
}

// Over the bound (140 014 steps): the trigger leaves the sequence for its compile, so this measures the early return.
static void routeTriggerMovesALongSequenceToItsRoot (benchmark::State& state)
{
    moveBetweenRoots (state, longestStackedSequenceOnSixty());
}
BENCHMARK (routeTriggerMovesALongSequenceToItsRoot)->Unit (benchmark::kMicrosecond);

// The longest sequence the trigger still moves: the same stacked steps cut to the bound of 2048.
static void routeTriggerMovesASequenceAtTheBound (benchmark::State& state)
{
    auto sequence = longestStackedSequenceOnSixty();
    sequence.steps.resize (2048);
    moveBetweenRoots (state, sequence);
}
BENCHMARK (routeTriggerMovesASequenceAtTheBound)->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN();
