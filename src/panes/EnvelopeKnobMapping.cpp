/*
 * Converts envelope times and sustain levels to knob positions and back, and words them as labels;
 * the time label applies the same square law as secondsFromPosition, so label and value agree.
 */
#include "panes/EnvelopeKnobMapping.h"

#include <cmath>
#include <cstdio>

namespace EnvelopeKnobMapping
{
int positionFromSeconds (float seconds, float fullScaleMs)
{
    const double ms = (double) seconds * 1000.0;
    // The negated test also catches NaN, which would pass a plain ms <= 0 check.
    if (!(ms > 0.0) || fullScaleMs <= 0.0f)
        return 0;

    // The square root inverts the square law: 750 ms of 3000 is a quarter of the scale and lands
    // on 50.
    return juce::jlimit (0, 100, (int) std::lround (std::sqrt (ms / (double) fullScaleMs) * 100.0));
}

float secondsFromPosition (int position, float fullScaleMs)
{
    const float t = juce::jlimit (0.0f, 1.0f, (float) position / 100.0f);
    return fullScaleMs * t * t / 1000.0f;
}

int positionFromSustain (float level)
{
    return (int) std::lround ((double) level * 100.0);
}

float sustainFromPosition (int position)
{
    return juce::jlimit (0.0f, 1.0f, (float) position / 100.0f);
}

juce::String envelopeTimeLabel (int position, float fullScaleMs)
{
    const double t = juce::jlimit (0.0, 1.0, (double) position / 100.0);
    const double ms = (double) fullScaleMs * t * t;
    if (ms < 0.5)
        return "0";
    if (ms < 1000.0)
        return juce::String ((int) std::lround (ms));

    const double seconds = ms / 1000.0;
    if (ms < 2000.0)
        return juce::String (seconds, 1) + "s";

    char text[32];
    // %.6g drops trailing zeros, so 2430 ms reads "2.43s" and 5000 ms "5s".
    std::snprintf (text, sizeof (text), "%.6g", seconds);
    return juce::String (text) + "s";
}

juce::String sustainLabel (int position)
{
    return juce::String (position) + "%";
}
} // namespace EnvelopeKnobMapping
