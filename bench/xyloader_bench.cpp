#include "xyloader/XYArrangement.h"
#include "xyloader/XYLoader.h"

#include "VelmoBenchMain.h"

// The keyboard arrangement's message-thread costs that grow with the blocks: a full paint at the window's size
// (903 x 140) of the largest arrangement the lanes allow (four one-note blocks on each of the 88 keys, 352 bars),
// and of a busy preset of 24 blocks, against the 8 ms and 2 ms budgets; and the lane assignment that every edit runs
// over the 352 blocks, against 1 ms; and one drag step of a bar among them, against 2 ms; and the zones those blocks
// form, rebuilt with their tabs (2 ms) and painted with them (8 ms); and the routing views' refill (every row's and
// every shown bar's MIDI In lists every other pattern) for 64 blocks against 16 ms, for the largest arrangement (352
// bars and 16 madrigal members) against 100 ms, and for 24 bars wide enough to carry their boxes; and the Pools view's
// refill over that largest arrangement against 16 ms.
namespace
{
// Four one-note blocks per key, saved and unsaved, some switched off, one selected.
std::vector<XYPatternBlock> fullKeyboardBlocks()
{
    std::vector<XYPatternBlock> blocks;
    for (int note = XYArrangement::kLowestNote; note <= XYArrangement::kHighestNote; ++note)
        for (int layer = 0; layer < XYArrangement::kLaneCount; ++layer)
        {
            XYPatternBlock block;
            block.lowNote = block.highNote = note;
            block.id = (std::uint64_t) blocks.size() + 1;
            block.active = (note + layer) % 5 != 0;
            if (layer % 2 == 0)
                block.setPatternFile (juce::File ("/patterns/Layer " + juce::String (layer) + ".vlm"));
            blocks.push_back (block);
        }
    return blocks;
}

// 24 blocks of an octave or so, six groups stacked four deep, named, wide enough for labels and type buttons.
std::vector<XYPatternBlock> busyPresetBlocks()
{
    std::vector<XYPatternBlock> blocks;
    for (int i = 0; i < 24; ++i)
    {
        XYPatternBlock block;
        block.lowNote = 21 + (i / 4) * 14;
        block.highNote = block.lowNote + 13 - (i % 4) * 3;
        block.id = (std::uint64_t) i + 1;
        block.name = "Pattern " + juce::String (i + 1);
        block.type = i % 3 == 0 ? 1 : 0;
        if (i % 2 == 0)
            block.setPatternFile (juce::File ("/patterns/Pattern " + juce::String (i + 1) + ".vlm"));
        blocks.push_back (block);
    }
    return blocks;
}

std::unique_ptr<XYLoader> loaderWith (std::vector<XYPatternBlock> blocks)
{
    auto loader = std::make_unique<XYLoader>();
    loader->setSize (903, 140);
    loader->blocks = std::move (blocks);
    loader->assignLanes();
    loader->selectBlock (loader->blocks.size() / 2);
    return loader;
}

void paintArrangement (benchmark::State& state, std::vector<XYPatternBlock> blocks, double budgetMs)
{
    auto loader = loaderWith (std::move (blocks));
    if (loader->getLaneCount() != XYArrangement::kLaneCount)
        state.SkipWithError ("the blocks did not take four lanes");
    juce::Image image (juce::Image::ARGB, loader->getWidth(), loader->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        loader->paintEntireComponent (g, false);
    }
    state.counters["blocks"] = (double) loader->blocks.size();
    state.counters["budget_ms"] = budgetMs;
}
BENCHMARK_CAPTURE (paintArrangement, blocks_352, fullKeyboardBlocks(), 8.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintArrangement, blocks_24, busyPresetBlocks(), 2.0)->Unit (benchmark::kMillisecond);

void assignLanes (benchmark::State& state)
{
    auto loader = loaderWith (fullKeyboardBlocks());
    for (auto _ : state)
    {
        loader->assignLanes();
        benchmark::DoNotOptimize (loader->blocks.data());
    }
    state.counters["blocks"] = (double) loader->blocks.size();
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK (assignLanes)->Unit (benchmark::kMillisecond);

juce::MouseEvent eventAt (XYLoader& loader, juce::Point<float> at, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &loader, &loader, now, down, now, 1, true);
}

// One step of dragging a bar among 352: the candidate list, its lanes and the repaint request. One block of the
// next key is left out, so the bar can go back and forth between the two keys and every step moves it.
void dragStep (benchmark::State& state)
{
    auto blocks = fullKeyboardBlocks();
    const int index = XYArrangement::kLaneCount * 39;                          // the first bar over C4
    blocks.erase (blocks.begin() + index + 3 * XYArrangement::kLaneCount - 1); // the last over D4
    auto loader = loaderWith (std::move (blocks));
    const auto down = loader->blockToRect (loader->blocks[(size_t) index]).getCentre();
    const juce::Point<float> next (loader->keyBoundsForNote (62).getCentreX(), down.y);
    loader->mouseDown (eventAt (*loader, down, down));
    const juce::Point<float> steps[] = {next, down};
    int step = 0;
    for (auto _ : state)
    {
        loader->mouseDrag (eventAt (*loader, steps[step], down));
        step ^= 1;
    }
    loader->mouseUp (eventAt (*loader, down, down));
    if (loader->blocks[(size_t) index].lowNote != 60 && loader->blocks[(size_t) index].lowNote != 62)
        state.SkipWithError ("the bar did not move between C4 and D4");
    state.counters["blocks"] = (double) loader->blocks.size();
    state.counters["budget_ms"] = 2.0;
}
BENCHMARK (dragStep)->Unit (benchmark::kMillisecond);

// The zones of the fullest arrangement (88 zones, four one-note blocks each) computed again with their 88 tabs
// synchronised and laid out, as every edit does; against 2 ms.
void zoneRebuild (benchmark::State& state)
{
    auto loader = loaderWith (fullKeyboardBlocks());
    loader->rebuildMultiPatternRegions();
    if (loader->multiPatternRegions.size() != 88 || loader->multiPatternTabs.size() != 88)
        state.SkipWithError ("the blocks did not form 88 zones");
    for (auto _ : state)
    {
        loader->rebuildMultiPatternRegions();
        benchmark::DoNotOptimize (loader->multiPatternRegions.data());
    }
    state.counters["zones"] = (double) loader->multiPatternRegions.size();
    state.counters["budget_ms"] = 2.0;
}
BENCHMARK (zoneRebuild)->Unit (benchmark::kMillisecond);

// The full paint of those 352 bars with the 88 zone tabs over them; against 8 ms.
void paintWithZoneTabs (benchmark::State& state)
{
    auto loader = loaderWith (fullKeyboardBlocks());
    loader->rebuildMultiPatternRegions();
    int shownTabs = 0;
    for (const auto& tab : loader->multiPatternTabs)
        shownTabs += tab->isVisible() ? 1 : 0;
    if (shownTabs != 88)
        state.SkipWithError ("not every zone tab is shown");
    juce::Image image (juce::Image::ARGB, loader->getWidth(), loader->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        loader->paintEntireComponent (g, false);
    }
    state.counters["tabs"] = (double) shownTabs;
    state.counters["budget_ms"] = 8.0;
}
BENCHMARK (paintWithZoneTabs)->Unit (benchmark::kMillisecond);

// The window's routes for the blocks: every kind of input, named, outputs on channels 1..16.
std::vector<XYLoader::PatternIoRoute> routesFor (const std::vector<XYPatternBlock>& blocks)
{
    std::vector<XYLoader::PatternIoRoute> routes;
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const int kind = i % 4;
        const int code = kind == 0 ? 0 : kind == 1 ? 1 + i % 16 : kind == 2 ? 1100 + i % 8 : 1000;
        routes.push_back ({i, blocks[(size_t) i].id, "Pattern " + juce::String (i + 1), code,
                           code == 1000 ? (i + 1) % (int) blocks.size() : -1, 1 + i % 16});
    }
    return routes;
}

void syncRouting (benchmark::State& state, std::vector<XYPatternBlock> blocks, int madrigalMembers, double budgetMs)
{
    // Extra blocks go into madrigals of four; members take no lane.
    std::vector<MadrigalState> madrigals;
    for (int m = 0; m < madrigalMembers; ++m)
    {
        XYPatternBlock member;
        member.lowNote = member.highNote = 60;
        member.id = 100000 + (std::uint64_t) m;
        blocks.push_back (member);
        if (m % MadrigalState::kMaxMembers == 0)
            madrigals.emplace_back();
        madrigals.back().memberBlockIds.push_back (member.id);
    }
    const auto routes = routesFor (blocks);
    auto loader = std::make_unique<XYLoader>();
    loader->getPatternIoRoutes = [&routes] { return routes; };
    loader->madrigals = madrigals;
    loader->blocks = std::move (blocks);
    loader->setSize (903, 140);
    loader->assignLanes();
    for (auto _ : state)
        loader->syncIoControls();

    int shownPairs = 0;
    for (const auto& pair : loader->patternBubbleIo)
        shownPairs += pair.midiInBox != nullptr && pair.midiInBox->isVisible() ? 1 : 0;
    state.counters["blocks"] = (double) loader->blocks.size();
    state.counters["bar_boxes_shown"] = shownPairs;
    state.counters["budget_ms"] = budgetMs;
}

std::vector<XYPatternBlock> blocksOfWidth (int count, int span)
{
    std::vector<XYPatternBlock> blocks;
    for (int i = 0; i < count; ++i)
    {
        XYPatternBlock block;
        block.lowNote = XYArrangement::kLowestNote + (i / XYArrangement::kLaneCount) * (span + 1);
        block.highNote = std::min (block.lowNote + span, XYArrangement::kHighestNote);
        block.id = (std::uint64_t) i + 1;
        blocks.push_back (block);
    }
    return blocks;
}
BENCHMARK_CAPTURE (syncRouting, blocks_64, blocksOfWidth (64, 4), 0, 16.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (syncRouting, blocks_368, fullKeyboardBlocks(), 16, 100.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (syncRouting, wide_bars_24, blocksOfWidth (24, 13), 0, 16.0)->Unit (benchmark::kMillisecond);

// The Pools view's refill: every card counts its sources against the listed patterns. Eight pools of 64 pattern
// sources each and all 16 channels, over the largest arrangement (352 listed bars), against 16 ms.
void syncPools (benchmark::State& state)
{
    auto blocks = fullKeyboardBlocks();
    const auto routes = routesFor (blocks);
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools = makeDefaultMidiPoolStates();
    for (int k = 0; k < MidiPoolState::kPoolCount; ++k)
    {
        pools[(size_t) k].inputRule = k % 4;
        pools[(size_t) k].sourceExternalChannelMask = 0xffff;
        for (int s = 0; s < 64; ++s)
            pools[(size_t) k].patternSourceBlockIds.push_back (blocks[(size_t) ((k * 41 + s * 5) % 352)].id);
    }
    auto loader = std::make_unique<XYLoader>();
    loader->getPatternIoRoutes = [&routes] { return routes; };
    loader->getMidiPoolStates = [&pools] { return pools; };
    loader->blocks = std::move (blocks);
    loader->setSize (903, 140);
    loader->assignLanes();
    loader->toggleMidiPoolView();
    for (auto _ : state)
        loader->syncMidiPoolControls();
    state.counters["listed_routes"] = (double) loader->gridPatternIoRoutes.size();
    state.counters["budget_ms"] = 16.0;
}
BENCHMARK (syncPools)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
