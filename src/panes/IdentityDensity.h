#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// How often each pitch class (C = 0 to B = 11) occurs among notes of any octave.
std::array<int, 12> countPitchClasses (const std::vector<int>& notes);

// The identity strip's colour for a pitch class: red where it occurs as often as is usual for the pattern, darker
// towards purple and black the more often it occurs beyond that; transparent where it does not occur.
juce::Colour identityDensityColour (const std::array<int, 12>& counts, int pitchClass, float alpha);
