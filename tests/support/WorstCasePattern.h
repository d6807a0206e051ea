#pragma once

#include "model/PatternState.h"

namespace velmo::test
{
// The step builder's worst case: unison (one row of 0) under Fill, read by a Pendulum of eight Direction Steps. Its
// compile takes a quarter of a second on a quiet machine, and its steps are many.
inline PatternState worstCasePattern()
{
    PatternState state;
    IntervalPatternRow row;
    row.semitones = 0;
    state.intervalPattern.rows.push_back (row);
    auto& bank = state.sequenceSettings.directionBanks[0];
    bank.loopState = 2;
    bank.directionState = 2;
    bank.stepKnobCount = 8;
    return state;
}
} // namespace velmo::test
