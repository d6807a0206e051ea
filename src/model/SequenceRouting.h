#pragma once

#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"

// The one rule that picks banks and the root for a played note, shared by the compiler, the engine set-up,
// the step builder and the sequence page.

// Direction Bank 0 to 3 for a played note; a negative note takes the global bank.
int resolveDirectionBankForNote (const SequenceSettings& settings, int note);

// Clock Bank 0 to 3 for a played note; the runtime state is not consulted.
int resolveClockBankForNote (const SequenceSettings& settings, const PatternRuntimeState& runtime, int note);

// Stack bank 0 to 11 that applies when no step slot does: the global stack bank when set, else the selected one.
int resolveDefaultStackBank (const SequenceSettings& settings);

// Pitch class 0 to 11 the steps are built from: the MIDI Transpose root, or the Fundamental under Fixed.
int resolveRootPitchClass (const SequenceSettings& settings, const PatternRuntimeState& runtime);
