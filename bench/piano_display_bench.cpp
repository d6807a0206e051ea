#include "panes/KbDisplayPiano.h"
#include "support/PatternBuildCall.h"

#include "VelmoBenchMain.h"

// The piano's message-thread costs: a paint of the 903 x 70 keys with held notes, which every playing step asks for
// from the window's frame poll (budget 1 ms), a step change (budget 0.05 ms) and a rebuild of a 12-step pattern after
// an edit (budget 2 ms).
namespace
{
struct Piano
{
    Piano()
    {
        piano.setSize (903, 70);
        piano.setSequenceSettingsProvider ([this]() -> const SequenceSettings& { return call.settings; });
        piano.setPatternRuntimeStateProvider ([this]() -> const PatternRuntimeState& { return call.runtimeState; });
        piano.setIntervalEntries (call.entries, call.rootPitchClass);
        for (int note : {21, 48, 60, 61, 64, 67, 108})
            piano.midiInputNoteOn (note);
    }

    velmo::test::PatternBuildCall call =
        velmo::test::PatternBuildCall::forIntervals ({1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1});
    KbDisplayPiano piano;
};

void paintTheKeys (benchmark::State& state)
{
    Piano p;
    juce::Image image (juce::Image::ARGB, 903, 70, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        p.piano.paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (paintTheKeys)->Unit (benchmark::kMillisecond);

void followOneStep (benchmark::State& state)
{
    Piano p;
    int step = 0;
    for (auto _ : state)
    {
        const int shown = step++ % 12;
        p.piano.playbackStepChanged (60 + shown, shown);
    }
    state.counters["budget_ms"] = 0.05;
}
BENCHMARK (followOneStep)->Unit (benchmark::kMicrosecond);

void rebuildAfterAnEdit (benchmark::State& state)
{
    Piano p;
    for (auto _ : state)
        p.piano.setIntervalEntries (p.call.entries, p.call.rootPitchClass);
    state.counters["budget_ms"] = 2.0;
}
BENCHMARK (rebuildAfterAnEdit)->Unit (benchmark::kMicrosecond);
} // namespace

VELMO_BENCHMARK_MAIN();
