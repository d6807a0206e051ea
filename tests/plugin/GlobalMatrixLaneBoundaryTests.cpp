#include "matrix/GlobalMatrixLaneRules.h"
#include "modulation/MatrixPort.h"
#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/vst3/KeyAfterController.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Global Matrix lanes as the window writes them, across the real VST3 boundary. One lane takes a controller to the Oct
// Shift of every pattern (amount 100, -2..2); the key 48 plays the Init pattern's chromatic run from 48, or two octaves
// up when the controller is at the top. A lane just turned to "Midi CC" listens to no controller (not to CC0, Bank
// Select) until one is chosen; a lane switched off stays off through the saved state, a fresh instance and its load.

namespace
{
using namespace velmo::test;
namespace Rules = GlobalMatrixLaneRules;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;

// The row a lane holds after the musician chose "Midi CC" as its source (and, when given, a controller), Oct Shift
// as its destination, amount 100 and the range -2..2.
ModMatrixRow laneOnOctShift (int chosenControllerItem = 0)
{
    const std::vector<XYPatternBlock> blocks;
    const std::vector<MadrigalState> madrigals;
    const std::vector<XYMultiPatternRegion> zones;
    const std::vector<MatrixPort> ports;
    const std::array<MidiPoolState, MidiPoolState::kPoolCount> pools{};
    const Rules::Context context{blocks, madrigals, zones, ports, pools, {}};

    Rules::LaneControls shown;
    shown.sourceId = 2;
    // Turning the source to "Midi CC" clears the detail box before it is filled again.
    shown.sourceDetailId =
        chosenControllerItem > 0 ? chosenControllerItem : Rules::sourceDetailItems (2, 0, blocks).selectedId;
    shown.destinationId = 15;
    shown.targetId = 1;
    shown.amount = 100;
    shown.rangeMin = -2;
    shown.rangeMax = 2;
    ModMatrixRow row;
    Rules::captureLane (row, shown, context);
    return row;
}

juce::MemoryBlock presetWithLane (const ModMatrixRow& row)
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Lane";
    auto pattern = initPatternState();
    pattern.blockId = 8401;
    pattern.name = "Init";
    pattern.stepFx.midiInChannel = 1;
    pattern.stepFx.midiOutChannel = 1;
    preset->blocks.push_back (pattern);
    preset->globalMatrixRows[3] = row;

    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*preset), bytes);
    return bytes;
}

// A controller at a value, then key 48 held for about a second; the first note it played.
int firstNoteWithController (juce::AudioPluginInstance& plugin, int controller, int value)
{
    const auto ons = noteOnsOfKeyAfterController (plugin, kSampleRate, kBlockSize, controller, value);
    return ons.empty() ? -1 : ons.front().data1;
}

std::unique_ptr<DeviceState> presetOf (juce::AudioPluginInstance& plugin)
{
    const auto bytes = componentStateOf (plugin);
    auto state = std::make_unique<DeviceState>();
    if (!PresetSerializer::loadPreset (PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize()),
                                       *state))
        return nullptr;
    return state;
}

TEST (Vst3GlobalMatrixLane, AMidiCcLaneIgnoresBankSelectUntilAControllerIsChosen)
{
    juce::String error;
    auto plugin = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto waiting = laneOnOctShift();
    EXPECT_EQ (waiting.sourceDetailId, Rules::kMidiCcNoneId) << "the lane shows and stores \"-\"";
    setComponentState (*plugin, presetWithLane (waiting));
    EXPECT_EQ (firstNoteWithController (*plugin, 0, 127), 48) << "CC0 at the top moves nothing";
    const auto stored = presetOf (*plugin);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->globalMatrixRows[3].sourceDetailId, Rules::kMidiCcNoneId);

    setComponentState (*plugin, presetWithLane (laneOnOctShift (75))); // "CC74"
    EXPECT_EQ (firstNoteWithController (*plugin, 74, 127), 72) << "the chosen controller moves it";
}

TEST (Vst3GlobalMatrixLane, ADeactivatedLaneStaysOffThroughSaveReinstantiationAndLoad)
{
    juce::String error;
    auto first = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    auto second = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    ASSERT_TRUE (first != nullptr && second != nullptr) << error;

    auto lane = laneOnOctShift (2); // "CC1", the mod wheel
    setComponentState (*first, presetWithLane (lane));
    ASSERT_EQ (firstNoteWithController (*first, 1, 127), 72) << "the lane acts while it is on";

    lane.enabled = false;
    setComponentState (*first, presetWithLane (lane));
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto restored = presetOf (*second);
    ASSERT_NE (restored, nullptr);
    EXPECT_FALSE (restored->globalMatrixRows[3].enabled);
    EXPECT_EQ (restored->globalMatrixRows[3].sourceId, 2) << "the rest of the lane is kept";
    EXPECT_EQ (firstNoteWithController (*second, 1, 127), 48) << "the wheel moves nothing";
}
} // namespace
