#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/vst3/KeyAfterController.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A controller shapes a playing pattern across the real VST3 boundary: one Global Matrix row takes the mod wheel to
// the Oct Shift of every pattern (amount 100, -2..2); the host sends the wheel as a controller message, and the key 48
// plays its chromatic run two octaves up at 127, two octaves down at 0 and unshifted at 64.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;

juce::MemoryBlock wheelOnOctShiftPreset()
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Wheel";
    auto pattern = initPatternState();
    pattern.blockId = 8101;
    pattern.name = "Init";
    pattern.stepFx.midiInChannel = 1;
    pattern.stepFx.midiOutChannel = 1;
    preset->blocks.push_back (pattern);

    auto& row = preset->globalMatrixRows[0];
    row.sourceId = 8; // mod wheel
    row.amount = 100;
    row.destinationId = 15; // Oct Shift
    row.rangeMin = -2;
    row.rangeMax = 2;

    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*preset), bytes);
    return bytes;
}

// The wheel at a value, then key 48 held for about a second; the notes it played.
std::vector<int> playKeyWithWheel (juce::AudioPluginInstance& plugin, int wheel)
{
    std::vector<int> notes;
    for (const auto& event : noteOnsOfKeyAfterController (plugin, kSampleRate, kBlockSize, 1, wheel))
        notes.push_back (event.data1);
    return notes;
}

TEST (Vst3ControllerModulation, TheModWheelShiftsThePatternByOctaves)
{
    juce::String error;
    auto plugin = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    setComponentState (*plugin, wheelOnOctShiftPreset());

    for (const auto& [wheel, first] : {std::pair{127, 72}, std::pair{0, 24}, std::pair{64, 48}})
    {
        SCOPED_TRACE (wheel);
        const auto notes = playKeyWithWheel (*plugin, wheel);
        ASSERT_GE (notes.size(), 2u);
        EXPECT_EQ (notes[0], first);
        EXPECT_EQ (notes[1], first + 1);
    }
}
} // namespace
