/*
 * Checks the list of controller events that MidiCcLanePlan::make lays out for one step, given a
 * shape, a slew, the step's value, the last value and a source of random numbers. A plan holds
 * events on a grid and a memory, the value from which a following step can carry on.
 */
#include "playback/MidiCcLanePlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Grid = MidiCcLanePlan::Grid;

std::vector<int> valuesOf (const MidiCcLanePlan& plan)
{
    // Entries from count onwards are not part of the plan, so both helpers stop there.
    std::vector<int> values;
    for (int k = 0; k < plan.count; ++k)
        values.push_back (plan.events[(size_t) k].value);
    return values;
}

std::vector<int> positionsOf (const MidiCcLanePlan& plan)
{
    std::vector<int> positions;
    for (int k = 0; k < plan.count; ++k)
        positions.push_back (plan.events[(size_t) k].position);
    return positions;
}

int draws = 0;
// Stands in for the random source and counts its calls, so that TearDown can fail a test whose
// shape drew a number.
double noDraw()
{
    ++draws;
    return 0.5;
}

class CcLanePlans : public ::testing::Test
{
protected:
    void SetUp() override { draws = 0; }
    void TearDown() override { EXPECT_EQ (draws, 0) << "only the random shape draws"; }
};

TEST_F (CcLanePlans, AHoldWithSlewGlidesInSixteenStepsAndRemembersTheUnroundedValue)
{
    const auto plan = MidiCcLanePlan::make (MidiCcLanePlan::hold, 50, 127, 0.0, noDraw);

    EXPECT_EQ (plan.grid, Grid::sixteenths);
    ASSERT_EQ (plan.count, 16);
    EXPECT_EQ (plan.events[0].position, 1);
    EXPECT_EQ (plan.events[15].position, 16);
    EXPECT_EQ (plan.events[15].value, 93);
    // c is 0.754375, so the glide from 0 towards 127 ends at about 93.26. The event carries 93,
    // but the memory keeps the fraction, and the target is not reached within the step.
    const double c = 5.995 * 0.125 + 0.005;
    EXPECT_NEAR (plan.memory, 127.0 * (1.0 - std::exp (-1.0 / c)), 1.0e-9);

    const auto values = valuesOf (plan);
    for (size_t k = 1; k < values.size(); ++k)
        EXPECT_GE (values[k], values[k - 1]);
}

TEST_F (CcLanePlans, WithoutAKnownLastValueOrSlewTheValueGoesOutAtTheStepStart)
{
    // The slew of 50 has no effect here, because -1.0 says that there is no last value to glide
    // from.
    for (const int shape : {(int) MidiCcLanePlan::hold, (int) MidiCcLanePlan::ramp, 7})
    {
        const auto plan = MidiCcLanePlan::make (shape, 50, 90, -1.0, noDraw);
        EXPECT_EQ (valuesOf (plan), std::vector<int>{90}) << "shape " << shape;
        EXPECT_EQ (positionsOf (plan), std::vector<int>{0});
        EXPECT_EQ (plan.memory, 90.0);
    }

    const auto noSlew = MidiCcLanePlan::make (MidiCcLanePlan::hold, 0, 90, 20.0, noDraw);
    EXPECT_EQ (valuesOf (noSlew), std::vector<int>{90});
}

TEST_F (CcLanePlans, ARampToTheSameValueSendsItOnceAndRampsOtherwise)
{
    const auto same = MidiCcLanePlan::make (MidiCcLanePlan::ramp, 30, 64, 64.0, noDraw);
    EXPECT_EQ (valuesOf (same), std::vector<int>{64});
    EXPECT_EQ (positionsOf (same), std::vector<int>{0});
    EXPECT_EQ (same.memory, 64.0);

    // Without slew the ramp is a straight line to the value.
    const auto straight = MidiCcLanePlan::make (MidiCcLanePlan::ramp, 0, 16, 0.0, noDraw);
    EXPECT_EQ (straight.grid, Grid::sixteenths);
    EXPECT_EQ (valuesOf (straight), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ (straight.memory, 16.0);
}

TEST_F (CcLanePlans, AWobbleCirclesTheValueOnEighthsAndClampsAtTheEdges)
{
    const auto plan = MidiCcLanePlan::make (MidiCcLanePlan::wobble, 0, 10, 50.0, noDraw);

    EXPECT_EQ (plan.grid, Grid::eighths);
    // The swing is 32 either way: 10 + 32 gives 42, and the diagonal points give 10 + 22.6,
    // rounded to 33. The lower half would fall below 0 and is clamped. The last value of 50 plays
    // no part.
    EXPECT_EQ (valuesOf (plan), (std::vector<int>{10, 33, 42, 33, 10, 0, 0, 0}));
    EXPECT_EQ (positionsOf (plan), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ (plan.memory, 10.0);
}

TEST (CcLanePlanRandom, ARandomLaneDrawsOnceAndSpreadsTheDrawOverAllValues)
{
    // The step's value 10 and the last value 40 do not show in the result, which comes from the
    // draw alone.
    for (const auto& [unit, expected] : {std::pair{0.0, 0}, std::pair{0.5, 64}, std::pair{0.99999, 127}})
    {
        int calls = 0;
        const auto plan = MidiCcLanePlan::make (MidiCcLanePlan::random, 0, 10, 40.0, [&] { return ++calls, unit; });
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (valuesOf (plan), std::vector<int>{expected});
        EXPECT_EQ (plan.memory, (double) expected);
    }
}
} // namespace
