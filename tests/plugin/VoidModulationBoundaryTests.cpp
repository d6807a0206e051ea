#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

// A void pattern passes the host's note at a velocity the mod wheel shapes, across the real VST3 boundary: one Global
// Matrix row takes the wheel to Velocity (range 20..120); the wheel is at the top when key 60 arrives at 100. Rows
// that hold their value (Random, Round Robin) move on from one passed note to the next.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;

// A void pattern on channel 1 sending on channel 2, and one Global Matrix row for every pattern.
juce::MemoryBlock voidPresetWithRow (const ModMatrixRow& row, bool velocityEnabled = true)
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
    preset->globalMatrixRows[0] = row;

    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*preset), bytes);
    return bytes;
}

juce::MemoryBlock wheelOnVoidVelocityPreset (int amount, bool velocityEnabled)
{
    ModMatrixRow row;
    row.sourceId = 8; // mod wheel
    row.amount = amount;
    row.destinationId = 4; // Velocity
    row.rangeMin = 20;
    row.rangeMax = 120;
    return voidPresetWithRow (row, velocityEnabled);
}

// A row whose value is held between events, moved on by each passed note (one note per move).
ModMatrixRow heldValueRow (int source, int destination, int amount, int low, int high)
{
    ModMatrixRow row;
    row.sourceId = source;
    row.sourceDetailId = 1;  // every so many events
    row.sourceDetail2Id = 1; // ... one
    row.amount = amount;
    row.destinationId = destination;
    row.rangeMin = low;
    row.rangeMax = high;
    return row;
}

// Key 60 struck `count` times, each note let through before the next; the note-ons the void pattern sent. Rendered
// offline, so that each strike and release is handled before the next block, as real time does on an idle machine.
HostEvents strikeKeySixty (juce::AudioPluginInstance& plugin, int count)
{
    HostedPlugin session (plugin, kSampleRate, kBlockSize, Rendering::offline);
    session.renderBlocks (2);
    for (int k = 0; k < count; ++k)
    {
        session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        session.renderBlocks (2);
        session.send (juce::MidiMessage::noteOff (1, 60), 0);
        session.renderBlocks (2);
    }
    session.renderBlocks (4);
    return eventsOfKind (session.host.getEvents(), {HostEvent::Kind::noteOn});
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
        HostedPlugin session (*plugin, kSampleRate, kBlockSize, Rendering::offline);
        session.renderBlocks (2);
        session.send (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
        session.renderBlock();
        session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        session.renderBlocks (5);

        const auto notes = eventsOfKind (session.host.getEvents(), {HostEvent::Kind::noteOn});
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].data1, 60);
        EXPECT_EQ (notes[0].data2, c.expected);
        EXPECT_EQ (notes[0].channel, 2);
    }
}
// A Random row on Oct Shift choosing among -12 and +7 (0 always among them) draws anew for every note: within 30
// notes both shifts are heard. A Round Robin row on Velocity (range 20..23, a quarter of it a move) walks 20, 21, 22,
// 23 and round again, one value a note.
TEST (Vst3VoidModulation, HeldValueRowsMoveOnFromNoteToNote)
{
    juce::String error;
    auto plugin = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    auto random = heldValueRow (3, 15, 0, -2, 2);
    random.eventChoiceCount = 2;
    random.eventChoices[0] = -12;
    random.eventChoices[1] = 7;
    setComponentState (*plugin, voidPresetWithRow (random));
    std::set<int> notes;
    for (const auto& event : strikeKeySixty (*plugin, 30))
        notes.insert (event.data1);
    EXPECT_EQ (notes.count (48), 1u) << "12 down";
    EXPECT_EQ (notes.count (67), 1u) << "7 up";
    EXPECT_TRUE (std::all_of (notes.begin(), notes.end(), [] (int n) { return n == 48 || n == 60 || n == 67; }));

    setComponentState (*plugin, voidPresetWithRow (heldValueRow (10, 4, 25, 20, 23)));
    std::vector<int> velocities;
    for (const auto& event : strikeKeySixty (*plugin, 6))
        velocities.push_back (event.data2);
    EXPECT_EQ (velocities, (std::vector<int>{20, 21, 22, 23, 20, 21}));
}
} // namespace
