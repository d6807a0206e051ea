#pragma once

#include "model/PatternState.h"
#include "support/IntervalRows.h"

#include <vector>

namespace velmo::test
{
// A block pattern that compiles into heavy playback, for the processor's real-time test and block benchmark: eight
// sixteenth-note steps, each ratcheting eight times through the even, ruff, swing and free timings, with a
// four-note stack (half of them arpeggiated) and four controller lanes.
inline PatternState busyPatternState()
{
    PatternState state;
    state.intervalPattern.rows = intervalRowsOf ({7, -5, 4, 3, -2, 5, 7, -3});

    auto& settings = state.sequenceSettings;
    for (auto& clockBank : settings.clockBanks)
        clockBank.clockResolutionValue = 5; // sixteenth notes
    settings.stackBanks[0].entries = {{4, false}, {7, false}, {11, true}};
    settings.stackBanks[0].ratchetModeStack = 1;
    settings.stackBanks[1].entries = {{3, true}, {7, true}, {10, true}};
    settings.stackBanks[1].ratchetModeStack = 1;
    settings.stackBanks[1].arpMs = 15;

    std::vector<IntervalEntry> rows (8);
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        auto& row = rows[index];
        row.velocity = 70 + (int) index * 5;
        row.velocityMode = 1;
        row.ratchetCount = 8;
        row.ratchetCountMode = 1;
        row.ratchetTiming = 1 + (int) index % 4;
        row.ratchetTimingMode = 1;
        row.stackBanks = {(int) index % 2, -1, -1, -1};
        row.stackBankModes = {1, 0, 0, 0};
        row.midiCcLaneCount = 4;
        for (int lane = 0; lane < 4; ++lane)
        {
            auto& ccLane = row.ccLanes[(std::size_t) lane];
            ccLane.ccNumber = 20 + lane;
            ccLane.ccShape = lane % 4;
            ccLane.ccShapeMode = 1;
            ccLane.ccValue = ((int) index * 37 + lane * 11) % 128;
            ccLane.ccSlew = 30;
        }
    }

    for (auto& bank : state.stepFx.banks)
    {
        bank.patternEntries = rows;
        bank.patternBankInitialised = true;
        bank.midiCcLaneCount = 4;
        for (int lane = 0; lane < 4; ++lane)
            bank.midiCcLanes[(std::size_t) lane] = {20 + lane, 30};
    }
    state.resetStepFxBankSequenceLayersFromSequenceSettings();
    return state;
}
} // namespace velmo::test
