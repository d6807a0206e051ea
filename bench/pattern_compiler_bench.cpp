#include "model/PatternCompiler.h"

#include "BenchPatterns.h"

#include "VelmoBenchMain.h"

// Time to compile one pattern bank of a block (every note-on of a monophonic block compiles twice), with the
// number of steps it yields. No modulation hooks are set.
namespace
{
using velmo::bench::initPattern;
using velmo::bench::typicalPattern;
using velmo::bench::worstCase;

void compilePattern (benchmark::State& benchState, PatternState pattern)
{
    PatternCompileOptions options;
    options.rootNote = 60;
    const PatternCompileHooks hooks;
    juce::Random random (1);
    std::size_t steps = 0;
    for (auto _ : benchState)
    {
        auto compiled = PatternCompiler::compile (pattern, 0, options, hooks, random);
        steps = compiled.build.steps.size();
        benchmark::DoNotOptimize (compiled.build.steps.data());
    }
    benchState.counters["steps"] = (double) steps;
}
} // namespace

BENCHMARK_CAPTURE (compilePattern, initPattern, initPattern())->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (compilePattern, typical12RowsStepFxStacks4Banks, typicalPattern())->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (compilePattern, unisonFillPendulum8, worstCase())->Unit (benchmark::kMillisecond);

VELMO_BENCHMARK_MAIN()
