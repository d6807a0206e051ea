#pragma once

#include "playback/BlockEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace velmo::test
{
// Renders a block list into a host block the way the processor does, in two passes: first every block publishes
// its view and hands the play head to its five engines; then every block renders its main engine and its bank
// engines A to D in turn, passing by those at rest, into one scratch buffer whose events are copied into the
// block's MIDI.
// Use it as the render callback of an OfflineHost:
//     BlockListRenderer render (host.playHead, blocks);
//     host.renderBlocks (100, render);
class BlockListRenderer
{
public:
    BlockListRenderer (juce::AudioPlayHead& playHeadToUse, std::vector<std::unique_ptr<BlockEngine>>& blocksToRender,
                       size_t scratchBytes = 1 << 18)
        : playHead (playHeadToUse), blocks (blocksToRender)
    {
        scratch.ensureSize (scratchBytes);
    }

    void operator() (juce::AudioBuffer<float>& audio, int numSamples, juce::MidiBuffer& midi)
    {
        for (auto& block : blocks)
        {
            if (block == nullptr)
                continue;
            block->refreshAudioView(); // no pages write these blocks: what they hold is published
            block->forEachEngine ([this] (PlaybackEngine& engine) { engine.setPlayHead (&playHead); });
        }

        const auto host = HostBlockPosition::read (&playHead);
        for (auto& block : blocks)
        {
            if (block == nullptr)
                continue;
            block->forEachEngineToRender (host, numSamples,
                                          [&] (PlaybackEngine& engine)
                                          {
                                              scratch.clear();
                                              engine.processBlock (audio, numSamples, &scratch, host);
                                              midi.addEvents (scratch, 0, numSamples, 0);
                                          });
        }
    }

private:
    juce::AudioPlayHead& playHead;
    std::vector<std::unique_ptr<BlockEngine>>& blocks;
    juce::MidiBuffer scratch;
};
} // namespace velmo::test
