#include "stepfx/StepEffects.h"
#include "stepfx/StepFxAlternates.h"

#include "VelmoBenchMain.h"

// The StepFX page's message-thread costs at its largest: 64 rows of knobs. A repaint of the whole page at the
// window's default size (561 x 355) in the Steps view and in the MIDI view with eight lanes (budget 4 ms); the whole
// 1987-px row area (16 ms), with unchanged knobs and with every knob's face changed; a layout (1 ms); a view switch
// (3 ms); loading the cue bank into the grid (3 ms); and the page's work for one knob move, which writes every row
// back (1 ms), also with every sticky column carrying and interpolating and rows on other lanes; and a playback
// follow that changes nothing (5 us), as the frame poll makes it for every fired step; and a knob move in a prime
// cue bank, which also copies the bank to the other three (2 ms).
namespace
{
struct Page
{
    explicit Page (StepEffects::View view)
    {
        auto& bank = pattern.banks[0];
        bank.midiCcLaneCount = 8;
        bank.patternEntries.resize (64);
        for (int r = 0; r < 64; ++r)
        {
            auto& e = bank.patternEntries.write()[(size_t) r];
            e.velocity = 30 + r;
            e.velocityMode = r % 3;
            e.noteLengthOverride = r % 2 == 0 ? -1.0f : 0.5f;
            e.noteDurationOverride = 0.5f;
            e.ratchetCount = 1 + r % 8;
            e.stackBankA = r % 4 - 1;
        }
        page.setStaticPatternNotesProvider ([] { return std::vector<int> (64, 60); });
        page.setBounds (0, 0, 561, 355);
        page.reloadFromModel (false);
        page.switchView (view);
    }

    StepFxPattern pattern;
    StepEffects page{pattern};
};

void paintPage (benchmark::State& state, StepEffects::View view, double budgetMs)
{
    Page p (view);
    juce::Image image (juce::Image::ARGB, 561, 355, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        p.page.paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = budgetMs;
}
BENCHMARK_CAPTURE (paintPage, steps_64_rows, StepEffects::stepsView, 4.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintPage, midi_8_lanes, StepEffects::midiView, 4.0)->Unit (benchmark::kMillisecond);

void paintWholeRowArea (benchmark::State& state)
{
    Page p (StepEffects::stepsView);
    auto& rows = p.page.getRowArea();
    juce::Image image (juce::Image::ARGB, rows.getWidth(), rows.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        rows.paintEntireComponent (g, false);
    }
    state.counters["height"] = rows.getHeight();
    state.counters["budget_ms"] = 16.0;
}
BENCHMARK (paintWholeRowArea)->Unit (benchmark::kMillisecond);

// The same area when every knob's face changed since the last paint (a bank switch, say): each face is drawn anew.
void paintWholeRowAreaAllFacesChanged (benchmark::State& state)
{
    Page p (StepEffects::stepsView);
    auto& rows = p.page.getRowArea();
    juce::Image image (juce::Image::ARGB, rows.getWidth(), rows.getHeight(), true);
    for (auto _ : state)
    {
        for (int column = 0; column < stepfx::kColumnCount; ++column)
            for (int row = 0; row < stepfx::kMaxRows; ++row)
                p.page.getKnob (column, row).toggled = !p.page.getKnob (column, row).toggled;
        juce::Graphics g (image);
        rows.paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = 16.0;
}
BENCHMARK (paintWholeRowAreaAllFacesChanged)->Unit (benchmark::kMillisecond);

void layOut (benchmark::State& state)
{
    Page p (StepEffects::stepsView);
    for (auto _ : state)
        p.page.resized();
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (layOut)->Unit (benchmark::kMillisecond);

void switchViews (benchmark::State& state)
{
    Page p (StepEffects::stepsView);
    bool stacks = false;
    for (auto _ : state)
    {
        stacks = !stacks;
        p.page.switchView (stacks ? StepEffects::stacksView : StepEffects::stepsView);
    }
    state.counters["budget_ms"] = 3.0;
}
BENCHMARK (switchViews)->Unit (benchmark::kMillisecond);

void loadCueBank (benchmark::State& state)
{
    Page p (StepEffects::stepsView);
    for (auto _ : state)
        p.page.loadCueBankEntriesToWidgets();
    state.counters["budget_ms"] = 3.0;
}
BENCHMARK (loadCueBank)->Unit (benchmark::kMillisecond);

void oneKnobMove (benchmark::State& state)
{
    Page p (StepEffects::stepsView);
    auto& knob = p.page.getKnob (stepfx::velocityColumn, 20);
    int value = 50;
    for (auto _ : state)
    {
        value = value == 50 ? 51 : 50;
        knob.slider.setValue (value, juce::sendNotificationSync);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (oneKnobMove)->Unit (benchmark::kMillisecond);
// Every sticky column has anchors with curves and followers, eight CC lanes carry, and some rows play other lanes.
struct StickyPage : Page
{
    StickyPage() : Page (StepEffects::stepsView)
    {
        auto& bank = pattern.banks[0];
        for (auto* list : {&bank.patternAlt2Entries, &bank.patternAlt3Entries, &bank.patternAlt4Entries})
            list->resize (64);
        for (int r = 0; r < 64; ++r)
        {
            auto& e = bank.patternEntries.write()[(size_t) r];
            const int mode = r % 8 == 0 ? 2 : (r % 8 == 5 ? 1 : 0);
            e.velocityMode = e.gateMode = e.restMode = e.durationMode = e.stackBankMode = mode;
            e.ratchetCountMode = e.ratchetTimingMode = e.ratchetMode = mode;
            e.alternateIndexMode = mode;
            e.velocityInterp = 1 + r % 3;
            e.gateInterp = 1 + (r + 1) % 3;
            e.midiCcLaneCount = 8;
            for (auto& lane : e.ccLanes)
            {
                lane.ccShapeMode = mode;
                lane.ccValueInterp = 1 + r % 3;
            }
            e.alternateActiveMask = r % 4 == 0 ? 0b1111 : 0b0011;
            e.alternateIndex = 1 + r % 4;
            e.alternatePlaybackMode = r % 16 == 8 ? 2 : 0;
        }
        page.reloadFromModel (false);
    }
};

void oneKnobMoveWithEveryPass (benchmark::State& state)
{
    StickyPage p;
    auto& knob = p.page.getKnob (stepfx::velocityColumn, 0);
    int value = 50;
    for (auto _ : state)
    {
        value = value == 50 ? 51 : 50;
        knob.slider.setValue (value, juce::sendNotificationSync);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (oneKnobMoveWithEveryPass)->Unit (benchmark::kMillisecond);

// The cue bank is the prime bank: every list of every bank holds 64 seeded entries, and one knob move also hands the
// edited bank's steps to the other three (2 ms).
void oneKnobMoveInAPrimeBank (benchmark::State& state)
{
    StickyPage p;
    auto& bank = p.pattern.banks[0];
    for (auto* list : {&bank.intervalEntries, &bank.userEntries})
        list->resize (64);
    for (auto* list : {&bank.patternAlt2Entries, &bank.patternAlt3Entries, &bank.patternAlt4Entries})
        for (auto& e : list->write())
            stepfx::seedAlternateSnapshotsIfNeeded (e);
    p.page.setPrimeBank (0);
    auto& knob = p.page.getKnob (stepfx::velocityColumn, 0);
    int value = 50;
    for (auto _ : state)
    {
        value = value == 50 ? 51 : 50;
        knob.slider.setValue (value, juce::sendNotificationSync);
    }
    state.counters["budget_ms"] = 2.0;
}
BENCHMARK (oneKnobMoveInAPrimeBank)->Unit (benchmark::kMillisecond);

void followPlaybackThatChangesNothing (benchmark::State& state)
{
    StickyPage p;
    p.page.followPlaybackAlternate (8, 2);
    int row = 0;
    for (auto _ : state)
    {
        // A Round Robin row already showing the lane, and Off rows.
        p.page.followPlaybackAlternate (row == 0 ? 8 : row, 2);
        row = (row + 1) % 8;
    }
    state.counters["budget_us"] = 5.0;
}
BENCHMARK (followPlaybackThatChangesNothing)->Unit (benchmark::kMicrosecond);

// The 12 Hz provider poll with 64 pattern notes, stack bank sizes and nothing to change: the common tick.
void providerPollThatChangesNothing (benchmark::State& state)
{
    Page p (StepEffects::stacksView);
    p.page.setStackBankSizeProvider ([] (int bank) { return 1 + bank % 8; });
    p.page.pollProviders();
    for (auto _ : state)
        p.page.pollProviders();
    state.counters["budget_ms"] = 0.3;
}
BENCHMARK (providerPollThatChangesNothing)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
