#include "processor/StandaloneSampler.h"

#include <cmath>

namespace
{
constexpr float kLevelForFullVelocity = 0.5f;
// A fast fade takes the level down by this much per sample: silent within 96 samples from full level.
constexpr float kFastFadeStep = 1.0f / 96.0f;

bool isMidiNote (int note)
{
    return note >= 0 && note <= 127;
}

float levelForVelocity (int velocity)
{
    return (float) juce::jlimit (0, 127, velocity) / 127.0f * kLevelForFullVelocity;
}

// Only a sample that can actually be played starts a voice: two frames to interpolate between and a real rate.
bool isPlayable (const StandaloneSampler::SampleData* data)
{
    return data != nullptr && data->buffer.getNumChannels() > 0 && data->buffer.getNumSamples() > 1 &&
           std::isfinite (data->sampleRate) && data->sampleRate > 0.0;
}
} // namespace

StandaloneSampler::StandaloneSampler()
{
    // Only these two: nothing else is offered to the user, and nothing else is linked.
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
}

//======================================================================================================================
// Settings

SynthEngine::Settings StandaloneSampler::getSynthSettings() const
{
    return {VoiceEnvelope::clamp (synthEnvelope.load()), juce::jlimit (1, kMaxSynthPolyphony, synthPolyphony.load())};
}

void StandaloneSampler::pushEvent (const Event& event)
{
    if (!eventFifo.push (event))
        droppedEvents.fetch_add (1, std::memory_order_relaxed);
}

StandaloneSamplerPort::Source StandaloneSampler::getSource() const
{
    return source.load();
}

bool StandaloneSampler::hasSample() const
{
    return slot.hasSample.load();
}

int StandaloneSampler::getFundamental() const
{
    return juce::jlimit (0, 127, fundamental.load());
}

int StandaloneSampler::currentSamplePolyphony() const
{
    return juce::jlimit (1, kMaxVoices, samplePolyphony.load());
}

//======================================================================================================================
// Audio thread

void StandaloneSampler::prepareToPlay (double sampleRate, int /*blockSize*/)
{
    outputSampleRate = sampleRate;
    for (auto& voice : voices)
    {
        endVoice (voice);
        voice.envelope = VoiceEnvelope{};
        voice.envelope.sampleRate = sampleRate;
    }

    // Emptied from the reading side, so a push that runs at the same moment stays consistent.
    Event discarded;
    for (int pending = eventFifo.size(); pending > 0 && eventFifo.pop (discarded); --pending)
    {
    }
}

double StandaloneSampler::ratioFor (int note, int noteFundamental, double sourceRate) const
{
    return std::pow (2.0, (note - noteFundamental) / 12.0) * sourceRate / outputSampleRate;
}

void StandaloneSampler::drainEvents()
{
    // Only what is queued now: a sender that keeps pushing cannot hold the audio thread here.
    Event event;
    for (int pending = eventFifo.size(); pending > 0 && eventFifo.pop (event); --pending)
        applyEvent (event);
}

void StandaloneSampler::applyEvent (const Event& event)
{
    switch (event.type)
    {
    case noteOnEvent:
        startNote (event);
        break;
    case noteOffEvent:
        releaseNote (event);
        break;
    case retuneEvent:
        retune (event);
        break;
    case newFundamentalEvent:
        changeFundamental (event);
        break;
    case allNotesOffEvent:
        fadeOutAll();
        break;
    case velocityChangeEvent:
        changeVelocity (event);
        break;
    default:
        break;
    }
}

StandaloneSampler::Voice& StandaloneSampler::allocateVoice()
{
    const auto usable = currentSamplePolyphony();
    Voice* oldest = nullptr;
    for (int i = 0; i < usable; ++i)
    {
        auto& voice = voices[(size_t) i];
        if (!voice.active)
            return voice;

        if (oldest == nullptr || voice.age < oldest->age)
            oldest = &voice;
    }
    return *oldest;
}

void StandaloneSampler::startNote (const Event& event)
{
    if (!isMidiNote (event.note) || outputSampleRate <= 0.0)
        return;

    // Copying the pointer only counts a reference: nothing is allocated or freed while the lock is held.
    std::shared_ptr<const SampleData> data;
    {
        const juce::SpinLock::ScopedLockType hold (slot.slotLock);
        if (isPlayable (slot.sample.get()))
            data = slot.sample;
    }
    if (data == nullptr)
        return;

    sampleEnvelope.tryLoad (lastSampleEnvelope);
    const auto envelope = VoiceEnvelope::clamp (lastSampleEnvelope);
    const auto noteFundamental = juce::jlimit (0, 127, event.fundamental);

    auto& voice = allocateVoice();
    voice.increment = ratioFor (event.note, noteFundamental, data->sampleRate);
    // The replaced reference is never the last one: the slot or the graveyard still holds that sample.
    voice.sample = std::move (data);
    voice.source = event.source;
    voice.note = event.note;
    voice.fundamental = noteFundamental;
    voice.position = 0.0;
    voice.level.current = levelForVelocity (event.velocity);
    voice.level.target = voice.level.current;
    voice.envelope = VoiceEnvelope{};
    voice.envelope.start (envelope, outputSampleRate);

    voice.active = true;
    voice.released = false;
    voice.fastFade = false;
    voice.age = ++voiceCounter;
}

void StandaloneSampler::releaseNote (const Event& event)
{
    for (auto& voice : voices)
    {
        if (!voice.active || voice.released || voice.source != event.source || voice.note != event.note)
            continue;

        voice.released = true;
        voice.envelope.release();
    }
}

void StandaloneSampler::retune (const Event& event)
{
    if (!isMidiNote (event.note))
        return;

    for (auto& voice : voices)
    {
        if (!voice.active || voice.sample == nullptr || voice.source != event.source)
            continue;

        voice.note = event.note;
        voice.increment = ratioFor (voice.note, voice.fundamental, voice.sample->sampleRate);
    }
}

void StandaloneSampler::changeFundamental (const Event& event)
{
    const auto newFundamental = juce::jlimit (0, 127, event.fundamental);
    for (auto& voice : voices)
    {
        if (!voice.active || voice.sample == nullptr)
            continue;

        voice.fundamental = newFundamental;
        voice.increment = ratioFor (voice.note, voice.fundamental, voice.sample->sampleRate);
    }
}

void StandaloneSampler::fadeOutAll()
{
    for (auto& voice : voices)
        startFastFade (voice);
}

void StandaloneSampler::changeVelocity (const Event& event)
{
    for (auto& voice : voices)
        if (voice.active && !voice.released && voice.source == event.source && voice.note == event.note)
            voice.level.target = levelForVelocity (event.velocity);
}

void StandaloneSampler::renderNextBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (outputSampleRate <= 0.0)
        return;

    drainEvents();

    // Voices beyond a lowered polyphony fade out quickly instead of stopping with a click.
    for (int i = currentSamplePolyphony(); i < kMaxVoices; ++i)
        startFastFade (voices[(size_t) i]);

    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();

    for (auto& voice : voices)
        if (voice.active && voice.sample != nullptr)
            renderVoice (voice, channels, numChannels, numSamples);
}

void StandaloneSampler::renderVoice (Voice& voice, float* const* channels, int numChannels, int numSamples)
{
    const auto& data = *voice.sample;
    const auto numFrames = data.buffer.getNumSamples();
    const float* left = data.buffer.getReadPointer (0);
    const float* right = data.buffer.getReadPointer (data.buffer.getNumChannels() > 1 ? 1 : 0);

    // The step is fixed for the whole block, so the level glides linearly.
    const auto levelStep = voice.fastFade ? -kFastFadeStep : voice.level.step();

    for (int i = 0; i < numSamples; ++i)
    {
        if (voice.fastFade)
            voice.level.current = juce::jmax (0.0f, voice.level.current + levelStep);
        else
            voice.level.advance (levelStep);

        // Compared as a double first: a huge increment must not overflow the frame index.
        const auto frameFloor = std::floor (voice.position);
        if (frameFloor + 1.0 >= (double) numFrames)
        {
            endVoice (voice);
            return;
        }

        voice.envelope.advance();

        const auto frame = (int) frameFloor;
        const auto fraction = (float) (voice.position - frameFloor);
        const auto leftValue = left[frame] + fraction * (left[frame + 1] - left[frame]);
        const auto rightValue = right[frame] + fraction * (right[frame + 1] - right[frame]);
        const auto gain = voice.envelope.value * voice.level.current;
        const auto leftOut = leftValue * gain;
        const auto rightOut = rightValue * gain;

        if (numChannels >= 2)
        {
            channels[0][i] += leftOut;
            channels[1][i] += rightOut;
            const auto middle = (leftOut + rightOut) * 0.5f;
            for (int channel = 2; channel < numChannels; ++channel)
                channels[channel][i] += middle;
        }
        else if (numChannels == 1)
        {
            channels[0][i] += (leftOut + rightOut) * 0.5f;
        }

        voice.position += voice.increment;

        if ((voice.fastFade && voice.level.current <= 0.0f) || (voice.released && voice.envelope.stage == Stage::idle))
        {
            endVoice (voice);
            return;
        }
    }
}

void StandaloneSampler::startFastFade (Voice& voice)
{
    if (!voice.active)
        return;

    voice.level.target = 0.0f;
    voice.released = true;
    voice.fastFade = true;
}

void StandaloneSampler::endVoice (Voice& voice)
{
    voice.active = false;
    // Safe on the audio thread: while a voice holds a sample, the slot or the graveyard holds it too, and only the
    // message thread drops those. Letting go here lets the next sweep free a replaced sample.
    voice.sample.reset();
}

int StandaloneSampler::activeVoiceCount() const
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;
    return count;
}
