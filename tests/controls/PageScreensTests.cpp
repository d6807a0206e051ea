#include "controls/PageScreens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using PageScreens::Position;

namespace
{
// Every position ">" passes from the first screen, as "page.firstLine".
std::string walk (int pageCount, int lines, int linesOnLastPage)
{
    std::string text;
    Position at;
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
    EXPECT_EQ (PageScreens::pageStrip (grid, 14, 24), grid.withHeight (14)) << "the default band";
    EXPECT_EQ (PageScreens::pageStrip (grid, 60, 24), grid.withHeight (24));
    EXPECT_EQ (PageScreens::pageStrip (grid, 13, 24), grid.withHeight (14)) << "taken from the grid";
    EXPECT_EQ (PageScreens::pageStrip (grid, 0, 24), grid.withHeight (14));
    EXPECT_EQ (PageScreens::pageStrip (grid.withHeight (9), 0, 24), grid.withHeight (9)) << "all of a lower grid";
}

TEST (PageScreens, AScreenShowsFourTwoOrOneLines)
{
    const std::vector<std::pair<int, int>> cases{{96, 4}, {72, 4}, {71, 2}, {36, 2}, {35, 1}, {18, 1}, {0, 1}};
    for (const auto& [height, lines] : cases)
        EXPECT_EQ (PageScreens::linesPerScreen (height, 18), lines) << height;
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
    EXPECT_EQ (PageScreens::fit ({0, 0}, 0, 4), (Position{0, 0}));
}
