#include "pages/IntervalInputComponent.h"
#include "pages/ManuscriptPaper.h"

#include "VelmoBenchMain.h"

// A full repaint of the Intervals page with all 32 rows, at its size in the window's default layout (553 x 277)
// and at the window's own size (937 x 659), drawn into an image without a display. Budget: half a 60 Hz frame.
namespace
{
void paintIntervalsPage (benchmark::State& state, int width, int height)
{
    IntervalPattern pattern;
    for (int i = 0; i < IntervalPattern::kMaxRows; ++i)
    {
        IntervalPatternRow row;
        row.semitones = (i % 2 == 0 ? 1 : -1) * (1 + (i * 5) % 36);
        row.active = i % 5 != 3;
        pattern.rows.push_back (row);
    }
    IntervalInputComponent page (pattern);
    page.setBounds (0, 0, width, height);
    page.loadModelIntoWidgets();

    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = 8.0;
}
BENCHMARK_CAPTURE (paintIntervalsPage, rows_32_at_553x277, 553, 277)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintIntervalsPage, rows_32_at_937x659, 937, 659)->Unit (benchmark::kMillisecond);

// The paper alone, the part of a repaint that grows with the page's size.
void paintPaperOnly (benchmark::State& state, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        manuscript::paintSheet (g, image.getBounds().toFloat());
    }
    state.counters["budget_ms"] = 8.0;
}
BENCHMARK_CAPTURE (paintPaperOnly, paper_at_553x277, 553, 277)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintPaperOnly, paper_at_937x659, 937, 659)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
