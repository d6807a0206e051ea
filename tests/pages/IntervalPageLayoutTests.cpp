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
    const auto layout = computePageLayout (460, 300, 8);
    EXPECT_EQ (layout.removeButton, Rect (5, 5, 24, 26));
    EXPECT_EQ (layout.addButton, Rect (5, 36, 24, 26));
    EXPECT_EQ (layout.viewport, Rect (34, 22, 422, 274));
    EXPECT_EQ (layout.rowAreaWidth, 452);
    EXPECT_EQ (layout.rowAreaHeight, 274 - 8);
    EXPECT_TRUE (layout.horizontalScrollBar);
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
    const auto layout = computePageLayout (553, 277, 8);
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
        const auto layout = computePageLayout (size.x, size.y, 8);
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
        const auto layout = computePageLayout (460, height, 8);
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
