#include "persistence/PresetSerializer.h"

#include "support/FuzzInputs.h"
#include "support/PersistenceFixtures.h"
#include "support/ReaderFuzz.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::FuzzInputs;

juce::String xmlOf (const DeviceState& state)
{
    return PresetSerializer::presetToXml (PresetSerializer::savePreset (state));
}

std::unique_ptr<DeviceState> saveAndReload (const DeviceState& state)
{
    auto reloaded = std::make_unique<DeviceState>();
    EXPECT_TRUE (PresetSerializer::loadPreset (PresetSerializer::presetFromXml (xmlOf (state)), *reloaded));
    return reloaded;
}

// Loads the tree; when it is accepted, what it saves must load again, and from then on saving and loading must
// change nothing (the first load may still normalise what the input held, such as a block without a pattern).
bool loadsAndSavesStably (const juce::ValueTree& tree)
{
    auto state = std::make_unique<DeviceState>();
    if (!PresetSerializer::loadPreset (tree, *state))
        return false;

    const auto once = saveAndReload (*state);
    const auto twice = saveAndReload (*once);
    EXPECT_TRUE (*twice == *once);
    EXPECT_EQ (xmlOf (*twice), xmlOf (*once));
    return true;
}

TEST (PresetFileFuzz, AnyBytesReadWithoutHarmAndWhatLoadsSavesStably)
{
    const auto golden = xmlOf (*velmo::test::makeGoldenDeviceState());
    std::vector<juce::MemoryBlock> texts{FuzzInputs::bytesOf (golden)};
    std::vector<juce::ValueTree> trees{PresetSerializer::presetFromXml (golden)};
    for (const char* name : {"legacy_preset_v3.vlmp", "legacy_preset_v8.vlmp", "legacy_preset_v12.vlmp"})
    {
        juce::MemoryBlock legacy;
        ASSERT_TRUE (velmo::test::testDataFile (name).loadFileAsData (legacy));
        texts.push_back (legacy);
        trees.push_back (PresetSerializer::presetFromXml (legacy.toString()));
    }

    FuzzInputs inputs (0x9e5e7, texts, trees);
    velmo::test::fuzzTextAndBinaryReaders (inputs, 1200, PresetSerializer::presetFromXml,
                                           PresetSerializer::presetFromMemoryBlock, loadsAndSavesStably);
}

// The host's state as Velmo compresses it, its stream, compressed bytes or header damaged.
TEST (PresetFileFuzz, AnyCompressedStateReadsWithoutHarmAndWhatLoadsSavesStably)
{
    FuzzInputs inputs (0xc0de5, {}, {PresetSerializer::savePreset (*velmo::test::makeGoldenDeviceState())});

    int accepted = 0;
    for (int i = 0; i < 300 && !::testing::Test::HasFailure(); ++i)
    {
        const auto bytes = inputs.nextCompressedState();
        if (loadsAndSavesStably (PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize())))
            ++accepted;
        if (::testing::Test::HasFailure())
            ADD_FAILURE() << "input " << i;
    }
    EXPECT_GT (accepted, 300 / 5) << "the damage must leave some states whole";
}
} // namespace
