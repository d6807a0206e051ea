#include "processor/PluginProcessor.h"
#include "support/BusyPatternState.h"
#include "support/FakePlayHead.h"

#include "VelmoBenchMain.h"

#include <memory>

// Time of one processBlock call of the whole processor against the block's real-time budget at 44.1 kHz
// (64 samples: 1451 us, 512 samples: 11610 us).

namespace
{
constexpr double kSampleRate = 44100.0;

// A processor whose blocks all play the busy pattern (sixteenth-note steps of chords ratcheting eight times, with
// controller lanes), started by one host note that the message thread has routed.
std::unique_ptr<VelmoAudioProcessor> makePlayingProcessor (int blockCount, int blockSize,
                                                           velmo::test::FakePlayHead& playHead)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    processor->setPlayHead (&playHead);
    {
        const ProcessorLock::ScopedLockType lock (processor->processorLock);
        while ((int) processor->blocks.size() < blockCount)
            processor->blocks.push_back (std::make_unique<BlockEngine>());
        for (int index = 0; index < blockCount; ++index)
        {
            auto& state = processor->blocks[(size_t) index]->state;
            const auto id = state.blockId;
            state = velmo::test::busyPatternState();
            state.blockId = id;
            state.laneIndex = index;
            state.stepFx.midiOutChannel = 1 + index % 16;
        }
    }
    processor->prepareToPlay (kSampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    processor->processBlock (audio, midi);
    while (processor->isAsyncWorkPending())
        processor->handleAsyncUpdate();
    return processor;
}
} // namespace

static void processBlockPlaying (benchmark::State& state)
{
    const int blockCount = (int) state.range (0);
    const int blockSize = (int) state.range (1);

    velmo::test::FakePlayHead playHead;
    auto processor = makePlayingProcessor (blockCount, blockSize, playHead);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 18);

    std::int64_t events = 0;
    for (auto _ : state)
    {
        midi.clear();
        processor->processBlock (audio, midi);
        events += midi.getNumEvents();
        playHead.advance (blockSize, kSampleRate);
    }

    state.counters["budget_us"] = blockSize / kSampleRate * 1.0e6;
    state.counters["events_per_block"] = benchmark::Counter ((double) events / (double) state.iterations());
    processor->setPlayHead (nullptr);
}
BENCHMARK (processBlockPlaying)
    ->ArgNames ({"blocks", "samples"})
    ->Args ({1, 64})
    ->Args ({1, 512})
    ->Args ({16, 64})
    ->Args ({16, 512})
    ->Unit (benchmark::kMicrosecond);

// The same with nothing playing: the processor's own cost per block.
static void processBlockIdle (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto processor = std::make_unique<VelmoAudioProcessor>();
    processor->prepareToPlay (kSampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["budget_us"] = blockSize / kSampleRate * 1.0e6;
}
BENCHMARK (processBlockIdle)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

// The block in which the host lets go of the key that plays every block: the audio thread ends what the key started
// there, in every block's engines, without waiting for the message thread.
static void processBlockReleasingTheHostKey (benchmark::State& state)
{
    const int blockCount = (int) state.range (0);
    constexpr int blockSize = 512;

    velmo::test::FakePlayHead playHead;
    auto processor = makePlayingProcessor (blockCount, blockSize, playHead);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 18);
    const auto play = [&] (const juce::MidiMessage* message)
    {
        midi.clear();
        if (message != nullptr)
            midi.addEvent (*message, 10);
        processor->processBlock (audio, midi);
        playHead.advance (blockSize, kSampleRate);
    };
    const auto keyDown = juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100);
    const auto keyUp = juce::MidiMessage::noteOff (1, 48);

    for (auto _ : state)
    {
        state.PauseTiming();
        play (&keyDown);
        while (processor->isAsyncWorkPending())
            processor->handleAsyncUpdate();
        for (int block = 0; block < 4; ++block)
            play (nullptr);
        state.ResumeTiming();

        play (&keyUp);

        state.PauseTiming();
        while (processor->isAsyncWorkPending())
            processor->handleAsyncUpdate();
        state.ResumeTiming();
    }
    state.counters["budget_us"] = blockSize / kSampleRate * 1.0e6;
    processor->setPlayHead (nullptr);
}
BENCHMARK (processBlockReleasingTheHostKey)
    ->ArgName ("blocks")
    ->Arg (1)
    ->Arg (16)
    ->Arg (64)
    ->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
