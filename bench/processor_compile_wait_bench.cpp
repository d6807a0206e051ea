#include "processor/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include "BenchPatterns.h"
#include "VelmoBenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

// The longest processBlock call, waiting for the processor lock included ("block"), and the wait alone ("wait"), while
// the message thread compiles without a pause: 16 blocks playing at 64 samples (44.1 kHz), fifteen with a typical
// working pattern and one with the largest pattern a musician can make (unison, Fill, Pendulum of eight), a host note
// arriving on that block every 100 ms, each of which compiles it twice. The audio thread runs in real time on a
// thread of its own; the budget is 10 % of a 64-sample block (145 us). Machine noise (a virtual machine's stolen time,
// other work on the cores) reaches the block figures too; the idle case (argument 0) shows how much of it there is.

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 64;
constexpr int kBlockCount = 16;
constexpr int kLargeBlock = 0;
constexpr int kLargeBlockTopNote = 47; // the large block takes notes up to here, the other blocks the rest
constexpr int kOtherBlocksNote = 60;
constexpr auto kNoteInterval = std::chrono::milliseconds (100);
constexpr auto kRunTime = std::chrono::seconds (6);

std::unique_ptr<VelmoAudioProcessor> makeProcessor (velmo::test::FakePlayHead& playHead)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    processor->setPlayHead (&playHead);
    {
        const ProcessorLock::ScopedLockType lock (processor->processorLock);
        while ((int) processor->blocks.size() < kBlockCount)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        for (int index = 0; index < kBlockCount; ++index)
        {
            auto& state = processor->blocks[(size_t) index]->state;
            const auto id = state.blockId;
            state = index == kLargeBlock ? velmo::bench::worstCase() : velmo::bench::typicalPattern();
            state.blockId = id;
            state.laneIndex = index;
            state.noteMin = index == kLargeBlock ? 0 : kLargeBlockTopNote + 1;
            state.noteMax = index == kLargeBlock ? kLargeBlockTopNote : 127;
            state.stepFx.midiOutChannel = 1 + index % 16;
        }
    }
    processor->prepareToPlay (kSampleRate, kBlockSize);
    return processor;
}

// The audio thread: one processBlock per 64 samples of real time, each timed from before the call (so a wait for the
// lock counts) to its return. Host notes for the large block go in every 100 ms; the other blocks get one held note.
struct AudioThread
{
    AudioThread (VelmoAudioProcessor& processorToRun, velmo::test::FakePlayHead& head, bool notesForLargeBlock)
        : processor (processorToRun), playHead (head), sendsNotes (notesForLargeBlock)
    {
        const auto blocks = (size_t) (std::chrono::duration<double> (kRunTime).count() * kSampleRate / kBlockSize) + 64;
        durations.reserve (blocks);
        waits.reserve (blocks);
    }

    void run()
    {
        // As a host runs its audio thread: real-time priority where the system grants it.
        sched_param priority{};
        priority.sched_priority = 80;
        realtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;

        juce::AudioBuffer<float> audio (2, kBlockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 18);

        const auto period =
            std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (kBlockSize / kSampleRate));
        const auto start = Clock::now();
        auto nextBlock = start;
        auto nextNote = start;
        int note = 24;
        bool first = true;

        while (Clock::now() - start < kRunTime)
        {
            std::this_thread::sleep_until (nextBlock);
            nextBlock += period;

            midi.clear();
            if (first)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, kOtherBlocksNote, (juce::uint8) 100), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 1);
                nextNote += kNoteInterval;
            }
            first = false;
            if (sendsNotes && Clock::now() >= nextNote)
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                note = note == 40 ? 24 : note + 1;
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 1);
                nextNote += kNoteInterval;
                ++notesSent;
            }

            // The wait for the lock on its own too: the lock is recursive, so processBlock takes it at once.
            const auto before = Clock::now();
            processor.processorLock.enter();
            const auto locked = Clock::now();
            processor.processBlock (audio, midi);
            processor.processorLock.exit();
            const auto after = Clock::now();
            durations.push_back (std::chrono::duration<double, std::micro> (after - before).count());
            waits.push_back (std::chrono::duration<double, std::micro> (locked - before).count());
            playHead.advance (kBlockSize, kSampleRate);
        }
        finished.store (true);
    }

    VelmoAudioProcessor& processor;
    velmo::test::FakePlayHead& playHead;
    bool sendsNotes;
    bool realtime = false;
    std::vector<double> durations; // lock wait and processBlock, us
    std::vector<double> waits;     // lock wait alone, us
    int notesSent = 0;
    std::atomic<bool> finished{false};
};
} // namespace

static void processBlockWhileTheMessageThreadCompiles (benchmark::State& state)
{
    for (auto _ : state)
    {
        velmo::test::FakePlayHead playHead;
        auto processor = makeProcessor (playHead);
        AudioThread audio (*processor, playHead, state.range (0) != 0);
        std::thread audioThread ([&audio] { audio.run(); });

        // The message thread: serves the asynchronous work as soon as it is asked for.
        int updates = 0;
        while (!audio.finished.load())
        {
            if (processor->isAsyncWorkPending())
            {
                processor->handleAsyncUpdate();
                ++updates;
            }
            else
            {
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }
        audioThread.join();

        const auto report = [&state] (std::vector<double> values, const std::string& name)
        {
            std::sort (values.begin(), values.end());
            const auto at = [&values] (double p) {
                return values.empty()
                           ? 0.0
                           : values[(size_t) std::min ((double) values.size() - 1, p * (double) values.size())];
            };
            state.counters[name + "_max_us"] = values.empty() ? 0.0 : values.back();
            state.counters[name + "_p99_us"] = at (0.99);
            state.counters[name + "_p50_us"] = at (0.5);
        };
        report (audio.durations, "block");
        report (audio.waits, "wait");
        state.counters["blocks"] = (double) audio.durations.size();
        state.counters["realtime"] = audio.realtime ? 1.0 : 0.0;
        state.counters["budget_us"] = 0.1 * kBlockSize / kSampleRate * 1.0e6;
        state.counters["notes"] = audio.notesSent;
        state.counters["large_steps"] = (double) processor->blocks[(size_t) kLargeBlock]->engine->getStepCount();
        state.counters["updates"] = updates;
        processor->setPlayHead (nullptr);
    }
}
// Argument 1: notes every 100 ms on the large block; 0: the same processor with an idle message thread, for the
// machine's own noise in the same figures.
BENCHMARK (processBlockWhileTheMessageThreadCompiles)
    ->ArgName ("compiling")
    ->Arg (1)
    ->Arg (0)
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kSecond);

VELMO_BENCHMARK_MAIN()
