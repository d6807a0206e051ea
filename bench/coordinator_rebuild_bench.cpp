#include "playback/PlaybackCoordinator.h"

#include "BenchPatterns.h"

#include "VelmoBenchMain.h"

// Time the message thread holds the processor lock, and so may keep the audio thread waiting, to rebuild one
// block's pattern (compile and install on its playing main engine), and to route one monophonic note-on, which
// compiles the block twice. No modulation hooks are set.
namespace
{
struct OneBlock
{
    explicit OneBlock (PatternState pattern)
    {
        blocks.push_back (std::make_unique<BlockEngine>());
        auto& block = *blocks.front();
        pattern.blockId = block.state.blockId;
        block.state = std::move (pattern);
        block.engine->enableMidiOutput (true);
        for (auto& bankEngine : block.bankEngines)
            bankEngine->enableMidiOutput (true);
        coordinator.setRandomSource (random);
        coordinator.wireAllEngineCallbacks();
        coordinator.handleExternalNoteOn (60, 100, 1); // playing, as while a musician holds a key
    }

    std::vector<std::unique_ptr<BlockEngine>> blocks;
    std::map<std::string, int> zones;
    PlaybackCoordinator coordinator{blocks, zones};
    juce::Random random{1};
};

void rebuildPattern (benchmark::State& benchState, PatternState pattern)
{
    OneBlock rig (std::move (pattern));
    PatternCompileOptions options;
    options.rootNote = 60;
    for (auto _ : benchState)
        benchmark::DoNotOptimize (rig.coordinator.rebuildPattern (0, true, options, nullptr, false));
    benchState.counters["steps"] = (double) rig.blocks.front()->engine->getStepCount();
}

void monophonicNoteOn (benchmark::State& benchState, PatternState pattern)
{
    OneBlock rig (std::move (pattern));
    rig.coordinator.handleExternalNoteOff (60, 1);
    int note = 60;
    for (auto _ : benchState)
    {
        rig.coordinator.handleExternalNoteOn (note, 100, 1);
        benchState.PauseTiming();
        rig.coordinator.handleExternalNoteOff (note, 1);
        note = note == 72 ? 60 : note + 1;
        benchState.ResumeTiming();
    }
    benchState.counters["steps"] = (double) rig.blocks.front()->engine->getStepCount();
}
} // namespace

BENCHMARK_CAPTURE (rebuildPattern, initPattern, velmo::bench::initPattern())->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (rebuildPattern, typical12RowsStepFxStacks4Banks, velmo::bench::typicalPattern())
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (rebuildPattern, unisonFillPendulum8, velmo::bench::worstCase())->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (monophonicNoteOn, typical12RowsStepFxStacks4Banks, velmo::bench::typicalPattern())
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (monophonicNoteOn, unisonFillPendulum8, velmo::bench::worstCase())->Unit (benchmark::kMillisecond);

VELMO_BENCHMARK_MAIN()
