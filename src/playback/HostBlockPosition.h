#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <limits>

// What the host's play head says about the block being rendered. A field the host leaves out counts as unknown:
// without a musical position the host is treated as stopped (as without a play head), without a tempo the
// engine's own tempo applies, without a bar position the bar grid is found from the position alone.
struct HostBlockPosition
{
    bool playing = false;     // the host plays and reports a usable position
    double ppqPosition = 0.0; // valid while playing
    double bpm = 0.0;         // 0 when unknown or not positive
    int numerator = 4;
    int denominator = 4;
    double lastBarStartPpq = std::numeric_limits<double>::quiet_NaN();
    std::int64_t timeInSamples = -1; // the block's first sample on the host's timeline; -1 when unknown

    // Reads the play head; null, a failed read or a missing position give a stopped host.
    static HostBlockPosition read (const juce::AudioPlayHead* playHead);
};
