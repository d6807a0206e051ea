/*
 * Compares a pattern's settings and interval rows, in order, with the fixed trigger list.
 */
#include "header/HiddenTriggerPattern.h"

bool matchesHiddenTriggerPattern (const PatternState& pattern)
{
    const auto& intervals = pattern.intervalPattern;
    if (pattern.patternType != 0 || !intervals.midiVelocityEnabled || intervals.fundamental != IntervalPatternRow{} ||
        intervals.rows.size() != kHiddenTriggerIntervals.size())
        return false;

    for (size_t k = 0; k < kHiddenTriggerIntervals.size(); ++k)
    {
        // Starting from a default row lets one comparison cover the other values along with the
        // interval.
        IntervalPatternRow expected;
        expected.semitones = kHiddenTriggerIntervals[k];
        if (intervals.rows[k] != expected)
            return false;
    }
    return true;
}
