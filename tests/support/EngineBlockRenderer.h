#pragma once

#include "playback/PlaybackEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace velmo::test
{
// Renders playback engines into a host block the way the processor does: each engine gets the play head, writes its
// events into one scratch buffer, and those are copied into the block's MIDI before the next engine renders.
// Use it as the render callback of an OfflineHost:
//     OfflineHost host (44100.0, 512);
//     EngineBlockRenderer render (host.playHead, {&engine});
//     host.renderBlocks (100, render);
class EngineBlockRenderer
{
public:
    EngineBlockRenderer (juce::AudioPlayHead& playHeadToUse, std::vector<PlaybackEngine*> enginesToRender,
                         size_t scratchBytes = 1 << 18)
        : playHead (playHeadToUse), engines (std::move (enginesToRender))
    {
        scratch.ensureSize (scratchBytes);
    }

    void operator() (juce::AudioBuffer<float>& audio, int numSamples, juce::MidiBuffer& midi)
    {
        for (auto* engine : engines)
            engine->setPlayHead (&playHead);

        for (auto* engine : engines)
        {
            scratch.clear();
            engine->processBlock (audio, numSamples, &scratch);
            midi.addEvents (scratch, 0, numSamples, 0);
        }
    }

private:
    juce::AudioPlayHead& playHead;
    std::vector<PlaybackEngine*> engines;
    juce::MidiBuffer scratch;
};
} // namespace velmo::test
