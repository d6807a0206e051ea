#pragma once

// The attack-decay-sustain-release envelope of one sounding voice, stepped once per output sample. The sine
// synthesiser's voices and the sample player's voices run the same one.
struct VoiceEnvelope
{
    static constexpr float kMaxAttackSeconds = 5.0f;
    static constexpr float kMaxDecaySeconds = 5.0f;
    static constexpr float kMaxReleaseSeconds = 10.0f;

    // Times in seconds, sustain as a level 0..1.
    struct Parameters
    {
        float attack = 0.005f;
        float decay = 0.1f;
        float sustain = 1.0f;
        float release = 0.25f;
    };

    enum class Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    // Keeps each value in its range; a value that is not a number becomes 0.
    static Parameters clamp (Parameters parameters);

    // Starts the envelope, or retriggers it: it climbs again from wherever it is now.
    void start (const Parameters& newParameters, double newSampleRate);
    // Falls from the current value to 0 over the release time, or at once without one.
    void release();
    // One output sample's step.
    void advance();

    Parameters parameters; // copied at start
    double sampleRate = 0.0;
    Stage stage = Stage::idle;
    float value = 0.0f;
    float sustainLevel = 0.0f;
    float attackIncrement = 0.0f; // -1 without attack
    float decayDecrement = 0.0f;  // -1 without decay
    float releaseDecrement = 0.0f;
};
