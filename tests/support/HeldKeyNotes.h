#pragma once

#include "support/ProcessorHost.h"

#include <map>
#include <vector>

namespace velmo::test
{
// A key from the host held on an input channel long enough for one pattern's notes to reach the patterns that listen
// to it, then let go: the keys of the note-ons that came out meanwhile, by MIDI Out channel.
inline std::map<int, std::vector<int>> notesPlayedByChannel (ProcessorHost& host, int key, int inChannel = 1)
{
    const auto start = host.events().size();
    host.sendAndRoute (juce::MidiMessage::noteOn (inChannel, key, (juce::uint8) 100));
    // The message thread's work between the blocks carries one pattern's notes into the patterns that listen.
    for (int block = 0; block < 40; ++block)
    {
        host.renderBlock();
        host.runAsyncWork();
    }
    host.sendAndRoute (juce::MidiMessage::noteOff (inChannel, key));
    host.renderBlocks (4);
    std::map<int, std::vector<int>> notes;
    const auto& all = host.events();
    for (auto event = all.begin() + (std::ptrdiff_t) start; event != all.end(); ++event)
        if (event->kind == HostEvent::Kind::noteOn)
            notes[event->channel].push_back (event->data1);
    return notes;
}
} // namespace velmo::test
