#include "model/IntervalEntryBuilder.h"
#include "model/PlaybackSequenceBuilder.h"

#include "BenchPatterns.h"

#include "VelmoBenchMain.h"

// Time to build the step list of one pattern bank (every compile and every keyboard display refresh does this),
// with the number of steps it yields.
namespace
{
struct BuilderCase
{
    std::vector<IntervalEntry> entries;
    SequenceSettings settings;
    PatternRuntimeState runtimeState;
};

// The pattern's step entries and settings, played on middle C.
BuilderCase caseOnRoot60 (const PatternState& pattern)
{
    BuilderCase c;
    c.entries = buildIntervalEntries (pattern.intervalPattern);
    c.settings = pattern.sequenceSettings;
    c.runtimeState.lastPlayedMidiNote = 60;
    c.runtimeState.midiTransposeRoot = 60;
    return c;
}

// Twelve rows over a Range of 48 under Finish.
BuilderCase twelveRowsFinish()
{
    auto c = caseOnRoot60 (velmo::bench::patternOf ({7, -5, 4, 3, -2, 5, 7, -3, 2, 4, -7, 1}));
    c.settings.directionBanks[0].loopState = 1;
    return c;
}

void buildSteps (benchmark::State& state, const BuilderCase& c)
{
    const std::vector<int> noIntervals;
    const std::vector<IntervalEntry> noRows;
    juce::Random random (1);
    std::size_t steps = 0;
    for (auto _ : state)
    {
        auto result = buildPlaybackSequenceForPiano (noIntervals, c.entries, 0, c.settings, c.runtimeState,
                                                     kStepFxModeFollowPattern, noRows, 1, false, 0, 0, false, true,
                                                     PatternLoopMode::Once, nullptr, nullptr, nullptr, random);
        steps = result.steps.size();
        benchmark::DoNotOptimize (result.steps.data());
    }
    state.counters["steps"] = (double) steps;
}
} // namespace

BENCHMARK_CAPTURE (buildSteps, initPattern, caseOnRoot60 (velmo::bench::initPattern()))->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (buildSteps, twelveRowsRange48Finish, twelveRowsFinish())->Unit (benchmark::kMicrosecond);
// Unison under Fill walks the whole traversal bound, and a Pendulum of eight Direction Steps then revisits every
// note in each of its fourteen phases.
BENCHMARK_CAPTURE (buildSteps, unisonFillPendulum8, caseOnRoot60 (velmo::bench::worstCase()))
    ->Unit (benchmark::kMillisecond);

VELMO_BENCHMARK_MAIN()
