/*
 * Settles one block's tempo and turns it into a step per sample, from which ppqAtSample() places
 * events inside the block.
 */
#include "processor/HostBlockTiming.h"

#include <cmath>

[[gnu::hot]] HostBlockTiming HostBlockTiming::read (const juce::AudioPlayHead* playHead, double presetTempo,
                                                    double sampleRate)
{
    HostBlockTiming timing;
    timing.host = HostBlockPosition::read (playHead);
    timing.tempo = timing.host.bpm > 0.0 ? timing.host.bpm : presetTempo;

    // At 120 bpm and 48000 Hz this gives 120 / 60 / 48000, so 24000 samples span one quarter note.
    if (std::isfinite (timing.tempo) && timing.tempo > 0.0 && std::isfinite (sampleRate) && sampleRate > 0.0)
        timing.ppqPerSample = timing.tempo / 60.0 / sampleRate;
    return timing;
}

double HostBlockTiming::ppqAtSample (int samplePosition) const
{
    if (!host.playing)
        return -1.0;
    return host.ppqPosition + samplePosition * ppqPerSample;
}
