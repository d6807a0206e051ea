#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// A Global Matrix route across the real VST3 boundary: pattern A, on the route (MIDI Out 17), feeds pattern B (MIDI
// In 17, MIDI Out 2) through one row, range 60..72. A host key on A makes B play from the key stretched onto the
// range; A itself sends nothing; the key's release stops B with nothing left sounding; a fresh instance given the
// saved state plays the same; a monophonic B starts each key on that key's own note, and a polyphonic B stopped with
// its source starts the next key from a free bank.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;
constexpr std::uint64_t kIdOfA = 7001;
constexpr std::uint64_t kIdOfB = 7002;

std::unique_ptr<DeviceState> makeRoutedPreset (int sourceDetail, int amount, bool polyphonicDestination = true)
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
    b.stepFx.midiInputHandling = polyphonicDestination ? 1 : 0;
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

// Keys on channel 1 one after another, each held for about a second and a half, then released and followed until
// nothing sounds (the patterns' notes join, so a playing B always holds one; ten seconds at most) and half a second
// more; the note events of each key's run. Rendered offline: the plug-in routes what each block asked for before the
// next, as real time does on an idle machine.
std::vector<HostEvents> playKeysInTurn (juce::AudioPluginInstance& plugin, const std::vector<int>& keys)
{
    HostedPlugin session (plugin, kSampleRate, kBlockSize, Rendering::offline);
    const auto& host = session.host;
    session.renderBlocks (2);
    std::vector<HostEvents> runs;
    for (const int key : keys)
    {
        const auto from = host.getEvents().size();
        const auto thisRun = [&host, from]
        { return HostEvents (host.getEvents().begin() + (std::ptrdiff_t) from, host.getEvents().end()); };
        session.send (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        session.renderBlocks (13);
        session.renderUntil (host.getSamplePosition() + (std::int64_t) (kSampleRate * 1.5));
        session.send (juce::MidiMessage::noteOff (1, key), 0);
        session.renderBlock();
        const auto giveUpAt = host.getSamplePosition() + (std::int64_t) kSampleRate * 10;
        while (!soundingNotes (thisRun()).empty() && host.getSamplePosition() < giveUpAt)
            session.renderBlock();
        session.renderUntil (host.getSamplePosition() + (std::int64_t) kSampleRate / 2);
        runs.push_back (noteEvents (thisRun()));
    }
    return runs;
}

HostEvents playKeyForty (juce::AudioPluginInstance& plugin)
{
    return playKeysInTurn (plugin, {40}).front();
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
// A monophonic B is triggered at once: its first note of each key is that key's mapped note, never the note of the
// key before.
TEST (Vst3GlobalMatrixRoute, AMonophonicDestinationStartsEachKeyOnItsOwnMappedNote)
{
    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);
    setComponentState (*plugin, bytesOf (*makeRoutedPreset (1, 0, false)));

    const auto runs = playKeysInTurn (*plugin, {40, 60, 80, 100, 21, 108});
    std::vector<int> firstNotes;
    for (const auto& run : runs)
        firstNotes.push_back (firstNoteOn (run).value_or (-1));
    EXPECT_EQ (firstNotes, (std::vector<int>{63, 65, 68, 71, 60, 72}));
    for (const auto& run : runs)
    {
        EXPECT_EQ (notesOnChannel (run, 2).size(), run.size()) << "A sends on no channel";
        EXPECT_TRUE (soundingNotes (run).empty()) << "each release stops B";
    }
}

// A polyphonic B whose banks A to D send on channels 2 to 5. Its source's stop takes B down and gives every bank
// back: the next key's first mapped note takes bank A again, as on a fresh B, and no channel hears a note-on for a
// note it already sounds.
TEST (Vst3GlobalMatrixRoute, APolyphonicDestinationStoppedWithItsSourceStartsTheNextKeyAfresh)
{
    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);
    auto preset = makeRoutedPreset (1, 0);
    for (int bank = 0; bank < 4; ++bank)
    {
        auto& data = preset->blocks[1].stepFx.banks[(size_t) bank];
        data.separateMidiOutput = true;
        data.midiOutChannel = 2 + bank;
    }
    setComponentState (*plugin, bytesOf (*preset));

    const auto runs = playKeysInTurn (*plugin, {40, 60});
    ASSERT_EQ (runs.size(), 2u);
    for (int key = 0; key < 2; ++key)
    {
        SCOPED_TRACE (key == 0 ? "key 40" : "key 60");
        const auto& run = runs[(size_t) key];
        const auto ons = eventsOfKind (run, {HostEvent::Kind::noteOn});
        ASSERT_FALSE (ons.empty());
        EXPECT_EQ (ons.front().data1, key == 0 ? 63 : 65);
        EXPECT_EQ (ons.front().channel, 2) << "bank A";

        std::set<std::pair<int, int>> sounding; // (channel, note)
        for (const auto& event : run)
        {
            const auto entry = std::pair{event.channel, event.data1};
            if (event.kind == HostEvent::Kind::noteOn)
                EXPECT_TRUE (sounding.insert (entry).second)
                    << "note " << event.data1 << " on channel " << event.channel << " struck again at " << event.sample;
            else
                sounding.erase (entry);
        }
        EXPECT_TRUE (sounding.empty()) << "the release stops B";
    }
}
} // namespace
