#include "matrix/ChoiceGridSwipe.h"
#include "matrix/ClockReadChoiceToggle.h"
#include "matrix/GlobalMatrixChoiceRules.h"
#include "matrix/MatrixRowEdits.h"
#include "modulation/MatrixPort.h"
#include "stepfx/StepEffects.h"
#include "xyloader/XYLoader.h"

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
            bank.patternEntries.write()[(size_t) k].alternateActiveMask = 0b1111;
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
// The largest Global Matrix value grid: 1001 toggles (a Stack Arp amount of -500..500) in eight 62 x 22 columns, built
// and laid out as one opening does, its visible 502 x 292 part painted, and one swipe move whose point lies on the
// last toggle, so the hit test walks all of them. Budgets 20 ms, 4 ms and 0.2 ms.
struct LargeValueGrid
{
    LargeValueGrid()
    {
        toggles.reserve (1001);
        for (int value = -500; value <= 500; ++value)
        {
            auto toggle = std::make_unique<ClockReadChoiceToggle> (
                globalmatrixchoices::valueLabel (16, value), value, value % 3 == 0, 100, [] {}, true, false);
            swipe.add (*toggle);
            content.addAndMakeVisible (*toggle);
            toggles.push_back (std::move (toggle));
        }
        const int columns = globalmatrixchoices::valueGridColumns (-500, 500);
        content.setSize (columns * 62, ((int) toggles.size() + columns - 1) / columns * 22);
        for (size_t j = 0; j < toggles.size(); ++j)
            toggles[j]->setBounds (((int) j % columns) * 62, ((int) j / columns) * 22, 62, 22);
    }
    ~LargeValueGrid() { swipe.clear(); }

    juce::Component content;
    ChoiceGridSwipe swipe;
    std::vector<std::unique_ptr<ClockReadChoiceToggle>> toggles;
};

void globalValueGridBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        LargeValueGrid grid;
        benchmark::DoNotOptimize (grid.toggles.back()->getBounds());
    }
    state.counters["budget_ms"] = 20.0;
}
BENCHMARK (globalValueGridBuild)
    ->Name ("Global Matrix value grid, 1001 toggles, build and first layout")
    ->Unit (benchmark::kMillisecond);

void globalValueGridPaint (benchmark::State& state)
{
    LargeValueGrid grid;
    juce::Image image (juce::Image::ARGB, 502, 292, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        grid.content.paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = 4.0;
}
BENCHMARK (globalValueGridPaint)
    ->Name ("Global Matrix value grid, 1001 toggles, visible part painted")
    ->Unit (benchmark::kMillisecond);

void globalValueGridSwipeMove (benchmark::State& state)
{
    LargeValueGrid grid;
    grid.swipe.start (*grid.toggles.front(), true);
    const auto last = grid.toggles.back()->getPosition() + juce::Point<int> (8, 11);
    const auto other = grid.toggles[grid.toggles.size() - 2]->getPosition() + juce::Point<int> (8, 11);
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        grid.swipe.move (flip ? last : other);
    }
    grid.swipe.end();
    state.counters["budget_ms"] = 0.2;
}
BENCHMARK (globalValueGridSwipeMove)
    ->Name ("Global Matrix value grid, 1001 toggles, one swipe move")
    ->Unit (benchmark::kMicrosecond);
} // namespace

// The Global Matrix view's message-thread costs: a sync of its eight lanes over 4 blocks (1 ms) and over the worst
// arrangement (64 blocks each offering 12 controller lanes, every row able to drive a lane amount, 8 Toggle pools,
// 4 madrigals and 16 zones; 8 ms), and a full repaint of the XY Loader at its natural size with 8 busy lanes shown
// (4 ms, a quarter of a 60 Hz frame).
namespace
{
std::unique_ptr<XYLoader> matrixLoader (int blockCount, bool worst)
{
    auto loader = std::make_unique<XYLoader>();
    loader->setSize (903, 140);
    loader->blocks.clear();
    for (int i = 0; i < blockCount; ++i)
    {
        XYPatternBlock block;
        // Pairs of overlapping blocks make the zones.
        block.lowNote = 21 + (i / 2) * 2;
        block.highNote = block.lowNote + 3;
        block.id = (std::uint64_t) i + 1;
        block.name = "Pattern " + juce::String (i + 1);
        loader->blocks.push_back (block);
    }
    loader->assignLanes();
    loader->rebuildMultiPatternRegions();

    loader->getMatrixPorts = [&loader = *loader, worst]
    {
        std::vector<MatrixPort> ports;
        for (int i = 0; i < (int) loader.blocks.size(); ++i)
        {
            MatrixPort port;
            port.blockIndex = i;
            port.blockId = loader.blocks[(size_t) i].id;
            port.label = loader.blocks[(size_t) i].name;
            port.cycleLength = 16;
            port.exists = true;
            port.acceptsGlobalMatrixMidi = true;
            if (worst)
                port.internalCcLanes.fill (true);
            ports.push_back (port);
        }
        return ports;
    };
    if (worst)
    {
        auto pools = makeDefaultMidiPoolStates();
        for (auto& pool : pools)
        {
            pool.inputRule = 3;
            pool.patternSourceBlockIds = {1, 2, 3};
        }
        loader->getMidiPoolStates = [pools] { return pools; };
        for (int k = 0; k < 4; ++k)
        {
            MadrigalState madrigal;
            madrigal.madrigalId = (std::uint64_t) (1000 + k);
            madrigal.behaviourId = 1;
            madrigal.memberBlockIds = {(std::uint64_t) (60 + k)};
            loader->madrigals.push_back (madrigal);
        }
    }

    // Busy rows: controllers, cadences, pattern notes and routes, on every page.
    for (int q = 0; q < 64; ++q)
    {
        auto& row = loader->globalMatrixRows[(size_t) q];
        switch (q % 4)
        {
        case 0:
            row.sourceId = 2;
            row.sourceDetailId = 1 + q;
            row.destinationId = 4;
            break;
        case 1:
            row.sourceId = 10;
            row.sourceDetailId = 2;
            row.sourceDetail2Id = 8;
            row.destinationId = 5;
            break;
        case 2:
            row.sourceId = 10000 + q % blockCount;
            row.sourceDetailId = 1;
            row.destinationId = 15;
            row.eventBehaviorId = 3;
            row.eventSelectionMethodId = 1;
            row.eventChoiceCount = 3;
            break;
        default:
            row.sourceId = 20000 + 100 * (q % blockCount) + 3;
            row.destinationId = 30000 + (q + 1) % blockCount;
            break;
        }
        row.amount = 40;
        row.targetTypeId = q % 3 == 0 ? 1 : 0;
        row.targetBlockId = row.targetTypeId == 1 ? (std::uint64_t) (q % blockCount + 1) : 0;
    }
    loader->toggleGlobalMatrixView();
    return loader;
}

void globalMatrixSync (benchmark::State& state, int blockCount, bool worst, double budgetMs)
{
    auto loader = matrixLoader (blockCount, worst);
    for (auto _ : state)
        loader->syncModMatrixControls();
    state.counters["zones"] = (double) loader->multiPatternRegions.size();
    state.counters["budget_ms"] = budgetMs;
}
BENCHMARK_CAPTURE (globalMatrixSync, blocks_4, 4, false, 1.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (globalMatrixSync, worst_case, 64, true, 8.0)->Unit (benchmark::kMillisecond);

void globalMatrixRepaint (benchmark::State& state)
{
    auto loader = matrixLoader (4, false);
    juce::Image image (juce::Image::ARGB, loader->getWidth(), loader->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        loader->paintEntireComponent (g, false);
    }
    state.counters["budget_ms"] = 4.0;
}
BENCHMARK (globalMatrixRepaint)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
