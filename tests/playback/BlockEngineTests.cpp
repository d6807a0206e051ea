/*
 * Checks how a BlockEngine passes its stored state on to its main engine and four bank engines,
 * and how it records which bank holds which note. The tests write block.state or the allocation
 * tables directly, call a method, and then read the engines' settings or the tables back. Writing
 * state is not enough to change the engines: a push, a refresh or prepareToPlay follows before
 * they are read. Banks are numbered 0 to 3 and called A to D, and a bank index that is too high is
 * expected to act on bank D.
 */
#include "playback/BlockEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using BankInput = BlockEngine::MidiInput;

// Writes the pattern-wide input, which a bank uses as long as it has no separate input. Only state
// changes here; the engines learn of it through a later push.
void setPatternInput (BlockEngine& block, int code, int sourceBlock, int multiplier)
{
    block.state.stepFx.midiInChannel = code;
    block.state.stepFx.internalMidiSourceBlock = sourceBlock;
    block.state.stepFx.internalMidiClockMultiplier = multiplier;
}

// Sets the flag along with the values, because a bank's own input is ignored while
// separateMidiInput is false. The index is used unclamped and must be 0 to 3.
void setSeparateBankInput (BlockEngine& block, int bank, int code, int sourceBlock, int multiplier)
{
    auto& bankData = block.state.stepFx.banks[(size_t) bank];
    bankData.separateMidiInput = true;
    bankData.midiInOverrideChannel = code;
    bankData.internalMidiSourceBlock = sourceBlock;
    bankData.internalMidiClockMultiplier = multiplier;
}

// Returns the main engine's multiplier first, then those of banks A to D, so a single comparison
// covers all five engines.
std::array<int, 5> clockMultipliersOf (const BlockEngine& block)
{
    return {block.engine->getClockSettings().clockMultiplier, block.bankEngines[0]->getClockSettings().clockMultiplier,
            block.bankEngines[1]->getClockSettings().clockMultiplier,
            block.bankEngines[2]->getClockSettings().clockMultiplier,
            block.bankEngines[3]->getClockSettings().clockMultiplier};
}

TEST (BlockEngine, BlocksConstructedInTurnTakeConsecutiveNonZeroIds)
{
    const BlockEngine first;
    const BlockEngine second;

    // Other tests in the same process may have built blocks before, so only the step between two
    // neighbours is fixed, not the first id.
    EXPECT_GT (first.state.blockId, 0u);
    EXPECT_EQ (second.state.blockId, first.state.blockId + 1);
}

TEST (BlockEngine, StartsWithFiveEnginesFreeBanksAndSeededLayers)
{
    const BlockEngine block;

    ASSERT_NE (block.engine, nullptr);
    for (const auto& bankEngine : block.bankEngines)
        EXPECT_NE (bankEngine, nullptr);

    EXPECT_TRUE (block.state.stepFxBankSequenceLayersInitialised);
    for (const auto& layer : block.state.bankSequenceLayers)
        EXPECT_EQ (layer, block.state.sequenceSettings);

    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        EXPECT_EQ (block.bankNote[(size_t) bank], -1);
        EXPECT_EQ (block.bankChannel[(size_t) bank], -1);
        EXPECT_EQ (block.bankSourceNote[(size_t) bank], -1);
        EXPECT_EQ (block.bankSourceBlock[(size_t) bank], -1);
        // A free bank has -2 here, unlike the -1 of the other records, because -1 also occurs for
        // an occupied bank, as in the clearing test further down.
        EXPECT_EQ (block.bankSourceBank[(size_t) bank], -2);
        EXPECT_EQ (block.bankSourceLane[(size_t) bank], -1);
        EXPECT_EQ (block.bankStepCounts[(size_t) bank].load(), 0);
        EXPECT_EQ (block.bankAllocationTokens[(size_t) bank].load(), 0u);
    }
    const auto allFree = [] (const auto& table)
    { return std::all_of (table.begin(), table.end(), [] (int b) { return b == -1; }); };
    EXPECT_TRUE (allFree (block.routeNoteBank));
    EXPECT_TRUE (allFree (block.matrixPolyNoteBank));
    for (const auto& row : block.channelNoteBank)
        EXPECT_TRUE (allFree (row));
    EXPECT_EQ (block.matrixPolyAllocationCount, 0);
}

TEST (BlockEngine, BankWithItsOwnPatternInputRunsAtItsOwnMultiplierAndTheOthersFollowThePattern)
{
    BlockEngine block;
    setPatternInput (block, 1000, 3, 2);
    block.state.stepFx.liveBank = 2;
    // The multiplier 6 reaches the engines as 4, in line with the next test, where 5 becomes 4 and
    // 3 becomes 2: values between powers of two go down to the lower one.
    setSeparateBankInput (block, 2, 1000, 0, 6);

    block.pushInternalMidiClockMultiplierToEngines();

    // Main engine follows the live bank C; banks A, B and D follow the pattern's own input.
    EXPECT_EQ (clockMultipliersOf (block), (std::array<int, 5>{4, 2, 2, 4, 2}));
}

TEST (BlockEngine, OnlyAPatternSourceGivesAClockMultiplier)
{
    struct Case
    {
        int code;
        int sourceBlock;
        int multiplier;
        int expected;
    };
    // The rows with code 1000 and source 0 show the rounding: 8 stays 8, 5 gives 4, 3 gives 2, and
    // 0 is raised to 1. The rows with other codes keep a valid source and a multiplier of 8, so it
    // is the code alone that holds them at 1.
    const Case cases[] = {
        {1000, -1, 8, 1},                                                                  // no source pattern
        {1000, 0, 8, 8},  {1000, 0, 5, 4}, {1000, 0, 3, 2}, {1000, 0, 0, 1}, {0, 2, 8, 1}, // all external MIDI
        {5, 2, 8, 1},                                                                      // one channel
        {1103, 2, 8, 1},                                                                   // a MIDI pool
        {17, 2, 8, 1},                                                                     // the Global Matrix route
    };

    for (const auto& c : cases)
    {
        BlockEngine block;
        setPatternInput (block, c.code, c.sourceBlock, c.multiplier);
        block.pushInternalMidiClockMultiplierToEngines();

        SCOPED_TRACE (testing::Message() << "code " << c.code << " source " << c.sourceBlock << " x" << c.multiplier);
        EXPECT_EQ (block.inputClockMultiplier (0), c.expected);
        EXPECT_EQ (block.engine->getClockSettings().clockMultiplier, c.expected);
    }
}

TEST (BlockEngine, EffectiveInputIsTheBanksOwnOnlyWhenSeparate)
{
    BlockEngine block;
    setPatternInput (block, 4, -1, 1);
    auto& bankB = block.state.stepFx.banks[1];
    bankB.midiInOverrideChannel = 9; // ignored while the bank follows the pattern

    EXPECT_EQ (block.effectiveMidiInput (1).code, 4);
    bankB.separateMidiInput = true;
    EXPECT_EQ (block.effectiveMidiInput (1).code, 9);
    // Bank D has no separate input, so the clamped index gives the pattern's 4 and not bank B's 9.
    EXPECT_EQ (block.effectiveMidiInput (5).code, 4); // clamped to bank D
}

TEST (BlockEngine, LayerOverlayClampsTheBankAndKeepsThePatternsSyncAndVoidSettings)
{
    BlockEngine block;
    // The pattern and layer D get different sync and void values, so an overlay that copied the
    // whole layer would show up as 0 and 2 instead of 2 and -1.
    block.state.sequenceSettings.clockSyncMode = 2;
    block.state.sequenceSettings.voidOctaveShift = -1;
    auto& layerD = block.state.bankSequenceLayers[3];
    layerD.sustainState = 3;
    layerD.clockSyncMode = 0;
    layerD.voidOctaveShift = 2;

    block.applyStepFxBankSequenceLayerToSequenceSettings (9);

    EXPECT_EQ (block.state.sequenceSettings.sustainState, 3);
    EXPECT_EQ (block.state.sequenceSettings.clockSyncMode, 2);
    EXPECT_EQ (block.state.sequenceSettings.voidOctaveShift, -1);
}

TEST (BlockEngine, PatternSyncReachesAllFiveEnginesClamped)
{
    // The sync mode is limited to 0 to 2 on its way to the engines: 5 becomes 2, -3 becomes 0, and
    // 1 passes unchanged.
    for (const auto& [stored, pushed] : {std::pair{5, 2}, std::pair{1, 1}, std::pair{-3, 0}})
    {
        BlockEngine block;
        block.state.sequenceSettings.clockSyncMode = stored;
        block.refreshAudioView();

        EXPECT_EQ (block.engine->getPatternSyncMode(), pushed);
        for (const auto& bankEngine : block.bankEngines)
            EXPECT_EQ (bankEngine->getPatternSyncMode(), pushed);
    }
}

TEST (BlockEngine, PrepareToPlayPushesSyncAndMultipliers)
{
    BlockEngine block;
    block.state.sequenceSettings.clockSyncMode = 1;
    setPatternInput (block, 1000, 0, 8);
    block.refreshAudioView();

    // The test makes no push call of its own, and no bank has a separate input, so all five
    // engines must end up at the pattern's 8.
    block.prepareToPlay (48000.0, 256);

    EXPECT_EQ (clockMultipliersOf (block), (std::array<int, 5>{8, 8, 8, 8, 8}));
    EXPECT_EQ (block.bankEngines[3]->getPatternSyncMode(), 1);
}

TEST (BlockEngine, ClearingABankFreesOnlyThatBankAndKeepsItsToken)
{
    BlockEngine block;
    block.bankNote = {60, 62, 64, 67};
    block.bankChannel = {1, 1, 2, 3};
    block.channelNoteBank[3][67] = 3;
    block.channelNoteBank[1][60] = 0;
    // Notes 70 and 71 differ from the 67 that bank D holds. Clearing therefore has to search these
    // tables for entries naming the bank; looking up only the bank's current note would leave them
    // behind.
    block.routeNoteBank[70] = 3;
    block.matrixPolyNoteBank[71] = 3;
    block.bankSourceNote = {60, 62, 64, 67};
    block.bankSourceBlock = {1, 1, 1, 1};
    block.bankSourceBank = {-1, -1, -1, -1};
    block.bankSourceLane = {0, 0, 0, 0};
    block.bankStepCounts[3] = 12;
    block.bankAllocationTokens[3] = 5;

    block.clearBankRuntimeAllocation (9); // clamped to bank D

    EXPECT_EQ (block.bankNote, (std::array<int, 4>{60, 62, 64, -1}));
    EXPECT_EQ (block.bankChannel, (std::array<int, 4>{1, 1, 2, -1}));
    EXPECT_EQ (block.channelNoteBank[3][67], -1);
    // Bank A's entry survives, so the channel table is cleared by bank and not wiped as a whole.
    EXPECT_EQ (block.channelNoteBank[1][60], 0);
    EXPECT_EQ (block.routeNoteBank[70], -1);
    EXPECT_EQ (block.matrixPolyNoteBank[71], -1);
    EXPECT_EQ (block.bankSourceNote[3], -1);
    EXPECT_EQ (block.bankSourceBlock[3], -1);
    EXPECT_EQ (block.bankSourceBank[3], -2);
    EXPECT_EQ (block.bankSourceLane[3], -1);
    EXPECT_EQ (block.bankSourceNote[0], 60);
    EXPECT_EQ (block.bankStepCounts[3].load(), 0);
    // The step count returns to 0 but the allocation token keeps its 5, unlike in a newly built
    // block, where both are 0.
    EXPECT_EQ (block.bankAllocationTokens[3].load(), 5u);
}

TEST (BlockEngine, ClearingMatrixPolyAllocationsResetsTheSourceRecordsButNotTheHeldNotes)
{
    BlockEngine block;
    block.matrixPolyAllocationCount = 2;
    block.matrixPolyNoteBank[60] = 1;
    block.bankNote[1] = 60;
    block.bankSourceNote[1] = 60;
    block.bankSourceBlock[1] = -2003;
    block.bankSourceBank[1] = 0;
    block.bankSourceLane[1] = 2;

    block.clearMatrixPolyAllocations();

    EXPECT_EQ (block.matrixPolyAllocationCount, 0);
    EXPECT_EQ (block.matrixPolyNoteBank[60], -1);
    EXPECT_EQ (block.bankSourceNote[1], -1);
    EXPECT_EQ (block.bankSourceBlock[1], -1);
    EXPECT_EQ (block.bankSourceBank[1], -2);
    EXPECT_EQ (block.bankSourceLane[1], -1);
    // The held note remains recorded, whereas clearBankRuntimeAllocation would set it to -1 as
    // well.
    EXPECT_EQ (block.bankNote[1], 60);
}
} // namespace
