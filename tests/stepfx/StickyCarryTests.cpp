/*
 * Checks how a step grid fills in rows that have no value of their own. Anchor rows pass their
 * value down a column, follower rows receive it in place, and authored rows keep theirs; the
 * refresh functions do this on a grid model, and the codec moves the result to and from stored
 * pattern entries. The refresh has to run between loading and writing back, since followers store
 * whatever the grid shows at that moment. The remaining tests cover the alternate lane helpers and
 * the menu descriptions, which need no grid.
 */
#include "stepfx/StepFxAlternates.h"
#include "stepfx/StepFxMenus.h"
#include "stepfx/StepRowCodec.h"
#include "stepfx/StickyCarry.h"

#include <gtest/gtest.h>

using namespace stepfx;

namespace
{
// These are the grid's state numbers, not the ones stored in entries. In an entry 2 is an anchor,
// 1 is authored and 0 follows, so the two sets must not be mixed.
constexpr int A = 1; // anchor
constexpr int F = 2; // follows
constexpr int U = 0; // authored

// A column of rows given as (state, value); returns what the rows show after the carry.
std::vector<int> carry (int column, const std::vector<std::pair<int, int>>& rows, int interp = 0)
{
    StepGridModel grid;
    grid.rowCount = (int) rows.size();
    for (int r = 0; r < (int) rows.size(); ++r)
    {
        grid.sticky (column, r).mode = rows[(size_t) r].first;
        // The curve is set on every row, so a case doesn't depend on which row's setting the carry
        // reads.
        grid.sticky (column, r).interp = interp;
        grid.setValue (column, r, rows[(size_t) r].second);
    }
    // Overwrites follower cells in place, so the values given for F rows are only there to be
    // replaced.
    refreshCarriedValues (grid, grid.rowCount, 8);
    std::vector<int> shown;
    for (int r = 0; r < grid.rowCount; ++r)
        shown.push_back (grid.cell (column, r).value);
    return shown;
}
} // namespace

TEST (StickyCarry, AnchorsCarryDownStraightOrCurvedAndFollowersAboveTheFirstAnchorShowTheStart)
{
    struct Case
    {
        const char* what;
        int column;
        std::vector<std::pair<int, int>> rows;
        int interp;
        std::vector<int> shown;
    };
    // Linear splits 40 to 120 over four steps, 80 / 4 = 20 each. The exponential figures mirror
    // the logarithmic ones: 49 + 111, 61 + 99 and 79 + 81 all equal 160, the sum of both ends. A
    // curve needs a later set row to aim at, whether anchor or authored; without one the anchor's
    // value is held. Followers above the first anchor show the column's start value: 100 for
    // velocity, 1 for ratchet count, 0 for lanes, rests, durations and stack banks. An authored
    // row never becomes the source, so followers below it return to the anchor, as in 30, 90, 30,
    // 30.
    const std::vector<Case> cases{
        {"linear", velocityColumn, {{A, 40}, {F, 0}, {F, 0}, {F, 0}, {U, 120}}, 1, {40, 60, 80, 100, 120}},
        {"logarithmic", velocityColumn, {{A, 40}, {F, 0}, {F, 0}, {F, 0}, {U, 120}}, 2, {40, 81, 99, 111, 120}},
        {"exponential", velocityColumn, {{A, 40}, {F, 0}, {F, 0}, {F, 0}, {U, 120}}, 3, {40, 49, 61, 79, 120}},
        {"nothing set after", velocityColumn, {{A, 40}, {F, 7}, {F, 9}}, 1, {40, 40, 40}},
        {"off", velocityColumn, {{F, 5}, {F, 6}, {A, 70}, {F, 1}}, 0, {100, 100, 70, 70}},
        {"an unknown curve is flat", velocityColumn, {{A, 40}, {F, 0}, {U, 120}}, 9, {40, 40, 120}},
        {"gate", gateColumn, {{A, 100}, {F, 50}, {U, 10}}, 1, {100, 55, 10}},
        {"gate, exponential", gateColumn, {{A, 20}, {F, 50}, {F, 50}, {A, 10}}, 3, {20, 18, 16, 10}},
        {"a lane", laneColumn (7), {{F, 64}, {F, 9}}, 1, {0, 0}},
        {"a lane anchor to an authored cell", laneColumn (0), {{A, 127}, {F, 0}, {U, 0}}, 1, {127, 64, 0}},
        {"rest", restColumn, {{F, 2}, {A, 1}, {F, 0}, {U, 2}, {F, 0}}, 0, {0, 1, 1, 2, 1}},
        {"duration", durationColumn, {{F, 5}, {F, 9}}, 0, {0, 0}},
        {"stack bank", stackBankColumn, {{F, 5}, {A, 4}, {F, 0}}, 0, {0, 4, 4}},
        {"ratchet count", ratchetCountColumn, {{F, 5}, {F, 3}}, 0, {1, 1}},
        {"authored rows between", velocityColumn, {{A, 30}, {U, 90}, {F, 0}, {F, 0}}, 1, {30, 90, 30, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (carry (c.column, c.rows, c.interp), c.shown) << c.what;
}

TEST (StickyCarry, RingStylesFollowTheStatesAndRowsBeyondTheCountAreLeftAlone)
{
    StepGridModel grid;
    // Row 2 is given no state below, yet it is expected to follow, because a fresh row starts as a
    // follower.
    grid.rowCount = 3;
    grid.sticky (velocityColumn, 0).mode = A;
    grid.setValue (velocityColumn, 0, 40);
    grid.sticky (velocityColumn, 1).mode = U;
    // Without the row limit this cell would follow the anchor and turn into 40.
    grid.setValue (velocityColumn, 5, 17); // beyond the rows in use
    refreshCarriedValues (grid, grid.rowCount, 0);
    EXPECT_EQ (grid.cell (velocityColumn, 0).ringStyle, 1);
    EXPECT_EQ (grid.cell (velocityColumn, 1).ringStyle, 0);
    EXPECT_EQ (grid.cell (velocityColumn, 2).ringStyle, 2);
    EXPECT_EQ (grid.cell (velocityColumn, 2).value, 40);
    EXPECT_EQ (grid.cell (velocityColumn, 5).value, 17);
}

TEST (StickyCarry, RatchetTypeCarriesItsDelayAndSyncValue)
{
    StepGridModel grid;
    grid.rowCount = 3;
    grid.sticky (ratchetTypeColumn, 0).mode = A;
    grid.setValue (ratchetTypeColumn, 0, 5);
    grid.setSecondary (ratchetTypeColumn, 0, 300);
    grid.ratchetDelaySyncValues[0] = 12;
    // A differing value on the follower row, so that finding 12 there proves the sync value was
    // carried and not just left at its default.
    grid.ratchetDelaySyncValues[1] = 3;
    grid.sticky (ratchetTypeColumn, 2).mode = U;
    grid.setValue (ratchetTypeColumn, 2, 2);
    refreshRatchetTimingColumn (grid, grid.rowCount);

    EXPECT_EQ (grid.cell (ratchetTypeColumn, 1).value, 5);
    EXPECT_EQ (grid.cell (ratchetTypeColumn, 1).secondary, 300);
    EXPECT_EQ (grid.ratchetDelaySyncValues[1], 12);
    EXPECT_EQ (grid.cell (ratchetTypeColumn, 2).value, 2) << "authored keeps its own";

    // Followers above the first anchor: type 1 without delay.
    StepGridModel start;
    start.rowCount = 1;
    // A fresh row follows, so this type and its delay have to give way to the start values.
    start.setValue (ratchetTypeColumn, 0, 4);
    start.setSecondary (ratchetTypeColumn, 0, 80);
    refreshRatchetTimingColumn (start, 1);
    EXPECT_EQ (start.cell (ratchetTypeColumn, 0).value, 1);
    EXPECT_EQ (start.cell (ratchetTypeColumn, 0).secondary, 0);
}

TEST (StickyCarry, TheAlternativeColumnCarriesALaneWithinEachRowsMask)
{
    StepGridModel grid;
    grid.rowCount = 4;
    // In a mask, bit 0 stands for lane 1, so 0b0111 allows lanes 1 to 3 and 0b0011 only lanes 1
    // and 2.
    std::vector<IntervalEntry> laneOne (4);
    laneOne[0].alternateActiveMask = 0b0111;
    laneOne[0].alternateIndex = 3;
    laneOne[1].alternateActiveMask = 0b0011;
    laneOne[2].alternateActiveMask = 0b1111;
    laneOne[3].alternateActiveMask = 0b1111;
    laneOne[3].alternatePlaybackMode = 2; // Round Robin: shows its own lane, never the carried one
    laneOne[3].alternateIndex = 4;
    grid.sticky (alternativeColumn, 0).mode = A;
    for (int r = 0; r < 4; ++r)
        grid.visibleAlternate[(size_t) r] = 1;
    // Differs from both the carried lane 3 and the entry's own index 4, so either one leaking into
    // this row would show.
    grid.visibleAlternate[3] = 2;

    const auto moved = refreshAlternateColumn (grid, laneOne, grid.rowCount);
    EXPECT_EQ (grid.visibleAlternate[0], 3);
    EXPECT_EQ (grid.visibleAlternate[1], 2) << "lane 3 is not active on this row: the highest below";
    EXPECT_EQ (grid.visibleAlternate[2], 3);
    EXPECT_EQ (grid.visibleAlternate[3], 2) << "a playing row keeps the lane it shows";
    EXPECT_EQ (grid.cell (alternativeColumn, 1).value, 2);
    EXPECT_EQ (grid.cell (alternativeColumn, 1).maximum, 2);
    EXPECT_EQ (grid.cell (alternativeColumn, 0).maximum, 3);
    // One bit per row whose visible lane changed: rows 0, 1 and 2 left lane 1, while row 3 stayed
    // on lane 2.
    EXPECT_EQ (moved.to_ulong(), 0b0111ul);

    EXPECT_FALSE (refreshAlternateColumn (grid, laneOne, grid.rowCount).any()) << "a second pass moves nothing";
}

TEST (StickyCarry, LoadedModesBecomeStatesAndWrittenStatesBecomeModes)
{
    StepFxPattern pattern;
    auto& entries = pattern.banks[0].patternEntries;
    entries.resize (4);
    // Stored modes for anchor, authored and follower, then a number outside the known set, which
    // is expected to load as a follower.
    const int stored[] = {2, 1, 0, 7};
    for (int r = 0; r < 4; ++r)
    {
        // Changes go through write(), while the checks further down read with plain indexing.
        entries.write()[(size_t) r].velocityMode = stored[r];
        entries.write()[(size_t) r].velocity = 50 + r;
    }
    StepGridModel grid;
    grid.rowCount = 4;
    loadCueBankEntries (pattern, grid, {});
    EXPECT_EQ (grid.sticky (velocityColumn, 0).mode, A);
    EXPECT_EQ (grid.sticky (velocityColumn, 1).mode, U);
    EXPECT_EQ (grid.sticky (velocityColumn, 2).mode, F);
    EXPECT_EQ (grid.sticky (velocityColumn, 3).mode, F);

    // Has to come before the rows are written back: rows 2 and 3 were stored as 52 and 53 and only
    // take the anchor's 50 here.
    refreshCarriedValues (grid, 4, 0);
    for (int r = 0; r < 4; ++r)
        readRowIntoEntry (pattern, grid, r, {});
    EXPECT_EQ (entries[0].velocityMode, 2);
    EXPECT_EQ (entries[1].velocityMode, 1);
    EXPECT_EQ (entries[2].velocityMode, 0);
    EXPECT_EQ (entries[2].velocity, 50) << "a follower writes the value it carries";
    // The unknown 7 is not preserved; it was loaded as a follower and is written back as 0.
    EXPECT_EQ (entries[3].velocityMode, 0);
    EXPECT_EQ (entries[3].velocity, 50);
}

TEST (StepFxAlternateHelpers, LanesMasksAndSnapshots)
{
    // An inactive lane falls to the nearest active one below: with lanes 1 and 3 active, 4 becomes
    // 3 and 2 becomes 1. Requests outside 1 to 4 are brought into range first, so 0 gives 1 and 9
    // gives 4.
    const struct
    {
        int lane, mask, resolved;
    } resolveCases[] = {{4, 0b0101, 3}, {2, 0b0101, 1}, {3, 0b0101, 3}, {0, 0b0101, 1}, {9, 0b1111, 4}};
    for (const auto& c : resolveCases)
        EXPECT_EQ (resolveAlternateForMask (c.lane, c.mask), c.resolved) << c.lane << " " << c.mask;
    EXPECT_EQ (highestActiveAlternate (0b1001), 4);
    EXPECT_EQ (highestActiveAlternate (0b0101), 3);
    EXPECT_EQ (highestActiveAlternate (1), 1);

    IntervalEntry entry;
    // Only the combined mode is set on the entry, yet the snapshot's separate count and timing
    // modes must receive it as well.
    entry.ratchetMode = 2;
    IntervalEntry::AlternateSnapshot snapshot;
    copyEntryToAlternateSnapshot (entry, snapshot);
    EXPECT_EQ (snapshot.ratchetCountMode, 2);
    EXPECT_EQ (snapshot.ratchetTimingMode, 2);
    EXPECT_EQ (snapshot.ratchetMode, 2);
}

TEST (StepFxMenus, InterpolationAndAlternateMenusOfferTheirItems)
{
    const auto interp = interpolationMenu (2);
    ASSERT_EQ (interp.size(), 4u);
    const char* names[] = {"Off", "Linear", "Logarithmic", "Exponential"};
    // Ids are the curve number plus one, because JUCE popup menus return 0 when dismissed and Off
    // could not be told apart from that.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (interp[(size_t) i].id, i + 1);
        EXPECT_EQ (interp[(size_t) i].text, names[i]);
        EXPECT_EQ (interp[(size_t) i].ticked, i == 2);
    }

    using K = MenuItemSpec;
    // Each row gives kind, id, text, enabled and ticked. Lane ids are 100 plus the lane and mode
    // ids 201 plus the mode, so mask 0b0011 ticks 101 and 102, and mode 2 ticks 203. Lane 1 is
    // ticked but disabled, so the menu offers no way to switch it off.
    const MenuSpec expected{
        {K::header, 0, "Activate Alternates", false, false},
        {K::item, 101, "1", false, true},
        {K::item, 102, "2", true, true},
        {K::item, 103, "3", true, false},
        {K::item, 104, "4", true, false},
        {K::separator, 0, {}, false, false},
        {K::header, 0, "Mode", false, false},
        {K::item, 201, "Off", true, false},
        {K::item, 202, "Random", true, false},
        {K::item, 203, "Round Robin", true, true},
    };
    EXPECT_EQ (alternateMenu (0b0011, 2), expected);

    // The shown menu holds the same items.
    const auto menu = toPopupMenu (expected);
    int items = 0;
    // The iterator also visits headers and separators, so the total of 10 is seven choices, two
    // headers and one separator.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == 101)
        {
            EXPECT_FALSE (item.isEnabled);
        }
        if (item.itemID == 203)
        {
            EXPECT_TRUE (item.isTicked);
        }
        ++items;
    }
    EXPECT_EQ (items, 10);
}
