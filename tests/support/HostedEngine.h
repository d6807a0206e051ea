#pragma once

#include "playback/PlaybackEngine.h"
#include "support/EngineBlockRenderer.h"
#include "support/OfflineHost.h"

#include <memory>

namespace velmo::test
{
// One engine set up as the plug-in sets it up (MIDI output, prepared, the processor's last note-on position as its
// restart anchor), played by an OfflineHost whose play head starts playing at quarter note 0, 120 BPM, 4/4.
struct HostedEngine
{
    explicit HostedEngine (double sampleRate = 44100.0, int blockSize = 512)
        : host (sampleRate, blockSize), render (host.playHead, {engine.get()})
    {
        engine->enableMidiOutput (true);
        engine->prepareToPlay (sampleRate, blockSize);
        engine->lastNoteOnPpqSource = &lastNoteOnPpq;
    }

    void renderBlocks (int count) { host.renderBlocks (count, render); }
    void renderUntil (std::int64_t sample) { host.renderUntil (sample, render); }

    // The events collected so far whose sample time lies before `end`.
    HostEvents eventsBefore (std::int64_t end) const { return eventsBetween (host.getEvents(), 0, end); }

    // Quarter notes of the play head at the host's current sample position (what the processor would record as a
    // note's position had the note arrived at the start of the next block).
    double currentPpq() const { return *host.playHead.ppqPosition; }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
    double lastNoteOnPpq = -1.0;
    OfflineHost host;
    EngineBlockRenderer render;
};
} // namespace velmo::test
