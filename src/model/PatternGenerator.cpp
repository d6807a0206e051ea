/*
 * Predicts how many steps an interval list takes to come back to its starting pitch class, then
 * walks exactly that many, so the walk needs no closing test of its own.
 */
#include "model/PatternGenerator.h"

#include "model/PositiveModulo.h"

#include <cstdint>
#include <numeric>

int PatternGenerator::predictLength (const std::vector<int>& intervals)
{
    if (intervals.empty())
        return 0;

    // Summed in 64 bits and reduced early so that no interval list can overflow.
    std::int64_t sum = 0;
    for (int interval : intervals)
        sum = (sum + interval) % 12;
    const int remainder = (int) (sum < 0 ? -sum : sum);

    const auto count = (std::int64_t) intervals.size();
    if (remainder == 0)
        return (int) count;
    // One pass shifts the pitch by the remainder, so 12 / gcd passes close the cycle: {3, 4}
    // shifts by 7 and needs 12 passes of 2, 24 steps.
    return (int) (count * 12 / std::gcd (12, remainder));
}

std::vector<int> PatternGenerator::generateSequence (const std::vector<int>& intervals, int start)
{
    std::vector<int> sequence;
    const int length = predictLength (intervals);
    if (length <= 0)
        return sequence;

    sequence.reserve ((std::size_t) length);
    sequence.push_back (start);
    std::int64_t previous = start;
    for (int j = 1; j < length; ++j)
    {
        // Only the start keeps its octave: 60 with {4} gives 60, 4, 8.
        const int value = pitchClassOf (previous + intervals[(std::size_t) (j - 1) % intervals.size()]);
        sequence.push_back (value);
        previous = value;
    }
    return sequence;
}
