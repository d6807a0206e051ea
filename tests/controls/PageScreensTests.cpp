/*
 * Checks the arithmetic that splits pages of four lines into screens when the view is too low to
 * show a whole page. A height gives the lines per screen (4, 2, 1 or 0), and that count then
 * decides which positions exist, how stepping moves between them, what the label says and where an
 * old position lands after a change. A position is a page and the first line shown, both counted
 * from 0. The functions are called with plain values and keep nothing between calls.
 */
#include "controls/PageScreens.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using PageScreens::Position;

namespace
{
// Every position ">" passes from the first screen, as "page.firstLine".
std::string walk (int pageCount, int lines, int linesOnLastPage)
{
    std::string text;
    Position at;
    // The longest walk here has 8 screens; the limit ends the loop if stepping should never report
    // the last one.
    for (int guard = 0; guard < 40; ++guard)
    {
        text += std::to_string (at.page) + "." + std::to_string (at.firstLine) + " ";
        if (!PageScreens::canStep (at, 1, pageCount, lines, linesOnLastPage))
            break;
        at = PageScreens::step (at, 1, pageCount, lines, linesOnLastPage);
    }
    return text;
}
} // namespace

TEST (PageScreens, TheStripTakesTheHeaderStripOrItsLeastHeightFromTheGrid)
{
    const juce::Rectangle<int> grid (0, 0, 900, 118);
    // The wanted height is held between 14 and the third argument, and then to the grid's own
    // height: 60 becomes 24, 13 becomes 14, and a grid of 9 gives all its 9.
    EXPECT_EQ (PageScreens::pageStrip (grid, 14, 24), grid.withHeight (14)) << "the default band";
    EXPECT_EQ (PageScreens::pageStrip (grid, 60, 24), grid.withHeight (24));
    EXPECT_EQ (PageScreens::pageStrip (grid, 13, 24), grid.withHeight (14)) << "taken from the grid";
    EXPECT_EQ (PageScreens::pageStrip (grid, 0, 24), grid.withHeight (14));
    EXPECT_EQ (PageScreens::pageStrip (grid.withHeight (9), 0, 24), grid.withHeight (9)) << "all of a lower grid";
}

// Three lines are never the answer: 71 / 18 leaves room for three whole lines, yet the result is
// 2, so that a page divides into equal screens. Less than one pitch gives 0, and so does a
// negative height.
TEST (PageScreens, AScreenShowsFourTwoOrOneLinesAndNoneLowerThanTheLeastPitch)
{
    // The Global Matrix's least lane pitch (18) and the MIDI I/O rows' (22, under their 8 px of margins).
    const std::vector<std::tuple<int, int, int>> cases{
        {96, 18, 4}, {72, 18, 4}, {71, 18, 2}, {36, 18, 2}, {35, 18, 1}, {18, 18, 1}, {17, 18, 0}, {11, 18, 0},
        {0, 18, 0},  {88, 22, 4}, {87, 22, 2}, {44, 22, 2}, {43, 22, 1}, {22, 22, 1}, {21, 22, 0}, {-8, 22, 0}};
    for (const auto& [height, leastPitch, lines] : cases)
        EXPECT_EQ (PageScreens::linesPerScreen (height, leastPitch), lines) << height << " / " << leastPitch;
}

TEST (PageScreens, AScreenOfNoLineShowsNothingStepsNowhereAndKeepsItsPlace)
{
    for (const Position at : {Position{0, 0}, Position{3, 2}, Position{7, 3}})
    {
        EXPECT_FALSE (PageScreens::canStep (at, 1, 8, 0)) << at.page << "." << at.firstLine;
        EXPECT_FALSE (PageScreens::canStep (at, -1, 8, 0)) << at.page << "." << at.firstLine;
        EXPECT_EQ (PageScreens::step (at, 1, 8, 0), at);
        EXPECT_EQ (PageScreens::fit (at, 8, 0), at) << "the same rows come back when the view grows";
        for (int line = 0; line < PageScreens::kLinesPerPage; ++line)
            EXPECT_FALSE (PageScreens::showsLine (at, 0, line));
    }
    EXPECT_EQ (PageScreens::fit ({9, 5}, 8, 0), (Position{7, 3})) << "still within the pages";
    EXPECT_EQ (PageScreens::fit ({3, 3}, 8, 2), (Position{3, 2})) << "and onto a screen once lines fit again";
}

TEST (PageScreens, TheLabelNamesTheRowsOnScreenOrSaysTheViewIsTooLow)
{
    const std::vector<std::tuple<Position, int, int, juce::String>> cases{{{0, 0}, 4, 64, "1-8 / 64"},
                                                                          {{7, 0}, 4, 64, "57-64 / 64"},
                                                                          {{7, 2}, 2, 64, "59-60, 63-64 / 64"},
                                                                          {{0, 1}, 1, 64, "2, 6 / 64"},
                                                                          {{0, 0}, 4, 8, "1-8 / 8"},
                                                                          {{0, 2}, 2, 8, "3-4, 7-8 / 8"},
                                                                          {{0, 3}, 1, 8, "4, 8 / 8"},
                                                                          {{2, 1}, 0, 64, PageScreens::kTooLowText},
                                                                          {{0, 0}, 0, 8, PageScreens::kTooLowText}};
    for (const auto& [at, lines, rowCount, text] : cases)
        EXPECT_EQ (PageScreens::shownRowsText (at, lines, rowCount), text) << at.page << "." << at.firstLine;
}

TEST (PageScreens, TheControlsShowOnlyInAStripTheirLabelReadsIn)
{
    const juce::Rectangle<int> grid (0, 0, 900, 118);
    EXPECT_TRUE (PageScreens::stripHoldsControls (PageScreens::pageStrip (grid, 14, 24)));
    // A strip of 14 is the lowest that holds the controls; at 13 they are left out.
    EXPECT_TRUE (PageScreens::stripHoldsControls (PageScreens::pageStrip (grid.withHeight (14), 0, 24)));
    EXPECT_FALSE (PageScreens::stripHoldsControls (PageScreens::pageStrip (grid.withHeight (13), 0, 24)));
    EXPECT_FALSE (PageScreens::stripHoldsControls (PageScreens::pageStrip (grid.withHeight (0), 0, 24)));
}

TEST (PageScreens, TheControlsStepThroughEveryScreenOfEveryPage)
{
    EXPECT_EQ (walk (3, 4, 4), "0.0 1.0 2.0 ");
    EXPECT_EQ (walk (2, 2, 4), "0.0 0.2 1.0 1.2 ");
    EXPECT_EQ (walk (2, 1, 4), "0.0 0.1 0.2 0.3 1.0 1.1 1.2 1.3 ");
    EXPECT_EQ (walk (2, 2, 1), "0.0 0.2 1.0 ") << "a last page of one line has one screen";
    EXPECT_EQ (walk (1, 1, 3), "0.0 0.1 0.2 ");

    // Back from a page's first screen to the previous page's last; nothing before the first screen.
    EXPECT_EQ (PageScreens::step ({1, 0}, -1, 2, 2), (Position{0, 2}));
    EXPECT_EQ (PageScreens::step ({1, 0}, -1, 2, 1), (Position{0, 3}));
    EXPECT_FALSE (PageScreens::canStep ({0, 0}, -1, 8, 2));
    EXPECT_FALSE (PageScreens::canStep ({7, 2}, 1, 8, 2));
}

TEST (PageScreens, APositionFitsANewHeightAndFewerRows)
{
    EXPECT_EQ (PageScreens::fit ({3, 3}, 8, 2), (Position{3, 2})) << "the screen holding the line";
    EXPECT_EQ (PageScreens::fit ({3, 3}, 8, 4), (Position{3, 0}));
    EXPECT_EQ (PageScreens::fit ({9, 0}, 8, 4), (Position{7, 0}));
    EXPECT_EQ (PageScreens::fit ({1, 3}, 2, 1, 2), (Position{1, 1})) << "the last page's last line in use";
    // No pages at all still gives page 0, not page -1.
    EXPECT_EQ (PageScreens::fit ({0, 0}, 0, 4), (Position{0, 0}));
}
