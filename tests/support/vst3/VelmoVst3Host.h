#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>
#include <thread>

namespace velmo::test
{
// Loads the built Velmo.vst3 through JUCE's own VST3 hosting, as a host would.
// Returns null and fills `error` when the bundle cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadVelmoVst3 (double sampleRate, int blockSize, juce::String& error);

juce::File velmoVst3Bundle();

// The names of the programs the plug-in publishes through its VST3 unit interface.
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& plugin);

// Gives a plug-in's own message thread time to act (a headless JUCE plug-in runs its own message thread, which the
// host cannot pump): at least the time given, and then until that thread looks idle, for at most the seconds given.
// It can only guess from the threads' run times, so nothing a test checks may rest on it: a test that needs that
// thread's work done before a block renders offline (Rendering::offline), and a real-time test waits for what it
// hears (renderPacedWhile).
void waitForPluginMessageThread (int milliseconds = 30, int giveUpAfterSeconds = 20);

// Renders block after block, with a pause for the plug-in's message thread after each, while `condition` holds, for
// half a minute at most.
template <typename Session, typename Condition>
void renderPacedWhile (Session& session, Condition&& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (condition() && std::chrono::steady_clock::now() < giveUp)
    {
        session.renderBlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}
} // namespace velmo::test
