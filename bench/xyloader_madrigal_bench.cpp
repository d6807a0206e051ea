#include "xyloader/XYArrangement.h"
#include "xyloader/XYLoader.h"

#include "VelmoBenchMain.h"

// The Madrigal view's message-thread costs at the window's size (903 x 140), beside the largest arrangement the lanes
// allow (four one-note blocks on each of the 88 keys, 352 bars) and four full madrigals (16 members): a paint of the
// view against 2 ms, and one shared-routing change, which publishes the list and refills the lanes, zones, the
// view's boxes (the input lists every pattern outside the madrigals) and the routing views, against 16 ms.
namespace
{
std::unique_ptr<XYLoader> loaderWithFourMadrigals()
{
    auto loader = std::make_unique<XYLoader>();
    loader->setSize (903, 140);
    std::vector<XYPatternBlock> blocks;
    for (int note = XYArrangement::kLowestNote; note <= XYArrangement::kHighestNote; ++note)
        for (int layer = 0; layer < XYArrangement::kLaneCount; ++layer)
        {
            XYPatternBlock block;
            block.lowNote = block.highNote = note;
            block.id = (std::uint64_t) blocks.size() + 1;
            block.name = "Pattern " + juce::String ((int) blocks.size() + 1);
            blocks.push_back (block);
        }
    loader->blocks = std::move (blocks);
    loader->assignLanes();
    for (int k = 0; k < MadrigalState::kMaxMadrigals; ++k)
        loader->addMadrigal();
    loader->showMadrigalView (1);
    return loader;
}

void paintMadrigalView (benchmark::State& state)
{
    auto loader = loaderWithFourMadrigals();
    juce::Image image (juce::Image::ARGB, loader->getWidth(), loader->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        loader->paintEntireComponent (g, false);
    }
    state.counters["blocks"] = (double) loader->blocks.size();
    state.counters["budget_ms"] = 2.0;
}
BENCHMARK (paintMadrigalView)->Unit (benchmark::kMillisecond);

void changeSharedRouting (benchmark::State& state)
{
    auto loader = loaderWithFourMadrigals();
    auto& mode = *loader->madrigalControls.modeBox;
    int item = 1;
    for (auto _ : state)
    {
        item = item == 1 ? 3 : 1;
        mode.setSelectedId (item, juce::sendNotificationSync);
    }
    if (loader->madrigals[1].behaviourId != item - 1)
        state.SkipWithError ("the mode box did not reach the madrigal");
    state.counters["input_items"] = (double) loader->madrigalControls.inputBox->getNumItems();
    state.counters["budget_ms"] = 16.0;
}
BENCHMARK (changeSharedRouting)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
