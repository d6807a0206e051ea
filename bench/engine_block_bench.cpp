#include "playback/PlaybackEngine.h"
#include "support/BusyPattern.h"
#include "support/EngineBlockRenderer.h"
#include "support/FakePlayHead.h"

#include "VelmoBenchMain.h"

#include <memory>
#include <vector>

// Time to render one host block of engines playing the busy pattern (sixteenth-note steps of a five-note chord,
// every note ratcheting eight times, eight controller lanes), against the block's real-time budget at 44.1 kHz:
// 32 samples 726 us, 512 samples 11610 us. Arguments: engines, block size.
static void engineBlock (benchmark::State& state)
{
    const int engineCount = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    constexpr double sampleRate = 44100.0;

    velmo::test::FakePlayHead playHead;
    std::vector<std::unique_ptr<PlaybackEngine>> engines;
    std::vector<PlaybackEngine*> pointers;
    for (int index = 0; index < engineCount; ++index)
    {
        auto engine = std::make_unique<PlaybackEngine>();
        engine->enableMidiOutput (true);
        engine->prepareToPlay (sampleRate, blockSize);
        engine->setSequence (velmo::test::makeBusySequence(), false);
        engine->handleMidiNoteOn (48, 100);
        pointers.push_back (engine.get());
        engines.push_back (std::move (engine));
    }

    velmo::test::EngineBlockRenderer render (playHead, pointers);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 18);

    std::int64_t events = 0;
    for (auto _ : state)
    {
        midi.clear();
        render (audio, blockSize, midi);
        events += midi.getNumEvents();
        playHead.advance (blockSize, sampleRate);
    }

    state.counters["budget_us"] = blockSize / sampleRate * 1.0e6;
    state.counters["events_per_block"] = benchmark::Counter ((double) events / (double) state.iterations());
}
BENCHMARK (engineBlock)
    ->Args ({1, 32})
    ->Args ({1, 512})
    ->Args ({16, 32})
    ->Args ({16, 512})
    ->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
