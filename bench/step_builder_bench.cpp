#include "model/IntervalEntryBuilder.h"
#include "model/PlaybackSequenceBuilder.h"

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

IntervalPattern patternOf (const std::vector<int>& intervals)
{
    IntervalPattern pattern;
    for (int semitones : intervals)
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        pattern.rows.push_back (row);
    }
    return pattern;
}

BuilderCase caseOnRoot60 (const std::vector<int>& intervals)
{
    BuilderCase c;
    c.entries = buildIntervalEntries (patternOf (intervals));
    c.runtimeState.lastPlayedMidiNote = 60;
    c.runtimeState.midiTransposeRoot = 60;
    return c;
}

// The "Init" pattern: Fundamental 0 and one row of +1, default settings.
BuilderCase initPattern()
{
    return caseOnRoot60 ({1});
}

// Twelve rows over a Range of 48 under Finish.
BuilderCase twelveRowsFinish()
{
    auto c = caseOnRoot60 ({7, -5, 4, 3, -2, 5, 7, -3, 2, 4, -7, 1});
    c.settings.directionBanks[0].loopState = 1;
    return c;
}

// Unison under Fill walks the whole traversal bound, and a Pendulum of eight Direction Steps then revisits every
// note in each of its fourteen phases.
BuilderCase unisonFillPendulum()
{
    auto c = caseOnRoot60 ({0});
    auto& bank = c.settings.directionBanks[0];
    bank.loopState = 2;
    bank.directionState = 2;
    bank.stepKnobCount = 8;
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

BENCHMARK_CAPTURE (buildSteps, initPattern, initPattern())->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (buildSteps, twelveRowsRange48Finish, twelveRowsFinish())->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (buildSteps, unisonFillPendulum8, unisonFillPendulum())->Unit (benchmark::kMillisecond);

VELMO_BENCHMARK_MAIN()
