#pragma once

#include "support/OfflineHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmo::test
{
// Rendered offline from a fresh session: a controller on channel 1 at a value, then key 48 held for about a second
// and released; the note-ons the plug-in sent.
HostEvents noteOnsOfKeyAfterController (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize,
                                        int controller, int value);
} // namespace velmo::test
