#include "playback/PlaybackEngine.h"

#include "VelmoBenchMain.h"

#include <memory>

namespace
{
// A step with every StepFX value left to chance and three stack slots, the most work a crossing can take.
PlaybackSequence chanceSequence()
{
    PlaybackSequence sequence;
    for (int index = 0; index < 16; ++index)
    {
        PlaybackStep step;
        step.note = 60 + index;
        step.hasStepFx = true;
        step.velocityMode = 2;
        step.probVelocity = 0.5f;
        step.gateMode = 2;
        step.probGate = 0.5f;
        step.authoredGate = 0.5f;
        step.restMode = 1;
        step.probRest = 0.1f;
        step.ratchetCountMode = 1;
        step.ratchetTimingMode = 1;
        step.authoredRatchetCount = 8;
        step.probRatchet = 0.9f;
        step.stackSlotCount = 3;
        step.stackSlotBanks = {1, 2, 3, -1};
        step.stackSlotProbs = {0.5f, 0.5f, 0.5f, 1.0f};
        step.stackSlotRelation = 1;
        sequence.steps.push_back (step);
    }
    return sequence;
}
} // namespace

// Time to resolve one crossing and apply the event cadence to each of its hits, with the given number of
// event-cadence lanes in use (72 is every lane of the Pattern and Global Matrix). A step at 1/64 notes and
// 200 BPM lasts 18750 us; a block of 64 samples at 44.1 kHz 1451 us.
static void stepCrossing (benchmark::State& state)
{
    const int lanes = (int) state.range (0);
    auto engine = std::make_unique<PlaybackEngine>();
    engine->enableMidiOutput (true);
    engine->setSequence (chanceSequence(), false);

    PatternEventCadenceSnapshot cadence;
    for (int lane = 0; lane < lanes; ++lane)
        cadence.records[(size_t) lane] = {lane % 2 == 0 ? 10 : 3, 2, 1 + lane % 4, 25, 4 + lane % 3, 0, 127};
    engine->setPatternEventCadenceModulation (cadence);

    PatternRuntimeScalarSnapshot scalar;
    scalar.entries[0] = {5, 60};
    engine->setPatternRandomScalarModulation (scalar);

    int index = 0;
    for (auto _ : state)
    {
        const auto values = engine->resolveRuntimeStepFxForCrossing (engine->getSequence().steps[(size_t) index]);
        for (int hit = 0; hit < values.ratchetCount; ++hit)
            benchmark::DoNotOptimize (engine->applyPatternEventCadence (values.velocity, values.gate, hit > 0));
        index = (index + 1) % 16;
    }
}
BENCHMARK (stepCrossing)->ArgName ("cadenceLanes")->Arg (0)->Arg (8)->Arg (72)->Unit (benchmark::kMicrosecond);

VELMO_BENCHMARK_MAIN()
