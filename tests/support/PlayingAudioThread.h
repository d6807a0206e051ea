#pragma once

#include "support/FakePlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace velmo::test
{
// An audio thread as a host runs one, for the thread stresses: blocks rendered one after another with a pause between,
// the play head moved on by each, the MIDI of each block made by `fill` (from a random source of the thread's own).
// It stops when it goes.
class PlayingAudioThread
{
public:
    using Fill = std::function<void (juce::MidiBuffer&, juce::Random&)>;

    PlayingAudioThread (juce::AudioProcessor& processor, FakePlayHead& playHead, int blockSize, double sampleRate,
                        std::chrono::microseconds pause, int seed, Fill fill)
    {
        thread = std::thread (
            [this, &processor, &playHead, blockSize, sampleRate, pause, seed, fill = std::move (fill)]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (1 << 16);
                juce::Random random (seed);
                while (running.load())
                {
                    midi.clear();
                    fill (midi, random);
                    processor.processBlock (buffer, midi);
                    playHead.advance (blockSize, sampleRate);
                    blocks.fetch_add (1);
                    std::this_thread::sleep_for (pause);
                }
            });
    }
    ~PlayingAudioThread() { stop(); }

    PlayingAudioThread (const PlayingAudioThread&) = delete;
    PlayingAudioThread& operator= (const PlayingAudioThread&) = delete;

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }
    int blocksPlayed() const { return blocks.load(); }

private:
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread thread;
};
} // namespace velmo::test
