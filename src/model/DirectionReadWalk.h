#pragma once

#include <juce_core/juce_core.h>

#include <span>
#include <vector>

// The order in which Direction Steps visit positions 0 to positionCount-1, starting at 0, repeats included.
// Forward reads the steps in order, Backward in reverse, Pendulum back and forth without reading the end steps
// twice; Random (only meaningful with one step) reads the first. The walk stops at the first (position, phase)
// state it has seen before, or after max(N + 8, 2 x steps x N + 8) moves. No steps counts as one step of +1.
std::vector<int> walkDirectionRead (int positionCount, std::span<const int> steps, int directionRead);

// A Random Direction Read: every move draws its Direction Step; stops once positionCount positions are produced.
std::vector<int> walkRandomDirectionRead (int positionCount, std::span<const int> steps, juce::Random& random);
