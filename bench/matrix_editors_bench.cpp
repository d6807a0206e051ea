#include "matrix/MatrixRowEdits.h"
#include "stepfx/StepEffects.h"

#include "VelmoBenchMain.h"

// The Pattern Matrix view refilled from its pattern, as a page switch, a bound pattern or a row edit does: eight
// busy rows (controllers, cadences over a 64-note pattern, semitone and alternate choices, lane amounts). Once
// with the same pattern again, and once alternating between two patterns whose rows differ, so every list is
// refilled. Budget 1 ms each.
namespace
{
void fillBusyRows (StepFxPattern& pattern, int shift)
{
    for (auto& bank : pattern.banks)
    {
        bank.patternEntries.resize (64);
        for (int k = 0; k < 64; k += 3)
            bank.patternEntries[(size_t) k].alternateActiveMask = 0b1111;
    }
    const int sources[] = {2, 10, 2, 11, 3, 2, 5, 9};
    const int destinations[] = {4, 7, 15, 14, 19, 40000, 40002, 9};
    for (int r = 0; r < 8; ++r)
    {
        auto& row = pattern.patternMatrix[(size_t) r];
        const int k = (r + shift) % 8;
        row.sourceId = sources[k];
        row.sourceDetailId = row.sourceId == 2 ? 20 + r : 2;
        row.sourceDetail2Id = 40 + r;
        row.destinationId = destinations[k] == 40000 + r ? 4 : destinations[k];
        row.amount = 30;
        row.rangeMin = 0;
        row.rangeMax = 127;
        if (row.destinationId == 15)
            matrixedits::writeChoiceList (row, {-12, -5, 0, 7, 12});
    }
}

struct MatrixPage
{
    MatrixPage()
    {
        fillBusyRows (first, 0);
        fillBusyRows (second, 3);
        page.setStaticPatternNotesProvider ([] { return std::vector<int> (64, 60); });
        page.setBounds (0, 0, 561, 355);
        page.reloadFromModel (false);
        page.switchView (StepEffects::patternMatrixView);
    }

    StepFxPattern first, second;
    StepEffects page{first};
};

void patternMatrixSyncSameRows (benchmark::State& state)
{
    MatrixPage p;
    for (auto _ : state)
        p.page.syncPatternMatrixControlsFromModel();
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (patternMatrixSyncSameRows)->Name ("Pattern Matrix sync, eight busy rows")->Unit (benchmark::kMillisecond);

void patternMatrixSyncOtherRows (benchmark::State& state)
{
    MatrixPage p;
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        p.page.setModel (flip ? p.second : p.first);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (patternMatrixSyncOtherRows)
    ->Name ("Pattern Matrix sync, eight busy rows, another pattern bound")
    ->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
