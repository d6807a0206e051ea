/*
 * Checks how a list of intervals is predicted and then played out as a cycle of pitch classes. The
 * list repeats until its sum is back on the starting pitch class, which takes 12 / gcd (|sum|, 12)
 * passes. The last test holds the generated size to the predicted one.
 */
#include "model/PatternGenerator.h"

#include <gtest/gtest.h>

namespace
{
TEST (PatternGenerator, PredictsTheCycleLength)
{
    // {4, 3} sums to 7, gcd 1, so 12 passes of 2 make 24. In the last case 2147483648 % 12 is 8,
    // gcd 4, so 3 passes of 2 make 6.
    const struct
    {
        std::vector<int> intervals;
        int length;
    } cases[] = {
        {{}, 0},
        {{7}, 12},      // circle of fifths
        {{4, 3}, 24},   // sum 7
        {{3, 4, 5}, 3}, // sum 12 closes in one pass
        {{2, 2}, 6},    // sum 4, gcd 4
        {{-1}, 12},
        {{-4, -4}, 6}, // |sum| 8, gcd 4
        {{12}, 1},
        {{0}, 1},
        {{6, 0, 0}, 6},       // sum 6: two passes of three
        {{13, -12}, 24},      // sum 1
        {{2147483647, 1}, 6}, // the sum would overflow an int
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatternGenerator::predictLength (c.intervals), c.length) << ::testing::PrintToString (c.intervals);
}

TEST (PatternGenerator, GeneratesThePitchClassCycle)
{
    // A pitch class may recur before the cycle closes: with {4, 3} the 4 comes at index 1 and
    // again at index 8. A first repeat must therefore not end the sequence.
    const struct
    {
        std::vector<int> intervals;
        int start;
        std::vector<int> sequence;
    } cases[] = {
        {{}, 5, {}},
        {{7}, 0, {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5}},
        {{-1}, 0, {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {{12}, 3, {3}},
        {{5}, 14, {14, 7, 0, 5, 10, 3, 8, 1, 6, 11, 4, 9}}, // only the start stays unreduced
        {{4, 3}, 0, {0, 4, 7, 11, 2, 6, 9, 1, 4, 8, 11, 3, 6, 10, 1, 5, 8, 0, 3, 7, 10, 2, 5, 9}},
        {{2, 2}, 11, {11, 1, 3, 5, 7, 9}},
        {{-25}, 0, {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatternGenerator::generateSequence (c.intervals, c.start), c.sequence)
            << ::testing::PrintToString (c.intervals) << " from " << c.start;
}

TEST (PatternGenerator, SequenceLengthMatchesThePrediction)
{
    for (const auto& intervals : std::vector<std::vector<int>>{{1}, {5, 7, 2}, {-3, 8}, {6, 6, 6}, {9, -2, 4, 1}})
        EXPECT_EQ ((int) PatternGenerator::generateSequence (intervals, 0).size(),
                   PatternGenerator::predictLength (intervals));
}
} // namespace
