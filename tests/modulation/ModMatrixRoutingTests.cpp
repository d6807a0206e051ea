/*
 * Small hand-made rows and id lists pin down how the Global Matrix sees the pattern blocks. The
 * tests go from note zones, through finding a block by id or by the index in a code, to the route
 * table, which depends on that lookup. Most cases start from one row builder that writes only
 * codes and leaves the ids at 0; a test that needs a bound row sets the ids itself. Remapping
 * edits rows in place, so the steps within those tests build on each other and their order
 * matters.
 */
#include "modulation/ModMatrixRouting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The Global Matrix's view of the blocks: zones where ranges overlap, rows that follow their patterns by block id,
// and the route table built from the rows that carry one pattern's notes to another's MIDI In.

namespace
{
// A block's code is its base plus its index: 10003 is the note source of block 3 and 30003 its
// MIDI In. Index 64, one past the last block, marks a block that is gone.
constexpr int kNoteSource = 10000;
constexpr int kMidiIn = 30000;

using Ids = std::vector<std::uint64_t>;

// A route row from block `from` to block `to` (indices in the codes, no ids stored yet).
ModMatrixRow routeRow (int from, int to, int detail = 1, int amount = 0, int low = 60, int high = 72)
{
    // The defaults make a row that routes: detail 1 admits every note and is gated, so its amount
    // of 0 still counts as 100. Tests for rows that route nothing change one thing at a time from
    // here.
    ModMatrixRow row;
    row.sourceId = kNoteSource + from;
    row.sourceDetailId = detail;
    row.amount = amount;
    row.destinationId = kMidiIn + to;
    row.rangeMin = low;
    row.rangeMax = high;
    return row;
}

// Places the given rows at their indices and leaves the others as default rows, which route
// nothing. An index has to be within 0..63, as the access is not checked, and a repeated index
// keeps the last row given.
std::unique_ptr<GlobalMatrixRows> rowsWith (std::initializer_list<std::pair<int, ModMatrixRow>> placed)
{
    auto rows = std::make_unique<GlobalMatrixRows>();
    for (const auto& [index, row] : placed)
        (*rows)[(size_t) index] = row;
    return rows;
}

std::vector<MatrixMidiRoute> routesOf (const MatrixMidiRouteTable& table, int source, int note)
{
    const auto routes = table.routesFor (source, note);
    return {routes.begin(), routes.end()};
}

//======================================================================================================================
// Zones

TEST (ModMatrixRegions, AreTheMaximalRunsOfNotesCoveredByTheSameTwoOrMoreBlocks)
{
    // Its low end lies above its high end, so it covers no note, but it still takes up index 2 in
    // the list of ranges.
    const ModMatrixPatternRange madrigalMember{128, -1};
    struct Case
    {
        const char* name;
        std::vector<ModMatrixPatternRange> ranges;
        std::vector<ModMatrixRegion> zones;
    };
    // A zone ends wherever the set of covering blocks changes, not only where the overlap does.
    // With 21..60, 40..80 and 50..55, the third block splits 40..60 into three zones, and the
    // outer two stay separate although they have the same blocks. Both ends of a range are
    // inclusive, so 21..40 and 41..108 do not overlap.
    const Case cases[] = {
        {"two overlapping blocks", {{21, 60}, {40, 80}}, {{40, 60, {0, 1}}}},
        {"a third inside the overlap",
         {{21, 60}, {40, 80}, {50, 55}},
         {{40, 49, {0, 1}}, {50, 55, {0, 1, 2}}, {56, 60, {0, 1}}}},
        {"a madrigal member over both", {{21, 60}, {40, 80}, madrigalMember}, {{40, 60, {0, 1}}}},
        {"two whole keyboards", {{21, 108}, {21, 108}}, {{21, 108, {0, 1}}}},
        {"no overlap", {{21, 40}, {41, 108}}, {}},
        {"one block", {{21, 108}}, {}},
        {"ranges beyond the keyboard", {{0, 127}, {100, 200}}, {{100, 108, {0, 1}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (buildModMatrixRegions (c.ranges), c.zones) << c.name;
}

TEST (ModMatrixRegions, ANoteFindsItsZoneAndEveryBlockSharesTheOneSection)
{
    // The zones here are 40..49, 50..55 and 56..60, so 45, 50 and 60 fall in zones 0, 1 and 2.
    // Note 61 is covered by the second block alone and belongs to none.
    const std::vector<ModMatrixPatternRange> ranges{{21, 60}, {40, 80}, {50, 55}};
    EXPECT_EQ (getModMatrixRegionIndexForNote (ranges, 45), 0);
    EXPECT_EQ (getModMatrixRegionIndexForNote (ranges, 50), 1);
    EXPECT_EQ (getModMatrixRegionIndexForNote (ranges, 60), 2);
    EXPECT_EQ (getModMatrixRegionIndexForNote (ranges, 61), -1);
    EXPECT_EQ (getModMatrixRegionIndexForNote (ranges, -5), -1);

    auto rows = rowsWith ({{7, routeRow (0, 1)}});
    // The block and note arguments do not filter: each call gives all 64 rows in order, even for
    // block 99 and note -1, which do not exist.
    for (const auto& list :
         {getGlobalModMatrixRowsForBlock (*rows, ranges, 2), getGlobalModMatrixRowsForNote (*rows, ranges, 50),
          getGlobalModMatrixRowsForBlockAndNote (*rows, ranges, 99, -1)})
    {
        ASSERT_EQ (list.size(), 64u);
        EXPECT_TRUE (std::equal (list.begin(), list.end(), rows->begin()));
    }
    EXPECT_EQ (getModMatrixSectionForBlock (ranges, 2), 0);
}

//======================================================================================================================
// Pattern references by id

TEST (ModMatrixPatternReferences, ResolveByStoredIdAndOtherwiseByTheIndexInTheCode)
{
    // The position in the list is the block index, and the 0 at index 2 is a slot without an id.
    const Ids ids{11, 22, 0, 44};
    struct Case
    {
        int sourceId;
        std::uint64_t sourceBlockId;
        int destinationId;
        std::uint64_t destinationBlockId;
        int source, destination;
    };
    // Lane sources are coded as 20000 + 100 * block + lane, with lanes 0 to 11: 20305 is lane 5 of
    // block 3, and 26400 is lane 0 of the gone block 64. A stored id that is not in the list gives
    // -1 and does not fall back to the index in the code. An id beside a code that names no
    // pattern is ignored.
    const Case cases[] = {
        {10001, 0, 30003, 0, 1, 3},     // no ids yet: the indices in the codes
        {10001, 44, 30003, 11, 3, 0},   // the ids win over the codes
        {10002, 0, 30002, 0, 2, 2},     // an empty slot still has its index
        {10004, 0, 30009, 0, -1, -1},   // an index beyond the list
        {10001, 99, 30001, 99, -1, -1}, // an id that left
        {20305, 0, 30000, 0, 3, 0},     // a lane source of block 3
        {20305, 22, 1, 22, 1, -1},      // a destination that names no pattern
        {3, 22, 30064, 0, -1, -1},      // a source that names no pattern; block 64
        {26400, 0, 39999, 0, -1, -1},   // the vanished-block codes
        {20012, 0, 30000, 0, -1, 0},    // lane 12 is no lane
    };
    for (const auto& c : cases)
    {
        ModMatrixRow row;
        row.sourceId = c.sourceId;
        row.sourceBlockId = c.sourceBlockId;
        row.destinationId = c.destinationId;
        row.destinationBlockId = c.destinationBlockId;
        EXPECT_EQ (resolveDynamicPatternSourceBlockIndex (row, ids), c.source) << c.sourceId;
        EXPECT_EQ (resolveDynamicPatternDestinationBlockIndex (row, ids), c.destination) << c.destinationId;
    }
    EXPECT_EQ (findMatrixBlockIndexById (ids, 44), 3);
    EXPECT_EQ (findMatrixBlockIndexById (ids, 0), -1) << "0 is no block, even over an empty slot";
    EXPECT_EQ (findMatrixBlockIndexById (ids, 5), -1);
}

TEST (ModMatrixPatternReferences, ARouteFollowsItsBlockOutOfTheListAndBackKeepingItsIds)
{
    auto row = routeRow (2, 3);
    row.sourceBlockId = 33; // block 2's id
    row.destinationBlockId = 44;
    ModMatrixRow lane;
    lane.sourceId = 20205; // lane 5 of block 2
    lane.sourceBlockId = 33;

    // Id 33 is missing from this list, so the source code turns to index 64 while the id stays in
    // the row; that id is what lets the row find its block again later. Id 44 moved from index 3
    // to 2, which makes the destination 30002.
    remapDynamicPatternRouteIds (row, Ids{11, 22, 44}, true); // block 2 removed, block 3 moved up
    remapDynamicPatternRouteIds (lane, Ids{11, 22, 44}, true);
    EXPECT_EQ (row.sourceId, 10064);
    EXPECT_EQ (row.sourceBlockId, 33u);
    EXPECT_EQ (row.destinationId, 30002);
    // 20000 + 64 * 100 + 5: the block part says gone, but the lane number survives, so the lane
    // can be restored with its block.
    EXPECT_EQ (lane.sourceId, 26405);

    // The same rows go in again, now with gone codes. Id 33 is at index 1, so the codes come from
    // there and not from the old index 2.
    remapDynamicPatternRouteIds (row, Ids{11, 33, 22, 44}, true); // back, at index 1
    remapDynamicPatternRouteIds (lane, Ids{11, 33, 22, 44}, true);
    EXPECT_EQ (row.sourceId, 10001);
    EXPECT_EQ (row.destinationId, 30003);
    EXPECT_EQ (lane.sourceId, 20105);
}

TEST (ModMatrixPatternReferences, UnboundRowsTakeTheIdsAtTheirIndicesOnlyWhenAskedTo)
{
    // With the flag set, a row without ids takes those at the indices in its codes: source index 1
    // gives 22 and destination index 0 gives 11. The codes stay as they were.
    auto bound = routeRow (1, 0);
    remapDynamicPatternRouteIds (bound, Ids{11, 22}, true);
    EXPECT_EQ (bound.sourceBlockId, 22u);
    EXPECT_EQ (bound.destinationBlockId, 11u);
    EXPECT_EQ (bound.sourceId, 10001);
    EXPECT_EQ (bound.destinationId, 30000);

    // Without the flag, a pattern code with id 0 is not kept by its index, even though index 1
    // exists: both ends become gone codes. Rows that hold only codes have to be bound once before
    // they are remapped this way.
    auto unbound = routeRow (1, 0);
    remapDynamicPatternRouteIds (unbound, Ids{11, 22}, false);
    EXPECT_EQ (unbound.sourceBlockId, 0u);
    EXPECT_EQ (unbound.sourceId, 10064) << "no id to follow";
    EXPECT_EQ (unbound.destinationId, 30064);

    // Index 5 lies past the two ids, so binding finds nothing to store, and the source ends as
    // gone with id 0.
    auto beyond = routeRow (5, 0);
    remapDynamicPatternRouteIds (beyond, Ids{11, 22}, true);
    EXPECT_EQ (beyond.sourceBlockId, 0u);
    EXPECT_EQ (beyond.sourceId, 10064);

    // The codes 2 and 4 name no pattern, so the remap clears the stale ids, although both are in
    // the list, and leaves the codes alone.
    ModMatrixRow plain;
    plain.sourceId = 2;
    plain.sourceBlockId = 22;
    plain.destinationId = 4;
    plain.destinationBlockId = 11;
    remapDynamicPatternRouteIds (plain, Ids{11, 22}, true);
    EXPECT_EQ (plain.sourceBlockId, 0u) << "only pattern codes keep an id";
    EXPECT_EQ (plain.destinationBlockId, 0u);
    EXPECT_EQ (plain.sourceId, 2);

    // A block beyond the matrix's 64 keeps its id but takes block 64's code.
    Ids many (70);
    // Ids run from 100 to 169, so id 169 sits at index 69, past the 64 blocks a code can name.
    for (size_t index = 0; index < many.size(); ++index)
        many[index] = 100 + index;
    auto far = routeRow (0, 1);
    far.sourceBlockId = 169;
    remapDynamicPatternRouteIds (far, many, true);
    EXPECT_EQ (far.sourceId, 10064);
    EXPECT_EQ (far.sourceBlockId, 169u);
}

//======================================================================================================================
// Route table

TEST (MatrixMidiRouteTableBuild, RoutesEveryAdmittedSourceNoteInRowOrder)
{
    const Ids ids{11, 22, 33, 44};
    // Details from 2000 choose a pitch class, with 2000 for C. The range 40..52 is where the notes
    // go and does not limit which notes are admitted.
    auto pitchClassC = routeRow (0, 2, 2000, 0, 40, 52);
    // The gaps between the row indices do not matter, but their order does: the routes of one note
    // come out in the order of rows 3, 9, 12 and 20.
    auto rows = rowsWith ({
        {3, routeRow (0, 1, 1, 0, 72, 60)}, // any note, gated: amount 100, the range ordered
        {9, pitchClassC},
        {12, routeRow (0, 3, 1064, 0, 0, 200)}, // note 64 only; the range held to the keyboard
        {20, routeRow (0, 3, 5, -250)},         // an ungated detail: every note, its own amount
    });

    // Note 61 is neither a C nor note 64, so only rows 3 and 20 admit it. Row 3 has its reversed
    // range 72..60 put in order, and row 20 has its amount of -250 held to -100.
    const auto table = buildMatrixMidiRouteTable (*rows, {}, ids);
    EXPECT_EQ (routesOf (table, 0, 61), (std::vector<MatrixMidiRoute>{{1, 100, 60, 72}, {3, -100, 60, 72}}));
    EXPECT_EQ (routesOf (table, 0, 64),
               (std::vector<MatrixMidiRoute>{{1, 100, 60, 72}, {3, 100, 21, 108}, {3, -100, 60, 72}}));
    EXPECT_EQ (routesOf (table, 0, 60),
               (std::vector<MatrixMidiRoute>{{1, 100, 60, 72}, {2, 100, 40, 52}, {3, -100, 60, 72}}));
    for (int note = 0; note < 128; ++note)
    {
        const auto routes = routesOf (table, 0, note);
        const bool reachesTwo =
            std::any_of (routes.begin(), routes.end(),
                         [] (const MatrixMidiRoute& route) { return route.destinationBlockIndex == 2; });
        EXPECT_EQ (reachesTwo, note % 12 == 0) << "pitch class C fills only notes 0, 12, ..., 120; note " << note;
    }
    // Bit n of a mask stands for destination block n, so blocks 1, 2 and 3 give 0b1110.
    EXPECT_EQ (table.destinationMasks[0], 0b1110u);
    // In row order: 128 notes for row 3, the 11 Cs from 0 to 120 for row 9, note 64 alone for row
    // 12 and 128 notes for row 20.
    EXPECT_EQ (table.routeList.size(), 128u + 11u + 1u + 128u);
    for (int source = 1; source < 64; ++source)
        EXPECT_EQ (table.destinationMasks[(size_t) source], 0u);
}

TEST (MatrixMidiRouteTableBuild, SkipsRowsThatRouteNowhereOrToTheirOwnBlock)
{
    const Ids ids{11, 22, 33, 44};
    // The codes say block 0 to block 1, but both ids resolve to block 1. The test for a row's own
    // block therefore has to compare resolved blocks, not codes.
    auto selfById = routeRow (0, 1);
    selfById.sourceBlockId = 22;
    selfById.destinationBlockId = 22;
    auto vanished = routeRow (0, 1);
    vanished.destinationBlockId = 99;
    auto disabled = routeRow (0, 1);
    disabled.enabled = false;
    // Detail 5 is ungated, so its amount of 0 is taken as it stands and the row does nothing; the
    // same amount with detail 1 would count as 100.
    auto noAmount = routeRow (0, 1, 5, 0);
    auto toAToggle = routeRow (0, 1);
    toAToggle.destinationId = 50000;

    // With four ids, index 4 in row 3 is already past the list, and 64 in row 4 is the gone block.
    // Row 7 has a valid source, but its destination is not a MIDI In code.
    auto rows = rowsWith ({{0, routeRow (3, 3)},
                           {1, selfById},
                           {2, vanished},
                           {3, routeRow (0, 4)},
                           {4, routeRow (64, 1)},
                           {5, disabled},
                           {6, noAmount},
                           {7, toAToggle}});
    const auto table = buildMatrixMidiRouteTable (*rows, {}, ids);
    EXPECT_TRUE (table.routeList.empty());
    for (const auto mask : table.destinationMasks)
        EXPECT_EQ (mask, 0u);
}

// A table is built again in place of the one it replaces: rows that route nothing leave no route of the old table.
TEST (MatrixMidiRouteTableBuild, ATableBuiltAgainWithoutRoutesKeepsNoneOfItsOldOnes)
{
    const Ids ids{11, 22, 33, 44};
    MatrixMidiRouteTable table;
    // Building in place takes two steps: the rows are first resolved against the ids, then written
    // into a table the caller keeps. The check that follows proves the table held a route before
    // the second build.
    buildMatrixMidiRouteTable (resolveMatrixMidiRouteRows (*rowsWith ({{3, routeRow (0, 1)}}), ids), table);
    ASSERT_TRUE (table.feeds (0, 1));

    buildMatrixMidiRouteTable (resolveMatrixMidiRouteRows (*rowsWith ({}), ids), table);
    EXPECT_TRUE (table.routeList.empty());
    EXPECT_FALSE (table.feeds (0, 1));
    for (int note = 0; note < 128; ++note)
        EXPECT_TRUE (table.routesFor (0, note).empty()) << note;
    // An end of 0 for the last list means all the lists are empty, not just those of source 0.
    EXPECT_EQ (table.listStarts.back(), 0u);
}
} // namespace
