/*
 * Checks the functions that turn a list of blocks into zones, the key ranges that two or more
 * blocks share. Block lists are built from compact ranges and passed to computeZones, and the
 * regions that come back are reduced to start, end and ids, so that a whole table of expected
 * zones compares in one step. Further tests cover the behaviour found under a zone's key, the
 * texts for keys and behaviours, and the tab and tooltip labels.
 */
#include "model/ZoneKey.h"
#include "xyloader/XYArrangement.h"

#include <gtest/gtest.h>

using namespace XYArrangement;

// The zones as pure values: which keys two or more blocks share, under which key, with which behaviour.
namespace
{
struct Range
{
    int low;
    int high;
    bool active = true;
    bool member = false; // of a madrigal
};

struct Zone
{
    int start;
    int end;
    std::vector<std::uint64_t> ids;

    bool operator== (const Zone&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Zone's namespace. A
// failed comparison then prints, for example, 40..49 {1,2} instead of raw bytes.
void PrintTo (const Zone& z, std::ostream* out)
{
    *out << z.start << ".." << z.end << " {" << makeZoneKey (z.ids) << "}";
}

// Blocks with ids 1, 2, 3 ... in list order.
std::vector<XYPatternBlock> blocksOver (const std::vector<Range>& ranges)
{
    std::vector<XYPatternBlock> blocks;
    for (const auto& range : ranges)
    {
        XYPatternBlock block;
        block.lowNote = range.low;
        block.highNote = range.high;
        block.active = range.active;
        // Read before the push, so the block at index 0 gets id 1. Ids and indices therefore
        // differ, and mixing them up shows in the tests.
        block.id = blocks.size() + 1;
        block.name = range.member ? "member" : "";
        blocks.push_back (block);
    }
    return blocks;
}

// Stands in for real madrigals: computeZones learns about membership only through this predicate,
// which goes by the name blocksOver sets.
const MadrigalMemberTest namedMembers = [] (const XYPatternBlock& b) { return b.name == "member"; };

std::vector<Zone> zonesOf (const std::vector<XYMultiPatternRegion>& regions)
{
    std::vector<Zone> zones;
    for (const auto& r : regions)
        zones.push_back ({r.startNote, r.endNote, r.blockIds});
    return zones;
}
} // namespace

TEST (XYZones, OverlappingBlocksFormZonesOfTheKeysTheyShare)
{
    struct Case
    {
        const char* what;
        std::vector<Range> blocks;
        std::vector<Zone> zones;
    };
    // Both ends of a range belong to it: 21..60 and 60..80 share key 60, while 21..40 and 41..60
    // share nothing. A zone ends where the set of covering blocks changes, so 50..55 splits the
    // shared keys 40..60 into 40..49, 50..55 and 56..60.
    const Case cases[] = {
        {"three stacked", {{21, 60}, {40, 80}, {50, 55}}, {{40, 49, {1, 2}}, {50, 55, {1, 2, 3}}, {56, 60, {1, 2}}}},
        {"two", {{21, 60}, {50, 80}}, {{50, 60, {1, 2}}}},
        {"a third splits them",
         {{21, 60}, {50, 80}, {55, 70}},
         {{50, 54, {1, 2}}, {55, 60, {1, 2, 3}}, {61, 70, {2, 3}}}},
        {"one block", {{21, 108}}, {}},
        {"disjoint", {{21, 40}, {41, 60}, {80, 108}}, {}},
        {"an inactive block counts", {{21, 60, false}, {50, 80}}, {{50, 60, {1, 2}}}},
        {"a madrigal member never does", {{21, 108, true, true}, {50, 80}}, {}},
        {"closed at the top key", {{100, 108}, {104, 108}}, {{104, 108, {1, 2}}}},
        {"a single shared key", {{21, 60}, {60, 80}}, {{60, 60, {1, 2}}}},
    };
    for (const auto& c : cases)
    {
        const auto blocks = blocksOver (c.blocks);
        const auto regions = computeZones (blocks, namedMembers, {});
        EXPECT_EQ (zonesOf (regions), c.zones) << c.what;
        for (const auto& region : regions)
        {
            EXPECT_EQ (region.combinationKey, juce::String (makeZoneKey (region.blockIds))) << c.what;
            // An assertion that stops the test, because the loop below reads both lists with one
            // index.
            ASSERT_EQ (region.blockIndices.size(), region.blockIds.size()) << c.what;
            for (std::size_t k = 0; k < region.blockIds.size(); ++k)
                EXPECT_EQ (blocks[(size_t) region.blockIndices[k]].id, region.blockIds[k]) << c.what;
        }
    }
}

TEST (XYZones, AZoneTakesItsBehaviourFromTheMapUnderItsKey)
{
    auto blocks = blocksOver ({{21, 60}, {40, 80}, {50, 55}});
    blocks[0].id = 7;
    blocks[1].id = 3;
    // Both orders of 7 and 3 are present with different values, so a lookup that sorted the ids
    // would read the wrong one.
    const std::map<std::string, int> behaviours{{"7,3", 3}, {"3,7", 2}, {"9,9", 6}};
    const auto zones = computeZones (blocks, namedMembers, behaviours);
    ASSERT_EQ (zones.size(), 3u);
    EXPECT_EQ (zones[0].combinationKey, "7,3") << "list order, not id order";
    EXPECT_EQ (zones[0].behaviourId, 3);
    // The third block still has id 3, so this zone has three blocks and its key is not 7,3.
    EXPECT_EQ (zones[1].behaviourId, 1) << "no entry: Combine";
    EXPECT_EQ (zones[2].behaviourId, 3) << "the same blocks on both sides of the third share one behaviour";

    // The order of the list, not the ids, makes the key: reordered, the zone reads the other entry.
    std::swap (blocks[0], blocks[1]);
    EXPECT_EQ (computeZones (blocks, namedMembers, behaviours)[0].behaviourId, 2);
}

TEST (XYZones, KeysAndBehaviourNames)
{
    EXPECT_EQ (makeCombinationKey ({7, 3}), "7,3");
    EXPECT_EQ (makeCombinationKey ({}), "");
    // The largest 64-bit id must come out unsigned and in full.
    EXPECT_EQ (makeZoneKey ({18446744073709551615ull, 1}), "18446744073709551615,1");
    EXPECT_TRUE (sameBlockSet ({1, 2}, {1, 2}));
    EXPECT_FALSE (sameBlockSet ({1, 2}, {2, 1}));

    const std::pair<int, const char*> names[] = {{1, "Combine"}, {2, "Ignore"}, {3, "Round Robin"}, {4, "Combine"},
                                                 {5, "Combine"}, {6, "Random"}, {1000, "Combine"},  {-1, "Combine"}};
    for (const auto& [id, name] : names)
        EXPECT_EQ (behaviourNameForId (id), name) << id;
}

TEST (XYZones, TabTextFollowsTheRoomAndTheTooltipNamesKeysAndHandling)
{
    // The number is the index plus one. The full word needs a width of 58, the short form 26, and
    // below that only the number is left.
    EXPECT_EQ (zoneTabText (0, 58), "Zone 1");
    EXPECT_EQ (zoneTabText (1, 57), "Z2");
    EXPECT_EQ (zoneTabText (2, 26), "Z3");
    EXPECT_EQ (zoneTabText (11, 25), "12");

    XYMultiPatternRegion zone;
    zone.startNote = 40;
    zone.endNote = 49;
    // Key 40 is E2 and key 49 is C#3, which puts C4 at key 60. The behaviour is not set here, so
    // this also fixes the region's default as Combine.
    EXPECT_EQ (zoneTooltip (0, zone), "Zone 1 - E2 to C#3 - Combine (click to change handling)");
    zone.behaviourId = 6;
    EXPECT_EQ (zoneTooltip (4, zone), "Zone 5 - E2 to C#3 - Random (click to change handling)");
}
