#include "pages/SequenceControls.h"

#include "VelmoBenchMain.h"

// The sequence panel's message-thread costs with its clock column full: a repaint of the embedded panel (170 x 277)
// with its widgets and 32 clock reads, which the frame poll asks for whenever the playing read moves (budget 4 ms, as
// the StepFX page's), the 32 circles alone (budget 0.25 ms), and one clock-read switch as a click or a drag step makes
// it (budget 0.2 ms).
namespace
{
struct Panel
{
    Panel()
    {
        settings.clockBanks[0].clockReadValue = 32;
        for (int i = 1; i < 32; i += 3)
            settings.clockBanks[0].clockCircles[(size_t) i] = false;
        panel.setPanelMode (SequenceControls::MidiUnified);
        panel.setBounds (0, 0, 170, 277);
        panel.refreshWidgetsFromModel();
    }

    SequenceSettings settings;
    PatternRuntimeState runtime;
    SequenceControls panel{settings, runtime};
};

void paintWithThirtyTwoReads (benchmark::State& state)
{
    Panel p;
    juce::Image image (juce::Image::ARGB, 170, 277, true);
    int tick = 0;
    for (auto _ : state)
    {
        p.panel.setActiveClockTick (tick++ % 32);
        juce::Graphics g (image);
        p.panel.paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = 4.0;
}
BENCHMARK (paintWithThirtyTwoReads)->Unit (benchmark::kMillisecond);

// The circles alone, as the panel's own paint draws them over its background.
void paintThirtyTwoCircles (benchmark::State& state)
{
    Panel p;
    juce::Image image (juce::Image::ARGB, 170, 277, true);
    int tick = 0;
    for (auto _ : state)
    {
        p.panel.setActiveClockTick (tick++ % 32);
        juce::Graphics g (image);
        p.panel.paintClockCircles (g);
    }
    state.counters["budget_ms"] = 0.25;
}
BENCHMARK (paintThirtyTwoCircles)->Unit (benchmark::kMicrosecond);

void switchOneRead (benchmark::State& state)
{
    Panel p;
    bool on = false;
    for (auto _ : state)
    {
        p.panel.applyClockCircleState (17, on);
        on = !on;
    }
    state.counters["budget_ms"] = 0.2;
}
BENCHMARK (switchOneRead)->Unit (benchmark::kMicrosecond);
} // namespace

VELMO_BENCHMARK_MAIN();
