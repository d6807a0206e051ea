#pragma once

// What a playback engine needs of the standalone application's sample player: a note queue and the three
// settings that decide whether a note goes to the sample or to the sine synthesiser. The sampler implements it;
// the engines only hold a pointer, so playback never depends on the processor.
class StandaloneSamplerPort
{
public:
    enum class Source
    {
        sine = 0,
        sample = 1
    };

    enum EventType
    {
        noteOnEvent = 0,
        noteOffEvent = 1,
        retuneEvent = 2,
        newFundamentalEvent = 3,
        allNotesOffEvent = 4,
        velocityChangeEvent = 5
    };

    // One note event. Note-offs, retunes and velocity changes only touch voices started by the same source.
    struct Event
    {
        int type = noteOnEvent;
        const void* source = nullptr; // opaque identity of the sending engine
        int note = -1;
        int velocity = 100;
        int fundamental = 60; // note-on: the note the sample plays at its own pitch; type 3: the new one
    };

    virtual ~StandaloneSamplerPort() = default;

    // Queues one event for the audio thread; a full queue drops it.
    virtual void pushEvent (const Event& event) = 0;

    virtual Source getSource() const = 0;
    virtual bool hasSample() const = 0;
    virtual int getFundamental() const = 0;

    // Notes go to the sample player only while it is the chosen source and holds a sample.
    bool playsSample() const { return getSource() == Source::sample && hasSample(); }
};
