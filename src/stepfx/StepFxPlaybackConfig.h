#pragma once

// What the StepFX page tells a compile about its live bank: the row source, the row count and the traversal flags.
// It holds no view of the step rows themselves: the compile reads them from the model it compiles.
struct StepFxPlaybackConfig
{
    int mode = 1;
    int rowCount = 1;
    bool userDefinedUsesDirection = false;
    int patternFoldStepCount = 0;
    int patternCutStepCount = 0;
    bool perStepDirection = false;
};
