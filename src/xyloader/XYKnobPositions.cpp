/*
 * Fits a knob's slider to a number of choices.
 */
#include "xyloader/XYKnobPositions.h"

#include "controls/CircleKnob.h"

#include <algorithm>

void setKnobPositions (CircleKnob& knob, int positionCount, int position)
{
    const bool choosable = positionCount >= 2;
    const int last = choosable ? positionCount : 2;
    knob.slider.setRange (1.0, (double) last, 1.0);
    // Set after the range, since a slider limits its value to the range it has.
    knob.slider.setValue (choosable ? (double) std::clamp (position, 1, last) : 1.0, juce::dontSendNotification);
    knob.setInteractive (choosable);
    knob.repaint();
}
