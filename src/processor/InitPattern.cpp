/*
 * Overwrites whole members with fresh values, so earlier rows, StepFX edits and runtime progress
 * do not carry over.
 */
#include "processor/InitPattern.h"

void writeInitPattern (PatternState& state)
{
    auto& pattern = state.intervalPattern;
    pattern.fundamental = IntervalPatternRow{};
    IntervalPatternRow row;
    row.semitones = 1;
    pattern.rows.assign (1, row);

    state.stepFx = StepFxPattern{};
    state.sequenceSettings = SequenceSettings{};
    state.runtimeState = PatternRuntimeState{};
}
