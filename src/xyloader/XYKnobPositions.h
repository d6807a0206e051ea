#pragma once

class CircleKnob;

// Sets a knob that picks one of `positionCount` things (1-based) to `position`, without notification. A slider
// cannot have a range whose ends meet, so with one position or none the knob spans 1..2 at 1 and is made
// non-interactive: its veil says there is nothing to choose.
void setKnobPositions (CircleKnob& knob, int positionCount, int position);
