/*
 * Mixes sine voices into an audio buffer, with note calls changing a table that the render call
 * reads. A note-on fills or retriggers the slot of its key, and a note-off only starts the
 * release. Rendering notices when that release has run out and marks the voice inactive; a later
 * render empties the slot. Until prepareToPlay has stored a sample rate, note-ons and bends do
 * nothing.
 */
#include "playback/SynthEngine.h"

#include <cmath>

namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
constexpr float kLevelForFullVelocity = 0.25f;

bool isMidiNote (int note)
{
    return note >= 0 && note < SynthEngine::kNoteCount;
}

float levelForVelocity (int velocity)
{
    // Velocity 127 gives 0.25, so four voices at full level sum to at most 1.0.
    return (float) velocity / 127.0f * kLevelForFullVelocity;
}

// Values come from a settings object another thread edits: keep them in their ranges.
SynthEngine::Settings clampSettings (SynthEngine::Settings s)
{
    s.envelope = VoiceEnvelope::clamp (s.envelope);
    s.polyphony = juce::jlimit (1, SynthEngine::kMaxPolyphony, s.polyphony);
    return s;
}
} // namespace

void SynthEngine::prepareToPlay (double newSampleRate, int /*blockSize*/)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    sampleRate = newSampleRate;
    for (auto& voice : voices)
        voice.reset();
}

double SynthEngine::midiNoteToPhaseIncrement (int note, double rate)
{
    // Twelve notes up doubles the step. Note 69 at 48000 Hz advances 2 pi * 440 / 48000, about
    // 0.0576 radians per sample.
    return kTwoPi * 440.0 * std::pow (2.0, (note - 69) / 12.0) / rate;
}

SynthEngine::Envelope SynthEngine::getEnvelopeParameters() const
{
    return currentSettings().envelope;
}

SynthEngine::Settings SynthEngine::currentSettings() const
{
    return settings ? clampSettings (settings()) : Settings{};
}

void SynthEngine::noteOn (int note, int velocity)
{
    if (!isMidiNote (note))
        return;

    // Read before the lock is taken, so the audio thread never spins while the settings callback
    // runs.
    const auto current = currentSettings();
    velocity = juce::jlimit (0, 127, velocity);

    const juce::SpinLock::ScopedLockType hold (lock);
    // The phase increment divides by the rate, which is 0 until prepareToPlay.
    if (sampleRate <= 0.0)
        return;

    auto& slot = voices[(size_t) note];
    // A voice that has gone silent only waits for the next render to be removed; treat
    // it as gone already, so a new note never inherits its tuning or escapes the
    // polyphony limit depending on when the audio thread last ran.
    if (!slot.has_value() || !slot->active)
    {
        // Voices still fading out count towards the limit. Retriggering a sounding key skips this
        // check, so it works even at full polyphony.
        if (countActiveVoicesLocked() >= current.polyphony)
            return;

        slot.emplace();
        slot->phaseIncrement = midiNoteToPhaseIncrement (note, sampleRate);
        slot->phase = 0.0;
        slot->note = note;
        // Starting at the target level leaves the attack to the envelope alone, with no level
        // glide on top.
        slot->level.current = levelForVelocity (velocity);
    }
    else if (slot->note != note)
    {
        // A glide moved this voice to another note: played again, the note sounds at its own pitch (the phase
        // carries on, so the change does not click).
        slot->phaseIncrement = midiNoteToPhaseIncrement (note, sampleRate);
        slot->note = note;
    }

    auto& voice = *slot;
    voice.level.target = levelForVelocity (velocity);
    // On a retriggered voice the envelope keeps its current value, and the level glides to the new
    // velocity.
    voice.envelope.start (current.envelope, sampleRate);

    voice.active = true;
    voice.released = false;
}

void SynthEngine::noteOff (int note)
{
    if (!isMidiNote (note))
        return;

    const juce::SpinLock::ScopedLockType hold (lock);
    auto& slot = voices[(size_t) note];
    if (!slot.has_value() || !slot->active)
        return;

    // The voice stays active, and keeps counting towards the polyphony, until renderVoice finds
    // its envelope idle.
    slot->released = true;
    slot->envelope.release();
}

void SynthEngine::setNoteVelocity (int note, int velocity)
{
    if (!isMidiNote (note))
        return;

    const juce::SpinLock::ScopedLockType hold (lock);
    auto& slot = voices[(size_t) note];
    // The lower limit is 1, so a velocity change cannot silence a held note; noteOn does accept 0.
    if (slot.has_value() && slot->active && !slot->released)
        slot->level.target = levelForVelocity (juce::jlimit (1, 127, velocity));
}

void SynthEngine::pitchBendTo (int note)
{
    if (!isMidiNote (note))
        return;

    const juce::SpinLock::ScopedLockType hold (lock);
    if (sampleRate <= 0.0)
        return;

    const auto increment = midiNoteToPhaseIncrement (note, sampleRate);
    for (auto& slot : voices)
    {
        if (slot.has_value() && slot->active)
        {
            slot->phaseIncrement = increment;
            // Only the sounding pitch moves. The slot index is still the key that was played, so
            // that key's note-off finds the voice.
            slot->note = note;
        }
    }
}

void SynthEngine::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const auto bufferLength = buffer.getNumSamples();
    startSample = juce::jlimit (0, bufferLength, startSample);
    // Cut to what is left after the start: in a buffer of 512, start 500 with 64 samples renders
    // 12.
    numSamples = juce::jlimit (0, bufferLength - startSample, numSamples);

    const juce::SpinLock::ScopedLockType hold (lock);
    float* const* channels = nullptr;
    auto numChannels = 0;

    for (auto& slot : voices)
    {
        if (!slot.has_value())
            continue;

        if (!slot->active)
        {
            slot.reset();
            continue;
        }

        // Fetched only once a voice needs it, because asking a JUCE buffer for write pointers
        // drops its mark of being cleared.
        if (channels == nullptr && numSamples > 0)
        {
            channels = buffer.getArrayOfWritePointers();
            numChannels = buffer.getNumChannels();
        }
        renderVoice (*slot, channels, numChannels, startSample, numSamples);
    }
}

void SynthEngine::renderVoice (Voice& voice, float* const* channels, int numChannels, int startSample, int numSamples)
{
    // The step is fixed for the whole call, so the level glides linearly to its target.
    const auto levelStep = voice.level.step();

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        voice.level.advance (levelStep);
        voice.envelope.advance();

        const auto value = (float) std::sin (voice.phase) * voice.envelope.value * voice.level.current;
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] += value;

        voice.phase += voice.phaseIncrement;
        // Wrapping keeps the phase small, so the sine stays precise however long the note is held.
        if (voice.phase > kTwoPi)
            voice.phase = std::fmod (voice.phase, kTwoPi);
    }

    // Only marks the voice, as the slot belongs to the caller; the next renderNextBlock empties
    // it.
    if (voice.released && voice.envelope.stage == Stage::idle)
        voice.active = false;
}

std::optional<SynthEngine::Voice> SynthEngine::findVoice (int note) const
{
    if (!isMidiNote (note))
        return std::nullopt;

    const juce::SpinLock::ScopedLockType hold (lock);
    // Returns a copy made under the lock, so the caller can read it while rendering goes on.
    return voices[(size_t) note];
}

int SynthEngine::activeVoiceCount() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return countActiveVoicesLocked();
}

int SynthEngine::voiceCount() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    int count = 0;
    for (const auto& slot : voices)
        count += slot.has_value() ? 1 : 0;
    return count;
}

// The caller must already hold the lock: juce::SpinLock is not re-entrant, so taking it here would
// hang noteOn.
int SynthEngine::countActiveVoicesLocked() const
{
    int count = 0;
    for (const auto& slot : voices)
        count += slot.has_value() && slot->active ? 1 : 0;
    return count;
}
