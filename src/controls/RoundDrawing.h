#pragma once

#include <juce_graphics/juce_graphics.h>

// What the round controls draw with: angles in radians, clockwise from twelve o'clock.
namespace RoundDrawing
{
constexpr float kPi = juce::MathConstants<float>::pi;

// The arc of a circle around a centre, from one angle to another.
inline juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return path;
}
} // namespace RoundDrawing
