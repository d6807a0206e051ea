#pragma once

#include "model/PatternState.h"
#include "support/WorstCasePattern.h"

#include <vector>

// The patterns the compile-time benchmarks measure: the "Init" pattern, a typical working pattern and the
// worst case for the step builder.
namespace velmo::bench
{
inline PatternState patternOf (const std::vector<int>& intervals)
{
    PatternState state;
    for (int semitones : intervals)
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        state.intervalPattern.rows.push_back (row);
    }
    return state;
}

// The "Init" pattern: Fundamental 0 and one row of +1, default settings.
inline PatternState initPattern()
{
    return patternOf ({1});
}

// Twelve rows with a StepFX row each (velocities, ratchets, two stack slots stepping through), three-note stacks
// in Stay and Reach, and four filled banks.
inline PatternState typicalPattern()
{
    auto state = patternOf ({7, -5, 4, 3, -2, 5, 7, -3, 2, 4, -7, 1});
    auto& settings = state.sequenceSettings;
    settings.stackBanks[0].entries = {{2, false}, {4, false}, {12, true}};
    settings.stackBanks[1].entries = {{1, false}, {-1, false}, {7, true}};
    settings.stackBanks[1].method = 1;
    settings.stackBanks[2].entries = {{3, true}, {7, true}, {10, true}};

    std::vector<IntervalEntry> rows (12);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = rows[i];
        row.velocity = 60 + (int) i * 5;
        row.velocityMode = i % 3 == 0 ? 2 : 1;
        row.ratchetCount = 1 + (int) i % 4;
        row.ratchetCountMode = 1;
        row.stackBankCount = 2;
        row.stackBanks = {(int) i % 3, ((int) i + 1) % 3, -1, -1};
        row.stackBankModes = {1, 1, 0, 0};
        row.midiCcLaneCount = 2;
    }
    for (auto& bank : state.stepFx.banks)
    {
        bank.patternEntries = rows;
        bank.patternBankInitialised = true;
    }
    state.resetStepFxBankSequenceLayersFromSequenceSettings();
    return state;
}

// Unison under Fill, read by a Pendulum of eight Direction Steps.
inline PatternState worstCase()
{
    return velmo::test::worstCasePattern();
}
} // namespace velmo::bench
