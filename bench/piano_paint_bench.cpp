/*
 * Times how long the piano takes to draw, with Google Benchmark. Two routes lead to the pixels:
 * the pane paints itself through paintInto, or a display state goes straight to
 * buildPianoPaintPlan and its plan to paintPianoPlan, which lets a benchmark show states the pane
 * was never put in. Fixtures and images are made before the timed loops, so only planning, drawing
 * and step changes count. The budget counters are just printed beside the times; no run fails by
 * exceeding one.
 */
#include "panes/KbDisplayPiano.h"
#include "panes/PianoPaintPlan.h"
#include "support/PatternBuildCall.h"

#include "VelmoBenchMain.h"

// One paint of the piano: its plan worked out from the pane's state, then rendered in software into an image, as
// every playing step asks for. Budgets at 903 x 70: the Init pattern 1 ms, the worst state 8 ms (a 60 Hz frame is
// 16.7 ms).
namespace
{
// The Init pattern (+1) on the piano, as the window shows it, optionally playing a step with a two-note chord.
struct InitPiano
{
    explicit InitPiano (int width, int height)
    {
        // The pane paints at its own size, so this has to match the image the benchmark draws
        // into.
        piano.setSize (width, height);
        // Both providers capture this and hand out references into call, so an InitPiano must stay
        // where it was constructed.
        piano.setSequenceSettingsProvider ([this]() -> const SequenceSettings& { return call.settings; });
        piano.setPatternRuntimeStateProvider ([this]() -> const PatternRuntimeState& { return call.runtimeState; });
        piano.setIntervalEntries (call.entries, call.rootPitchClass);
    }

    // Declared before piano so that it is built first and destroyed last: the pane's providers
    // refer to it.
    velmo::test::PatternBuildCall call = velmo::test::PatternBuildCall::forIntervals ({1});
    KbDisplayPiano piano;
};

// The most the piano is asked to show at once.
PianoDisplayState worstState()
{
    PianoDisplayState state;
    for (int i = 0; i < 10000; ++i)
    {
        PianoNoteEntry entry;
        // 7 and 88 share no factor, so any 88 entries in a row cover each key from 21 to 108 once:
        // i = 12 gives 21 + 84 = 105, i = 13 gives 21 + 91 % 88 = 24.
        entry.note = 21 + (i * 7) % 88;
        entry.rest = i % 5 == 0;
        entry.rangeWrapped = i % 13 == 0 ? 1 : 0;
        state.displayNotes.push_back (entry);
        // Multiples of 12 land on every fourth key, 21, 25 and so on up to 105, so the many
        // inserts name just 22 different notes.
        if (i % 12 == 0)
            state.rootNotes.insert (entry.note);
    }
    state.intervals = {7};
    state.displayLength = 10000;
    state.displayBaseNote = 21;
    state.polyphonicDisplayMode = true;
    state.bankTriggerNotes = {21, 33, 45, 57};
    state.polyVoices = {{0, 40, 1, {44, 47}, 0}, {1, 52, 1, {56}, 0}, {2, 64, 1, {}, 0}, {3, 76, 1, {79}, 0}};
    for (int note = 21; note <= 108; ++note)
        state.heldMidiInputNotes.insert (note);
    state.voidSoundingNotes = {30, 31, 32};
    return state;
}

std::vector<PianoOtherPatternOverlay> worstOverlays()
{
    // These three cover all 88 keys and keep their default kind; the two sparse ones of kinds 1
    // and 2 are appended after the loop, so it doesn't fill them.
    std::vector<PianoOtherPatternOverlay> overlays (3);
    for (auto& overlay : overlays)
        for (int note = 21; note <= 108; ++note)
        {
            overlay.notes.push_back (note);
            if (note % 12 == 0)
                overlay.rootNotes.insert (note);
            if (note % 5 == 0)
                overlay.playingNotes.push_back (note);
        }
    PianoOtherPatternOverlay sources;
    sources.kind = 1;
    sources.playingNotes = {40, 41, 42, 90};
    PianoOtherPatternOverlay receivers;
    receivers.kind = 2;
    receivers.sourceStepNotes = {60, 62};
    receivers.playingNotes = {64};
    overlays.push_back (sources);
    overlays.push_back (receivers);
    return overlays;
}

void paintInto (KbDisplayPiano& piano, juce::Image& image)
{
    // The image is not cleared between paints, so each one draws over the last.
    juce::Graphics g (image);
    piano.paintEntireComponent (g, false);
}

void initIdle (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    InitPiano p (w, h);
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (auto _ : state)
        paintInto (p.piano, image);
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (initIdle)->Args ({903, 70})->Args ({1806, 140})->Unit (benchmark::kMillisecond);

void initPlayingWithAChord (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    InitPiano p (w, h);
    p.piano.playbackStepChanged (64, 4);
    // A copy: the chord added to it never reaches the pane, which is why the loop plans and paints
    // from this state directly.
    auto playing = p.piano.getDisplayState();
    playing.playingStackNotes = {67, 71};
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        paintPianoPlan (g, buildPianoPaintPlan (playing, &p.call.settings, &p.call.runtimeState, {}, 0), (float) w,
                        (float) h);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (initPlayingWithAChord)->Args ({903, 70})->Args ({1806, 140})->Unit (benchmark::kMillisecond);

// A playing step arrives: the pane takes it over, then paints.
void oneStepChangeWithItsRepaint (benchmark::State& state)
{
    InitPiano p (903, 70);
    juce::Image image (juce::Image::ARGB, 903, 70, true);
    int step = 0;
    for (auto _ : state)
    {
        // The note and step move together, 60 with 0 up to 71 with 11, then wrap, so no iteration
        // repeats the step before it.
        p.piano.playbackStepChanged (60 + step % 12, step % 12);
        ++step;
        paintInto (p.piano, image);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (oneStepChangeWithItsRepaint)->Unit (benchmark::kMillisecond);

void worst (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    const auto piano = worstState();
    const auto overlays = worstOverlays();
    SequenceSettings settings;
    PatternRuntimeState runtime;
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // The plan is rebuilt on every pass and takes no size; width and height matter only to the
        // drawing.
        paintPianoPlan (g, buildPianoPaintPlan (piano, &settings, &runtime, overlays, 100), (float) w, (float) h);
    }
    state.counters["budget_ms"] = 8.0;
}
BENCHMARK (worst)->Args ({903, 70})->Args ({1806, 140})->Unit (benchmark::kMillisecond);

void worstPlanOnly (benchmark::State& state)
{
    const auto piano = worstState();
    const auto overlays = worstOverlays();
    SequenceSettings settings;
    PatternRuntimeState runtime;
    // Planning without drawing, on the same input as worst, so the gap between the two is roughly
    // the rendering. DoNotOptimize keeps the compiler from dropping the unused plan.
    for (auto _ : state)
        benchmark::DoNotOptimize (buildPianoPaintPlan (piano, &settings, &runtime, overlays, 100));
}
BENCHMARK (worstPlanOnly)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN();
