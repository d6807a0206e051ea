#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A Global Matrix route across the real VST3 boundary: pattern A, on the route (MIDI Out 17), feeds a polyphonic
// pattern B (MIDI In 17, MIDI Out 2) through one row, range 60..72. A host key on A makes B play from the key
// stretched onto the range; A itself sends nothing; the key's release stops B with nothing left sounding; and a
// fresh instance given the saved state plays the same.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;
constexpr std::uint64_t kIdOfA = 7001;
constexpr std::uint64_t kIdOfB = 7002;

std::unique_ptr<DeviceState> makeRoutedPreset (int sourceDetail, int amount)
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Routed";

    auto a = initPatternState();
    a.blockId = kIdOfA;
    a.name = "A";
    a.stepFx.midiInChannel = 1;
    a.stepFx.midiOutChannel = 17;
    preset->blocks.push_back (a);

    auto b = initPatternState();
    b.blockId = kIdOfB;
    b.name = "B";
    b.laneIndex = 1;
    b.stepFx.midiInChannel = 17;
    b.stepFx.midiOutChannel = 2;
    b.stepFx.midiInputHandling = 1;
    preset->blocks.push_back (b);

    auto& row = preset->globalMatrixRows[0];
    row.sourceId = 10000;
    row.sourceBlockId = kIdOfA;
    row.sourceDetailId = sourceDetail;
    row.amount = amount;
    row.destinationId = 30001;
    row.destinationBlockId = kIdOfB;
    row.rangeMin = 60;
    row.rangeMax = 72;
    return preset;
}

juce::MemoryBlock bytesOf (const DeviceState& preset)
{
    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (preset), bytes);
    return bytes;
}

std::unique_ptr<juce::AudioPluginInstance> loadInstance()
{
    juce::String error;
    auto plugin = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Key 40 on channel 1 held for about a second and a half, then released; the note events of the whole run. The
// plug-in's message thread gets time after the key and while A's first notes are routed.
HostEvents playKeyForty (juce::AudioPluginInstance& plugin)
{
    HostedPlugin session (plugin, kSampleRate, kBlockSize);
    const auto& host = session.host;
    session.renderBlocks (2);
    session.send (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
    session.renderBlock();
    waitForPluginMessageThread (200);
    for (int block = 0; block < 12; ++block)
    {
        session.renderBlock();
        waitForPluginMessageThread (20);
    }
    session.renderUntil (host.getSamplePosition() + (std::int64_t) (kSampleRate * 1.5));
    session.send (juce::MidiMessage::noteOff (1, 40), 0);
    session.renderBlock();
    waitForPluginMessageThread (200);
    session.renderUntil (host.getSamplePosition() + (std::int64_t) kSampleRate / 2);
    return noteEvents (host.getEvents());
}

std::optional<int> firstNoteOn (const HostEvents& events)
{
    for (const auto& event : events)
        if (event.kind == HostEvent::Kind::noteOn)
            return event.data1;
    return std::nullopt;
}

TEST (Vst3GlobalMatrixRoute, AKeyOnTheSourcePlaysThePolyphonicDestinationFromTheMappedNoteOnItsChannel)
{
    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        const char* name;
        int detail;
        int amount;
        std::optional<int> firstNote;
    };
    const Case cases[] = {
        {"any note", 1, 0, 63},                    // 40 stretched onto 60..72
        {"a plain detail, inverted", 0, -100, 69}, // the keyboard upside down
        {"pitch class F", 2005, 0, std::nullopt},  // the key is A's trigger note 40, an E
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setComponentState (*plugin, bytesOf (*makeRoutedPreset (c.detail, c.amount)));
        const auto played = playKeyForty (*plugin);
        EXPECT_EQ (firstNoteOn (played), c.firstNote);
        EXPECT_EQ (notesOnChannel (played, 2).size(), played.size()) << "A sends on no channel";
        EXPECT_TRUE (soundingNotes (played).empty()) << "the release stops B";
    }
}

TEST (Vst3GlobalMatrixRoute, AFreshInstanceGivenTheSavedStateKeepsTheRouteAndThePatternOnIt)
{
    auto first = loadInstance();
    auto second = loadInstance();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    setComponentState (*first, bytesOf (*makeRoutedPreset (1, 0)));
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto restoredBytes = componentStateOf (*second);
    auto restored = std::make_unique<DeviceState>();
    ASSERT_TRUE (PresetSerializer::loadPreset (
        PresetSerializer::presetFromMemoryBlock (restoredBytes.getData(), (int) restoredBytes.getSize()), *restored));
    ASSERT_EQ (restored->blocks.size(), 2u);
    EXPECT_EQ (restored->blocks[0].stepFx.midiOutChannel, 17) << "A is still on the Global Matrix route";
    EXPECT_EQ (restored->globalMatrixRows[0].sourceBlockId, kIdOfA);
    EXPECT_EQ (restored->globalMatrixRows[0].destinationBlockId, kIdOfB);

    const auto played = playKeyForty (*second);
    EXPECT_EQ (firstNoteOn (played), std::optional<int> (63));
    EXPECT_EQ (notesOnChannel (played, 2).size(), played.size()) << "A sends on no channel";
    EXPECT_TRUE (soundingNotes (played).empty());
}
} // namespace
