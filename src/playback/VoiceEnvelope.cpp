/*
 * Moves a level along straight lines, one addition or subtraction per sample. Starting works out
 * the attack and decay steps from times and sample rate, while the release step has to wait for
 * the release itself, since it depends on the level reached by then. Advancing applies the current
 * stage's step and switches stage when its limit is met.
 */
#include "playback/VoiceEnvelope.h"

#include <juce_core/juce_core.h>

#include <cmath>

VoiceEnvelope::Parameters VoiceEnvelope::clamp (Parameters parameters)
{
    // A value that is not a number would pass through every comparison below.
    const auto clampValue = [] (float value, float maximum)
    { return std::isfinite (value) ? juce::jlimit (0.0f, maximum, value) : 0.0f; };

    parameters.attack = clampValue (parameters.attack, kMaxAttackSeconds);
    parameters.decay = clampValue (parameters.decay, kMaxDecaySeconds);
    parameters.sustain = clampValue (parameters.sustain, 1.0f);
    parameters.release = clampValue (parameters.release, kMaxReleaseSeconds);
    return parameters;
}

void VoiceEnvelope::start (const Parameters& newParameters, double newSampleRate)
{
    parameters = newParameters;
    sampleRate = newSampleRate;
    sustainLevel = parameters.sustain;
    // An attack of 0.005 s at 48000 Hz takes 240 samples, so each adds 1/240. The -1 fails the ">
    // 0" tests, which skips the stage.
    attackIncrement = parameters.attack > 0.0f ? (float) (1.0 / (parameters.attack * sampleRate)) : -1.0f;
    // With sustain at 1 the step comes out as 0, so decay is skipped then too.
    decayDecrement =
        parameters.decay > 0.0f ? (float) ((1.0 - parameters.sustain) / (parameters.decay * sampleRate)) : -1.0f;

    // A release with nothing left to fall from starts again from silence.
    if (stage == Stage::release && releaseDecrement <= 0.0f)
        value = 0.0f;

    if (attackIncrement > 0.0f)
    {
        stage = Stage::attack;
    }
    else if (decayDecrement > 0.0f)
    {
        stage = Stage::decay;
        value = 1.0f;
    }
    else
    {
        // The value is left alone here; the next advance sets it to the sustain level.
        stage = Stage::sustain;
    }
}

void VoiceEnvelope::release()
{
    if (stage == Stage::idle)
        return;

    if (parameters.release > 0.0f)
    {
        // Scaled by the current value, so a fall from any level takes the whole release time: 0.5
        // over 0.25 s at 48000 Hz is 0.5 / 12000 per sample.
        releaseDecrement = (float) (value / (parameters.release * sampleRate));
        stage = Stage::release;
    }
    else
    {
        value = 0.0f;
        stage = Stage::idle;
    }
}

void VoiceEnvelope::advance()
{
    switch (stage)
    {
    case Stage::attack:
        value += attackIncrement;
        if (value >= 1.0f)
        {
            value = 1.0f;
            stage = decayDecrement > 0.0f ? Stage::decay : Stage::sustain;
        }
        break;
    case Stage::decay:
        value -= decayDecrement;
        // Steps rarely land exactly on the sustain level, so an overshoot is pulled back to it.
        if (value <= sustainLevel)
        {
            value = sustainLevel;
            stage = Stage::sustain;
        }
        break;
    case Stage::sustain:
        value = sustainLevel;
        break;
    case Stage::release:
        value -= releaseDecrement;
        if (value <= 0.0f)
        {
            value = 0.0f;
            stage = Stage::idle;
        }
        break;
    case Stage::idle:
        value = 0.0f;
        break;
    }
}
