#pragma once

#include <juce_core/juce_core.h>

// The settings pane's envelope knobs move 0..100 along a square law over a full scale of 3000 ms (attack, decay) or
// 5000 ms (release), so the low end, where small times matter, gets most of the travel.
namespace EnvelopeKnobMapping
{
inline constexpr float kAttackDecayFullScaleMs = 3000.0f;
inline constexpr float kReleaseFullScaleMs = 5000.0f;

// The knob position (0..100) that shows a time in seconds.
int positionFromSeconds (float seconds, float fullScaleMs);

// The time in seconds a knob position stands for.
float secondsFromPosition (int position, float fullScaleMs);

// The sustain knob: its position from a level and back.
int positionFromSustain (float level);
float sustainFromPosition (int position);

// "0", milliseconds without a unit below one second ("750"), else seconds with "s" ("1.9s", "2.43s", "5s").
juce::String envelopeTimeLabel (int position, float fullScaleMs);
juce::String sustainLabel (int position);
} // namespace EnvelopeKnobMapping
