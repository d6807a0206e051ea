#include "stepfx/StepFxLayout.h"
#include "stepfx/TitleBarLayout.h"

#include <gtest/gtest.h>

using namespace stepfx;
using Rect = juce::Rectangle<int>;

namespace
{
TitleBarLayout layoutForPage (int width, bool voidMode, bool multiplier)
{
    return computeTitleBarLayout (titleAreaForPage ({0, 0, width, 355}), voidMode, multiplier);
}
} // namespace

TEST (TitleBarLayout, EveryControlOfTheThreeModesAtAFourHundredPixelPage)
{
    const auto mono = layoutForPage (400, false, false);
    EXPECT_EQ (mono.playMode, Rect (216, 7, 82, 16));
    EXPECT_EQ (mono.stepReset, Rect (300, 7, 20, 16));
    EXPECT_EQ (mono.midiIn, Rect (322, 7, 68, 16));
    EXPECT_EQ (mono.midiOut, Rect (322, 25, 68, 16));
    EXPECT_EQ (mono.patternSync, Rect (256, 25, 64, 16));
    EXPECT_EQ (mono.velocityThrough, Rect (228, 25, 26, 16));
    EXPECT_EQ (mono.rightPanel, Rect (190, 9, 26, 30));
    EXPECT_EQ (mono.save, Rect (160, 9, 26, 30));
    EXPECT_EQ (mono.load, Rect (130, 9, 26, 30));
    EXPECT_EQ (mono.browser, Rect (10, 9, 90, 30));
    EXPECT_EQ (mono.keyRange, Rect (112, 9, 6, 30));
    EXPECT_EQ (mono.cluster, Rect (10, 9, 206, 30));
    EXPECT_TRUE (mono.clockMultiplier.isEmpty());
    EXPECT_TRUE (mono.octaveShift.isEmpty());
    EXPECT_TRUE (mono.voidLabel.isEmpty());
    EXPECT_EQ (mono.cluster, patternTitleBarBounds ({0, 0, 400, 355}, 174, false));

    const auto fromPattern = layoutForPage (400, false, true);
    EXPECT_EQ (permanentTitleControlsWidth (false, true), 214);
    EXPECT_EQ (fromPattern.clockMultiplier, Rect (282, 7, 38, 16));
    EXPECT_EQ (fromPattern.stepReset, Rect (260, 7, 20, 16));
    EXPECT_EQ (fromPattern.playMode, Rect (176, 7, 82, 16));
    EXPECT_EQ (fromPattern.keyRange.getWidth(), 0);
    EXPECT_EQ (fromPattern.browser, Rect (10, 9, 76, 30));
    EXPECT_EQ (fromPattern.cluster, patternTitleBarBounds ({0, 0, 400, 355}, 214, false));

    const auto voided = layoutForPage (400, true, false);
    EXPECT_EQ (permanentTitleControlsWidth (true, false), 96);
    EXPECT_EQ (voided.midiIn, Rect (322, 7, 68, 16));
    EXPECT_EQ (voided.octaveShift, Rect (296, 4, 22, 22));
    EXPECT_EQ (voided.midiOut, Rect (322, 25, 68, 16));
    EXPECT_EQ (voided.velocityThrough, Rect (294, 25, 26, 16));
    EXPECT_EQ (voided.voidLabel, Rect (18, 9, 134, 30));
    EXPECT_EQ (voided.cluster.getWidth(), 150);
    for (const auto& r : {voided.playMode, voided.stepReset, voided.clockMultiplier, voided.patternSync, voided.browser,
                          voided.keyRange, voided.load, voided.save, voided.rightPanel})
        EXPECT_TRUE (r.isEmpty()) << r.toString();
}

TEST (TitleBarLayout, TheDefaultPageWidensTheClusterAndNarrowPagesCutEveryPiece)
{
    const auto wide = layoutForPage (561, false, false);
    EXPECT_EQ (wide.browser, Rect (10, 9, 150, 30));
    EXPECT_EQ (wide.keyRange.getWidth(), 74);
    EXPECT_EQ (wide.cluster.getWidth(), 334);
    EXPECT_EQ (wide.rightPanel, Rect (318, 9, 26, 30));
    EXPECT_EQ (wide.midiIn.getRight(), 551);

    // Too narrow for everything: pieces shrink from the left, nothing overlaps or leaves the area.
    for (int width : {0, 20, 120, 200, 260})
        for (bool voidMode : {false, true})
            for (bool multiplier : {false, true})
            {
                const auto area = titleAreaForPage ({0, 0, width, 60});
                const auto l = computeTitleBarLayout (area, voidMode, multiplier);
                const Rect all[] = {l.playMode,        l.stepReset, l.clockMultiplier, l.midiIn, l.patternSync,
                                    l.velocityThrough, l.browser,   l.keyRange,        l.load,   l.save,
                                    l.rightPanel};
                for (size_t i = 0; i < std::size (all); ++i)
                {
                    EXPECT_GE (all[i].getWidth(), 0);
                    if (all[i].isEmpty())
                        continue;
                    EXPECT_LE (all[i].getRight(), std::max (area.getRight() - 6, area.getX() + 6)) << width;
                    for (size_t j = i + 1; j < std::size (all); ++j)
                        EXPECT_FALSE (all[i].intersects (all[j])) << width << " " << i << " " << j;
                }
            }
    // Without room for the key range the browser keeps all that is left.
    const auto narrow = layoutForPage (300, false, false);
    EXPECT_TRUE (narrow.keyRange.isEmpty());
    EXPECT_EQ (narrow.browser.getWidth(), narrow.cluster.getWidth() - 90);
}
