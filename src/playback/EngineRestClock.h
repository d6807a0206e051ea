#pragma once

#include "playback/HostBlockPosition.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// The part of an engine's clock that moves on while the engine is at rest (not playing, nothing sounding or
// waiting), kept apart from the engine. A block keeps its five engines' clocks side by side, so that a host block
// passes its resting engines by reading and writing these few lines instead of a page of each engine. Inline, so
// that the block's code stays on the pages of its callers.
//
// Threads: the audio thread, under the processor lock, except `awake`, which any thread sets when it hands the
// engine something to do, with or without the lock.
struct EngineRestClock
{
    // A block that starts further from where the previous one ended than this, or than the span of a block, means
    // the host jumped (a loop back, a locate). A tempo change inside a block moves the next block's start by less
    // than a block; any jump a musician makes is longer.
    static constexpr double kHostJumpTolerancePpq = 0.01;

    // False only while the engine ended its last block at rest and nothing has woken it since.
    std::atomic<bool> awake{true};
    bool lastHostPlaying = false;
    // Where the last block rendered while the host played ended, so that a jump of the host shows.
    bool previousBlockEndKnown = false;
    double previousBlockEndPpq = 0.0;
    double sampleRate = 44100.0; // the engine's, always finite and positive

    // The engine's sample rate, or 44100 when it is not a usable one.
    void setSampleRate (double rate) { sampleRate = std::isfinite (rate) && rate > 0.0 ? rate : 44100.0; }
    double ppqPerSample (double bpm) const { return bpm / 60.0 / sampleRate; }

    // Whether a block from blockStartPpq to blockEndPpq carries straight on from the last one: always while the host
    // is stopped or nothing is known of the last block.
    bool blockFollowsPreviousOne (bool hostPlaying, double blockStartPpq, double blockEndPpq) const
    {
        if (!previousBlockEndKnown || !hostPlaying)
            return true;

        const double tolerance = std::max (kHostJumpTolerancePpq, blockEndPpq - blockStartPpq);
        return std::abs (blockStartPpq - previousBlockEndPpq) <= tolerance;
    }

    void noteBlockEnd (bool hostPlaying, double blockEndPpq)
    {
        previousBlockEndKnown = hostPlaying;
        previousBlockEndPpq = blockEndPpq;
    }

    // Takes the block in the engine's place when the engine rests and the block changes nothing but this clock: the
    // host plays on at a known tempo from where the last block ended, and an engine at rest would only note where
    // the block ends. Returns false when the engine must render the block itself (a transport edge, a jump, or a
    // stopped host, whose clock the engine runs on at its own tempo).
    bool passOver (const HostBlockPosition& host, int numSamples)
    {
        if (awake.load() || !host.playing || !lastHostPlaying || !(host.bpm > 0.0) || numSamples <= 0)
            return false;

        const double blockStartPpq = host.ppqPosition;
        const double blockEndPpq = blockStartPpq + numSamples * ppqPerSample (host.bpm);
        if (!blockFollowsPreviousOne (true, blockStartPpq, blockEndPpq))
            return false;

        noteBlockEnd (true, blockEndPpq);
        return true;
    }
};
