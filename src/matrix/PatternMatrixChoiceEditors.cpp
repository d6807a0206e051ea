#include "stepfx/StepEffects.h"

// The "Choose" pop-ups of Oct Shift and Alternate Knob rows; until they are built the button opens nothing.

void StepEffects::showPatternMatrixOctShiftChoicesEditor (int) {}

void StepEffects::showPatternMatrixAlternateChoicesEditor (int) {}
