#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Adds a three-byte channel message (note-on or -off, controller, pitch wheel) to a MidiBuffer exactly as
// MidiBuffer::addEvent does: after every event already at its sample or before, each event stored as its sample,
// its byte count and its bytes. Inline, so that an engine's step does not fetch JUCE's out-of-line code (and its
// message-length table) from pages of their own for every event.
inline void addChannelEvent (juce::MidiBuffer& buffer, juce::uint8 status, juce::uint8 data1, juce::uint8 data2,
                             int sampleNumber)
{
    constexpr int headerBytes = (int) (sizeof (std::int32_t) + sizeof (std::uint16_t));
    constexpr std::uint16_t messageBytes = 3;

    auto& data = buffer.data;
    int offset = 0;
    while (offset < data.size() && juce::readUnaligned<std::int32_t> (data.begin() + offset) <= sampleNumber)
        offset += headerBytes + juce::readUnaligned<std::uint16_t> (data.begin() + offset + sizeof (std::int32_t));

    data.insertMultiple (offset, 0, headerBytes + messageBytes);
    auto* event = data.begin() + offset;
    juce::writeUnaligned<std::int32_t> (event, sampleNumber);
    juce::writeUnaligned<std::uint16_t> (event + sizeof (std::int32_t), messageBytes);
    event[headerBytes] = status;
    event[headerBytes + 1] = data1;
    event[headerBytes + 2] = data2;
}
