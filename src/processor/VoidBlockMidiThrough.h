#pragma once

#include "playback/BlockEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// The host messages other than notes that void blocks pass straight through: controllers, pitch bend, polyphonic
// and channel pressure, program changes.
bool isVoidThroughMessage (const juce::MidiMessage& message);

// Adds a copy of the message, at its sample position, for every active void block whose MIDI In takes the
// message's channel (0 all, else that channel) and whose MIDI Out is a channel (1..16), on that channel. It reads
// the blocks' published audio views, not their states.
// Audio thread; allocates nothing once the output buffer has its room.
void passMessageThroughVoidBlocks (const juce::MidiMessage& message, int samplePosition,
                                   const std::vector<std::unique_ptr<BlockEngine>>& blocks, juce::MidiBuffer& output);
