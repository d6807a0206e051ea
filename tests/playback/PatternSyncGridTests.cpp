/*
 * Checks where a pattern's first tick falls when its start is synced to beats or bars. A table
 * drives firstTickPpq through a parameterized test, with positions in quarter notes. Separate
 * tests cover gridTickPpq, which gives the line itself, and gridLengthPpq, which gives the
 * distance between lines. The two tick functions take the same Placement and differ when the
 * chosen line lies before the block: firstTickPpq then moves up to the block start.
 */
#include "playback/PatternSyncGrid.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct GridCase
{
    const char* name;
    // Where the start was asked for. If it is negative, NaN or infinite, the block start takes its
    // place.
    double anchor;
    double blockStart;
    int mode;
    // With 0 and -3 both read as 1, the bar is 4 x 1 / 1 = 4 quarter notes, so an anchor of 2.3
    // goes to 4.
    int numerator;
    int denominator;
    // Origin the bars are counted from, if it is finite and not after the anchor. For anchor 13 in
    // 4/4, an origin of 10 gives 14, while NaN or 14 count from zero and give 16.
    double lastBar;
    // Sets how many quarter notes the 45 ms tolerance spans, so the same lateness can be accepted
    // at one tempo and refused at another.
    double bpm;
    // In no row is this before blockStart, since a tick there could no longer be played in the
    // block.
    double expectedFirstTick;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Bar sync in 4/4 at 120 BPM: a grid of 4 quarter notes and a tolerance of min(2, 2 x 0.045) = 0.09.
// Beat sync: a grid of 1. 6/8: a bar of 3 quarter notes. At 60 BPM the tolerance is 0.045.
const GridCase gridCases[] = {
    {"late by less than the tolerance: the missed bar line", 20.08, 19.9, PatternSyncGrid::bar, 4, 4, 16.0, 120.0,
     20.0},
    {"on the missed bar line, inside a block that began after it: the block start", 20.05, 20.07, PatternSyncGrid::bar,
     4, 4, 16.0, 120.0, 20.07},
    {"late by more than the tolerance: the next bar", 20.2, 20.25, PatternSyncGrid::bar, 4, 4, 16.0, 120.0, 24.0},
    {"six-eight bar of three quarter notes", 7.0, 7.1, PatternSyncGrid::bar, 6, 8, 6.0, 120.0, 9.0},
    {"six-eight, just on the line", 9.05, 9.06, PatternSyncGrid::bar, 6, 8, 6.0, 120.0, 9.06},
    {"60 BPM: 0.044 late still counts", 20.044, 19.5, PatternSyncGrid::bar, 4, 4, 16.0, 60.0, 20.0},
    {"60 BPM: 0.046 late goes to the next bar", 20.046, 19.5, PatternSyncGrid::bar, 4, 4, 16.0, 60.0, 24.0},
    {"beat: late by more than the tolerance", 10.2, 10.25, PatternSyncGrid::beat, 4, 4, 8.0, 120.0, 11.0},
    {"beat: an old anchor whose line has passed starts at the block", 10.5, 12.3, PatternSyncGrid::beat, 4, 4, 12.0,
     120.0, 12.3},
    {"beat: the tolerance is 45 ms when that is less than half a beat", 10.1, 9.9, PatternSyncGrid::beat, 4, 4, 8.0,
     120.0, 11.0},
    {"no anchor: the block start is the anchor", -1.0, 21.0, PatternSyncGrid::bar, 4, 4, 20.0, 120.0, 24.0},
    {"NaN anchor: the block start is the anchor", kNaN, 20.03, PatternSyncGrid::bar, 4, 4, 20.0, 120.0, 20.03},
    {"infinite anchor: the block start is the anchor", kInfinity, 3.5, PatternSyncGrid::beat, 4, 4, 0.0, 120.0, 4.0},
    {"unknown bar start: bars counted from zero", 13.0, 13.1, PatternSyncGrid::bar, 4, 4, kNaN, 120.0, 16.0},
    {"bar start after the anchor is not trusted", 13.0, 13.1, PatternSyncGrid::bar, 4, 4, 14.0, 120.0, 16.0},
    {"bar start off the zero grid is the origin", 13.0, 13.1, PatternSyncGrid::bar, 4, 4, 10.0, 120.0, 14.0},
    {"a numerator or denominator below 2 counts as 1", 2.3, 2.4, PatternSyncGrid::bar, 0, -3, 0.0, 120.0, 4.0},
};

class SyncGridPlacement : public ::testing::TestWithParam<GridCase>
{
};

TEST_P (SyncGridPlacement, PlacesTheFirstTickOnTheGrid)
{
    const auto& grid = GetParam();
    PatternSyncGrid::Placement placement;
    placement.anchorPpq = grid.anchor;
    placement.blockStartPpq = grid.blockStart;
    placement.mode = grid.mode;
    placement.numerator = grid.numerator;
    placement.denominator = grid.denominator;
    placement.lastBarStartPpq = grid.lastBar;
    placement.bpm = grid.bpm;

    EXPECT_DOUBLE_EQ (PatternSyncGrid::firstTickPpq (placement), grid.expectedFirstTick) << grid.name;
}

// Every row runs as a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P (ToleranceTable, SyncGridPlacement, ::testing::ValuesIn (gridCases));

// The line itself, for a start that came late onto a line already passed: the clock keeps its phase.
TEST (PatternSyncGrid, TheGridTickIsTheLineEvenWhenItLiesBeforeTheBlock)
{
    // The meter and tempo are left at the defaults of Placement; the expected 20 and 24 rely on
    // these giving bars of 4 quarter notes from 16.
    PatternSyncGrid::Placement placement;
    placement.mode = PatternSyncGrid::bar;
    placement.lastBarStartPpq = 16.0;
    placement.anchorPpq = 20.05;
    placement.blockStartPpq = 20.07;
    EXPECT_DOUBLE_EQ (PatternSyncGrid::gridTickPpq (placement), 20.0);
    EXPECT_DOUBLE_EQ (PatternSyncGrid::firstTickPpq (placement), 20.07);

    // 0.2 past the line is beyond the tolerance. The next line is ahead of the block, so there is
    // nothing to clamp.
    placement.anchorPpq = 20.2;
    EXPECT_DOUBLE_EQ (PatternSyncGrid::gridTickPpq (placement), 24.0) << "too late: the next line, not clamped";
}

TEST (PatternSyncGrid, GridLengthIsABeatOrTheBar)
{
    // A beat is one quarter note whatever the meter, so 7/8 changes nothing here.
    EXPECT_DOUBLE_EQ (PatternSyncGrid::gridLengthPpq (PatternSyncGrid::beat, 7, 8), 1.0);
    EXPECT_DOUBLE_EQ (PatternSyncGrid::gridLengthPpq (PatternSyncGrid::bar, 4, 4), 4.0);
    EXPECT_DOUBLE_EQ (PatternSyncGrid::gridLengthPpq (PatternSyncGrid::bar, 6, 8), 3.0);
    // The bar is numerator x 4 / denominator: 7 x 4 / 16 = 1.75.
    EXPECT_DOUBLE_EQ (PatternSyncGrid::gridLengthPpq (PatternSyncGrid::bar, 7, 16), 1.75);
}
} // namespace
