#pragma once

#include "model/IntervalEntry.h"
#include "model/IntervalPattern.h"

#include <vector>

// Entry 0 from the Fundamental row (active or not), then one entry per active interval row, in order.
std::vector<IntervalEntry> buildIntervalEntries (const IntervalPattern& pattern);

// The intervals of entries 1 to n-1: the plain list the pitch-class sequence and the step builder walk.
std::vector<int> buildLegacyIntervals (const std::vector<IntervalEntry>& entries);

// With StepFX mode 0 only, copies the StepFX fields of each step row over the matching interval entry;
// the interval, activity, skip/rest, portamento, stack arpeggio override, direction and rest stay.
void mergeIntervalAndStepFxEntries (std::vector<IntervalEntry>& entries,
                                    const std::vector<IntervalEntry>& stepFxEntries, int stepFxMode);
