/*
 * Checks the title bar's geometry as plain arithmetic: a page width, two mode flags and measured
 * text widths go in, pixel rectangles come out, and no window is opened. The first test pins exact
 * rectangles on a 400 pixel page in three modes, the second compares a wide page with very narrow
 * ones, and the third follows how the pieces give way as the page shrinks. Text widths are passed
 * in as numbers, so the results don't depend on installed fonts.
 */
#include "stepfx/StepFxLayout.h"
#include "stepfx/TitleBarLayout.h"

#include <gtest/gtest.h>

using namespace stepfx;
using Rect = juce::Rectangle<int>;

namespace
{
// "Init" and "A0 - C8" as the window measures them: the name at bold 14, the range and its short form at bold 12.
const TitleTextWidths kInit{27, 46, 37};

TitleBarLayout layoutForPage (int width, bool voidMode, bool multiplier, TitleTextWidths texts = kInit)
{
    return computeTitleBarLayout (titleAreaForPage ({0, 0, width, 355}), voidMode, multiplier, texts);
}
} // namespace

TEST (TitleBarLayout, EveryControlOfTheThreeModesAtAFourHundredPixelPage)
{
    // The controls are packed from the right with 2 pixel gaps: midiIn ends at 390, 10 short of
    // the page edge, stepReset ends at 320 and playMode at 298.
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
    EXPECT_EQ (mono.browser, Rect (10, 9, 51, 30));
    // Of the 206 pixel cluster, the three icons and their gaps take 90, leaving 116. The browser's
    // 51 and 20 of spacing around the range leave 45, one less than the 46 the whole range needs,
    // so the short form (37) is used.
    EXPECT_EQ (mono.keyRange, Rect (73, 9, 45, 30));
    EXPECT_TRUE (mono.keyRangeShort);
    EXPECT_EQ (mono.cluster, Rect (10, 9, 206, 30));
    EXPECT_TRUE (mono.clockMultiplier.isEmpty());
    EXPECT_TRUE (mono.octaveShift.isEmpty());
    EXPECT_TRUE (mono.voidLabel.isEmpty());
    // 174 is the span of the right-hand controls, 390 - 216. The cluster has to agree with
    // patternTitleBarBounds, which is given that span.
    EXPECT_EQ (mono.cluster, patternTitleBarBounds ({0, 0, 400, 355}, 174, false));

    const auto fromPattern = layoutForPage (400, false, true);
    // The multiplier adds its 38 pixels and a 2 pixel gap to the 174, which moves stepReset and
    // playMode left by 40.
    EXPECT_EQ (permanentTitleControlsWidth (false, true), 214);
    EXPECT_EQ (fromPattern.clockMultiplier, Rect (282, 7, 38, 16));
    EXPECT_EQ (fromPattern.stepReset, Rect (260, 7, 20, 16));
    EXPECT_EQ (fromPattern.playMode, Rect (176, 7, 82, 16));
    EXPECT_EQ (fromPattern.keyRange.getWidth(), 0);
    // The cluster is 166 wide here and 76 remain beside the icons. After 51 for the name and 20 of
    // spacing only 5 would be left for a range, so the browser takes the 76.
    EXPECT_EQ (fromPattern.browser, Rect (10, 9, 76, 30));
    EXPECT_EQ (fromPattern.cluster, patternTitleBarBounds ({0, 0, 400, 355}, 214, false));

    const auto voided = layoutForPage (400, true, false);
    // 68 for midiOut, a 2 pixel gap and 26 for velocityThrough.
    EXPECT_EQ (permanentTitleControlsWidth (true, false), 96);
    EXPECT_EQ (voided.midiIn, Rect (322, 7, 68, 16));
    EXPECT_EQ (voided.octaveShift, Rect (296, 4, 22, 22));
    EXPECT_EQ (voided.midiOut, Rect (322, 25, 68, 16));
    EXPECT_EQ (voided.velocityThrough, Rect (294, 25, 26, 16));
    // The label is inset by 8 on each side of the 150 pixel cluster: 150 - 16 = 134.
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
    EXPECT_FALSE (wide.keyRangeShort);
    // The cluster stops at x 344 although the controls, 174 wide and ending at 551, begin at 377,
    // so a wide page leaves a gap between them. Beside the icons 244 remain: 150 for the browser,
    // 20 of spacing and 74 for the range.
    EXPECT_EQ (wide.cluster.getWidth(), 334);
    EXPECT_EQ (wide.rightPanel, Rect (318, 9, 26, 30));
    EXPECT_EQ (wide.midiIn.getRight(), 551);

    // Too narrow for everything: pieces shrink from the left, nothing overlaps or leaves the area.
    for (int width : {0, 20, 120, 200, 260})
        for (bool voidMode : {false, true})
            for (bool multiplier : {false, true})
            {
                const auto area = titleAreaForPage ({0, 0, width, 60});
                const auto l = computeTitleBarLayout (area, voidMode, multiplier, kInit);
                // The cluster is not in this list because it encloses the browser, range and icons
                // and would intersect them.
                const Rect all[] = {l.playMode,        l.stepReset, l.clockMultiplier, l.midiIn, l.patternSync,
                                    l.velocityThrough, l.browser,   l.keyRange,        l.load,   l.save,
                                    l.rightPanel};
                for (size_t i = 0; i < std::size (all); ++i)
                {
                    EXPECT_GE (all[i].getWidth(), 0);
                    if (all[i].isEmpty())
                        continue;
                    // On a very narrow area the right inset falls left of the left one, so the
                    // limit is whichever lies further right.
                    EXPECT_LE (all[i].getRight(), std::max (area.getRight() - 6, area.getX() + 6)) << width;
                    for (size_t j = i + 1; j < std::size (all); ++j)
                        EXPECT_FALSE (all[i].intersects (all[j])) << width << " " << i << " " << j;
                }
            }
    // Without room for the key range the browser keeps all that is left.
    const auto narrow = layoutForPage (300, false, false);
    EXPECT_TRUE (narrow.keyRange.isEmpty());
    // 90 is three icons of 26, each with a 4 pixel gap.
    EXPECT_EQ (narrow.browser.getWidth(), narrow.cluster.getWidth() - 90);
}

// As the page narrows, the key range gives way first (whole, then short, then gone), then the name's room, and the
// Load, Save and panel icons last: pages at the vertical splitter's positions 585 (default), 440, 396, 380 and 324,
// then every width down to the narrowest.
TEST (TitleBarLayout, TheRangeGivesWayBeforeTheNameAndTheNameBeforeTheIcons)
{
    // The order matters: the sweep below compares these as integers, so a later value must mean
    // that less of the range is shown.
    enum class Range
    {
        whole,
        shortForm,
        none
    };
    struct Case
    {
        int pageWidth;
        Range range;
        int browserWidth;
    };
    // At 392 the cluster is 198 wide; less 90 for the icons, 51 and 20, exactly the 37 of the
    // short form remain. At 356 only 72 are left beside the icons, so the range goes and the
    // browser gets them.
    const Case cases[] = {
        {561, Range::whole, 150}, {416, Range::whole, 51}, {392, Range::shortForm, 51},
        {356, Range::none, 72},   {300, Range::none, 16},
    };
    for (const auto& c : cases)
    {
        const auto l = layoutForPage (c.pageWidth, false, false);
        // Emptiness is tested first, so keyRangeShort counts only when a range is shown.
        const auto shown = l.keyRange.isEmpty() ? Range::none : l.keyRangeShort ? Range::shortForm : Range::whole;
        EXPECT_EQ (shown, c.range) << c.pageWidth;
        EXPECT_EQ (l.browser.getWidth(), c.browserWidth) << c.pageWidth;
        for (const auto& icon : {l.load, l.save, l.rightPanel})
            EXPECT_EQ (icon.getWidth(), 26) << c.pageWidth;
        if (!l.keyRange.isEmpty())
            EXPECT_GE (l.keyRange.getWidth(), l.keyRangeShort ? kInit.shortRange : kInit.range) << c.pageWidth;
    }

    auto last = Range::whole;
    // Going down one pixel at a time catches a range that would flicker back at some width between
    // the cases above.
    for (int width = 600; width >= 250; --width)
    {
        const auto l = layoutForPage (width, false, false);
        const auto shown = l.keyRange.isEmpty() ? Range::none : l.keyRangeShort ? Range::shortForm : Range::whole;
        EXPECT_GE ((int) shown, (int) last) << width << ": a narrower page never shows more of the range";
        last = shown;
        if (shown != Range::none)
            EXPECT_GE (l.browser.getWidth(), kInit.name + 2 * kPatternNamePadding) << width << ": the name is whole";
        if (l.rightPanel.getWidth() < 26)
            EXPECT_TRUE (l.browser.isEmpty()) << width << ": the icons shrink only once the name has no room left";
    }
    EXPECT_EQ (last, Range::none);

    // A long name keeps its room and the range goes beside it; without a range nothing is kept for it.
    const auto longName = layoutForPage (561, false, false, {180, 46, 37});
    // A name of 180 leaves at most 64 of the 244 pixels, and 20 of spacing brings that to 44
    // before any padding around the name.
    EXPECT_TRUE (longName.keyRange.isEmpty());
    EXPECT_EQ (longName.browser.getWidth(), 244);
    // The same page shows a 74 pixel range for kInit, so it is the zero text widths that empty it
    // here.
    EXPECT_TRUE (layoutForPage (561, false, false, {27, 0, 0}).keyRange.isEmpty());
    EXPECT_EQ (shortKeyRangeText ("A0 - C8"), "A0-C8");
}
