#pragma once

#include "modulation/VoidPatternModulation.h"
#include "playback/BlockEngine.h"

// The notes a void block sends for the notes it passes through. A note-on's result is stacked under its incoming
// note, so that the note-off ends exactly the note the note-on sounded, even when the modulation or the block's
// shifts changed in between. Message thread, under the processor lock.

// The note sent for an incoming note-on: the note shifted by the modulation's octaves and semitones (the semitone
// shift clamped to -24..24) and the block's void semitone shift (-7..7), clamped to 0..127. It is pushed to the back
// of the incoming note's stack, and the incoming velocity (1..127) is remembered for the note.
int stackVoidNoteOn (BlockEngine& block, int note, int velocity, const VoidPatternModulation& modulation);

// The note sent for an incoming note-off: the oldest note stacked for it, taken off the stack; with none stacked,
// the note under the block's own void shifts.
int unstackVoidNoteOff (BlockEngine& block, int note);
