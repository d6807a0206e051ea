#include "processor/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include "BenchPatterns.h"
#include "VelmoBenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// How long the window's push of an edit holds the processor lock on the message thread while the audio thread plays:
// the focused block holds the largest pattern a musician can make (unison, Fill, Pendulum of eight) and plays a
// held note; the message thread edits it without a pause, each edit written in place under a model edit and then
// recompiled the way the window pushes it (keep position, playing banks too). The audio thread renders 64-sample
// blocks as fast as it can and times each wait for the lock: the longest wait is the longest hold of the lock by the
// message thread. The target is 2 ms; the compile itself takes far longer ("edit" figures) without the lock.

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 64;
constexpr auto kRunTime = std::chrono::seconds (4);

double percentile (std::vector<double>& values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1, p * (double) values.size())];
}
} // namespace

static void editorPushLockHoldWhilePlaying (benchmark::State& state)
{
    for (auto _ : state)
    {
        velmo::test::FakePlayHead playHead;
        VelmoAudioProcessor processor;
        processor.setPlayHead (&playHead);
        {
            const ProcessorLock::ScopedLockType lock (processor.processorLock);
            auto& block = *processor.blocks.front();
            const auto id = block.state.blockId;
            block.state = velmo::bench::worstCase();
            block.state.blockId = id;
            block.state.stepFx.midiInputHandling = (int) state.range (0);
        }
        processor.prepareToPlay (kSampleRate, kBlockSize);

        std::atomic<bool> stop{false};
        std::vector<double> waits;
        waits.reserve (1 << 20);
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, kBlockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (1 << 16);
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
                while (!stop.load())
                {
                    const auto before = Clock::now();
                    processor.processorLock.enter();
                    const auto locked = Clock::now();
                    processor.processBlock (buffer, midi);
                    processor.processorLock.exit();
                    midi.clear();
                    waits.push_back (std::chrono::duration<double, std::micro> (locked - before).count());
                    playHead.advance (kBlockSize, kSampleRate);
                    std::this_thread::sleep_for (std::chrono::microseconds (100));
                }
            });

        std::vector<double> edits;
        const auto start = Clock::now();
        int velocity = 60;
        while (Clock::now() - start < kRunTime)
        {
            if (processor.isAsyncWorkPending())
                processor.handleAsyncUpdate();

            const auto before = Clock::now();
            {
                const VelmoAudioProcessor::ScopedModelEdit edit (processor);
                auto& block = *processor.blocks.front();
                velocity = velocity == 120 ? 60 : velocity + 1;
                block.state.intervalPattern.fundamental.velocity = velocity;
                block.markChanged();
            }
            processor.rebuildPattern (0, true, PatternCompileOptions{}, nullptr, true);
            edits.push_back (std::chrono::duration<double, std::micro> (Clock::now() - before).count());
        }
        stop.store (true);
        audio.join();
        processor.setPlayHead (nullptr);

        state.counters["hold_max_us"] = percentile (waits, 1.0);
        state.counters["hold_p99_us"] = percentile (waits, 0.99);
        state.counters["edit_p50_us"] = percentile (edits, 0.5);
        state.counters["edit_max_us"] = percentile (edits, 1.0);
        state.counters["edits"] = (double) edits.size();
        state.counters["target_us"] = 2000.0;
    }
}
// Argument: 0 a monophonic block, 1 a polyphonic one (its playing bank is recompiled with each push).
BENCHMARK (editorPushLockHoldWhilePlaying)
    ->ArgName ("polyphonic")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kSecond);

VELMO_BENCHMARK_MAIN()
