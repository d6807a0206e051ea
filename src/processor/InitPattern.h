#pragma once

#include "model/PatternState.h"

// Writes the "Init" pattern into a block's state: the Fundamental and one interval row of +1 (both at their
// defaults otherwise), default StepFX and sequence settings and a fresh runtime state. What names, places and links
// the block (id, type, range, lane, active flag, file, names, uuid, comment, the stored MIDI link) is kept, and so is
// the pattern's MIDI velocity switch. The bank layers are left for the caller to derive from the new settings.
void writeInitPattern (PatternState& state);
