#pragma once

#include "playback/SmoothedLevel.h"
#include "playback/VoiceEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>
#include <optional>

// The standalone application's built-in sine sound: one voice per MIDI note, a sine at the
// note's equal-tempered frequency (A4 = 440 Hz) with an attack-decay-sustain-release
// envelope and a smoothed level.
//
// Notes arrive on the message thread (the engines' stepping timers) while the audio thread
// renders; every operation holds one spin lock for its whole run, so the voice table is
// never changed by one while another runs. The table is fixed: nothing here allocates.
class SynthEngine
{
public:
    static constexpr int kNoteCount = 128;
    static constexpr int kMaxPolyphony = 128;

    using Envelope = VoiceEnvelope::Parameters;
    using Stage = VoiceEnvelope::Stage;

    struct Settings
    {
        Envelope envelope;
        int polyphony = kMaxPolyphony;
    };

    struct Voice
    {
        double phase = 0.0;          // radians
        double phaseIncrement = 0.0; // radians per sample; 0 until the voice is started
        SmoothedLevel level;
        VoiceEnvelope envelope;
        int note = -1; // the note it sounds now (moved by pitchBendTo)
        bool active = false;
        bool released = false;
    };

    // Where the envelope and the polyphony come from (the sampler's synth settings in the
    // standalone application); unset means the defaults. Set by the owner before notes
    // are played; it is called on the thread that plays the notes, outside the lock.
    std::function<Settings()> settings;

    SynthEngine() = default;
    SynthEngine (const SynthEngine&) = delete;
    SynthEngine& operator= (const SynthEngine&) = delete;

    // Stores the rate and removes every voice.
    void prepareToPlay (double sampleRate, int blockSize);

    static double midiNoteToPhaseIncrement (int note, double sampleRate);

    Envelope getEnvelopeParameters() const;

    // Starts or retriggers the note's voice; a new voice beyond the polyphony is refused.
    void noteOn (int note, int velocity);
    void noteOff (int note);
    void setNoteVelocity (int note, int velocity);
    // Retunes every sounding voice to the note (glides); each voice keeps its key.
    void pitchBendTo (int note);

    // Adds every active voice into every channel of the buffer.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    // The voice kept for a note (sounding or waiting to be removed), if any.
    std::optional<Voice> findVoice (int note) const;
    int activeVoiceCount() const;
    int voiceCount() const;

private:
    Settings currentSettings() const;
    int countActiveVoicesLocked() const;
    static void renderVoice (Voice& voice, float* const* channels, int numChannels, int startSample, int numSamples);

    juce::SpinLock lock;
    // Keyed by MIDI note: an empty entry is a note without a voice.
    std::array<std::optional<Voice>, kNoteCount> voices{};
    double sampleRate = 0.0;
};
