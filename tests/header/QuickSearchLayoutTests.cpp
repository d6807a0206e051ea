#include "header/QuickSearchLayout.h"

#include <gtest/gtest.h>

using namespace QuickSearchLayout;

TEST (QuickSearchLayout, NarrowTargetsWidenTheRows)
{
    struct Case
    {
        int ideal, target, width;
    };
    const Case cases[] = {
        {120, 200, 200}, // a narrow target gives rows as wide as itself
        {250, 200, 250}, // never narrower than the text
        {120, 299, 299}, //
        {120, 300, 120}, // a wide target keeps the ideal width
        {150, 400, 150}, //
    };
    for (auto& c : cases)
        EXPECT_EQ (rowWidthFor (c.ideal, c.target), c.width) << c.ideal << " in " << c.target;
}

TEST (QuickSearchLayout, RowsThatFitStayBetweenOneAndTheRowsWanted)
{
    struct Case
    {
        int space, wanted, rowHeight, rowsWanted, rows;
    };
    const Case cases[] = {
        {1000, 20 * 11 + 10, 20, 10, 10}, // room for all
        {200, 20 * 11 + 10, 20, 10, 8},   // (200 - 30) / 20
        {45, 20 * 11 + 10, 20, 10, 1},    // less than one row still shows one
        {-50, 20 * 11 + 10, 20, 10, 1},   //
        {1000, 20 * 2 + 10, 20, 0, 0},    // nothing matched
        {1000, 20 * 4 + 10, 20, 3, 3},    // the wanted height caps the space
    };
    for (auto& c : cases)
        EXPECT_EQ (rowsThatFit (c.space, c.wanted, c.rowHeight, c.rowsWanted), c.rows) << c.space;

    EXPECT_EQ (wantedHeight (0, 24, 20), 2 * 20 + 10);
    EXPECT_EQ (wantedHeight (30, 24, 20), 25 * 20 + 10);
}

TEST (QuickSearchLayout, OpensUpwardWhenTheRoomBelowIsUnderFourFifthsOfTheRoomAbove)
{
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);
    struct Case
    {
        int targetY;
        int direction;
    };
    // Target 20 high: below = 980 - y, above = y.
    const Case cases[] = {{100, 1}, {540, 1}, {544, 1}, {545, -1}, {950, -1}};
    for (auto& c : cases)
    {
        auto placement = placeWindow (5, 24, 180, 20, {40, c.targetY, 200, 20}, screen, false);
        EXPECT_EQ (placement.openDirection, c.direction) << c.targetY;
    }

    // Downward: the window hangs from the target, the field on top unless asked for at the bottom.
    auto down = placeWindow (5, 24, 180, 20, {40, 100, 200, 20}, screen, false);
    EXPECT_EQ (down.bounds, juce::Rectangle<int> (40, 120, 180, 5 * 20 + 30));
    EXPECT_EQ (down.visibleRows, 5);
    EXPECT_FALSE (down.searchRowAtBottom);
    EXPECT_EQ (searchRowBounds (down, 20).getY(), 0);
    EXPECT_EQ (resultRowBounds (down, 20, 0).getY(), 30);
    EXPECT_EQ (separatorY (down, 20), 25);
    EXPECT_TRUE (placeWindow (5, 24, 180, 20, {40, 100, 200, 20}, screen, true).searchRowAtBottom);

    // Upward: the window stands on the target, the field at the bottom, rows cut to the room above.
    auto up = placeWindow (40, 24, 180, 20, {40, 300, 200, 20}, {0, 0, 1600, 330}, false);
    EXPECT_EQ (up.openDirection, -1);
    EXPECT_EQ (up.visibleRows, (300 - 30) / 20);
    EXPECT_EQ (up.bounds, juce::Rectangle<int> (40, 300 - (13 * 20 + 30), 180, 13 * 20 + 30));
    EXPECT_TRUE (up.searchRowAtBottom);
    EXPECT_EQ (searchRowBounds (up, 20).getBottom(), up.bounds.getHeight());
    EXPECT_EQ (resultRowBounds (up, 20, 0).getY(), 0);
    EXPECT_EQ (separatorY (up, 20), up.bounds.getHeight() - 25);

    // No match: one row's room for "(no match)", on the far side from the field.
    auto none = placeWindow (0, 24, 180, 20, {40, 100, 200, 20}, screen, false);
    EXPECT_EQ (none.visibleRows, 0);
    EXPECT_EQ (none.bounds.getHeight(), 50);
    EXPECT_EQ (noMatchRowBounds (none, 20), juce::Rectangle<int> (0, 30, 180, 20));
}
