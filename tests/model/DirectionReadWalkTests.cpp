/*
 * Checks the order in which positions are visited when a list of steps is added over and over,
 * wrapping at the number of positions. The table covers walks that stop at a repeated state, while
 * the separate random walk takes a generator and is checked by its length and moves, not by a
 * fixed order.
 */
#include "model/DirectionReadWalk.h"

#include <gtest/gtest.h>

namespace
{
// With 5 positions and steps {1, 2} read forwards, the walk goes 0, 1, 3, 4 and then 4 + 2 = 6,
// which wraps to 1. Position 1 was seen before, but with the other step due next, so the walk goes
// on until all 5 * 2 = 10 states are used.
struct WalkCase
{
    const char* name;
    int positions;
    std::vector<int> steps;
    int directionRead;
    std::vector<int> expected;
};

class DirectionReadWalkOrder : public testing::TestWithParam<WalkCase>
{
};

TEST_P (DirectionReadWalkOrder, VisitsPositionsUntilAStateRepeats)
{
    const auto& c = GetParam();
    EXPECT_EQ (walkDirectionRead (c.positions, c.steps, c.directionRead), c.expected);
}

// Worked out by hand: a state is (position, move phase); the walk ends on the first state seen before.
INSTANTIATE_TEST_SUITE_P (
    Cases, DirectionReadWalkOrder,
    testing::Values (WalkCase{"ForwardPlusOnePlusTwo", 5, {1, 2}, 0, {0, 1, 3, 4, 1, 2, 4, 0, 2, 3}},
                     WalkCase{"BackwardPlusOnePlusTwo", 5, {1, 2}, 1, {0, 2, 3, 0, 1, 3, 4, 1, 2, 4}},
                     WalkCase{"SinglePlusTwoReturnsToStart", 5, {2}, 0, {0, 2, 4, 1, 3}},
                     WalkCase{"NegativeStepWrapsDownwards", 4, {-1}, 0, {0, 3, 2, 1}},
                     WalkCase{"PendulumDoesNotReadEndStepsTwice", 5, {1, 2, 3}, 2, {0, 1, 3, 1, 3, 4, 1, 4, 1, 2,
                                                                                    4, 2, 4, 0, 2, 0, 2, 3, 0, 3}},
                     WalkCase{
                         "PendulumPhaseKeepsRepeatedPositions", 3, {1, 1, 1}, 2, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}},
                     WalkCase{"PendulumWithOneStepReadsIt", 3, {1}, 2, {0, 1, 2}},
                     WalkCase{"RandomWithOneStepReadsIt", 3, {2}, 3, {0, 2, 1}},
                     WalkCase{"NoStepsCountsAsPlusOne", 3, {}, 0, {0, 1, 2}},
                     WalkCase{"StepOfZeroStaysOnTheFirstPosition", 4, {0}, 0, {0}}),
    [] (const testing::TestParamInfo<WalkCase>& testCase) { return std::string (testCase.param.name); });

TEST (DirectionReadWalk, NoPositionsGiveAnEmptyOrder)
{
    EXPECT_TRUE (walkDirectionRead (0, std::vector<int>{1}, 0).empty());
    juce::Random random (3);
    EXPECT_TRUE (walkRandomDirectionRead (0, std::vector<int>{1}, random).empty());
}

TEST (DirectionReadWalk, RandomWalkProducesExactlyOnePositionPerSlotFromItsSteps)
{
    juce::Random random (7);
    const std::vector<int> steps{1, 3};
    const auto order = walkRandomDirectionRead (9, steps, random);
    ASSERT_EQ (order.size(), 9u);
    EXPECT_EQ (order.front(), 0);
    for (std::size_t i = 1; i < order.size(); ++i)
    {
        // Adding 9 before the remainder undoes the wrap and keeps the result from going negative:
        // from 8 to 0 is (0 - 8 + 9) % 9 = 1.
        const int move = (order[i] - order[i - 1] + 9) % 9;
        EXPECT_TRUE (move == 1 || move == 3) << "move " << i << " was " << move;
    }
}
} // namespace
