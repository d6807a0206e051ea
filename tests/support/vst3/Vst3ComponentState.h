#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmo::test
{
// The plug-in's own state bytes (what its processor's getStateInformation writes) as they travel inside a hosted
// VST3 instance's state: JUCE's host keeps the component state base64-encoded in an XML blob, and the plug-in side
// of the framework appends a private trailer to it.

// The processor's bytes of a whole component state: without the trailer the framework's plug-in side appends (its
// private data, their size and a magic text), unchanged when there is none.
juce::MemoryBlock withoutPrivateTrailer (juce::MemoryBlock state);

// The processor's bytes of the instance's current state, without the framework's trailer.
juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& plugin);

// Hands exactly these bytes to the processor's setStateInformation, as a host restoring a project does.
void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes);
} // namespace velmo::test
