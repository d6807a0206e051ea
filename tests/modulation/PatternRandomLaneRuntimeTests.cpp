/*
 * Checks how a row's destination fixes the set of values that a random or walking row can take,
 * and how a lane holds one of them between steps. The tests pass fixed unit values in place of
 * random draws, so each result is exact. A lane is prepared once and then advanced, and each call
 * returns the held value as a fraction. Random rows hold the middle of a value's slot, (value +
 * 0.5) / count, while walks hold index / (count - 1) and so reach both 0 and 1.
 */
#include "modulation/ModulationRangeRegistry.h"
#include "modulation/PatternRandomLaneRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
std::unique_ptr<ModMatrixRow> makeRow (int source, int destination, int amount, int rangeMin, int rangeMax)
{
    auto row = std::make_unique<ModMatrixRow>();
    row->sourceId = source;
    row->destinationId = destination;
    row->amount = amount;
    row->rangeMin = rangeMin;
    row->rangeMax = rangeMax;
    return row;
}

// The held values of a lane: its prepared value, then one per advance.
std::vector<float> walkLane (const ModMatrixRow& row, int advances)
{
    PatternRandomLaneRuntime lane;
    std::vector<float> held{lane.prepareCadenceSourceFromUnit (row, 0.0f, true)};
    for (int advance = 0; advance < advances; ++advance)
        held.push_back (lane.advanceCadenceSourceFromUnit (row, 0.0f));
    return held;
}

void expectValues (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // ASSERT_EQ leaves this helper on a length mismatch, so the loop cannot index past the shorter
    // vector. The calling test still carries on.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t index = 0; index < actual.size(); ++index)
        EXPECT_NEAR (actual[index], expected[index], 1.0e-6f) << "at " << index;
}

TEST (ModulationRangeRegistry, GivesEachDestinationItsValueRange)
{
    const std::vector<std::tuple<int, int, int>> cases{
        {4, 0, 127},        {5, 10, 100},   {6, 10, 100},    {7, 1, 8},          {8, 1, 5},        {9, 0, 7},
        {11, 0, 11},        {15, -2, 2},    {16, -500, 500}, {19, 1, 4},         {30000, 21, 108}, {39999, 21, 108},
        {40007, -100, 100}, {50000, 1, 80}, {51003, 1, 4},   {52063, -100, 100}, {52064, 0, 127},  {21, 0, 127},
    };
    for (const auto& [destination, low, high] : cases)
        EXPECT_EQ (getModMatrixRangeSpecForDestination (destination), std::make_pair (low, high)) << destination;
}

TEST (PatternRandomLane, ARandomHoldSitsInTheMiddleOfOneDestinationValue)
{
    const auto row = makeRow (3, 4, 0, 0, 127);
    // With 128 values, 0.5 gives 0.5 * 128 = 64 and 0.99999 gives 127.998, cut to 127. A unit of
    // 7.0 must stay on the last value instead of running past it.
    for (const auto& [unit, value] :
         std::vector<std::pair<float, int>>{{0.0f, 0}, {0.5f, 64}, {0.99999f, 127}, {7.0f, 127}})
        EXPECT_FLOAT_EQ (drawPatternRandomHeldValue01FromUnit (*row, unit), (value + 0.5f) / 128.0f) << unit;

    // The range is clamped into the destination's own before it is divided.
    const auto gate = makeRow (3, 5, 0, 200, 0);
    // The ends 200 and 0 clamp to 100 and 10. Although reversed they still span 91 values, and
    // unit 0 takes the lowest.
    EXPECT_FLOAT_EQ (drawPatternRandomHeldValue01FromUnit (*gate, 0.0f), 0.5f / 91.0f);

    // Destinations whose final range is only known at compile time keep the unit draw.
    for (const int destination : {17, 19})
        EXPECT_FLOAT_EQ (drawPatternRandomHeldValue01FromUnit (*makeRow (3, destination, 2, 0, 8), 0.3f), 0.3f);
}

TEST (PatternRandomLane, PreparingHappensOnceAndAdvancingDrawsAgain)
{
    const auto row = makeRow (3, 12, 0, 0, 3);
    PatternRandomLaneRuntime lane;
    // 0.6 * 4 = 2.4 picks value 2, held as 2.5 / 4. The second prepare below must ignore its 0.1,
    // or a lane would change value without an advance.
    EXPECT_FLOAT_EQ (lane.prepareCadenceSourceFromUnit (*row, 0.6f, true), 2.5f / 4.0f);
    EXPECT_TRUE (lane.prepared);
    EXPECT_FLOAT_EQ (lane.prepareCadenceSourceFromUnit (*row, 0.1f, true), 2.5f / 4.0f);
    EXPECT_FLOAT_EQ (lane.advanceCadenceSourceFromUnit (*row, 0.1f), 0.5f / 4.0f);

    PatternRandomLaneRuntime uncommitted;
    uncommitted.prepareCadenceSourceFromUnit (*row, 0.6f, false);
    EXPECT_FALSE (uncommitted.prepared);
}

TEST (PatternRandomLane, RoundRobinRunsThroughTheRangeAndWraps)
{
    expectValues (walkLane (*makeRow (10, 12, 1, 0, 3), 4), {0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 0.0f});
    // A negative amount still starts round robin at the bottom, then wraps to the top and counts
    // down. A pendulum with a negative amount starts at the top instead.
    expectValues (walkLane (*makeRow (10, 12, -1, 0, 3), 4), {0.0f, 1.0f, 2.0f / 3, 1.0f / 3, 0.0f});

    // On percentage destinations the amount is a share of the span: a quarter of 128 values.
    expectValues (walkLane (*makeRow (10, 4, 25, 0, 127), 4), {0.0f, 32.0f / 127, 64.0f / 127, 96.0f / 127, 0.0f});
}

TEST (PatternRandomLane, PendulumTurnsAtTheEndsWithoutRepeatingThem)
{
    // The indices run 0 1 2 3 2 1 0 1: an end is held for one step only, so four values make a
    // cycle of six.
    expectValues (walkLane (*makeRow (11, 12, 1, 0, 3), 7),
                  {0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 2.0f / 3, 1.0f / 3, 0.0f, 1.0f / 3});
    expectValues (walkLane (*makeRow (11, 12, -1, 0, 3), 3), {1.0f, 2.0f / 3, 1.0f / 3, 0.0f});
}

TEST (PatternRandomLane, APendulumReversesWhenItsAmountChangesSign)
{
    const auto row = makeRow (11, 12, 1, 0, 3);
    PatternRandomLaneRuntime lane;
    lane.prepareCadenceSourceFromUnit (*row, 0.0f, true);
    lane.advanceCadenceSourceFromUnit (*row, 0.0f);
    lane.advanceCadenceSourceFromUnit (*row, 0.0f);
    ASSERT_FLOAT_EQ (lane.value01, 2.0f / 3);

    // The lane stands at index 2 on its way up, so keeping its direction would give 1.0. The new
    // sign must already count on the next advance, which leads to index 1.
    row->amount = -1;
    EXPECT_FLOAT_EQ (lane.advanceCadenceSourceFromUnit (*row, 0.0f), 1.0f / 3);
}

TEST (PatternRandomLane, AWalkWithoutAnAmountStaysPut)
{
    expectValues (walkLane (*makeRow (10, 12, 0, 0, 3), 2), {0.0f, 0.0f, 0.0f});

    // The Alternate Knob steps by one whatever the amount, over 1 to the amount (at most 4).
    expectValues (walkLane (*makeRow (10, 19, 3, 0, 127), 3), {0.0f, 0.5f, 1.0f, 0.0f});
}

TEST (PatternRandomLane, OtherSourcesNeitherPrepareNorMove)
{
    const auto row = makeRow (2, 4, 50, 0, 127);
    PatternRandomLaneRuntime lane;
    lane.prepareCadenceSourceFromUnit (*row, 0.7f, true);
    lane.advanceCadenceSourceFromUnit (*row, 0.7f);
    // Comparing the whole lane with a fresh one covers its prepared flag and held value together.
    EXPECT_EQ (lane, PatternRandomLaneRuntime{});
}
} // namespace
