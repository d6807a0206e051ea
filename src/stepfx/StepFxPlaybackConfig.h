#pragma once

#include "model/IntervalEntry.h"

#include <vector>

// What the StepFX page tells a compile about its live bank: the row source, the entry lists of the four alternate
// lanes, the row count and the traversal flags.
struct StepFxPlaybackConfig
{
    int mode = 1;
    const std::vector<IntervalEntry>* entries = nullptr;
    const std::vector<IntervalEntry>* alt2Entries = nullptr;
    const std::vector<IntervalEntry>* alt3Entries = nullptr;
    const std::vector<IntervalEntry>* alt4Entries = nullptr;
    int rowCount = 1;
    bool userDefinedUsesDirection = false;
    int patternFoldStepCount = 0;
    int patternCutStepCount = 0;
    bool perStepDirection = false;

    // The lane-1 entries, or an empty list when there are none.
    const std::vector<IntervalEntry>& getEntries() const
    {
        static const std::vector<IntervalEntry> none;
        return entries != nullptr ? *entries : none;
    }
};
