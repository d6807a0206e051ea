#include "model/PatternCompiler.h"
#include "persistence/CompressedTreeStream.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/FuzzInputs.h"
#include "support/InitPatternEvents.h"
#include "support/IntervalRows.h"
#include "support/OfflineHost.h"
#include "support/PersistenceFixtures.h"
#include "support/VisitedBanksPreset.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// The plug-in state across the real VST3 boundary: what one instance of Velmo.vst3 saves, a fresh instance restores
// to the same preset and plays the same way; a big preset's state stays small, a state saved by an earlier version
// still loads, too little data changes nothing, a single pattern lands in block 0, and hostile bytes never stop an
// instance.

namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;

std::unique_ptr<juce::AudioPluginInstance> loadInstance()
{
    juce::String error;
    auto plugin = loadVelmoVst3 (kSampleRate, kBlockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

juce::MemoryBlock bytesOf (const DeviceState& preset)
{
    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (preset), bytes);
    return bytes;
}

// The preset an instance holds, as its saved state reads back; null when the state is no preset.
std::unique_ptr<DeviceState> presetOf (juce::AudioPluginInstance& plugin)
{
    const auto bytes = componentStateOf (plugin);
    auto preset = std::make_unique<DeviceState>();
    if (!PresetSerializer::loadPreset (PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize()),
                                       *preset))
        return nullptr;
    return preset;
}

juce::ValueTree treeOf (const juce::MemoryBlock& state)
{
    return PresetSerializer::presetFromMemoryBlock (state.getData(), (int) state.getSize());
}

// The patternBankInitialised flags as a saved state stores them, block by block, banks A to D.
std::vector<bool> storedBankFlags (const juce::MemoryBlock& state)
{
    std::vector<bool> flags;
    for (const auto& block : treeOf (state))
        for (const auto& bank : block.getChildWithName (PatternSerializer::ID::PatternRoot)
                                    .getChildWithName (PatternSerializer::ID::StepFx))
            if (bank.hasType (PatternSerializer::ID::Bank))
                flags.push_back ((bool) bank[PatternSerializer::ID::patternBankInitialised]);
    return flags;
}

// Plays a phrase into a prepared instance: one note into each of the arranged preset's blocks (the middle one in the
// Round Robin zone), held for two seconds, then released. Returns the note events that came out. Rendered offline,
// so that each note is routed before the next block however busy the machine is.
HostEvents playPhrase (juce::AudioPluginInstance& plugin)
{
    HostedPlugin session (plugin, kSampleRate, kBlockSize, Rendering::offline);
    const auto& host = session.host;
    const auto sendAndRoute = [&] (const juce::MidiMessage& message, int offset)
    {
        session.send (message, offset);
        session.renderBlock();
    };

    session.renderBlocks (2);
    sendAndRoute (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 17);
    session.renderBlocks (5);
    sendAndRoute (juce::MidiMessage::noteOn (1, 76, (juce::uint8) 100), 100);
    sendAndRoute (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 110), 200);
    session.renderUntil (host.getSamplePosition() + (std::int64_t) kSampleRate * 2);
    for (const int note : {40, 76, 100})
        session.send (juce::MidiMessage::noteOff (1, note), 0);
    session.renderBlock();
    session.renderUntil (host.getSamplePosition() + (std::int64_t) kSampleRate);
    return noteEvents (host.getEvents());
}

TEST (Vst3PluginState, AStateSavedFromOneInstanceRestoresAndPlaysTheSameInAFreshOne)
{
    auto first = loadInstance();
    auto second = loadInstance();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    setComponentState (*first, bytesOf (*makeArrangedPreset()));
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto firstPreset = presetOf (*first);
    const auto secondPreset = presetOf (*second);
    ASSERT_NE (firstPreset, nullptr);
    ASSERT_NE (secondPreset, nullptr);
    EXPECT_EQ (*secondPreset, *firstPreset);
    ASSERT_EQ (secondPreset->blocks.size(), 3u);
    EXPECT_EQ (secondPreset->blocks[1].name, "Lead");
    EXPECT_EQ (secondPreset->blocks[1].intervalPattern.rows.size(), 3u);
    EXPECT_EQ (secondPreset->blocks[2].blockId, 9201u);
    EXPECT_EQ (secondPreset->midiPools[3].midiOutChannel, 5);
    EXPECT_EQ (secondPreset->midiPools[1].patternSourceBlockIds, std::vector<std::uint64_t>{9001});
    EXPECT_EQ (secondPreset->multiPatternBehaviours.at ("9101,9201"), 3);
    EXPECT_EQ (secondPreset->focusedBlock, 2);
    EXPECT_EQ (secondPreset->tempo, 100.0);

    const auto firstPlayed = playPhrase (*first);
    const auto secondPlayed = playPhrase (*second);
    EXPECT_TRUE (sameEventsWithin (secondPlayed, firstPlayed, 0));
    for (const int channel : {1, 2, 3})
        EXPECT_TRUE (std::any_of (firstPlayed.begin(), firstPlayed.end(),
                                  [channel] (const HostEvent& event) { return event.channel == channel; }))
            << "every block plays, channel " << channel;
    EXPECT_TRUE (soundingNotes (secondPlayed).empty());
}

// A host project reopened and saved again stores what it stored before: banks B to D of a fresh instance were never
// visited, and their first visit after any number of reopens still starts them as a copy of bank A.
TEST (Vst3PluginState, EveryBanksVisitedFlagReadsBackAsSavedAcrossReopens)
{
    auto first = loadInstance();
    ASSERT_NE (first, nullptr);
    auto preset = presetOf (*first);
    ASSERT_TRUE (preset != nullptr && preset->blocks.size() == 1u);
    auto second = preset->blocks.front();
    second.blockId = 77;
    ASSERT_TRUE (PatternCompiler::initialiseBankFromAIfUnvisited (second, 2)); // bank C visited
    preset->blocks.push_back (second);
    setComponentState (*first, bytesOf (*preset));

    const auto saved = componentStateOf (*first);
    const auto flags = storedBankFlags (saved);
    ASSERT_EQ (flags, (std::vector<bool>{false, false, false, false, false, false, true, false}));

    auto state = saved;
    for (int reopen = 1; reopen <= 2; ++reopen)
    {
        auto reopened = loadInstance();
        ASSERT_NE (reopened, nullptr);
        setComponentState (*reopened, state);
        state = componentStateOf (*reopened);
        EXPECT_EQ (storedBankFlags (state), flags) << "reopen " << reopen;

        auto restored = presetOf (*reopened);
        ASSERT_TRUE (restored != nullptr && restored->blocks.size() == 2u);
        EXPECT_TRUE (PatternCompiler::initialiseBankFromAIfUnvisited (restored->blocks[1], 1)) << "reopen " << reopen;
        EXPECT_FALSE (PatternCompiler::initialiseBankFromAIfUnvisited (restored->blocks[1], 2)) << "reopen " << reopen;
    }
}

// Every bank of two blocks visited at 64 rows: the state the host keeps is compressed and stays small, and a fresh
// instance restores it to the same tree.
TEST (Vst3PluginState, ABigStateStaysSmallAndReopensToTheSameTree)
{
    constexpr int blockCount = 2;
    auto first = loadInstance();
    auto second = loadInstance();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    setComponentState (*first, bytesOf (*presetWithEveryBankVisited (blockCount)));
    const auto saved = componentStateOf (*first);
    EXPECT_TRUE (CompressedTreeStream::hasHeader (saved.getData(), saved.getSize()));
    EXPECT_LE (saved.getSize(), (size_t) blockCount * 512 * 1024);

    setComponentState (*second, saved);
    const auto savedAgain = componentStateOf (*second);
    const auto tree = treeOf (saved);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumChildren(), blockCount + 2) << "the blocks, the pools and the Global Matrix";
    EXPECT_TRUE (treeOf (savedAgain).isEquivalentTo (tree));
}

// The uncompressed state an earlier version saved (the arrangement's "Lead" block alone, its banks A and C visited,
// pool 1 taking its notes) restores whole, and the instance keeps it as it was.
TEST (Vst3PluginState, AStateSavedBeforeCompressionStillLoads)
{
    juce::MemoryBlock earlier;
    ASSERT_TRUE (testDataFile ("host_state_plain_stream.bin").loadFileAsData (earlier));
    ASSERT_FALSE (CompressedTreeStream::hasHeader (earlier.getData(), earlier.getSize()));
    auto expected = std::make_unique<DeviceState>();
    ASSERT_TRUE (PresetSerializer::loadPreset (treeOf (earlier), *expected));
    // What every load lays out as the window shows it: the block alone on the keyboard takes the first lane.
    ASSERT_EQ (expected->blocks.size(), 1u);
    EXPECT_EQ (expected->blocks[0].laneIndex, 1) << "as stored";
    expected->blocks[0].laneIndex = 0;

    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);
    setComponentState (*plugin, earlier);
    const auto restored = presetOf (*plugin);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (*restored, *expected);
    ASSERT_EQ (restored->blocks.size(), 1u);
    const auto& lead = restored->blocks[0];
    EXPECT_EQ (lead.name, "Lead");
    EXPECT_EQ (lead.blockId, 9101u);
    EXPECT_EQ (restored->midiPools[1].patternSourceBlockIds, std::vector<std::uint64_t>{9101});
    EXPECT_EQ (lead.stepFx.banks[0].patternEntries[0].velocity, 71);
    EXPECT_EQ (lead.stepFx.banks[2].patternEntries[1].velocity, 93);
    EXPECT_EQ (storedBankFlags (componentStateOf (*plugin)), storedBankFlags (earlier));
}

TEST (Vst3PluginState, ThreeBytesOrFewerChangeNothing)
{
    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);
    setComponentState (*plugin, bytesOf (*makeArrangedPreset()));
    const auto before = componentStateOf (*plugin);

    const auto valid = bytesOf (*makeArrangedPreset());
    for (const size_t size : {1u, 2u, 3u})
    {
        setComponentState (*plugin, juce::MemoryBlock (valid.getData(), size));
        EXPECT_EQ (componentStateOf (*plugin), before) << size << " bytes";
    }
}

TEST (Vst3PluginState, ASinglePatchLoadsIntoBlockZero)
{
    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);
    setComponentState (*plugin, bytesOf (*makeArrangedPreset()));

    IntervalPattern pattern;
    pattern.rows = intervalRowsOf ({2, 2, 1, 2});
    StepFxPattern stepFx;
    stepFx.midiOutChannel = 9;
    const auto patch =
        PatternSerializer::savePattern ("Scale", "scale-uuid", pattern, stepFx, SequenceSettings{}, {}, nullptr, false);
    setComponentState (*plugin, FuzzInputs::streamOf (patch));

    const auto preset = presetOf (*plugin);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->name, "Scale");
    ASSERT_EQ (preset->blocks.size(), 3u);
    EXPECT_EQ (preset->blocks[0].name, "Scale");
    EXPECT_EQ (preset->blocks[0].uuid, "scale-uuid");
    EXPECT_EQ (preset->blocks[0].intervalPattern.rows, pattern.rows);
    EXPECT_EQ (preset->blocks[0].stepFx.midiOutChannel, 9);
    EXPECT_EQ (preset->blocks[0].noteMax, 59) << "block 0 keeps its place";
    EXPECT_EQ (preset->blocks[1].name, "Lead") << "the other blocks stay";
    EXPECT_EQ (preset->focusedBlock, 0);
}

// Random, flipped, truncated and spliced presets and patterns from a fixed seed: the instance takes every one
// without crashing (under the sanitizers), plays whatever they left, and plays a preset restored afterwards.
TEST (Vst3PluginState, RandomAndTruncatedStateNeverStopsTheInstancePlaying)
{
    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);
    const auto arranged = makeArrangedPreset();
    const auto valid = bytesOf (*arranged);
    const auto patch =
        PatternSerializer::savePattern ("P", "u", arranged->blocks[1].intervalPattern, arranged->blocks[1].stepFx,
                                        arranged->blocks[1].sequenceSettings, {}, nullptr, false);
    FuzzInputs inputs (77, {}, {PresetSerializer::savePreset (*arranged), patch});

    for (size_t size = 4; size < valid.getSize(); size += 131)
        setComponentState (*plugin, juce::MemoryBlock (valid.getData(), size));
    for (int round = 0; round < 150; ++round)
        setComponentState (*plugin, inputs.next());
    playPhrase (*plugin); // whatever the last bytes made of it, it plays

    setComponentState (*plugin, valid);
    const auto played = playPhrase (*plugin);
    EXPECT_FALSE (eventsOfKind (played, {HostEvent::Kind::noteOn}).empty()) << "the instance still plays";
    EXPECT_TRUE (soundingNotes (played).empty());
}
// A polyphonic block restored from the plug-in state: four host notes held together each take a pattern bank, and
// each bank plays the "Init" pattern from its own root on its own channel (bank k on channel k + 1) through the
// VST3 boundary, on the exact samples, until the notes are released.
TEST (Vst3PluginState, FourHeldNotesOnAPolyphonicBlockEachPlayTheirOwnRootOnTheirOwnBank)
{
    constexpr int velocity = 90;
    constexpr std::array<int, 4> roots{60, 64, 67, 71};
    const auto step = (std::int64_t) (kSampleRate / 2.0); // a quarter note at 120 BPM

    auto plugin = loadInstance();
    ASSERT_NE (plugin, nullptr);
    auto preset = presetOf (*plugin);
    ASSERT_TRUE (preset != nullptr && !preset->blocks.empty());
    auto& stepFx = preset->blocks.front().stepFx;
    stepFx.midiInputHandling = 1;
    for (int bank = 0; bank < 4; ++bank)
    {
        stepFx.banks[(size_t) bank].separateMidiOutput = true;
        stepFx.banks[(size_t) bank].midiOutChannel = bank + 1;
    }
    setComponentState (*plugin, bytesOf (*preset));
    ASSERT_EQ (presetOf (*plugin)->blocks.front().stepFx.midiInputHandling, 1);

    HostedPlugin session (*plugin, kSampleRate, kBlockSize, Rendering::offline);
    const auto& host = session.host;
    session.renderBlocks (2);
    for (size_t index = 0; index < roots.size(); ++index)
        session.send (juce::MidiMessage::noteOn (1, roots[index], (juce::uint8) velocity),
                      kBlockSize / 8 * (int) (index + 1));
    session.renderBlock();
    const auto start = host.getSamplePosition();

    session.renderUntil (start + step * 5 / 2);
    for (const int root : roots)
        session.send (juce::MidiMessage::noteOff (1, root), 0);
    session.renderBlock();
    const auto stop = host.getSamplePosition();
    session.renderUntil (stop + step);

    const auto played = noteEvents (host.getEvents());
    for (int bank = 0; bank < 4; ++bank)
    {
        SCOPED_TRACE ("bank " + std::to_string (bank));
        EXPECT_TRUE (sameEventsWithin (notesOnChannel (played, bank + 1),
                                       initPatternPlayed (roots[(size_t) bank], velocity, bank + 1, start, stop, step),
                                       0));
    }
    EXPECT_TRUE (soundingNotes (played).empty());
}

} // namespace
