/*
 * Shows the interval page in a window, saves screenshots and checks chosen pixels in them.
 * PageOnScreen owns the pattern, the page editing it and the window; each test builds one, may
 * send it mouse input, then renders the backdrop. The page sits at the backdrop's origin, so page
 * coordinates serve directly as image coordinates. Handles are recognised by their exact colour,
 * while writing is recognised by being darker than the paper, whose stains vary in brightness.
 */
#include "editor/WindowPalette.h"
#include "pages/IntervalInputComponent.h"
#include "pages/IntervalPageLayout.h"
#include "support/gui/ContrastRatio.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// The page on the window's brown panel, in a window of its own.
struct PageOnScreen
{
    // Fills everything behind the page with one known colour, so a spot the page leaves unpainted
    // can be told from paper.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    PageOnScreen (IntervalPattern initial, int width = 553, int height = 277) : pattern (std::move (initial))
    {
        backdrop.addAndMakeVisible (page);
        page.setBounds (0, 0, width, height);
        // Rows are loaded before the window exists, so it opens with the pattern already in the
        // widgets.
        page.loadModelIntoWidgets();
        screen = std::make_unique<OnScreen> (backdrop, width, height);
        page.setBounds (0, 0, width, height);
        pumpMessages (10);
    }

    juce::Image save (const juce::String& name)
    {
        auto image = renderComponent (backdrop);
        saveScreenshot (image, "intervals/" + name);
        return image;
    }

    // A handle's centre in the page's coordinates.
    juce::Point<int> handleCentre (int row)
    {
        auto& area = page.getRowArea();
        // The cell is in row area coordinates, so the viewport's position is added and its scroll
        // offset taken away. With the cell at (0, 3), the viewport at (34, 22) and no scrolling,
        // the handle is at (53, 39). The row must be in use, as others get a cell far off the
        // page.
        const auto cell =
            intervalpage::getRowBoundsForSlot (row, area.getWidth(), area.getHeight(), page.getIntervalCount());
        return page.getViewport().getPosition() + cell.getPosition() + juce::Point<int> (19, 14) -
               page.getViewport().getViewPosition();
    }

    // Declared before page, which is built from it, and so also destroyed after it; the page
    // writes its edits back here.
    IntervalPattern pattern;
    Backdrop backdrop;
    IntervalInputComponent page{pattern};
    std::unique_ptr<OnScreen> screen;
};

IntervalPattern rowsOf (std::initializer_list<int> semitones)
{
    IntervalPattern pattern;
    for (int s : semitones)
    {
        IntervalPatternRow row;
        row.semitones = s;
        pattern.rows.push_back (row);
    }
    return pattern;
}

IntervalPattern countingRows (int count)
{
    IntervalPattern pattern;
    for (int i = 0; i < count; ++i)
    {
        IntervalPatternRow row;
        // Gives 1, -6, 11, -16, 21, -26 and then repeats, so directions alternate and no row is a
        // unison.
        row.semitones = (i % 2 == 0 ? 1 : -1) * (1 + (i * 5) % 30);
        pattern.rows.push_back (row);
    }
    return pattern;
}

bool isHandleBlue (juce::Colour c)
{
    // An exact match, so it suits a handle's centre but not its blended edge, and a faded handle
    // fails it.
    return c.getARGB() == 0xff3ab0e4;
}

bool isInkDark (juce::Colour c)
{
    return c.getBrightness() < 0.3f;
}

int inkInside (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixelsMatching (image.getClippedImage (area), isInkDark);
}

// The darkest pixel of an area: ink reaches far below the paper's own darkest stain.
float darkestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts at full brightness, which is also the answer for an empty area.
    float darkest = 1.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            darkest = std::min (darkest, image.getPixelAt (x, y).getBrightness());
    return darkest;
}

juce::Rectangle<int> ottavaBoxOnPage (IntervalInputComponent& page, int row)
{
    return page.getLocalArea (&page.getOttavaBox (row), page.getOttavaBox (row).getLocalBounds());
}
} // namespace

TEST (IntervalsScreen, TheDefaultPageAtTheWindowsSize)
{
    PageOnScreen screen (rowsOf ({1}));
    const auto image = screen.save ("default-553x277.png");
    EXPECT_FALSE (isUniform (image));
    EXPECT_TRUE (isHandleBlue (pixelAt (image, screen.handleCentre (1).x, screen.handleCentre (1).y)));
    EXPECT_GT (inkInside (image, screen.page.getLocalArea (&screen.page.getIntervalBox (1),
                                                           screen.page.getIntervalBox (1).getLocalBounds())),
               10)
        << "the interval's name is written";
}

TEST (IntervalsScreen, NineRowsThirtyTwoRowsAndTheSmallestPage)
{
    {
        PageOnScreen screen (countingRows (9));
        // Row 9 is the first of the second column, and row 32 below is the last of the fourth.
        const auto image = screen.save ("nine-rows.png");
        EXPECT_TRUE (isHandleBlue (pixelAt (image, screen.handleCentre (9).x, screen.handleCentre (9).y)));
    }
    {
        PageOnScreen screen (countingRows (32));
        const auto image = screen.save ("thirty-two-rows.png");
        EXPECT_TRUE (isHandleBlue (pixelAt (image, screen.handleCentre (32).x, screen.handleCentre (32).y)));
    }
    {
        PageOnScreen screen (countingRows (12), 460, 300);
        const auto image = screen.save ("min-460x300.png");
        EXPECT_TRUE (isHandleBlue (pixelAt (image, screen.handleCentre (1).x, screen.handleCentre (1).y)));
        // Four columns need more width than this page can show, so the horizontal bar has to
        // appear.
        EXPECT_TRUE (screen.page.getViewport().getHorizontalScrollBar().isVisible());
    }
}

TEST (IntervalsScreen, OttavaGlyphsUpAndDownAtBothLevels)
{
    // 15 is a minor third plus one octave and 31 a fifth plus two, each in both directions; 4 has
    // no ottava and is left out of the check.
    PageOnScreen screen (rowsOf ({15, -15, 31, -31, 4}));
    const auto image = screen.save ("ottava-glyphs.png");
    // Five rows fill only the first column, so 60 px to the right of the box there is bare paper
    // to compare with.
    const float paper = darkestIn (image, ottavaBoxOnPage (screen.page, 1).translated (60, 0));
    for (int row = 1; row <= 4; ++row)
        EXPECT_LT (darkestIn (image, ottavaBoxOnPage (screen.page, row)), paper - 0.15f) << row;
}

TEST (IntervalsScreen, AMutedRowAndARowBeingDragged)
{
    PageOnScreen screen (countingRows (6));
    // The mouse acts on the row area, so inArea takes the viewport's position off again. That is
    // enough because six rows fit without scrolling.
    SyntheticMouse mouse (screen.page.getRowArea());
    auto inArea = [&] (int row)
    { return (screen.handleCentre (row) - screen.page.getViewport().getPosition()).toFloat(); };
    // A press with shift on the handle mutes the row instead of starting a drag.
    mouse.press (inArea (3), leftButton (juce::ModifierKeys::shiftModifier));
    mouse.releaseHere();
    mouse.press (inArea (5));
    mouse.drag (inArea (5).translated (0.0f, 3.0f));
    // Taken while the button is still down, so the picture shows row 5 in mid-drag.
    const auto image = screen.save ("inactive-and-dragging.png");
    mouse.releaseHere();

    EXPECT_FALSE (isHandleBlue (pixelAt (image, screen.handleCentre (3).x, screen.handleCentre (3).y)));
    EXPECT_TRUE (isHandleBlue (pixelAt (image, screen.handleCentre (4).x, screen.handleCentre (4).y)));
    ASSERT_EQ (screen.pattern.rows.size(), 6u);
    // Index 2 is row 3: muting has reached the pattern, not just the widgets.
    EXPECT_FALSE (screen.pattern.rows[2].active);

    // The muted row shows it plainly: a dark mark where the handle was, and its widgets faded; the others whole.
    const auto muted = juce::Rectangle<int> (9, 9).withCentre (screen.handleCentre (3));
    const auto paper = pixelAt (image, muted.getRight() + 2, muted.getCentreY());
    // Starting from the paper's colour means that a patch with nothing darker leaves both equal,
    // and the contrast check fails.
    auto mark = paper;
    for (int y = muted.getY(); y < muted.getBottom(); ++y)
        for (int x = muted.getX(); x < muted.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < mark.getBrightness())
                mark = image.getPixelAt (x, y);
    EXPECT_GE (contrastRatio (mark, paper), 3.0)
        << mark.toDisplayString (true) << " on " << paper.toDisplayString (true);
    EXPECT_LT (screen.page.getIntervalBox (3).getAlpha(), 0.5f);
    EXPECT_LT (screen.page.getOttavaBox (3).getAlpha(), 0.5f);
    EXPECT_EQ (screen.page.getIntervalBox (4).getAlpha(), 1.0f);
    // The same gesture again unmutes the row.
    mouse.press (inArea (3), leftButton (juce::ModifierKeys::shiftModifier));
    mouse.releaseHere();
    EXPECT_EQ (screen.page.getDirectionButton (3).getAlpha(), 1.0f) << "unmuted, whole again";
}

TEST (IntervalsScreen, OttavasAsTextWithoutTheNotationFont)
{
    PageOnScreen screen (rowsOf ({15, -15, 31, -31}));
    screen.page.getOttavaLookAndFeel().glyphOutline = [] (wchar_t, juce::Path&) { return false; };
    // The page has already been shown with the former outline, so it is asked to paint again after
    // the change.
    screen.page.repaint();
    const auto image = screen.save ("ottava-fallback.png");
    // The limit is the same as for the glyphs, so text has to stand out from the paper as clearly
    // as they do.
    const float paper = darkestIn (image, ottavaBoxOnPage (screen.page, 1).translated (60, 0));
    for (int row = 1; row <= 4; ++row)
        EXPECT_LT (darkestIn (image, ottavaBoxOnPage (screen.page, row)), paper - 0.15f) << row;
}

TEST (IntervalsScreen, APageTooLowForStavesStillHasPaper)
{
    // 45 px is the tallest sheet without a stave, as staveCount gives 0 at 45 and 1 at 46.
    PageOnScreen screen (rowsOf ({1}), 300, 45);
    const auto image = screen.save ("no-staves-300x45.png");
    // Probes near the top edge, halfway across, where only the sheet itself can hide the panel's
    // colour.
    EXPECT_NE (pixelAt (image, 150, 2), WindowPalette::panelMiddle) << "the paper covers the panel";
}
