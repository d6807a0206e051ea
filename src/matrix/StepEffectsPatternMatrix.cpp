#include "stepfx/StepEffects.h"

// The Pattern Matrix view of the StepFX page: eight modulation rows of the focused pattern.

void StepEffects::togglePatternMatrixOverlay()
{
    switchView (view == patternMatrixView ? stepsView : patternMatrixView);
}

bool StepEffects::handleIncomingMidiCCLearn (int)
{
    return false;
}

void StepEffects::syncPatternMatrixControlsFromModel() {}

void StepEffects::setPatternMatrixControlsVisible (bool) {}
