/*
 * Loads one stored first-version pattern file and checks what each part of it becomes in the
 * current models. The tests call loadLegacyFile afresh, so none sees another's changes, and look
 * in turn at the intervals, MIDI codes, banks and steps, and sequence settings. The last one saves
 * the result and loads it again to show that a converted pattern keeps its meaning in the current
 * format.
 */
#include "persistence/PatternSerializer.h"

#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::PatternFixture;

// The hand-written first-version file, read the way the editor reads a pattern file.
PatternFixture loadLegacyFile()
{
    const auto text = velmo::test::testDataFile ("legacy_pattern_v1.vlm").loadFileAsString();
    PatternFixture pattern;
    // A leftover comment makes the later check meaningful: it passes only if the load overwrites
    // this text with an empty one.
    pattern.userComment = "stale";
    EXPECT_TRUE (velmo::test::loadPatternFixture (PatternSerializer::patternFromXml (text), pattern));
    return pattern;
}

TEST (PatternFileLegacy, FirstVersionIntervalsAndNames)
{
    const auto pattern = loadLegacyFile();
    EXPECT_EQ (pattern.name, "Old Pattern");
    EXPECT_EQ (pattern.uuid, "legacy-uuid");
    EXPECT_EQ (pattern.userComment, "") << "the comment key is supplied empty";
    EXPECT_EQ (pattern.intervalPattern.fundamental.velocity, 90);
    ASSERT_EQ (pattern.intervalPattern.rows.size(), 3u);
    EXPECT_FALSE (pattern.intervalPattern.rows[1].active);
    EXPECT_TRUE (pattern.intervalPattern.midiVelocityEnabled);
}

// The live bank is bank B, index 1, and its output code becomes the pattern's. Each bank then
// carries the pattern's input code 5 and has its separate output switched off.
TEST (PatternFileLegacy, FirstVersionMidiCodesComeFromTheLiveBank)
{
    const auto pattern = loadLegacyFile();
    EXPECT_EQ (pattern.stepFx.liveBank, 1);
    EXPECT_EQ (pattern.stepFx.midiOutChannel, 17) << "bank B's Global Matrix route";
    EXPECT_EQ (pattern.stepFx.midiInChannel, 5);
    for (const auto& bank : pattern.stepFx.banks)
    {
        EXPECT_EQ (bank.midiInChannel, 5);
        EXPECT_FALSE (bank.separateMidiOutput);
    }
}

TEST (PatternFileLegacy, FirstVersionBanksRowsAndSteps)
{
    const auto pattern = loadLegacyFile();
    const auto& banks = pattern.stepFx.banks;
    EXPECT_FALSE (banks[0].patternBankInitialised) << "bank A holds nothing of its own";
    for (int bank = 1; bank < 4; ++bank)
        EXPECT_TRUE (banks[(std::size_t) bank].patternBankInitialised) << "initialised layers mark banks B to D";

    // Intervals 2 and 1 predict eight steps; a cut without its source length stays below seven.
    EXPECT_EQ (banks[1].patternCutStepCount, 2);
    EXPECT_EQ (banks[1].patternCutSourceStepCount, 8);

    const auto& rows = pattern.stepFx.patternMatrix;
    EXPECT_EQ (rows[0].sourceDetailId, 1);
    EXPECT_EQ (rows[0].sourceDetail2Id, 16);
    EXPECT_EQ (rows[0].amount, 20);
    EXPECT_TRUE (rows[1] == ModMatrixRow{});

    ASSERT_EQ (banks[1].patternEntries.size(), 1u);
    const auto& entry = banks[1].patternEntries[0];
    EXPECT_EQ (entry.velocity, 77);
    EXPECT_EQ (entry.ratchetCountMode, 2);
    EXPECT_EQ (entry.ratchetTimingMode, 2);
    EXPECT_EQ (entry.ccLanes[0].ccNumber, 11);
    EXPECT_EQ (entry.ccLanes[0].ccValue, 100);
    // The lane between two filled ones stays default: cells keep their positions and are not
    // closed up.
    EXPECT_TRUE (entry.ccLanes[1] == IntervalEntry::CcLane{});
    EXPECT_EQ (entry.ccLanes[2].ccNumber, 127);
    EXPECT_EQ (entry.arpOverrideMs, IntervalEntry::kArpOverrideNone);
}

TEST (PatternFileLegacy, FirstVersionSequenceSettings)
{
    const auto pattern = loadLegacyFile();
    const auto& settings = pattern.sequenceSettings;
    EXPECT_EQ (settings.fundamentalPC, 7);
    EXPECT_EQ (settings.clockSyncMode, 2) << "bank A's sync mode of 5, clamped";
    EXPECT_TRUE (settings.midiVelocityEnabled);
    EXPECT_EQ (settings.voidOctaveShift, 1);
    EXPECT_EQ (settings.voidSemitoneShift, -2);
    EXPECT_TRUE (settings.voidShiftSemitoneMode);
    EXPECT_TRUE (settings.voidVelocityEnabled);
    EXPECT_EQ (settings.globalStkBankIdx, -1);
    EXPECT_EQ (settings.clockBanks[0].clockSwingPercent, 90);

    // The layer takes only its bank-owned settings from the file; the rest is the main settings.
    EXPECT_TRUE (pattern.layersInitialised);
    // Index 2 is bank C. The swing values show the split: the layer's own 55 stands beside the
    // main settings' 90, while the sync mode of 2 is the one the main settings hold.
    const auto& layer = pattern.layers[2];
    EXPECT_EQ (layer.fundamentalPC, 7);
    EXPECT_EQ (layer.clockSyncMode, 2);
    EXPECT_EQ (layer.globalDirBankIdx, 3);
    EXPECT_EQ (layer.directionBanks[0].directionState, 2);
    EXPECT_EQ (layer.clockBanks[0].clockSwingPercent, 55);
    EXPECT_TRUE (pattern.layers[0] == settings);
}

TEST (PatternFileLegacy, FirstVersionFileSavesAsACurrentFileThatReadsTheSame)
{
    const auto pattern = loadLegacyFile();
    const auto text = PatternSerializer::patternToXml (velmo::test::savePatternFixture (pattern));
    EXPECT_TRUE (text.contains ("<Patch version=\"4\""));
    PatternFixture reloaded;
    ASSERT_TRUE (velmo::test::loadPatternFixture (PatternSerializer::patternFromXml (text), reloaded));
    // Layers are left out of these whole-model comparisons because saving changes them: layer 2
    // had sync mode 2 after the first load and has 0 after the second.
    EXPECT_TRUE (reloaded.stepFx == pattern.stepFx);
    EXPECT_TRUE (reloaded.sequenceSettings == pattern.sequenceSettings);
    EXPECT_TRUE (reloaded.intervalPattern == pattern.intervalPattern);

    // Saved layers leave Pattern Sync and the void settings to the pattern.
    EXPECT_EQ (reloaded.layers[2].clockSyncMode, 0);
    EXPECT_EQ (reloaded.layers[2].voidOctaveShift, 0);
    EXPECT_EQ (reloaded.layers[2].globalDirBankIdx, 3);
    // One save settles the text: saving the reloaded pattern gives the same characters again.
    EXPECT_EQ (PatternSerializer::patternToXml (velmo::test::savePatternFixture (reloaded)), text);
}
} // namespace
