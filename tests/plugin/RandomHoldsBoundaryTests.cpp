#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A held value moving with the music across the real VST3 boundary: a Pattern Matrix Round Robin row on Velocity
// (amount 20, range 10..109, one step per move) walks the Init pattern's velocity 10, 30, 50, 70, 90 and back to 10,
// one value per step. The walk moves between steps, as in a host playing in real time on an idle machine: rendered
// offline, the plug-in moves it itself before each block.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;
constexpr std::int64_t kStepSamples = 22050; // a quarter note at 120 BPM

juce::MemoryBlock roundRobinVelocityPreset()
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Walk";
    auto pattern = initPatternState();
    pattern.blockId = 8301;
    pattern.name = "Init";
    pattern.stepFx.midiInChannel = 1;
    pattern.stepFx.midiOutChannel = 1;

    auto& row = pattern.stepFx.patternMatrix[0];
    row.sourceId = 10;       // Round Robin
    row.sourceDetailId = 1;  // every so many fired steps
    row.sourceDetail2Id = 1; // ... one
    row.amount = 20;
    row.destinationId = 4; // Velocity
    row.rangeMin = 10;
    row.rangeMax = 109;
    preset->blocks.push_back (pattern);

    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*preset), bytes);
    return bytes;
}

TEST (Vst3RandomHolds, ARoundRobinRowWalksTheVelocityStepByStep)
{
    juce::String error;
    auto plugin = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    setComponentState (*plugin, roundRobinVelocityPreset());

    HostedPlugin session (*plugin, kSampleRate, kBlockSize, Rendering::offline);
    session.renderBlocks (2);
    session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto start = session.host.getSamplePosition();
    session.renderBlock();

    constexpr int kSteps = 6;
    session.renderUntil (start + kSteps * kStepSamples);
    session.send (juce::MidiMessage::noteOff (1, 60), 0);
    session.renderBlocks (4);

    std::vector<int> velocities (kSteps, -1);
    for (const auto& event : eventsOfKind (session.host.getEvents(), {HostEvent::Kind::noteOn}))
    {
        const auto step = (event.sample - start) / kStepSamples;
        if (step >= 0 && step < kSteps && velocities[(size_t) step] < 0)
            velocities[(size_t) step] = event.data2;
    }
    EXPECT_EQ (velocities, (std::vector<int>{10, 30, 50, 70, 90, 10}));
}
} // namespace
