/*
 * Seeded random rows and block id lists drive the routing code in two phases. In the first, each
 * round fills all the rows, builds a route table from them and checks its routes for bounds and
 * against the destinations the table reports. The same rows are then remapped in place and go
 * through the calls again, so codes rewritten by the remap are covered too. The second phase gives
 * the note mapping routes put together by hand, which no table build has bounded. One generator
 * feeds every draw, so adding, removing or reordering a draw changes all the data after it.
 */
#include "modulation/ModMatrixRouting.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <limits>
#include <memory>
#include <vector>

// Rows are outside data: 10^5 rows with field values drawn from the edges of every code range and of int itself go
// through the activity test, the remap, the route table and the note mapping. Under the sanitizers any undefined
// behaviour fails the test; the checks below hold for whatever the rows held.

namespace
{
int pickCode (juce::Random& random)
{
    static const int edges[] = {std::numeric_limits<int>::min(),
                                -100,
                                -1,
                                0,
                                1,
                                2,
                                3,
                                10,
                                19,
                                127,
                                128,
                                129,
                                999,
                                1000,
                                1064,
                                1127,
                                1128,
                                1999,
                                2000,
                                2005,
                                2011,
                                2012,
                                9999,
                                10000,
                                10001,
                                10063,
                                10064,
                                19999,
                                20000,
                                20011,
                                20012,
                                20105,
                                26400,
                                26411,
                                29999,
                                30000,
                                30001,
                                30063,
                                30064,
                                39999,
                                40000,
                                50000,
                                51003,
                                52000,
                                52063,
                                52064,
                                std::numeric_limits<int>::max()};
    // One draw in four is any int, negative ones included; the others come from the edge list,
    // since an even draw over all ints would almost never hit a code boundary.
    if (random.nextInt (4) == 0)
        return random.nextInt();
    return edges[random.nextInt ((int) std::size (edges))];
}

std::uint64_t pickId (juce::Random& random)
{
    // With nine values for a list of up to 79, ids repeat within a list and often match those in
    // the rows. 0 stands for no block, and 99 is just another id here.
    static const std::uint64_t ids[] = {0, 1, 2, 3, 5, 8, 13, 99, std::numeric_limits<std::uint64_t>::max()};
    return ids[random.nextInt ((int) std::size (ids))];
}

ModMatrixRow scrambledRow (juce::Random& random)
{
    ModMatrixRow row;
    row.sourceId = pickCode (random);
    row.sourceDetailId = pickCode (random);
    row.sourceDetail2Id = pickCode (random);
    row.amount = pickCode (random);
    row.destinationId = pickCode (random);
    row.rangeMin = pickCode (random);
    row.rangeMax = pickCode (random);
    // Seven rows in eight are enabled, so most rounds have rows that can get past the activity
    // test.
    row.enabled = random.nextInt (8) != 0;
    row.eventChoiceCount = pickCode (random);
    row.sourceBlockId = pickId (random);
    row.destinationBlockId = pickId (random);
    return row;
}

std::vector<std::uint64_t> scrambledIds (juce::Random& random)
{
    // The length runs from 0 to 79, which covers an empty list as well as lists longer than the 64
    // blocks a route can name.
    std::vector<std::uint64_t> ids ((size_t) random.nextInt (80));
    for (auto& id : ids)
        id = pickId (random);
    return ids;
}

TEST (ModMatrixRoutingFuzz, AnyRowValuesGiveAConsistentTableAndMappedNotesOnTheKeyboardRange)
{
    // The fixed seed makes a failing round come back on the next run.
    juce::Random random (20250611);
    auto rows = std::make_unique<GlobalMatrixRows>();
    // Each table takes 64 rows, and 1563 * 64 = 100032.
    constexpr int kTables = 1563; // 10^5 rows

    for (int table = 0; table < kTables; ++table)
    {
        for (auto& row : *rows)
            row = scrambledRow (random);
        const auto ids = scrambledIds (random);
        for (const auto& row : *rows)
            (void) row.isActive();

        const auto built = buildMatrixMidiRouteTable (*rows, {}, ids);
        // The last entry of listStarts is the end of the last list, so it has to equal the number
        // of routes stored.
        ASSERT_EQ (built.listStarts.back(), built.routeList.size());
        for (const auto& route : built.routeList)
        {
            // The id list can hold up to 79 blocks, yet a destination has to stay below 64.
            ASSERT_TRUE (route.destinationBlockIndex >= 0 && route.destinationBlockIndex < 64);
            ASSERT_TRUE (route.amount >= -100 && route.amount <= 100);
            // The drawn range may be reversed or far off the keyboard; a stored one is ordered and
            // lies within 21..108.
            ASSERT_TRUE (route.noteLow >= 21 && route.noteLow <= route.noteHigh && route.noteHigh <= 108);
            const int mapped = mapMatrixMidiRouteNote (pickCode (random), route);
            ASSERT_TRUE (mapped >= 0 && mapped <= 127);
        }
        // Steps of 17 sample eight notes, 0 to 119, for each source. A route found in a list must
        // also show in the source's destination mask, or a reader that asks feeds first would miss
        // it.
        for (int source = 0; source < 64; ++source)
            for (int note = 0; note < 128; note += 17)
                for (const auto& route : built.routesFor (source, note))
                    ASSERT_TRUE (built.feeds (source, route.destinationBlockIndex));

        // The remap changes the rows themselves, so it comes after the checks on the first table.
        // The random flag decides whether rows without an id take the one at their index.
        remapDynamicPatternRouteIds (*rows, ids, random.nextBool());
        for (const auto& row : *rows)
        {
            (void) row.isActive();
            (void) resolveDynamicPatternSourceBlockIndex (row, ids);
            (void) resolveDynamicPatternDestinationBlockIndex (row, ids);
        }
        (void) buildMatrixMidiRouteTable (*rows, {}, ids);
    }

    // These routes skip the table build, so amount and range arrive unbounded and possibly
    // reversed. The mapping alone has to keep the result within 0..127.
    MatrixMidiRoute route{0, 0, 21, 108};
    for (int draw = 0; draw < 10000; ++draw)
    {
        route.amount = pickCode (random);
        route.noteLow = pickCode (random);
        route.noteHigh = pickCode (random);
        const int mapped = mapMatrixMidiRouteNote (pickCode (random), route);
        ASSERT_TRUE (mapped >= 0 && mapped <= 127);
    }
}
} // namespace
