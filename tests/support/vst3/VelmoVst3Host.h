#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmo::test
{
// Loads the built Velmo.vst3 through JUCE's own VST3 hosting, as a host would.
// Returns null and fills `error` when the bundle cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadVelmoVst3 (double sampleRate, int blockSize, juce::String& error);

juce::File velmoVst3Bundle();

// The names of the programs the plug-in publishes through its VST3 unit interface.
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& plugin);

// Gives a plug-in's own message thread time to act between blocks (a headless JUCE
// plug-in runs its own message thread, which the host cannot pump): at least the time given, and then until that
// thread has nothing left to do, however busy the machine is, for at most the seconds given. An idle plug-in gets
// there within a window or two; on a loaded machine its polling may look busy for longer, and a wait that gave up
// while work remained would let the next block play without it, so the default limit is long. A test whose plug-in
// keeps a thread half busy on its own (it never looks idle) gives a short limit and waits for what it checks.
void waitForPluginMessageThread (int milliseconds = 30, int giveUpAfterSeconds = 20);
} // namespace velmo::test
