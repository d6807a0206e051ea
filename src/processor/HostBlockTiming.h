#pragma once

#include "playback/HostBlockPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The processor's view of the host's time for one audio block, over the play-head adapter the engines read too
// (HostBlockPosition): the tempo the block runs at and, while the host plays, where each sample falls in quarter
// notes.
struct HostBlockTiming
{
    HostBlockPosition host;    // what the play head said; a stopped host without one
    double tempo = 120.0;      // the host's tempo when it gives one above 0, else the preset tempo
    double ppqPerSample = 0.0; // 0 when the tempo or the sample rate is not positive

    static HostBlockTiming read (const juce::AudioPlayHead* playHead, double presetTempo, double sampleRate);

    // The host position of a sample of the block, in quarter notes; -1 unless the host plays at a known position.
    double ppqAtSample (int samplePosition) const;
};
