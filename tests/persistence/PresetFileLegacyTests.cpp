/*
 * Loads preset files stored in older format versions and pins the state they turn into once the
 * reader has brought them up to date. Each test takes one file through loadLegacy and compares the
 * resulting blocks, matrix rows, pools or madrigals with fixed values. The step numbers in the
 * comments name the upgrades applied on the way, so a version 3 file passes through all of those
 * named here, while a version 12 file needs just the last. The id counters outlive a single test,
 * so ids are compared with a value read beforehand or with a lower bound.
 */
#include "persistence/PresetSerializer.h"

#include "model/IdCounters.h"
#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

namespace
{
// The load is checked with EXPECT because ASSERT needs a function returning void. After a failed
// load the state still comes back, so the caller's own checks fail as well; the streamed file name
// tells which file was at fault.
std::unique_ptr<DeviceState> loadLegacy (const char* fileName)
{
    auto state = std::make_unique<DeviceState>();
    EXPECT_TRUE (PresetSerializer::loadPresetFromFile (velmo::test::testDataFile (fileName), *state)) << fileName;
    return state;
}

// Only the first eventChoiceCount entries count; whatever lies behind them in the fixed array is
// left out. A count of 0 gives an empty list.
std::vector<int> choicesOf (const ModMatrixRow& row)
{
    return {row.eventChoices.begin(), row.eventChoices.begin() + row.eventChoiceCount};
}

// Cut at the choice count too, so entry i here belongs to entry i of choicesOf.
std::vector<int> probabilitiesOf (const ModMatrixRow& row)
{
    return {row.eventChoiceProbabilities.begin(), row.eventChoiceProbabilities.begin() + row.eventChoiceCount};
}

TEST (PresetFileLegacy, Version3BlocksAndPatterns)
{
    const auto state = loadLegacy ("legacy_preset_v3.vlmp");
    EXPECT_EQ (state->name, "Three");
    EXPECT_EQ (state->tempo, 110.0);
    EXPECT_EQ (state->focusedBlock, 1);
    ASSERT_EQ (state->blocks.size(), 2u);

    const auto& low = state->blocks[0];
    EXPECT_EQ (low.blockId, 1u) << "numbered by position";
    EXPECT_EQ (low.blockName, "Low");
    EXPECT_EQ (low.name, "Low Pattern");
    EXPECT_EQ (low.noteMax, 59);
    EXPECT_EQ (low.stepFx.midiInChannel, 2) << "taken from the live bank of a first-version pattern";
    EXPECT_EQ (low.stepFx.midiOutChannel, 3);
    EXPECT_EQ (low.sequenceSettings.clockSyncMode, 1);
    EXPECT_EQ (low.stepFx.banks[0].patternCutSourceStepCount, 12);
    EXPECT_FALSE (low.stepFxBankSequenceLayersInitialised);

    const auto& high = state->blocks[1];
    EXPECT_EQ (high.blockId, 2u);
    EXPECT_EQ (high.patternType, 1);
    EXPECT_TRUE (high.stepFxBankSequenceLayersInitialised);
    EXPECT_EQ (high.bankSequenceLayers[3].fundamentalPC, 9) << "older layers own only their banks";
    EXPECT_EQ (high.bankSequenceLayers[3].rangeOctaves, 2);
    EXPECT_EQ (high.bankSequenceLayers[3].globalClkBankIdx, 2);
    EXPECT_TRUE (high.bankSequenceLayers[0] == high.sequenceSettings);
    // Ids 1 and 2 are taken, so the next one must be 3 or more. Earlier tests may have moved the
    // shared counter further, hence no exact value.
    EXPECT_GE (blockIdCounter().load(), 3u);
}

TEST (PresetFileLegacy, Version3GlobalRowsPassEveryStep)
{
    const auto state = loadLegacy ("legacy_preset_v3.vlmp");
    const auto& rows = state->globalMatrixRows;

    // Step 7 gives the single-note row its note, step 8 list selection, step 10 a probability.
    EXPECT_EQ (choicesOf (rows[0]), (std::vector<int>{72}));
    EXPECT_EQ (probabilitiesOf (rows[0]), (std::vector<int>{100}));
    EXPECT_EQ (rows[0].eventBehaviorId, 0);
    EXPECT_EQ (rows[0].eventSelectionMethodId, 1);
    EXPECT_EQ (rows[0].eventPersistence, 0);

    // Step 11 splits the cadence detail.
    EXPECT_EQ (rows[1].sourceDetailId, 1);
    EXPECT_EQ (rows[1].sourceDetail2Id, 250);
    EXPECT_EQ (rows[1].amount, 10);

    // Step 8 then step 12: octave choices become semitones.
    EXPECT_EQ (choicesOf (rows[2]), (std::vector<int>{-12, 24}));
    // Choices are scaled by twelve: -12 is one octave down and 24 is two octaves up.
    EXPECT_EQ (rows[2].rangeMin, -24);
    EXPECT_EQ (rows[2].rangeMax, 24);
    EXPECT_EQ (rows[2].eventSelectionMethodId, 1);

    // Step 4: only eight rows existed.
    EXPECT_TRUE (rows[8] == ModMatrixRow{});
    EXPECT_TRUE (rows[9] == ModMatrixRow{});
    EXPECT_TRUE (state->midiPools == makeDefaultMidiPoolStates());
    EXPECT_TRUE (state->madrigals.empty());
}

TEST (PresetFileLegacy, Version8)
{
    // Read before loading, because the load itself draws an id. The madrigal must receive exactly
    // this value.
    const auto nextMadrigalId = madrigalIdCounter().load();
    const auto state = loadLegacy ("legacy_preset_v8.vlmp");
    const auto& rows = state->globalMatrixRows;

    // Step 8 switches the gated row to list selection, so step 9 leaves its (empty) list.
    EXPECT_EQ (rows[0].eventSelectionMethodId, 1);
    EXPECT_EQ (rows[0].eventChoiceCount, 0);
    // A madrigal toggle is not gated.
    EXPECT_EQ (rows[1].eventSelectionMethodId, 0);
    EXPECT_EQ (choicesOf (rows[1]), (std::vector<int>{1}));
    EXPECT_EQ (probabilitiesOf (rows[1]), (std::vector<int>{100}));

    const auto& pool = state->midiPools[3];
    EXPECT_EQ (pool.name, "Bass Pool");
    EXPECT_EQ (pool.inputRule, 3);
    EXPECT_EQ (pool.evaluation, 1);
    EXPECT_EQ (pool.midiOutChannel, 18);
    EXPECT_EQ (pool.patternSourceBlockIds, (std::vector<std::uint64_t>{40}));

    ASSERT_EQ (state->madrigals.size(), 1u);
    const auto& madrigal = state->madrigals[0];
    EXPECT_EQ (madrigal.madrigalId, nextMadrigalId);
    EXPECT_EQ (madrigal.name, "Madrigal 1");
    EXPECT_EQ (madrigal.behaviourId, 3);
    EXPECT_EQ (madrigal.midiOutChannel, 1);
    EXPECT_EQ (madrigal.memberBlockIds, (std::vector<std::uint64_t>{40, 41, 99}))
        << "as stored: 99 names no block and drops out only when the preset is applied";
    EXPECT_EQ (madrigal.membersNotReceivingInput, (std::vector<std::uint64_t>{40}));
}

TEST (PresetFileLegacy, Version9ListsTheWholeRange)
{
    const auto state = loadLegacy ("legacy_preset_v9.vlmp");
    const auto& row = state->globalMatrixRows[5];
    // The range runs backwards, from 64 down to 60, yet the list comes out ascending with both
    // ends included. Each of the five notes gets probability 100, and the range fields keep their
    // reversed order.
    EXPECT_EQ (choicesOf (row), (std::vector<int>{60, 61, 62, 63, 64}));
    EXPECT_EQ (probabilitiesOf (row), (std::vector<int>{100, 100, 100, 100, 100}));
    EXPECT_EQ (row.eventSelectionMethodId, 1);
    EXPECT_EQ (row.eventPersistence, 3);
    EXPECT_EQ (row.rangeMin, 64);
    EXPECT_EQ (row.rangeMax, 60);
}

TEST (PresetFileLegacy, Version11SplitsCadenceDetails)
{
    const auto state = loadLegacy ("legacy_preset_v11.vlmp");
    EXPECT_EQ (state->globalMatrixRows[0].sourceDetailId, 5) << "Rotation";
    EXPECT_EQ (state->globalMatrixRows[0].sourceDetail2Id, 1);
    EXPECT_EQ (state->globalMatrixRows[1].sourceDetailId, 1) << "Step Qty";
    EXPECT_EQ (state->globalMatrixRows[1].sourceDetail2Id, 4);
}

TEST (PresetFileLegacy, Version12OctaveChoicesBecomeSemitones)
{
    const auto state = loadLegacy ("legacy_preset_v12.vlmp");
    const auto& row = state->globalMatrixRows[0];
    // In octaves these are -2, 0 and 1. Scaling must not disturb the pairing with the
    // probabilities: -24 goes with 100, 0 with 80 and 12 with 60.
    EXPECT_EQ (choicesOf (row), (std::vector<int>{-24, 0, 12}));
    EXPECT_EQ (probabilitiesOf (row), (std::vector<int>{100, 80, 60}));
    EXPECT_EQ (row.rangeMin, -24);
    EXPECT_EQ (row.rangeMax, 24);
    // -1 is a value of its own here and must not be raised to 0.
    EXPECT_EQ (row.eventPersistence, -1);
}
} // namespace
