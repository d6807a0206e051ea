#include "header/PresetHeaderLayout.h"
#include "support/gui/GuiTestPrinters.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using Present = PresetHeaderLayout::Present;
using R = juce::Rectangle<int>;

constexpr std::array<bool Present::*, 8> dropOrder{&Present::tempo,      &Present::keyboard,  &Present::transpose,
                                                   &Present::panic,      &Present::signature, &Present::appIcon,
                                                   &Present::navigation, &Present::load};

// How many elements, counted in drop order, the plan has cleared; -1 when they are not a leading run.
int droppedRun (const Present& present, bool standalone)
{
    int run = 0;
    while (run < 8 && !(present.*dropOrder[(size_t) run]))
        ++run;
    for (int i = run; i < 8; ++i)
        if (!(present.*dropOrder[(size_t) i]))
            return -1;
    if (!standalone && run < 2)
        return -1; // the standalone's controls are never present in the plug-in
    return run;
}
} // namespace

// The natural window gives the header 917 x 52: everything shows, knobs of 32, a cluster of 174, and the browser
// is left with exactly the estimate.
TEST (PresetHeaderLayout, StandaloneAtTheNaturalWidthPlacesEverything)
{
    const auto layout = planPresetHeaderLayout (917, 52, true);
    EXPECT_EQ (layout.present, Present{});
    EXPECT_TRUE (layout.saveVisible);
    EXPECT_EQ (layout.knobSize, 32);
    EXPECT_EQ (layout.clusterWidth, 174);
    EXPECT_EQ (layout.browserEstimate, 521);

    const std::pair<const char*, std::pair<R, R>> rows[] = {
        {"tempo", {layout.tempo, {881, 10, 32, 32}}},         {"keyboard", {layout.keyboard, {823, 10, 52, 32}}},
        {"transpose", {layout.transpose, {785, 10, 32, 32}}}, {"panic", {layout.panic, {739, 10, 40, 32}}},
        {"app icon", {layout.appIcon, {4, 6, 40, 40}}},       {"signature", {layout.signature, {46, 0, 72, 52}}},
        {"plaque", {layout.plaque, {124, 10, 609, 32}}},      {"browser", {layout.browser, {127, 13, 521, 26}}},
        {"previous", {layout.previous, {648, 13, 22, 13}}},   {"next", {layout.next, {648, 26, 22, 13}}},
        {"load", {layout.load, {670, 13, 30, 26}}},           {"save", {layout.save, {700, 13, 30, 26}}},
    };
    for (auto& [name, bounds] : rows)
        EXPECT_EQ (bounds.first, bounds.second) << name;
}

// Without Tempo and the keyboard toggle the browser gains their widths and two gaps: 52 + S + 12.
TEST (PresetHeaderLayout, PluginClusterHoldsPanicAndTransposeOnly)
{
    for (int height : {52, 40, 58})
    {
        SCOPED_TRACE (height);
        const auto standalone = planPresetHeaderLayout (917, height, true);
        const auto plugin = planPresetHeaderLayout (917, height, false);
        EXPECT_FALSE (plugin.present.tempo);
        EXPECT_FALSE (plugin.present.keyboard);
        EXPECT_TRUE (plugin.present.transpose && plugin.present.panic);
        EXPECT_TRUE (plugin.tempo.isEmpty() && plugin.keyboard.isEmpty());
        EXPECT_EQ (plugin.transpose.getRight(), 913);
        EXPECT_EQ (plugin.clusterWidth, standalone.knobSize + 6 + 40);
        EXPECT_EQ (plugin.browser.getWidth(), standalone.browser.getWidth() + 52 + standalone.knobSize + 12);
    }
}

// Each element goes at the first width where the estimate would reach 131 or less with it, in the fixed order.
TEST (PresetHeaderLayout, NarrowingDropsElementsInOrderJustEnough)
{
    struct Case
    {
        int width;
        int dropped;
    };
    const Case standalone[] = {{528, 0}, {527, 1}, {490, 1}, {489, 2}, {432, 2}, {431, 3}, {394, 3}, {393, 4}, {348, 4},
                               {347, 5}, {270, 5}, {269, 6}, {228, 6}, {227, 7}, {206, 7}, {205, 8}, {0, 8}};
    for (auto& c : standalone)
        EXPECT_EQ (droppedRun (planPresetHeaderLayout (c.width, 52, true).present, true), c.dropped)
            << "width " << c.width;

    for (bool isStandalone : {true, false})
    {
        SCOPED_TRACE (isStandalone ? "standalone" : "plug-in");
        int previousRun = 0;
        for (int width = 1000; width >= 0; --width)
        {
            const auto layout = planPresetHeaderLayout (width, 52, isStandalone);
            const int run = droppedRun (layout.present, isStandalone);
            ASSERT_GE (run, 0) << "width " << width;
            ASSERT_GE (run, previousRun) << "nothing returns while narrowing, width " << width;
            previousRun = run;
            if (layout.browserEstimate < PresetHeaderLayout::kMinimumBrowserEstimate)
            {
                ASSERT_EQ (run, 8) << "width " << width;
            }
            // Putting back the last element the plan dropped would leave the name too little room.
            const int firstOwn = isStandalone ? 0 : 2;
            if (run > firstOwn)
            {
                auto withLast = layout.present;
                withLast.*dropOrder[(size_t) run - 1] = true;
                ASSERT_LT (presetHeaderBrowserEstimate (withLast, width, layout.knobSize),
                           PresetHeaderLayout::kMinimumBrowserEstimate)
                    << "width " << width;
            }
        }
    }
}

// With all eight gone, save alone stays while max(W - 8, 0) is at least 92.
TEST (PresetHeaderLayout, SaveStaysWhileThereIsRoomForIt)
{
    for (int width : {205, 150, 101, 100, 99, 60, 8, 0})
    {
        const auto layout = planPresetHeaderLayout (width, 52, true);
        ASSERT_EQ (droppedRun (layout.present, true), 8);
        EXPECT_EQ (layout.saveVisible, std::max (width - 8, 0) >= 92) << "width " << width;
        EXPECT_EQ (layout.save.isEmpty(), !layout.saveVisible) << "width " << width;
        EXPECT_TRUE (layout.previous.isEmpty() && layout.next.isEmpty() && layout.load.isEmpty());
        EXPECT_LE (layout.browser.getRight(), std::max (layout.plaque.getRight() - 3, layout.plaque.getX() + 3));
    }
}

// Below 21 pixels the gaps after the cluster, the icon and the signature close up; the knobs shrink to nothing.
TEST (PresetHeaderLayout, LowHeadersLoseTheirGapsAndKnobs)
{
    struct Case
    {
        int height;
        int knobSize;
        R signature, plaque;
    };
    const Case cases[] = {
        {21, 1, {46, 0, 72, 21}, {124, 10, 736, 1}},
        {20, 0, {44, 0, 72, 20}, {116, 10, 751, 0}},
        {19, 0, {44, 0, 72, 19}, {116, 10, 751, 0}},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const auto layout = planPresetHeaderLayout (917, c.height, false);
        EXPECT_EQ (layout.knobSize, c.knobSize);
        EXPECT_EQ (layout.gapsAllowed, c.height >= 21);
        EXPECT_EQ (layout.signature, c.signature);
        EXPECT_EQ (layout.plaque, c.plaque);
        EXPECT_EQ (layout.transpose.getWidth(), c.knobSize);
    }
}

// No size gives any element a negative extent or places it outside the header.
TEST (PresetHeaderLayout, EveryRectangleStaysInsideTheHeader)
{
    for (int height : {0, 10, 19, 21, 30, 52, 80})
        for (int width = 0; width <= 960; width += 7)
            for (bool standalone : {true, false})
            {
                const auto layout = planPresetHeaderLayout (width, height, standalone);
                for (auto& r :
                     {layout.tempo, layout.keyboard, layout.transpose, layout.panic, layout.appIcon, layout.signature,
                      layout.plaque, layout.browser, layout.previous, layout.next, layout.load, layout.save})
                {
                    ASSERT_GE (r.getWidth(), 0);
                    ASSERT_GE (r.getHeight(), 0);
                    if (!r.isEmpty())
                    {
                        ASSERT_LE (r.getRight(), std::max (width - 4, 4)) << width << "x" << height;
                    }
                }
            }
}
