#pragma once

#include "model/PatternState.h"

#include <initializer_list>
#include <vector>

namespace velmo::test
{
// Interval rows of the given semitones, every other field at its default.
inline std::vector<IntervalPatternRow> intervalRowsOf (std::initializer_list<int> semitones)
{
    std::vector<IntervalPatternRow> rows;
    for (const int step : semitones)
    {
        IntervalPatternRow row;
        row.semitones = step;
        rows.push_back (row);
    }
    return rows;
}
} // namespace velmo::test
