#include "stepfx/StepEffects.h"

#include "VelmoBenchMain.h"

// The title row's work on the message thread: the layout that every page resize and many edits run (the provider
// read, Play Mode refilled, thirteen controls placed; budget 0.2 ms), and the routing pass that every reload runs
// (the codes normalised, MIDI In rebuilt with 64 source patterns, MIDI Out and the lane headers; budget 0.5 ms).
namespace
{
struct TitlePage
{
    TitlePage()
    {
        pattern.midiInChannel = 1000;
        pattern.internalMidiSourceBlock = 12;
        page.setBounds (0, 0, 561, 355);
        page.sourcePatternsProvider = []
        {
            stepfx::SourcePatternList list;
            for (int i = 0; i < 64; ++i)
                list.emplace_back (i, "Pattern Block " + juce::String (i));
            return list;
        };
        page.setPermanentSequenceControlStateProvider (
            [] { return StepEffects::PermanentSequenceControlState{3, true, 1, 0, 0, false, true}; });
        page.reloadFromModel (false);
    }

    StepFxPattern pattern;
    StepEffects page{pattern};
};

void titleLayout (benchmark::State& state)
{
    TitlePage p;
    for (auto _ : state)
        p.page.layoutPatternTitleControls ({4, 4, 553, 40});
    state.counters["budget_ms"] = 0.2;
}
BENCHMARK (titleLayout)->Unit (benchmark::kMillisecond);

void routingSync (benchmark::State& state)
{
    TitlePage p;
    for (auto _ : state)
        p.page.syncMidiLaneControlsFromModel();
    state.counters["budget_ms"] = 0.5;
}
BENCHMARK (routingSync)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
