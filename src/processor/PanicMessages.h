#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What a panic sends on each of the 16 channels: sustain off, a note-off for every note, All Sound Off and
// All Notes Off.
inline constexpr int kPanicMessagesPerChannel = 1 + 128 + 2;
inline constexpr int kPanicMessageCount = 16 * kPanicMessagesPerChannel;

// Adds the panic messages at sample 0, channel by channel, after whatever the buffer already holds there.
void addPanicMessages (juce::MidiBuffer& buffer);
