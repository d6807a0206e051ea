#include "model/PatternCompiler.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// A pattern bank that was never visited before a save starts as a copy of bank A on its first visit after the load,
// as it would have before the save: each bank's own visited flag survives every container the pattern travels in.

namespace
{
constexpr int kEditedVelocity = 71;

// The "Init" pattern after row 1's velocity was turned to 71 on bank A (a visit pads A to the pattern's 12 steps),
// with the given banks of B to D visited as well.
PatternState initPatternWithVisitedBanks (const std::vector<int>& visitedBanks)
{
    PatternState state;
    IntervalPatternRow row;
    row.semitones = 1;
    state.intervalPattern.rows = {row};
    state.resetStepFxBankSequenceLayersFromSequenceSettings();

    auto& bankA = state.stepFx.banks[0];
    bankA.patternBankInitialised = true;
    bankA.patternEntries.resize (12);
    bankA.patternEntries.write()[0].velocity = kEditedVelocity;
    for (const int bank : visitedBanks)
    {
        EXPECT_TRUE (PatternCompiler::initialiseBankFromAIfUnvisited (state, bank));
        state.stepFx.banks[(size_t) bank].patternEntries.write()[0].velocity = 90 + bank; // edited after its visit
    }
    return state;
}

PatternState throughPatternFile (const PatternState& saved)
{
    const auto text = PatternSerializer::patternToXml (PatternSerializer::savePattern (
        saved.name, saved.uuid, saved.intervalPattern, saved.stepFx, saved.sequenceSettings, saved.userComment,
        &saved.bankSequenceLayers, saved.stepFxBankSequenceLayersInitialised));

    PatternState loaded;
    EXPECT_TRUE (PatternSerializer::loadPattern (
        PatternSerializer::patternFromXml (text), loaded.intervalPattern, loaded.stepFx, loaded.sequenceSettings,
        nullptr, nullptr, nullptr, &loaded.bankSequenceLayers, &loaded.stepFxBankSequenceLayersInitialised));
    return loaded;
}

DeviceState presetHolding (const PatternState& block)
{
    DeviceState preset;
    preset.blocks.push_back (block);
    preset.blocks.back().blockId = 1;
    return preset;
}

PatternState onlyBlockOf (const DeviceState& preset)
{
    EXPECT_EQ (preset.blocks.size(), 1u);
    return preset.blocks.empty() ? PatternState{} : preset.blocks.front();
}

PatternState throughPresetFile (const PatternState& saved)
{
    const auto file = juce::File::createTempFile (".vlmp");
    EXPECT_TRUE (PresetSerializer::savePresetToFile (presetHolding (saved), file));
    auto loaded = std::make_unique<DeviceState>();
    EXPECT_TRUE (PresetSerializer::loadPresetFromFile (file, *loaded));
    file.deleteFile();
    return onlyBlockOf (*loaded);
}

PatternState throughHostState (const PatternState& saved)
{
    juce::MemoryBlock state;
    PresetSerializer::presetToCompressedMemoryBlock (PresetSerializer::savePreset (presetHolding (saved)), state);
    auto loaded = std::make_unique<DeviceState>();
    EXPECT_TRUE (PresetSerializer::loadPreset (
        PresetSerializer::presetFromMemoryBlock (state.getData(), (int) state.getSize()), *loaded));
    return onlyBlockOf (*loaded);
}

TEST (BankVisitsAcrossASave, EachBankKeepsItsFlagAndAnUnvisitedBankStillStartsAsACopyOfA)
{
    const std::vector<std::pair<const char*, std::function<PatternState (const PatternState&)>>> containers{
        {"pattern file", throughPatternFile},
        {"preset file", throughPresetFile},
        {"host state", throughHostState},
    };
    const std::vector<std::vector<int>> visitedCases{{}, {2}, {1, 2, 3}};

    for (const auto& [container, saveAndLoad] : containers)
    {
        for (const auto& visited : visitedCases)
        {
            SCOPED_TRACE (std::string (container) + ", " + std::to_string (visited.size()) + " of B to D visited");
            const auto saved = initPatternWithVisitedBanks (visited);
            auto loaded = saveAndLoad (saved);

            for (int bank = 0; bank < StepFxPattern::kBankCount; ++bank)
                EXPECT_EQ (loaded.stepFx.banks[(size_t) bank].patternBankInitialised,
                           saved.stepFx.banks[(size_t) bank].patternBankInitialised)
                    << "bank " << bank;
            EXPECT_TRUE (loaded.stepFxBankSequenceLayersInitialised);

            // The first visit after the load does what it would have done before the save.
            for (int bank = 1; bank < StepFxPattern::kBankCount; ++bank)
            {
                const bool wasVisited = saved.stepFx.banks[(size_t) bank].patternBankInitialised;
                EXPECT_EQ (PatternCompiler::initialiseBankFromAIfUnvisited (loaded, bank), !wasVisited)
                    << "bank " << bank;
                const auto& entries = loaded.stepFx.banks[(size_t) bank].patternEntries;
                ASSERT_EQ (entries.size(), 12u) << "bank " << bank;
                EXPECT_EQ (entries[0].velocity, wasVisited ? 90 + bank : kEditedVelocity) << "bank " << bank;
            }
        }
    }
}

// Files from before each bank stored its own flag said through the layers that banks B to D were visited; a bank
// that stores its flag keeps it beside them.
TEST (BankVisitsAcrossASave, OnlyBanksWithoutTheirOwnFlagTakeTheLayersWord)
{
    const auto tree = PatternSerializer::patternFromXml (R"(<Patch version="4"><StepFx>
        <Bank index="1"/>
        <Bank index="2" patternBankInitialised="0"/>
        <Bank index="3" patternBankInitialised="1"/>
        <Bank index="3" patternBankInitialised="0"/>
      </StepFx>
      <StepFxBankSequenceLayers stepFxBankSequenceLayersInitialised="1"/></Patch>)");
    PatternState loaded;
    ASSERT_TRUE (PatternSerializer::loadPattern (tree, loaded.intervalPattern, loaded.stepFx, loaded.sequenceSettings,
                                                 nullptr, nullptr, nullptr, &loaded.bankSequenceLayers,
                                                 &loaded.stepFxBankSequenceLayersInitialised));
    const auto& banks = loaded.stepFx.banks;
    EXPECT_FALSE (banks[0].patternBankInitialised) << "bank A is left as read";
    EXPECT_TRUE (banks[1].patternBankInitialised) << "no flag of its own";
    EXPECT_FALSE (banks[2].patternBankInitialised);
    EXPECT_FALSE (banks[3].patternBankInitialised) << "the last Bank of an index counts";
}
} // namespace
