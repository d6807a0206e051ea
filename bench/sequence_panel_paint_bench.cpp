#include "pages/SequenceControls.h"

#include "VelmoBenchMain.h"

// A full repaint of the sequence panel and its children with the Offset Keyboard labelled on every key: embedded
// beside the steps (MidiUnified, 170 x 277, 32 clock reads) and as the wide panel (All, 900 x 240). Budget: a median
// under 8 ms, and a layout pass under 1 ms.
namespace
{
struct Panel
{
    Panel (SequenceControls::PanelMode mode, int w, int h) : width (w), height (h)
    {
        settings.clockBanks[0].clockReadValue = 32;
        for (int k = 0; k < 12; ++k)
            settings.midiTransposeStartOffsets[(size_t) k] = k + 2; // every key says its step
        settings.midiXposeDirBanks[4] = 2;
        runtime.patternLength = 16;
        panel.setPanelMode (mode);
        panel.setBounds (0, 0, w, h);
        panel.refreshWidgetsFromModel();
    }

    int width, height;
    SequenceSettings settings;
    PatternRuntimeState runtime;
    SequenceControls panel{settings, runtime};
};

void repaint (benchmark::State& state, SequenceControls::PanelMode mode, int w, int h)
{
    Panel p (mode, w, h);
    juce::Image image (juce::Image::ARGB, w, h, true);
    int offset = 2;
    for (auto _ : state)
    {
        // A key edit between repaints, as a drag makes them.
        p.settings.midiTransposeStartOffsets[0] = offset++ % 16 + 2;
        juce::Graphics g (image);
        p.panel.paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = 8.0;
}

void repaintUnified (benchmark::State& state)
{
    repaint (state, SequenceControls::MidiUnified, 170, 277);
}
BENCHMARK (repaintUnified)->Unit (benchmark::kMillisecond);

void repaintAll (benchmark::State& state)
{
    repaint (state, SequenceControls::All, 900, 240);
}
BENCHMARK (repaintAll)->Unit (benchmark::kMillisecond);

void layOut (benchmark::State& state)
{
    Panel p (SequenceControls::MidiUnified, 170, 277);
    for (auto _ : state)
        p.panel.resized();
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (layOut)->Unit (benchmark::kMicrosecond);
} // namespace

VELMO_BENCHMARK_MAIN();
