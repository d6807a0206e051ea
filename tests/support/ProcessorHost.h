#pragma once

#include "processor/InitPattern.h"
#include "processor/MessageThreadGate.h"
#include "processor/PluginProcessor.h"
#include "support/OfflineHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace velmo::test
{
// A whole VelmoAudioProcessor driven as a host drives it, in process: an OfflineHost whose play head the processor
// reads (playing from quarter note 0 at 120 BPM in 4/4 until a test says otherwise), incoming MIDI queued for the
// next block, and the message thread's asynchronous work run when a test asks for it, so that every hand-over
// happens at a known point between two blocks.
//     ProcessorHost rig;
//     rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 100);
//     rig.renderBlock();   // queues the note
//     rig.runAsyncWork();  // the message thread routes it
//     rig.renderBlocks (50);
class ProcessorHost
{
public:
    explicit ProcessorHost (double sampleRate = 44100.0, int blockSize = 512,
                            VelmoAudioProcessor::RunMode runMode = VelmoAudioProcessor::RunMode::detect)
        : processor (std::make_unique<VelmoAudioProcessor> (runMode)), host (sampleRate, blockSize)
    {
        incoming.ensureSize (1 << 16);
        processor->setPlayHead (&host.playHead);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~ProcessorHost() { processor->setPlayHead (nullptr); }

    ProcessorHost (const ProcessorHost&) = delete;
    ProcessorHost& operator= (const ProcessorHost&) = delete;

    // A message the host sends in the next block, at a sample offset inside it.
    void send (const juce::MidiMessage& message, int sampleOffset = 0) { incoming.addEvent (message, sampleOffset); }

    void renderBlock() { host.renderBlock (render); }
    void renderBlocks (int count) { host.renderBlocks (count, render); }
    void renderUntil (std::int64_t sample) { host.renderUntil (sample, render); }

    // What the message thread's work poll does between two blocks: runs the asynchronous update as long as one is
    // pending, each inside a message of its own as the run loop dispatches it. Returns how many updates ran.
    int runAsyncWork()
    {
        int runs = 0;
        while (processor->isAsyncWorkPending() && runs < 16)
        {
            const MessageThreadGate::ScopedMessage message;
            processor->handleAsyncUpdate();
            ++runs;
        }
        return runs;
    }

    // A message sent in the next block, then the message thread's work it asks for (a played note reaches its
    // blocks' engines there).
    void sendAndRoute (const juce::MidiMessage& message, int sampleOffset = 0)
    {
        send (message, sampleOffset);
        renderBlock();
        runAsyncWork();
    }

    // The block's MIDI as the host hands it over: the queued input, then whatever processBlock leaves in it.
    void processInto (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
    {
        midi.addEvents (incoming, 0, -1, 0);
        incoming.clear();
        processor->processBlock (audio, midi);
    }

    // Appends a block with the Init pattern over a note range on the next lane, prepared and wired as the host's
    // next prepareToPlay leaves every block; returns its index.
    int appendBlock (int noteMin = 21, int noteMax = 108)
    {
        auto added = std::make_unique<BlockEngine>();
        writeInitPattern (added->state);
        added->resetStepFxBankSequenceLayersFromSequenceSettings();
        added->state.noteMin = noteMin;
        added->state.noteMax = noteMax;
        {
            const ProcessorLock::ScopedLockType lock (processor->processorLock);
            added->state.laneIndex = (int) processor->blocks.size();
            processor->blocks.push_back (std::move (added));
        }
        processor->prepareToPlay (host.getSampleRate(), host.getBlockSize());
        return (int) processor->blocks.size() - 1;
    }

    BlockEngine& block (int index) { return *processor->blocks[(size_t) index]; }
    PlaybackEngine& mainEngine (int index) { return *block (index).engine; }
    const HostEvents& events() const { return host.getEvents(); }

    std::unique_ptr<VelmoAudioProcessor> processor;
    OfflineHost host;

private:
    struct Render
    {
        ProcessorHost& owner;
        void operator() (juce::AudioBuffer<float>& audio, int, juce::MidiBuffer& midi)
        {
            owner.processInto (audio, midi);
        }
    };

    juce::MidiBuffer incoming;
    Render render{*this};
};
} // namespace velmo::test
