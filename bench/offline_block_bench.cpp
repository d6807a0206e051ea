#include "processor/PluginProcessor.h"
#include "support/BusyPatternState.h"
#include "support/FakePlayHead.h"

#include "VelmoBenchMain.h"

#include <memory>

// What an offline block costs (the host renders a bounce; nothing is paced by the clock): a block that starts the
// patterns of a key played in the block before does the routing, the compile for the new root and the start of every
// engine before it renders, all on the rendering thread. Beside it, an offline block with no work waiting, to compare
// with processor_block_bench's real-time figures. Real-time budgets at 44.1 kHz for scale: 64 samples 1451 us, 512
// samples 11610 us.

namespace
{
constexpr double kSampleRate = 44100.0;

// Blocks playing the busy pattern (sixteenth-note chords ratcheting eight times, with controller lanes) over the
// whole keyboard, rendered offline.
std::unique_ptr<VelmoAudioProcessor> makeOfflineProcessor (int blockCount, int blockSize,
                                                           velmo::test::FakePlayHead& playHead)
{
    auto processor = std::make_unique<VelmoAudioProcessor>();
    processor->setPlayHead (&playHead);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (*processor);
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
            processor->blocks[(size_t) index]->markChanged();
        }
    }
    processor->prepareToPlay (kSampleRate, blockSize);
    processor->setNonRealtime (true);
    return processor;
}

struct OfflineRig
{
    OfflineRig (int blockCount, int blockSizeToUse)
        : blockSize (blockSizeToUse), processor (makeOfflineProcessor (blockCount, blockSizeToUse, playHead)),
          audio (2, blockSizeToUse)
    {
        midi.ensureSize (1 << 18);
    }

    ~OfflineRig() { processor->setPlayHead (nullptr); }

    void render()
    {
        processor->processBlock (audio, midi);
        midi.clear();
        playHead.advance (blockSize, kSampleRate);
    }

    int blockSize;
    velmo::test::FakePlayHead playHead;
    std::unique_ptr<VelmoAudioProcessor> processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};
} // namespace

// Untimed: the previous key's release and its routing, then a new key on another root. Timed: the block after it.
static void offlineBlockStartingPatterns (benchmark::State& state)
{
    OfflineRig rig ((int) state.range (0), (int) state.range (1));
    int key = 48;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        rig.render();
        rig.render();
        key = key == 48 ? 55 : 48;
        rig.midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        rig.render();
        state.ResumeTiming();

        rig.render();
    }
    state.counters["budget_us"] = rig.blockSize / kSampleRate * 1.0e6;
}
BENCHMARK (offlineBlockStartingPatterns)
    ->ArgNames ({"blocks", "samples"})
    ->Args ({1, 64})
    ->Args ({1, 512})
    ->Args ({16, 512})
    ->Unit (benchmark::kMicrosecond);

// A held key, every engine playing, no work waiting between blocks.
static void offlineBlockPlaying (benchmark::State& state)
{
    OfflineRig rig ((int) state.range (0), (int) state.range (1));
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    rig.render();
    rig.render();
    for (auto _ : state)
        rig.render();
    state.counters["budget_us"] = rig.blockSize / kSampleRate * 1.0e6;
}
BENCHMARK (offlineBlockPlaying)
    ->ArgNames ({"blocks", "samples"})
    ->Args ({1, 64})
    ->Args ({1, 512})
    ->Args ({16, 64})
    ->Args ({16, 512})
    ->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
