#include "modulation/MatrixMidiRouteTable.h"

#include <gtest/gtest.h>

#include <vector>

// The Global Matrix MIDI route records: mapping a note through one route, and the table's lists and masks.

namespace
{
std::vector<MatrixMidiRoute> routesOf (const MatrixMidiRouteTable& table, int source, int note)
{
    const auto routes = table.routesFor (source, note);
    return {routes.begin(), routes.end()};
}

TEST (MatrixMidiRouteMapping, StretchesTheKeyboardOntoTheRangeAndBlendsByTheAmount)
{
    struct Case
    {
        int note, amount, low, high, mapped;
    };
    for (const auto& c : {
             Case{21, 100, 60, 72, 60},
             Case{108, 100, 60, 72, 72},
             Case{64, 100, 60, 72, 66},
             Case{21, -100, 60, 72, 72},
             Case{108, -100, 60, 72, 60},
             Case{21, 50, 60, 72, 41},   // 40.5 rounds up
             Case{5, 100, 60, 72, 60},   // below the keyboard counts as its bottom
             Case{127, 100, 60, 72, 72}, // above it as its top
             Case{64, 100, 72, 60, 66},  // a range in either order
             Case{64, 0, 60, 72, 64},    // no amount keeps the note
             Case{21, 250, 60, 72, 60},  // the blend stops at the whole way
             Case{64, 100, 0, 127, 64},  // the range is held to the keyboard
             Case{-20, 100, 60, 72, 60},
             Case{300, -50, 21, 108, 74},
         })
        EXPECT_EQ (mapMatrixMidiRouteNote (c.note, {0, c.amount, c.low, c.high}), c.mapped)
            << c.note << " amount " << c.amount << " onto " << c.low << ".." << c.high;
}

TEST (MatrixMidiRouteTable, KeepsRoutesInTheirOrderPerSourceAndNoteAndMarksTheirDestinations)
{
    MatrixMidiRouteTable table;
    table.addRoute (3, 61, {1, 100, 21, 108});
    table.addRoute (3, 60, {5, 100, 21, 108});
    table.addRoute (3, 60, {63, -40, 30, 40});
    table.addRoute (64, 60, {5, 100, 21, 108});
    table.addRoute (3, 128, {5, 100, 21, 108});
    table.addRoute (3, 60, {64, 100, 21, 108});

    EXPECT_EQ (routesOf (table, 3, 60), (std::vector<MatrixMidiRoute>{{5, 100, 21, 108}, {63, -40, 30, 40}}));
    EXPECT_EQ (routesOf (table, 3, 61), (std::vector<MatrixMidiRoute>{{1, 100, 21, 108}}));
    EXPECT_TRUE (table.routesFor (3, 62).empty());
    EXPECT_TRUE (table.routesFor (64, 60).empty());
    EXPECT_TRUE (table.routesFor (3, -1).empty());
    EXPECT_TRUE (table.feeds (3, 5));
    EXPECT_TRUE (table.feeds (3, 63));
    EXPECT_TRUE (table.feeds (3, 1));
    EXPECT_FALSE (table.feeds (3, 2));
    EXPECT_FALSE (table.feeds (5, 3));
}
} // namespace
