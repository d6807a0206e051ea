#include "editor/ManualHover.h"
#include "editor/TooltipManager.h"
#include "resources/EmbeddedResources.h"

#include "VelmoBenchMain.h"

// The window's hover help runs on every frame of the window: the owner search up the parent chain and, once the
// pointer has rested, one manual lookup per frame. Its share of the frame is what matters. The manual itself is
// parsed once per process, on the first lookup.
namespace
{
// A control with a tooltip under a few plain containers, and the pointer on the innermost one.
struct NestedControl
{
    NestedControl()
    {
        control.setTooltip ("MIDI Transpose / Fixed");
        juce::Component* parent = &control;
        for (auto& level : levels)
        {
            parent->addAndMakeVisible (level);
            parent = &level;
        }
    }

    juce::Component* pointer() { return &levels.back(); }

    juce::TextButton control;
    std::array<juce::Component, 6> levels;
};

void hoverTick (benchmark::State& state, bool rested)
{
    NestedControl nested;
    double now = 0.0;
    ManualHover hover (3000, {[&nested] { return nested.pointer(); }, [&now] { return now; }});
    int shown = 0;
    hover.showEntry = [&shown] (const juce::String&, const juce::String&) { ++shown; };
    hover.update (true);
    now = rested ? 5000.0 : 1000.0;
    for (auto _ : state)
        hover.update (true);
    benchmark::DoNotOptimize (shown);
}
BENCHMARK_CAPTURE (hoverTick, timing, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (hoverTick, restedWithLookup, true)->Unit (benchmark::kMicrosecond);

void parseShippedManual (benchmark::State& state)
{
    const auto resource = EmbeddedResources::find ("manual.txt");
    const auto text = juce::String::fromUTF8 (resource.data, resource.size);
    for (auto _ : state)
        benchmark::DoNotOptimize (TooltipManager::parseManual (text));
}
BENCHMARK (parseShippedManual)->Unit (benchmark::kMicrosecond);
} // namespace

VELMO_BENCHMARK_MAIN()
