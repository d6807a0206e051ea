#pragma once

#include "support/OfflineHost.h"
#include "support/vst3/Rendering.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmo::test
{
// A loaded instance played by an offline host from quarter note 0: the notes a test sends go in with the next
// rendered block. Prepared on construction, released on destruction. The plug-in is told it renders in real time
// unless asked otherwise.
class HostedPlugin
{
public:
    using Rendering = velmo::test::Rendering;

    HostedPlugin (juce::AudioPluginInstance& pluginToPlay, double sampleRate, int blockSize,
                  Rendering rendering = Rendering::realTime)
        : plugin (pluginToPlay), host (sampleRate, blockSize)
    {
        plugin.setNonRealtime (rendering == Rendering::offline);
        plugin.setPlayHead (&host.playHead);
        plugin.enableAllBuses();
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    ~HostedPlugin()
    {
        plugin.releaseResources();
        plugin.setPlayHead (nullptr);
    }

    void send (const juce::MidiMessage& message, int sampleOffset) { incoming.addEvent (message, sampleOffset); }

    void renderBlock() { host.renderBlock (render); }
    void renderBlocks (int count) { host.renderBlocks (count, render); }
    void renderUntil (std::int64_t sample) { host.renderUntil (sample, render); }

    juce::AudioPluginInstance& plugin;
    OfflineHost host;

private:
    juce::MidiBuffer incoming;
    std::function<void (juce::AudioBuffer<float>&, int, juce::MidiBuffer&)> render =
        [this] (juce::AudioBuffer<float>& audio, int, juce::MidiBuffer& midi)
    {
        midi.addEvents (incoming, 0, -1, 0);
        incoming.clear();
        plugin.processBlock (audio, midi);
    };

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};
} // namespace velmo::test
