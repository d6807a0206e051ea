#pragma once

#include "model/ModMatrixRow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The arithmetic every matrix evaluation shares: values 0..1, rounding half away from zero, and placing a row's
// value in its range and moving a current value toward it.
namespace MatrixArithmetic
{
// The largest float below 1: a Random value of f lands in one of n slots, never past the last.
inline constexpr double kBelowOne = 1.0 - 1.0 / 16777216.0;

inline double clamp01 (double value)
{
    if (!(value > 0.0)) // NaN too
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

// Halves away from zero; the values rounded here stay far inside int, the limit only guards against garbage.
inline int roundToInt (double value)
{
    constexpr double limit = 1.0e9;
    if (!(value > -limit))
        return (int) -limit;
    return (int) std::round (std::min (value, limit));
}

inline int clampInt (std::int64_t value, int low, int high)
{
    return (int) std::clamp<std::int64_t> (value, low, high);
}

inline double magnitude (int amount)
{
    return std::abs ((double) amount);
}

// Random, Round Robin, Pendulum and gated rows replace a value fully, without inversion.
inline bool isFullDepthRow (const ModMatrixRow& row)
{
    return ModMatrixRow::isCadenceSource (row.sourceId) || row.isGated();
}

struct RowRange
{
    int low = 0;
    int high = 0;
};

// The row's range clamped into a pass's range and ordered.
inline RowRange rowRangeWithin (const ModMatrixRow& row, int passLow, int passHigh)
{
    const int a = std::clamp (row.rangeMin, passLow, passHigh);
    const int b = std::clamp (row.rangeMax, passLow, passHigh);
    return {std::min (a, b), std::max (a, b)};
}

struct Depth
{
    double f = 0.0; // the value to place in the range, inverted for a negative amount
    double u = 1.0; // how far the current value moves toward the target
};

inline Depth depthOf (const ModMatrixRow& row, double value)
{
    const double e = clamp01 (value);
    if (isFullDepthRow (row))
        return {e, 1.0};
    return {row.amount < 0 ? 1.0 - e : e, clamp01 (magnitude (row.amount) / 100.0)};
}

// Where f lands in the range: Random fills equal slots, every other source is placed linearly and rounded.
inline int targetInRange (const ModMatrixRow& row, double f, RowRange range)
{
    if (row.sourceId == 3)
    {
        const double slots = (double) range.high - (double) range.low + 1.0;
        return clampInt ((std::int64_t) range.low + (std::int64_t) std::floor (slots * std::min (f, kBelowOne)),
                         range.low, range.high);
    }
    return clampInt (roundToInt (range.low + ((double) range.high - range.low) * f), range.low, range.high);
}

inline int moveToward (int current, int target, double u, int low, int high)
{
    return clampInt (roundToInt (current + u * ((double) target - current)), low, high);
}
} // namespace MatrixArithmetic
