#include "pages/IntervalPageLayout.h"
#include "pages/ManuscriptPaper.h"
#include "pages/ManuscriptPaperCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace intervalpage;
using Rect = juce::Rectangle<int>;

TEST (IntervalPageLayout, TheSmallestPageScrollsItsFourColumnsSideways)
{
    const auto layout = computePageLayout (460, 300, 8, 8);
    EXPECT_EQ (layout.removeButton, Rect (5, 5, 24, 26));
    EXPECT_EQ (layout.addButton, Rect (5, 36, 24, 26));
    EXPECT_EQ (layout.viewport, Rect (34, 22, 422, 274));
    EXPECT_EQ (layout.rowAreaWidth, 452);
    EXPECT_EQ (layout.rowAreaHeight, 274 - 8);
    EXPECT_TRUE (layout.horizontalScrollBar);
    EXPECT_FALSE (layout.verticalScrollBar);
    EXPECT_EQ (columnWidth (layout.rowAreaWidth), 110);

    const auto elements = rowElements (cellForVisibleIndex (0, 452, 266), 452);
    EXPECT_EQ (elements.intervalBox.getX(), 26);
    EXPECT_EQ (elements.intervalBox.getRight(), 72);
    EXPECT_EQ (elements.directionButton.getX(), 73);
    EXPECT_EQ (elements.directionButton.getRight(), 85);
    EXPECT_EQ (elements.ottavaBox.getX(), 85);
    EXPECT_EQ (elements.ottavaBox.getRight(), 110);
}

TEST (IntervalPageLayout, TheWindowsOwnSizeFitsWithoutScrolling)
{
    const auto layout = computePageLayout (553, 277, 8, 8);
    EXPECT_EQ (layout.viewport, Rect (34, 22, 515, 251));
    EXPECT_FALSE (layout.horizontalScrollBar);
    EXPECT_EQ (layout.rowAreaHeight, 251);
    EXPECT_EQ (columnWidth (layout.rowAreaWidth), 125);
    // Row pitch 31: the eighth row ends just above the bottom of the row area.
    EXPECT_EQ (cellForVisibleIndex (1, layout.rowAreaWidth, 251).getY(), 34);
    EXPECT_EQ (cellForVisibleIndex (7, layout.rowAreaWidth, 251).getBottom(), 248);
}

TEST (IntervalPageLayout, ATinyPageNeverGetsNegativeSizes)
{
    for (const auto& size : {juce::Point<int> (0, 0), juce::Point<int> (10, 12), juce::Point<int> (40, 30)})
    {
        const auto layout = computePageLayout (size.x, size.y, 8, 8);
        for (const auto& r : {layout.removeButton, layout.addButton, layout.viewport})
        {
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
        }
        EXPECT_GE (layout.rowAreaHeight, 0);
    }
}

// With the XY Loader enlarged the page is short: "+" then stands beside "-" instead of being squashed to nothing.
TEST (IntervalPageLayout, AShortPageKeepsBothButtonsInReach)
{
    for (int height : {20, 28, 40, 54, 55, 80, 300})
    {
        const auto layout = computePageLayout (460, height, 8, 1);
        const int c = height - 8;
        for (const auto& button : {layout.removeButton, layout.addButton})
        {
            EXPECT_GE (button.getHeight(), std::min (kSmallestButtonHeight, c - 2)) << height;
            EXPECT_EQ (button.getWidth(), 24) << height;
            EXPECT_LE (button.getRight(), layout.viewport.getX()) << height;
        }
        EXPECT_FALSE (layout.addButton.intersects (layout.removeButton)) << height;
        EXPECT_EQ (layout.addButton.getY() == layout.removeButton.getY(), c < 28 + 3 + kSmallestButtonHeight + 2)
            << height << ": side by side only when stacking would squash one";
    }
}

// Rows spread over the shown height while a full column fits at 31 px apart; closer, they keep 31 px and the row area
// grows to hold its fullest column, so the page scrolls. A vertical bar takes its width off the rows, and may bring the
// horizontal bar, which takes its height off what is shown.
TEST (IntervalPageLayout, RowsKeepTheirPitchAndTheRowAreaGrowsToHoldThem)
{
    struct Case
    {
        int width, height, rows;
        int shown, area;
        double pitch;
        bool vertical, horizontal;
        int areaWidth;
    };
    const Case cases[] = {
        {553, 277, 8, 251, 251, 31.0, false, false, 515},        // the window's own size: a full column just fits
        {553, 400, 8, 374, 374, 340.0 / 7.0, false, false, 515}, // taller: spread as before
        {553, 150, 8, 124, 248, 31.0, true, false, 507},         // shorter: 31 px apart and scrolled
        {553, 150, 32, 124, 248, 31.0, true, false, 507},        // four full columns need no more height than one
        {553, 150, 9, 124, 248, 31.0, true, false, 507},
        {553, 150, 4, 124, 124, 31.0, false, false, 515}, // four rows fit in 124 px at 31 apart
        {553, 150, 5, 124, 155, 31.0, true, false, 507},
        {553, 60, 1, 34, 34, 31.0, false, false, 515},
        {553, 50, 1, 24, 31, 31.0, true, false, 481},   // one row taller than what is shown scrolls too, "+" beside "-"
        {470, 150, 8, 116, 248, 31.0, true, true, 452}, // narrow: both bars
        {493, 150, 8, 116, 248, 31.0, true, true, 452}, // the vertical bar brings the horizontal one
        {493, 300, 8, 274, 274, 240.0 / 7.0, false, false, 455},
    };
    for (const auto& c : cases)
    {
        const auto layout = computePageLayout (c.width, c.height, 8, c.rows);
        const auto where =
            juce::String (c.width) + " x " + juce::String (c.height) + ", " + juce::String (c.rows) + " rows";
        EXPECT_EQ (layout.shownRowHeight, c.shown) << where;
        EXPECT_EQ (layout.rowAreaHeight, c.area) << where;
        EXPECT_EQ (rowAreaHeightFor (layout.shownRowHeight, c.rows), c.area) << where;
        EXPECT_NEAR (rowPitch (layout.rowAreaHeight), c.pitch, 1e-9) << where;
        EXPECT_EQ (layout.verticalScrollBar, c.vertical) << where;
        EXPECT_EQ (layout.horizontalScrollBar, c.horizontal) << where;
        EXPECT_EQ (layout.rowAreaWidth, c.areaWidth) << where;

        // Every row whole in the row area, 3 px or more below the one above, and found again under its own middle.
        for (int k = 0; k < c.rows; ++k)
        {
            const auto cell = cellForVisibleIndex (k, layout.rowAreaWidth, layout.rowAreaHeight);
            EXPECT_LE (cell.getBottom(), layout.rowAreaHeight) << where << ", row " << k + 1;
            if (k % kRowsPerColumn > 0)
                EXPECT_GE (
                    cell.getY() - cellForVisibleIndex (k - 1, layout.rowAreaWidth, layout.rowAreaHeight).getBottom(), 3)
                    << where << ", row " << k + 1;
            EXPECT_EQ (
                getSlotForPosition (cell.getCentre().toFloat(), layout.rowAreaWidth, layout.rowAreaHeight, c.rows),
                k + 1)
                << where;
        }
    }
}

// The top band's limit keeps the first row in sight: a vertical bar that brings the horizontal one costs its height.
TEST (IntervalPageLayout, TheFirstRowStaysInSightAboveAHorizontalBarThatScrollingBrings)
{
    EXPECT_EQ (smallestHeightShowingOneRow (553, 8, 8), smallestHeightShowingOneRow (553, 8, 1));
    EXPECT_EQ (smallestHeightShowingOneRow (493, 8, 8), smallestHeightShowingOneRow (493, 8, 1) + 8);
    for (int rows : {1, 8, 32})
        for (int width : {470, 493, 553})
        {
            const int height = smallestHeightShowingOneRow (width, 8, rows);
            EXPECT_EQ (computePageLayout (width, height, 8, rows).shownRowHeight, 31) << width << ", " << rows;
        }
}

TEST (IntervalPageLayout, RowsFillColumnsOfEightAndUnusedRowsHaveNoCell)
{
    EXPECT_EQ (getRowBoundsForSlot (9, 515, 251, 9), Rect (129, 3, 125, 28));
    EXPECT_EQ (getRowBoundsForSlot (8, 515, 251, 9).getX(), 0);
    EXPECT_EQ (getRowBoundsForSlot (10, 515, 251, 9), Rect (-1000, -1000, 10, 10));
    EXPECT_EQ (getRowBoundsForSlot (0, 515, 251, 9), Rect (-1000, -1000, 10, 10));
    // 25 rows or more: the fourth column holds everything past row 24.
    EXPECT_EQ (getRowBoundsForSlot (32, 515, 251, 32).getX(), 3 * 129);
}

TEST (IntervalPageLayout, APointFindsTheRowItsCellRoundsTo)
{
    struct Case
    {
        float x, y;
        int count, row;
    };
    const Case cases[] = {
        {50, 40, 10, 2},   {50, 50, 10, 3}, // the lower part of a cell counts as the row below
        {112, 40, 10, -1},                  // the gap between two columns
        {50, 243, 10, -1},                  // below the eighth row
        {120, 40, 10, 10}, {120, 40, 9, -1}, {50, 40, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (getSlotForPosition ({c.x, c.y}, 452, 244, c.count), c.row) << c.x << "," << c.y << " of " << c.count;
}

TEST (IntervalPageLayout, AHandleIsReachedWithinItsRadiusAndFourPixels)
{
    const auto cell = getRowBoundsForSlot (2, 452, 244, 3);
    const juce::Point<float> centre ((float) cell.getX() + 19.0f, (float) cell.getY() + 14.0f);
    EXPECT_EQ (rowForHandleAt (centre.translated (-8.0f, 0.0f), 452, 244, 3), 2);
    EXPECT_EQ (rowForHandleAt (centre.translated (-9.0f, 0.0f), 452, 244, 3), -1);
    EXPECT_EQ (rowForHandleAt (centre, 452, 244, 1), -1) << "row 2 is not in use";
}

TEST (ManuscriptPaper, TheHashAndTheStavesAreFixedBySize)
{
    EXPECT_NEAR (manuscript::hash01 (1), 0.125505, 1e-6);
    EXPECT_NEAR (manuscript::hash01 (1907), 0.529366, 1e-6);
    EXPECT_EQ (manuscript::staveCount (45.0f), 0);
    EXPECT_EQ (manuscript::staveCount (46.0f), 1);
    EXPECT_EQ (manuscript::staveCount (300.0f), 8);

    const auto staves = manuscript::staves ({0.0f, 0.0f, 553.0f, 300.0f});
    ASSERT_EQ (staves.size(), 8u);
    EXPECT_FLOAT_EQ (staves.front().topLineY, 13.5f);
    EXPECT_LE (staves.back().topLineY + 20.0f, 300.0f - 13.0f + 0.5f) << "the last stave ends 13 px above the bottom";

    for (const auto& stain : manuscript::stains ({0.0f, 0.0f, 553.0f, 277.0f}))
    {
        EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 553.0f, 277.0f).contains (stain.bounds));
        EXPECT_GT (stain.alpha, 0.0f);
    }
}

TEST (ManuscriptPaper, TheSheetRendersTheSameEveryTimeAndNothingWhenTiny)
{
    auto render = [] (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        manuscript::paintSheet (g, image.getBounds().toFloat());
        return image;
    };
    auto bytesOf = [] (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return std::vector<juce::uint8> (data.data, data.data + data.lineStride * image.getHeight());
    };

    EXPECT_EQ (bytesOf (render (300, 200)), bytesOf (render (300, 200)));

    const auto tiny = render (2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ (tiny.getPixelAt (x, y).getAlpha(), 0);
}

TEST (ManuscriptPaper, TheCachedSheetMatchesTheDrawnOneAndFollowsANewSize)
{
    auto drawn = [] (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        manuscript::paintSheet (g, image.getBounds().toFloat());
        return image;
    };
    auto cached = [] (ManuscriptPaperCache& cache, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        cache.paint (g, image.getBounds());
        return image;
    };
    auto maxDifference = [] (const juce::Image& a, const juce::Image& b)
    {
        int worst = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                worst = std::max ({worst, std::abs ((int) p.getRed() - (int) q.getRed()),
                                   std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                   std::abs ((int) p.getBlue() - (int) q.getBlue()),
                                   std::abs ((int) p.getAlpha() - (int) q.getAlpha())});
            }
        return worst;
    };

    ManuscriptPaperCache cache;
    EXPECT_LE (maxDifference (cached (cache, 300, 200), drawn (300, 200)), 1);
    EXPECT_LE (maxDifference (cached (cache, 300, 200), drawn (300, 200)), 1)
        << "the second paint comes from the cache";
    // A resized page gets a sheet of its own size, not the old one stretched.
    EXPECT_LE (maxDifference (cached (cache, 420, 120), drawn (420, 120)), 1);
}
