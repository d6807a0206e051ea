#include "model/IntervalSequence.h"
#include "panes/KbDisplayDynamic.h"
#include "panes/MandalaDisplay.h"

#include "VelmoBenchMain.h"

// The dynamic display's costs on the message thread: a rebuild and layout after an edit (budget 2 ms) and a paint of
// the 328 x 216 region the viewport shows (budget 2 ms against a 60 Hz frame of 16.7 ms), for the tallest pattern
// the Intervals page allows (31 rows of +36 and one of +35: 385 notes over about 1150 octaves, 576 rows) and for
// the Init pattern. Also the mandala's paint, which rebuilds its two layers every time (budget 50 ms for a walk of
// huge intervals).
namespace
{
struct Dynamic
{
    Dynamic (std::vector<int> intervalList, size_t length) : intervals (std::move (intervalList))
    {
        sequence.setMidiSequence (std::vector<int> (length, 60));
        display.setIntervalSequence (&sequence);
        display.setDisplayWidth (328);
        display.setIntervals (intervals, 0);
    }

    ~Dynamic() { display.setIntervalSequence (nullptr); }

    std::vector<int> intervals;
    IntervalSequence sequence;
    KbDisplayDynamic display;
};

std::vector<int> tallest()
{
    std::vector<int> intervals (31, 36);
    intervals.push_back (35);
    return intervals;
}

void rebuildAndLayOut (benchmark::State& state, std::vector<int> intervals, size_t length)
{
    Dynamic d (std::move (intervals), length);
    for (auto _ : state)
        d.display.setIntervals (d.intervals, 0);
    state.counters["rows"] = (double) d.display.getLayout().rows;
    state.counters["budget_ms"] = 2.0;
}
BENCHMARK_CAPTURE (rebuildAndLayOut, tallest, tallest(), 384)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildAndLayOut, init, std::vector<int>{1}, 12)->Unit (benchmark::kMillisecond);

// The viewport's region at a fraction of the pane's height.
void paintTheVisibleRegion (benchmark::State& state, std::vector<int> intervals, size_t length)
{
    Dynamic d (std::move (intervals), length);
    const double where = (double) state.range (0) / 100.0;
    juce::Image image (juce::Image::ARGB, 328, 216, true);
    const int top = (int) ((d.display.getHeight() - 216) * where);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setOrigin (0, -std::max (top, 0));
        g.reduceClipRegion (0, std::max (top, 0), 328, 216);
        d.display.paint (g);
    }
    state.counters["budget_ms"] = 2.0;
}
BENCHMARK_CAPTURE (paintTheVisibleRegion, tallest, tallest(), 384)
    ->Arg (0)
    ->Arg (50)
    ->Arg (100)
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintTheVisibleRegion, init, std::vector<int>{1}, 12)->Arg (0)->Unit (benchmark::kMillisecond);

void paintTheMandala (benchmark::State& state, std::vector<int> intervals, size_t length)
{
    IntervalSequence sequence;
    sequence.setMidiSequence (std::vector<int> (length, 60));
    MandalaDisplay mandala;
    mandala.setIntervalSequence (&sequence);
    mandala.setIntervals (intervals, 0);
    juce::Image image (juce::Image::ARGB, 620, 620, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setOrigin (110, 110);
        mandala.paint (g);
    }
    state.counters["budget_ms"] = 50.0;
}
BENCHMARK_CAPTURE (paintTheMandala, fifths, std::vector<int>{7}, 12)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintTheMandala, hugeIntervals, std::vector<int>{1 << 30, -(1 << 30), 1 << 30}, 500)
    ->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN();
