#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"

#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

#include <functional>

// A pattern's MIDI Out code and a bank's, through the pattern file, the preset file and the binary plug-in state:
// the Global Matrix route (17) and no output (18) come back as stored, a pattern on the route keeps feeding it after
// a save and a load; anything else outside 1..16 is brought into it.

namespace
{
using PatternID = PatternSerializer::ID;
using velmo::test::PatternFixture;

constexpr int kBank = 2;

// Writes the stored code into a StepFx element: the pattern's own and bank C's, which sends on its own.
void storeOutCodes (juce::ValueTree stepFx, int stored)
{
    stepFx.setProperty (PatternID::midiOutChannel, stored, nullptr);
    for (auto bank : stepFx)
    {
        if (bank.hasType (PatternID::Bank) && (int) bank[PatternID::index] == kBank)
        {
            bank.setProperty (PatternID::separateMidiOutput, true, nullptr);
            bank.setProperty (PatternID::midiOutChannel, stored, nullptr);
        }
    }
}

// The pattern's and the bank's codes after each container's read, write and read.
struct OutCodes
{
    int pattern = -1;
    int bank = -1;
};

OutCodes codesOf (const StepFxPattern& stepFx)
{
    return {stepFx.midiOutChannel, stepFx.banks[kBank].midiOutChannel};
}

OutCodes throughPatternFile (int stored)
{
    auto tree = velmo::test::savePatternFixture (PatternFixture{});
    storeOutCodes (tree.getChildWithName (PatternID::StepFx), stored);

    PatternFixture first;
    EXPECT_TRUE (velmo::test::loadPatternFixture (
        PatternSerializer::patternFromXml (PatternSerializer::patternToXml (tree)), first));
    const auto written = PatternSerializer::patternToXml (velmo::test::savePatternFixture (first));
    PatternFixture second;
    EXPECT_TRUE (velmo::test::loadPatternFixture (PatternSerializer::patternFromXml (written), second));
    return codesOf (second.stepFx);
}

// A preset of one block through a container: to bytes or text and back.
using PresetContainer = std::function<juce::ValueTree (const juce::ValueTree&)>;

OutCodes throughPreset (int stored, const PresetContainer& container)
{
    DeviceState state;
    state.blocks.emplace_back();
    state.blocks[0].blockId = 41;
    auto tree = PresetSerializer::savePreset (state);
    auto stepFx = tree.getChildWithName (PresetSerializer::ID::Block)
                      .getChildWithName (PatternID::PatternRoot)
                      .getChildWithName (PatternID::StepFx);
    storeOutCodes (stepFx, stored);

    auto first = std::make_unique<DeviceState>();
    EXPECT_TRUE (PresetSerializer::loadPreset (container (tree), *first));
    auto second = std::make_unique<DeviceState>();
    EXPECT_TRUE (PresetSerializer::loadPreset (container (PresetSerializer::savePreset (*first)), *second));
    return codesOf (second->blocks.at (0).stepFx);
}

juce::ValueTree viaPresetText (const juce::ValueTree& tree)
{
    return PresetSerializer::presetFromXml (PresetSerializer::presetToXml (tree));
}

juce::ValueTree viaPluginState (const juce::ValueTree& tree)
{
    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (tree, bytes);
    return PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize());
}

TEST (MidiOutCodeStorage, ThePatternAndEachBankKeepTheRouteAndNoOutputThroughEveryContainer)
{
    const struct
    {
        int stored;
        int expected;
    } cases[] = {{17, 17}, {18, 18}, {0, 1}, {40, 16}, {19, 16}, {-5, 1}, {16, 16}};

    for (const auto& c : cases)
    {
        const auto pattern = throughPatternFile (c.stored);
        const auto preset = throughPreset (c.stored, viaPresetText);
        const auto state = throughPreset (c.stored, viaPluginState);
        for (const auto& [container, codes] :
             {std::pair{"pattern file", pattern}, std::pair{"preset file", preset}, std::pair{"plug-in state", state}})
        {
            EXPECT_EQ (codes.pattern, c.expected) << container << ", pattern, stored " << c.stored;
            EXPECT_EQ (codes.bank, c.expected) << container << ", bank, stored " << c.stored;
        }
    }
}

TEST (MidiOutCodeStorage, AFileWithTheRouteOnThePatternAndABankSavesItBackUnchanged)
{
    juce::MemoryBlock stored;
    ASSERT_TRUE (velmo::test::testDataFile ("global_route_out_pattern.vlm").loadFileAsData (stored));

    PatternFixture loaded;
    ASSERT_TRUE (velmo::test::loadPatternFixture (PatternSerializer::patternFromXml (stored.toString()), loaded));
    EXPECT_EQ (loaded.stepFx.midiOutChannel, 17);
    EXPECT_EQ (loaded.stepFx.banks[2].midiOutChannel, 17);
    EXPECT_TRUE (loaded.stepFx.banks[2].separateMidiOutput);
    EXPECT_EQ (loaded.stepFx.banks[3].midiOutChannel, 18);

    const auto tree =
        PatternSerializer::patternFromXml (PatternSerializer::patternToXml (velmo::test::savePatternFixture (loaded)));
    const auto stepFx = tree.getChildWithName (PatternID::StepFx);
    EXPECT_EQ ((int) stepFx[PatternID::midiOutChannel], 17);
    EXPECT_EQ ((int) stepFx.getChildWithProperty (PatternID::index, 2)[PatternID::midiOutChannel], 17);

    PatternFixture again;
    ASSERT_TRUE (velmo::test::loadPatternFixture (tree, again));
    EXPECT_TRUE (again == loaded);
}

} // namespace
