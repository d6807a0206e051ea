#include "playback/SynthEngine.h"

#include "VelmoBenchMain.h"

// Time to render one stereo block of sustained sine voices, against the block's real-time
// budget (block length / sample rate: 64 samples at 44.1 kHz is 1451 us, 512 is 11610 us).
static void synthRenderBlock (benchmark::State& state)
{
    constexpr double sampleRate = 44100.0;
    const int blockSize = (int) state.range (0);
    const int voiceCount = (int) state.range (1);

    SynthEngine synth;
    synth.prepareToPlay (sampleRate, blockSize);
    for (int i = 0; i < voiceCount; ++i)
        synth.noteOn (i, 100);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.clear();
        synth.renderNextBlock (buffer, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["voices"] = synth.activeVoiceCount();
    state.counters["budget_us"] = blockSize / sampleRate * 1.0e6;
}
BENCHMARK (synthRenderBlock)
    ->ArgNames ({"block", "voices"})
    ->Args ({64, 1})
    ->Args ({64, SynthEngine::kMaxPolyphony})
    ->Args ({512, 1})
    ->Args ({512, SynthEngine::kMaxPolyphony})
    ->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
