#pragma once

#include <juce_graphics/juce_graphics.h>

// Where pool k's controls go in the cards' area of the Pools view: eight cards in two columns of four, on the grid of
// the MIDI I/O rows, of which the area shows `lines` lines from `firstLine` on (a line no taller than in the 104 px
// lane area). From the right: MIDI out, evaluation, output behaviour; what is left holds the sources button, the input
// rule and, for a Toggle pool, the knob (an empty rectangle otherwise).
struct XYPoolCardLayout
{
    juce::Rectangle<int> sources, inputRule, toggleKnob, outputBehaviour, evaluation, midiOut;
};

XYPoolCardLayout poolCardLayout (juce::Rectangle<int> cardsArea, int pool, bool toggle, int lines = 4,
                                 int firstLine = 0);
