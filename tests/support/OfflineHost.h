#pragma once

#include "support/FakePlayHead.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace velmo::test
{
// One MIDI event as the host received it, at its absolute sample time since the host started rendering.
struct HostEvent
{
    enum class Kind
    {
        noteOn,
        noteOff, // a note-on with velocity 0 counts as a note-off
        controller,
        pitchWheel,
        other
    };

    std::int64_t sample = 0;
    Kind kind = Kind::other;
    int channel = 1;
    int data1 = 0; // note, controller number or pitch-wheel value (0..16383)
    int data2 = 0; // velocity or controller value; 0 for note-offs and the pitch wheel

    bool operator== (const HostEvent&) const = default;

    static HostEvent noteOn (std::int64_t sample, int note, int velocity, int channel = 1)
    {
        return {sample, Kind::noteOn, channel, note, velocity};
    }
    static HostEvent noteOff (std::int64_t sample, int note, int channel = 1)
    {
        return {sample, Kind::noteOff, channel, note, 0};
    }
    static HostEvent controller (std::int64_t sample, int number, int value, int channel = 1)
    {
        return {sample, Kind::controller, channel, number, value};
    }
    static HostEvent pitchWheel (std::int64_t sample, int value, int channel = 1)
    {
        return {sample, Kind::pitchWheel, channel, value, 0};
    }

    static HostEvent fromMessage (const juce::MidiMessage& message, std::int64_t sample)
    {
        if (message.isNoteOn())
            return noteOn (sample, message.getNoteNumber(), message.getVelocity(), message.getChannel());
        if (message.isNoteOff())
            return noteOff (sample, message.getNoteNumber(), message.getChannel());
        if (message.isController())
            return controller (sample, message.getControllerNumber(), message.getControllerValue(),
                               message.getChannel());
        if (message.isPitchWheel())
            return pitchWheel (sample, message.getPitchWheelValue(), message.getChannel());
        return {sample, Kind::other, message.getChannel(), 0, 0};
    }
};

inline std::ostream& operator<< (std::ostream& stream, const HostEvent& event)
{
    static constexpr const char* kindNames[] = {"on", "off", "cc", "bend", "other"};
    return stream << '{' << event.sample << ' ' << kindNames[(int) event.kind] << " ch" << event.channel << ' '
                  << event.data1 << ' ' << event.data2 << '}';
}

using HostEvents = std::vector<HostEvent>;

// The events of the given kinds, in order.
inline HostEvents eventsOfKind (const HostEvents& events, std::initializer_list<HostEvent::Kind> kinds)
{
    HostEvents result;
    for (const auto& event : events)
        for (const auto kind : kinds)
            if (event.kind == kind)
                result.push_back (event);
    return result;
}

inline HostEvents noteEvents (const HostEvents& events)
{
    return eventsOfKind (events, {HostEvent::Kind::noteOn, HostEvent::Kind::noteOff});
}

// The note-ons and note-offs on one channel, in order.
inline HostEvents notesOnChannel (const HostEvents& events, int channel)
{
    HostEvents result;
    for (const auto& event : noteEvents (events))
        if (event.channel == channel)
            result.push_back (event);
    return result;
}

// The events whose sample time lies in [from, to).
inline HostEvents eventsBetween (const HostEvents& events, std::int64_t from, std::int64_t to)
{
    HostEvents result;
    for (const auto& event : events)
        if (event.sample >= from && event.sample < to)
            result.push_back (event);
    return result;
}

// The notes still sounding after the events: note-ons without a later note-off, as (channel, note) with a count.
inline std::map<std::pair<int, int>, int> soundingNotes (const HostEvents& events)
{
    std::map<std::pair<int, int>, int> sounding;
    for (const auto& event : events)
    {
        const auto key = std::make_pair (event.channel, event.data1);
        if (event.kind == HostEvent::Kind::noteOn)
            ++sounding[key];
        else if (event.kind == HostEvent::Kind::noteOff && sounding[key] > 0)
            --sounding[key];
    }
    for (auto it = sounding.begin(); it != sounding.end();)
        it = it->second == 0 ? sounding.erase (it) : std::next (it);
    return sounding;
}

// The same events in the same order, each at most `tolerance` samples from where it is expected.
inline ::testing::AssertionResult sameEventsWithin (const HostEvents& actual, const HostEvents& expected,
                                                    std::int64_t tolerance = 1)
{
    const auto count = std::min (actual.size(), expected.size());
    for (size_t index = 0; index < count; ++index)
    {
        auto a = actual[index];
        const auto& e = expected[index];
        const bool closeEnough = std::llabs (a.sample - e.sample) <= tolerance;
        a.sample = e.sample;
        if (!closeEnough || !(a == e))
            return ::testing::AssertionFailure() << "event " << index << " is " << actual[index] << ", expected " << e
                                                 << " (within " << tolerance << " samples)";
    }
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " events, expected " << expected.size()
               << "; first extra: " << (actual.size() > count ? actual[count] : expected[count]);
    return ::testing::AssertionSuccess();
}

// An offline host: renders blocks of a fixed size one after another, moves its FakePlayHead on by each block (when
// it plays) and collects every MIDI event the rendered code writes, with absolute sample times.
//
// What one block renders is a callback, so that one engine, a list of engines, the coordinator's blocks or the
// whole processor can be driven alike:
//     void render (juce::AudioBuffer<float>& audio, int numSamples, juce::MidiBuffer& midi)
// The host clears `midi` and the audio before each call; a callback that stands for a processor may add the
// block's incoming MIDI to `midi` before it processes it. Whatever `midi` holds afterwards is the block's output.
// Change the play head (tempo, position, playing) between calls to render a tempo change, a stop or a jump.
class OfflineHost
{
public:
    explicit OfflineHost (double sampleRateToUse = 44100.0, int blockSizeToUse = 512, size_t midiBytes = 1 << 18)
        : sampleRate (sampleRateToUse), blockSize (blockSizeToUse), audio (2, blockSizeToUse)
    {
        midi.ensureSize (midiBytes);
    }

    FakePlayHead playHead; // playing from quarter note 0 at 120 BPM in 4/4 until a test says otherwise
    bool collectEvents = true;

    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    std::int64_t getSamplePosition() const { return samplePosition; }
    std::int64_t getBlocksRendered() const { return blocksRendered; }

    template <typename RenderBlock>
    void renderBlock (RenderBlock&& render)
    {
        midi.clear();
        audio.clear();
        render (audio, blockSize, midi);

        if (collectEvents)
            for (const auto metadata : midi)
                events.push_back (
                    HostEvent::fromMessage (metadata.getMessage(), samplePosition + metadata.samplePosition));

        samplePosition += blockSize;
        ++blocksRendered;
        playHead.advance (blockSize, sampleRate);
    }

    template <typename RenderBlock>
    void renderBlocks (int count, RenderBlock&& render)
    {
        for (int block = 0; block < count; ++block)
            renderBlock (render);
    }

    // Whole blocks until the host has rendered at least `sample` samples.
    template <typename RenderBlock>
    void renderUntil (std::int64_t sample, RenderBlock&& render)
    {
        while (samplePosition < sample)
            renderBlock (render);
    }

    // The host plays on for `count` blocks without calling the plug-in (as one does while it loads a state into it, or
    // while the plug-in is bypassed): its timeline moves on, and what it sent meanwhile never reaches the plug-in.
    void playOnWithout (int count)
    {
        for (int block = 0; block < count; ++block)
        {
            samplePosition += blockSize;
            playHead.advance (blockSize, sampleRate);
        }
    }

    const HostEvents& getEvents() const { return events; }
    HostEvents takeEvents() { return std::exchange (events, {}); }
    const juce::MidiBuffer& getLastBlockMidi() const { return midi; }
    juce::AudioBuffer<float>& getAudio() { return audio; }

private:
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    HostEvents events;
    std::int64_t samplePosition = 0;
    std::int64_t blocksRendered = 0;
};
} // namespace velmo::test
