#include "playback/SynthEngine.h"

#include <cmath>

namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
constexpr float kLevelForFullVelocity = 0.25f;
// The level smoothing reaches its target over this many samples.
constexpr float kLevelSmoothingSamples = 256.0f;

bool isMidiNote (int note)
{
    return note >= 0 && note < SynthEngine::kNoteCount;
}

float levelForVelocity (int velocity)
{
    return (float) velocity / 127.0f * kLevelForFullVelocity;
}

// Values come from a settings object another thread edits: keep them in their ranges.
SynthEngine::Settings clampSettings (SynthEngine::Settings s)
{
    s.envelope.attack = juce::jlimit (0.0f, 5.0f, s.envelope.attack);
    s.envelope.decay = juce::jlimit (0.0f, 5.0f, s.envelope.decay);
    s.envelope.sustain = juce::jlimit (0.0f, 1.0f, s.envelope.sustain);
    s.envelope.release = juce::jlimit (0.0f, 10.0f, s.envelope.release);
    s.polyphony = juce::jlimit (1, SynthEngine::kMaxPolyphony, s.polyphony);
    return s;
}

void advanceEnvelope (SynthEngine::Voice& voice)
{
    using Stage = SynthEngine::Stage;
    switch (voice.stage)
    {
    case Stage::attack:
        voice.envelopeValue += voice.attackIncrement;
        if (voice.envelopeValue >= 1.0f)
        {
            voice.envelopeValue = 1.0f;
            voice.stage = voice.decayDecrement > 0.0f ? Stage::decay : Stage::sustain;
        }
        break;
    case Stage::decay:
        voice.envelopeValue -= voice.decayDecrement;
        if (voice.envelopeValue <= voice.sustainLevel)
        {
            voice.envelopeValue = voice.sustainLevel;
            voice.stage = Stage::sustain;
        }
        break;
    case Stage::sustain:
        voice.envelopeValue = voice.sustainLevel;
        break;
    case Stage::release:
        voice.envelopeValue -= voice.releaseDecrement;
        if (voice.envelopeValue <= 0.0f)
        {
            voice.envelopeValue = 0.0f;
            voice.stage = Stage::idle;
        }
        break;
    case Stage::idle:
        voice.envelopeValue = 0.0f;
        break;
    }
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

    const auto current = currentSettings();
    velocity = juce::jlimit (0, 127, velocity);

    const juce::SpinLock::ScopedLockType hold (lock);
    if (sampleRate <= 0.0)
        return;

    auto& slot = voices[(size_t) note];
    // A voice that has gone silent only waits for the next render to be removed; treat
    // it as gone already, so a new note never inherits its tuning or escapes the
    // polyphony limit depending on when the audio thread last ran.
    if (!slot.has_value() || !slot->active)
    {
        if (countActiveVoicesLocked() >= current.polyphony)
            return;

        slot.emplace();
        slot->phaseIncrement = midiNoteToPhaseIncrement (note, sampleRate);
        slot->phase = 0.0;
        slot->note = note;
        slot->level = levelForVelocity (velocity);
        slot->envelopeValue = 0.0f;
        slot->stage = Stage::idle;
    }

    auto& voice = *slot;
    const auto& envelope = current.envelope;
    voice.targetLevel = levelForVelocity (velocity);
    voice.sampleRate = sampleRate;
    voice.envelope = envelope;
    voice.sustainLevel = envelope.sustain;
    voice.attackIncrement = envelope.attack > 0.0f ? (float) (1.0 / (envelope.attack * sampleRate)) : -1.0f;
    voice.decayDecrement =
        envelope.decay > 0.0f ? (float) ((1.0 - envelope.sustain) / (envelope.decay * sampleRate)) : -1.0f;

    if (voice.stage == Stage::release && voice.releaseDecrement <= 0.0f)
        voice.envelopeValue = 0.0f;

    // A retriggered voice climbs again from wherever its envelope is now.
    if (voice.attackIncrement > 0.0f)
    {
        voice.stage = Stage::attack;
    }
    else if (voice.decayDecrement > 0.0f)
    {
        voice.stage = Stage::decay;
        voice.envelopeValue = 1.0f;
    }
    else
    {
        voice.stage = Stage::sustain;
    }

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

    auto& voice = *slot;
    voice.released = true;
    if (voice.stage == Stage::idle)
        return;

    if (voice.envelope.release > 0.0f)
    {
        voice.releaseDecrement = (float) (voice.envelopeValue / (voice.envelope.release * voice.sampleRate));
        voice.stage = Stage::release;
    }
    else
    {
        voice.envelopeValue = 0.0f;
        voice.stage = Stage::idle;
    }
}

void SynthEngine::setNoteVelocity (int note, int velocity)
{
    if (!isMidiNote (note))
        return;

    const juce::SpinLock::ScopedLockType hold (lock);
    auto& slot = voices[(size_t) note];
    if (slot.has_value() && slot->active && !slot->released)
        slot->targetLevel = levelForVelocity (juce::jlimit (1, 127, velocity));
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
            slot->note = note;
        }
    }
}

void SynthEngine::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const auto bufferLength = buffer.getNumSamples();
    startSample = juce::jlimit (0, bufferLength, startSample);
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
    const auto levelStep = (voice.targetLevel - voice.level) / kLevelSmoothingSamples;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        if (voice.level != voice.targetLevel)
        {
            voice.level += levelStep;
            const bool reachedTarget = levelStep > 0.0f   ? voice.level >= voice.targetLevel
                                       : levelStep < 0.0f ? voice.level <= voice.targetLevel
                                                          : true; // a difference too small to divide
            if (reachedTarget)
                voice.level = voice.targetLevel;
        }

        advanceEnvelope (voice);

        const auto value = (float) std::sin (voice.phase) * voice.envelopeValue * voice.level;
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] += value;

        voice.phase += voice.phaseIncrement;
        if (voice.phase > kTwoPi)
            voice.phase = std::fmod (voice.phase, kTwoPi);
    }

    if (voice.released && voice.stage == Stage::idle)
        voice.active = false;
}

std::optional<SynthEngine::Voice> SynthEngine::findVoice (int note) const
{
    if (!isMidiNote (note))
        return std::nullopt;

    const juce::SpinLock::ScopedLockType hold (lock);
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

int SynthEngine::countActiveVoicesLocked() const
{
    int count = 0;
    for (const auto& slot : voices)
        count += slot.has_value() && slot->active ? 1 : 0;
    return count;
}
