#include "stepfx/StepEffects.h"

#include "VelmoBenchMain.h"

// The MIDI view's controller lanes at their largest: 64 rows and eight lanes. The page's work for a lane value
// moved (every row written back with its lanes; budget 1 ms), a header knob turned (the bank's lane settings
// carried into 64 entries; 0.5 ms), and a lane removed and added again (flush, clean lane, reload; 3 ms).
namespace
{
struct LanePage
{
    LanePage()
    {
        auto& bank = pattern.banks[0];
        bank.patternEntries.resize (64);
        for (int r = 0; r < 64; ++r)
            for (int k = 0; k < 8; ++k)
            {
                auto& cell = bank.patternEntries.write()[(size_t) r].ccLanes[(size_t) k];
                cell.ccValue = (r * 7 + k * 13) % 128;
                cell.ccShapeMode = r % 3;
                cell.ccValueInterp = r % 4;
            }
        page.setStaticPatternNotesProvider ([] { return std::vector<int> (64, 60); });
        page.setBounds (0, 0, 561, 355);
        page.reloadFromModel (false);
        page.switchView (StepEffects::midiView);
        for (int k = 0; k < 8; ++k)
            page.getAddCcLaneButton().onClick();
    }

    StepFxPattern pattern;
    StepEffects page{pattern};
};

void laneValueMove (benchmark::State& state)
{
    LanePage p;
    auto& knob = p.page.getKnob (stepfx::laneColumn (5), 20);
    int value = 50;
    for (auto _ : state)
    {
        value = value == 50 ? 51 : 50;
        knob.slider.setValue (value, juce::sendNotificationSync);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (laneValueMove)->Unit (benchmark::kMillisecond);

void headerTurn (benchmark::State& state)
{
    LanePage p;
    auto& header = p.page.getCcLaneHeaderKnob (3);
    int value = 20;
    for (auto _ : state)
    {
        value = value == 20 ? 21 : 20;
        header.slider.setValue (value, juce::sendNotificationSync);
    }
    state.counters["budget_ms"] = 0.5;
}
BENCHMARK (headerTurn)->Unit (benchmark::kMillisecond);

void laneRemovedAndAdded (benchmark::State& state)
{
    LanePage p;
    for (auto _ : state)
    {
        p.page.getRemoveCcLaneButton().onClick();
        p.page.getAddCcLaneButton().onClick();
    }
    state.counters["budget_ms"] = 3.0;
}
BENCHMARK (laneRemovedAndAdded)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
