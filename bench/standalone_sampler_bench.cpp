#include "processor/StandaloneSampler.h"

#include "VelmoBenchMain.h"

#include <memory>

// Time to render one stereo block of sounding sample voices, against the block's real-time budget (block length /
// sample rate: 64 samples at 44.1 kHz is 1451 us, 512 is 11610 us). The sample is stereo at 48 kHz, so every
// voice reads with interpolation at a ratio other than 1.
static void samplerRenderBlock (benchmark::State& state)
{
    constexpr double sampleRate = 44100.0;
    const int blockSize = (int) state.range (0);
    const int voiceCount = (int) state.range (1);

    auto sampler = std::make_unique<StandaloneSampler>();
    sampler->prepareToPlay (sampleRate, blockSize);
    sampler->sampleEnvelope = StandaloneSampler::Envelope{0.005f, 0.1f, 0.8f, 0.25f};

    // Long enough that no voice runs out during the measurement: 240 s, the longest sample that loads.
    auto data = std::make_shared<StandaloneSampler::SampleData>();
    const int frames = (int) (48000.0 * StandaloneSampler::kMaxSampleSeconds);
    data->buffer.setSize (2, frames);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            data->buffer.setSample (channel, i, (float) ((i * (channel + 3)) % 1000) / 1000.0f - 0.5f);
    data->sampleRate = 48000.0;
    sampler->installSampleData (std::move (data));

    // The lowest notes: the slowest voices, so the sample lasts the whole run.
    for (int i = 0; i < voiceCount; ++i)
    {
        StandaloneSampler::Event on;
        on.note = i;
        on.velocity = 100;
        sampler->pushEvent (on);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.clear();
        sampler->renderNextBlock (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["voices"] = sampler->activeVoiceCount();
    state.counters["budget_us"] = blockSize / sampleRate * 1.0e6;
}
BENCHMARK (samplerRenderBlock)
    ->ArgNames ({"block", "voices"})
    ->Args ({64, 1})
    ->Args ({64, StandaloneSampler::kMaxVoices})
    ->Args ({512, 1})
    ->Args ({512, StandaloneSampler::kMaxVoices})
    ->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
