#pragma once

#include "support/ProcessorHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace velmo::test
{
// A processor in an offline host set up for routing tests: the default block hears no channel and sends nothing, so
// that the only notes in the host's output are those the routes under test make. Helpers enter notes as the editor's
// keyboard does (lock held), add void and pattern blocks with given MIDI inputs (written in a model edit, which
// publishes them to processBlock), and read what the next audio block sends on one channel.
class RoutingRig
{
public:
    static constexpr int kInputOff = -1;
    static constexpr int kPatternInput = 1000;
    static constexpr int kFirstPoolInput = 1100;
    static constexpr int kNoOutput = 18;

    explicit RoutingRig (double sampleRate = 44100.0, int blockSize = 512) : host (sampleRate, blockSize)
    {
        silence (0);
    }

    VelmoAudioProcessor& processor() { return *host.processor; }
    BlockEngine& block (int index) { return host.block (index); }

    // The block takes no external note and sends nothing.
    void silence (int index)
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor());
        block (index).state.stepFx.midiInChannel = kInputOff;
        block (index).state.stepFx.midiOutChannel = kNoOutput;
    }

    // A block with the Init pattern, listening to `input` (with `sourceBlock` for a pattern input) and sending on
    // `outCode`; returns its index. One block is rendered, so that its engines have seen the host start before a
    // test plays them.
    int addPatternBlock (int input, int outCode, int sourceBlock = -1)
    {
        const int index = host.appendBlock (21, 108);
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (processor());
            auto& stepFx = block (index).state.stepFx;
            stepFx.midiInChannel = input;
            stepFx.internalMidiSourceBlock = sourceBlock;
            stepFx.midiOutChannel = outCode;
        }
        host.renderBlock();
        return index;
    }

    int addVoidBlock (int input, int outCode, int sourceBlock = -1)
    {
        const int index = addPatternBlock (input, outCode, sourceBlock);
        const VelmoAudioProcessor::ScopedModelEdit edit (processor());
        block (index).state.patternType = 1;
        return index;
    }

    void noteOn (int note, int channel, int velocity = 100)
    {
        const ProcessorLock::ScopedLockType lock (processor().processorLock);
        processor().handleExternalNoteOn (note, velocity, channel);
    }

    void noteOff (int note, int channel)
    {
        const ProcessorLock::ScopedLockType lock (processor().processorLock);
        processor().handleExternalNoteOff (note, channel);
    }

    // Renders one block and returns the note events it sent.
    HostEvents nextBlockNotes()
    {
        const auto before = host.events().size();
        host.renderBlock();
        const auto& all = host.events();
        return noteEvents (HostEvents (all.begin() + (std::ptrdiff_t) before, all.end()));
    }

    // Renders one block and returns the note events it sent on the channel.
    HostEvents nextBlockNotesOn (int channel) { return onChannel (nextBlockNotes(), channel); }

    static HostEvents onChannel (const HostEvents& events, int channel)
    {
        HostEvents sent;
        for (const auto& event : events)
            if (event.channel == channel)
                sent.push_back (event);
        return sent;
    }

    // The notes of the note-ons among the events, in order.
    static std::vector<int> noteOnNotes (const HostEvents& events)
    {
        std::vector<int> notes;
        for (const auto& event : events)
            if (event.kind == HostEvent::Kind::noteOn)
                notes.push_back (event.data1);
        return notes;
    }

    static std::vector<int> noteOffNotes (const HostEvents& events)
    {
        std::vector<int> notes;
        for (const auto& event : events)
            if (event.kind == HostEvent::Kind::noteOff)
                notes.push_back (event.data1);
        return notes;
    }

    ProcessorHost host;
};
} // namespace velmo::test
