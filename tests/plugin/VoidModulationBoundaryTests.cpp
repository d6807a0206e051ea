#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <memory>

// A void pattern passes the host's note at a velocity the mod wheel shapes, across the real VST3 boundary: one Global
// Matrix row takes the wheel to Velocity (range 20..120); the wheel is at the top when key 60 arrives at 100.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;

juce::MemoryBlock wheelOnVoidVelocityPreset (int amount, bool velocityEnabled)
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Void";
    auto pattern = initPatternState();
    pattern.blockId = 8201;
    pattern.name = "Through";
    pattern.patternType = 1;
    pattern.stepFx.midiInChannel = 1;
    pattern.stepFx.midiOutChannel = 2;
    pattern.sequenceSettings.voidVelocityEnabled = velocityEnabled;
    preset->blocks.push_back (pattern);

    auto& row = preset->globalMatrixRows[0];
    row.sourceId = 8; // mod wheel
    row.amount = amount;
    row.destinationId = 4; // Velocity
    row.rangeMin = 20;
    row.rangeMax = 120;

    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*preset), bytes);
    return bytes;
}

TEST (Vst3VoidModulation, TheModWheelShapesTheVelocityAVoidPatternSends)
{
    struct Case
    {
        int amount;
        bool velocityEnabled;
        int expected;
    };
    juce::String error;
    auto plugin = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    for (const auto& c : {Case{50, true, 110}, Case{-50, true, 60}, Case{50, false, 70}, Case{-50, false, 70}})
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount << " velocity " << c.velocityEnabled);
        setComponentState (*plugin, wheelOnVoidVelocityPreset (c.amount, c.velocityEnabled));
        HostedPlugin session (*plugin, kSampleRate, kBlockSize);
        session.renderBlocks (2);
        session.send (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
        session.renderBlock();
        waitForPluginMessageThread (200);
        session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        session.renderBlock();
        waitForPluginMessageThread (200);
        session.renderBlocks (4);

        const auto notes = eventsOfKind (session.host.getEvents(), {HostEvent::Kind::noteOn});
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].data1, 60);
        EXPECT_EQ (notes[0].data2, c.expected);
        EXPECT_EQ (notes[0].channel, 2);
    }
}
} // namespace
