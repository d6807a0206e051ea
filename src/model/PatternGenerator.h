#pragma once

#include <vector>

// The pitch-class cycle of an interval pattern read round and round until it returns to where it started.
struct PatternGenerator
{
    // The start (unreduced) and every pitch class reached before the cycle closes; empty without intervals.
    static std::vector<int> generateSequence (const std::vector<int>& intervals, int start);

    // Length of that cycle: 0 without intervals, else the interval count times the passes needed to come back.
    static int predictLength (const std::vector<int>& intervals);
};
