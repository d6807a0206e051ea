/*
 * Checks what modulation matrix rows do to one compile of a pattern: the bank it uses and how its
 * entries, settings and stack values move. A source snapshot, an evaluator and the fixture's
 * inputs go into a CompileModulation, whose passes then edit entries and settings in place. Global
 * rows act before the pattern's own rows, and a pass leaves out rows meant for another pass, bank
 * or block. The stack pass runs after the entry pass and also receives the settings. Static
 * helpers answer which bank to compile and whether a block is modulated, without building the
 * object.
 */
#include "modulation/CompileModulation.h"
#include "support/MatrixRowMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{
constexpr int kModWheel = 8;
constexpr int kRandom = 3;

using velmo::test::makeRow;

// Bank targets count from 1, so 1 acts in resolved bank 0 and 2 in resolved bank 1, while 0 puts
// no limit on the bank.
ModMatrixRow forBank (ModMatrixRow row, int bankTarget)
{
    row.destinationBankTargetId = bankTarget;
    return row;
}

ModulationSourceSnapshot wheelAt (float value)
{
    ModulationSourceSnapshot snapshot;
    snapshot.modWheel = value;
    return snapshot;
}

// One block (id 1, index 0, all notes) with eight default Pattern Matrix rows, and the 64 default Global Matrix rows.
struct CompileModulationTest : ::testing::Test
{
    // The fixed seed makes every run draw the same values. Keep this member above the evaluator:
    // members are initialised in declaration order and the evaluator is built from it.
    juce::Random random{9};
    ModulationEvaluator evaluator{random};
    std::unique_ptr<PatternState> pattern = std::make_unique<PatternState>();
    std::unique_ptr<std::array<ModMatrixRow, 64>> global = std::make_unique<std::array<ModMatrixRow, 64>>();
    std::vector<std::uint64_t> ids{1};
    std::vector<ModMatrixPatternRange> ranges{{21, 108}};

    // Lends the fixture's pattern and global rows as raw pointers, so the fixture must outlive
    // whatever uses the result.
    CompileModulation::Inputs inputs (int requestedBank = -1, int resolvedBank = 0, int rootNote = 60) const
    {
        CompileModulation::Inputs in;
        in.blockIndex = 0;
        in.rootNote = rootNote;
        in.requestedBank = requestedBank;
        in.resolvedBank = resolvedBank;
        in.pattern = pattern.get();
        in.globalRows = global.get();
        in.arrangement = {ids, ranges, {}};
        return in;
    }

    // Runs the entry pass alone on two fresh default entries, whose velocity starts at 100, so a
    // test can also look past the first entry.
    std::vector<IntervalEntry> modulatedEntries (const ModulationSourceSnapshot& snapshot, int resolvedBank = 0)
    {
        std::vector<IntervalEntry> entries (2);
        CompileModulation (evaluator, snapshot, inputs (-1, resolvedBank)).modulateEntries (entries);
        return entries;
    }
};

TEST_F (CompileModulationTest, DefaultRowsModulateNothing)
{
    // The wheel is fully up, so a default row that had any effect would show it in one of the
    // comparisons below.
    const CompileModulation modulation (evaluator, wheelAt (1.0f), inputs());
    EXPECT_FALSE (modulation.modulatesAnything());
    std::vector<IntervalEntry> entries (2);
    SequenceSettings settings;
    PatternRuntimeState runtime;
    modulation.modulateEntries (entries);
    modulation.modulateSettings (settings, runtime, 8);
    modulation.modulateStackRows (entries, settings);
    EXPECT_EQ (entries, std::vector<IntervalEntry> (2));
    EXPECT_EQ (settings, SequenceSettings{});
    EXPECT_EQ (runtime, PatternRuntimeState{});
}

TEST_F (CompileModulationTest, TheGlobalMatrixActsBeforeThePatternsOwnRows)
{
    (*global)[10] = makeRow (kModWheel, 1, 100, 4, 20, 20);
    // The order shows in the number: the global row takes velocity from 100 to 20, then this row
    // goes half way from 20 to 120, which is 70. The other order would go to 110 first and end at
    // 20.
    pattern->stepFx.patternMatrix[0] = makeRow (kModWheel, 1, 50, 4, 120, 120);
    EXPECT_EQ (modulatedEntries (wheelAt (1.0f))[1].velocity, 70) << "20, then half way to 120";
}

TEST_F (CompileModulationTest, EachPassLeavesOutTheRowsThatActElsewhere)
{
    // Both range ends are equal, so a Random row gives 60 whatever value is drawn and the outcome
    // can be tested exactly.
    auto trigRandom = makeRow (kRandom, 2, 0, 4, 60, 60);
    auto stepRandom = makeRow (kRandom, 1, 0, 4, 60, 60);
    // Per case: the rows (global, pattern), and whether the entries' velocity and the start offsets move.
    const std::vector<std::tuple<const char*, ModMatrixRow, ModMatrixRow, bool, bool>> cases{
        {"global Random per step", stepRandom, {}, true, false},
        {"global Random per hit", trigRandom, {}, false, false},
        {"pattern Random on velocity", {}, stepRandom, false, false},
        {"pattern Random on offset", {}, makeRow (kRandom, 1, 0, 14, 5, 5), false, true},
        {"pattern row for bank B", {}, forBank (makeRow (kModWheel, 1, 100, 4, 60, 60), 2), false, false},
        {"pattern row for bank A", {}, forBank (makeRow (kModWheel, 1, 100, 4, 60, 60), 1), true, false},
        {"global row for another block",
         []
         {
             auto row = makeRow (kModWheel, 1, 100, 4, 60, 60);
             row.targetTypeId = 1;
             // The fixture's only block has id 1, so a row for id 2 must leave it alone.
             row.targetBlockId = 2;
             return row;
         }(),
         {},
         false,
         false},
    };
    for (const auto& [name, globalRow, patternRow, movesVelocity, movesOffset] : cases)
    {
        (*global)[0] = globalRow;
        pattern->stepFx.patternMatrix[0] = patternRow;
        // Entries and settings start afresh in each case, because the passes edit them in place
        // and an earlier move would otherwise leak into the next case.
        std::vector<IntervalEntry> entries (2);
        SequenceSettings settings;
        PatternRuntimeState runtime;
        const CompileModulation modulation (evaluator, wheelAt (1.0f), inputs());
        modulation.modulateEntries (entries);
        modulation.modulateSettings (settings, runtime, 8);
        // Default velocity is 100, so 60 can only come from a row that acted in the entry pass.
        EXPECT_EQ (entries[0].velocity == 60, movesVelocity) << name;
        EXPECT_EQ (settings.rootStartOffset == 5, movesOffset) << name;
    }
}

TEST_F (CompileModulationTest, ABankTargetActsOnlyInCompilesOfThatBank)
{
    pattern->stepFx.patternMatrix[0] = forBank (makeRow (kModWheel, 1, 100, 4, 60, 60), 2);
    // Bank target 2 stands for resolved bank 1, so a compile of bank 0 keeps the default velocity
    // of 100.
    EXPECT_EQ (modulatedEntries (wheelAt (1.0f), 0)[0].velocity, 100);
    EXPECT_EQ (modulatedEntries (wheelAt (1.0f), 1)[0].velocity, 60);
    pattern->stepFx.patternMatrix[0].destinationBankTargetId = 0;
    for (int bank : {0, 1, 2, 3})
        EXPECT_EQ (modulatedEntries (wheelAt (1.0f), bank)[0].velocity, 60) << bank;
}

TEST_F (CompileModulationTest, StackRowsActInTheStackPassAgainstTheModulatedSettings)
{
    (*global)[0] = makeRow (kModWheel, 1, 100, 11, 4, 4);
    pattern->stepFx.patternMatrix[0] = makeRow (kModWheel, 1, 100, 17, 1, 1);
    SequenceSettings settings;
    // Index 4 is the bank the global row selects through destination 11, so the stack pass finds
    // two entries in the chosen bank.
    settings.stackBanks[4].entries = {{1, false}, {2, false}};
    std::vector<IntervalEntry> entries (1);
    const CompileModulation modulation (evaluator, wheelAt (1.0f), inputs());
    modulation.modulateEntries (entries);
    EXPECT_EQ (entries[0].stackBankA, -1) << "stack rows take no part in the entry pass";
    modulation.modulateStackRows (entries, settings);
    EXPECT_EQ (entries[0].stackBankA, 4);
    EXPECT_EQ (entries[0].stackNoteGateOverride, 1);
}

TEST_F (CompileModulationTest, TheMatrixChoosesTheBankOfAMonophonicPatternOnly)
{
    const PatternRandomHeldValues none;
    // A request of 6 comes back as 3, the last of the four banks, so a request beyond the range is
    // limited even when no row acts.
    EXPECT_EQ (CompileModulation::resolvePatternBank (*pattern, 6, 0, wheelAt (1.0f), evaluator, none), 3)
        << "no row: the bank asked for";

    // A bank row whose amount only a lane-amount row gives it.
    pattern->stepFx.patternMatrix[2] = makeRow (kModWheel, 1, 0, 3, 0, 3);
    // With an amount of 0 the bank row has no effect and the requested bank 1 stays.
    EXPECT_EQ (CompileModulation::resolvePatternBank (*pattern, 1, 0, wheelAt (1.0f), evaluator, none), 1);
    pattern->stepFx.patternMatrix[3] = makeRow (kModWheel, 1, 100, 40002, 100, 100);
    // Destination 40002 is the amount of the row at index 2. It becomes 100, and the wheel at 1
    // then takes the bank row to the top of its range 0 to 3.
    EXPECT_EQ (CompileModulation::resolvePatternBank (*pattern, 1, 0, wheelAt (1.0f), evaluator, none), 3);
    // The lane row still gives an amount of 100, since both its range ends are 100. The bank row
    // now acts with the wheel at 0 and picks the low end, bank 0.
    EXPECT_EQ (CompileModulation::resolvePatternBank (*pattern, 1, 0, wheelAt (0.0f), evaluator, none), 0);

    // With this input handling the bank row is ignored and the requested bank comes back, although
    // both rows are still in place.
    pattern->stepFx.midiInputHandling = 1;
    EXPECT_EQ (CompileModulation::resolvePatternBank (*pattern, 1, 0, wheelAt (1.0f), evaluator, none), 1);
}

TEST_F (CompileModulationTest, ABlockIsModulatedByItsOwnRowsOrGlobalRowsThatReachIt)
{
    ids = {1, 2};
    ranges = {{21, 108}, {21, 108}};
    const GlobalMatrixArrangement arrangement{ids, ranges, {}};
    auto modulated = [&] (int block)
    {
        // The rows are rebuilt on each call, so changes the test makes to the global rows between
        // checks are seen. The snapshot is a default one: a row counts by its reach and amount,
        // even while its wheel is at rest.
        const auto rows = buildEffectiveGlobalModMatrixRows (*global, {}, {}, evaluator, {});
        return CompileModulation::isModulated (*pattern, block, rows, arrangement);
    };
    EXPECT_FALSE (modulated (0));

    auto row = makeRow (kModWheel, 1, 100, 4, 0, 127);
    row.targetTypeId = 1;
    row.targetBlockId = 2;
    (*global)[5] = row;
    EXPECT_FALSE (modulated (0));
    EXPECT_TRUE (modulated (1));

    pattern->stepFx.patternMatrix[7] = makeRow (kModWheel, 1, 10, 15, -2, 2);
    EXPECT_TRUE (modulated (0));
}

TEST_F (CompileModulationTest, ALayerRowChoosesTheLayerOfAZoneNote)
{
    ids = {1, 2, 3};
    // Notes from 60 to 72 sound in three blocks and the other notes in two, which is why the calls
    // below pass 2 layers for note 50 and 3 for note 65.
    ranges = {{21, 108}, {21, 108}, {60, 72}};
    const GlobalMatrixArrangement arrangement{ids, ranges, {}};
    EXPECT_EQ (resolveGlobalLayerChoice (*global, {}, arrangement, 50, 2, wheelAt (1.0f), evaluator), 0);

    (*global)[0] = makeRow (kModWheel, 1, 100, 2, 0, 3);
    EXPECT_EQ (resolveGlobalLayerChoice (*global, {}, arrangement, 50, 2, wheelAt (1.0f), evaluator), 1);
    EXPECT_EQ (resolveGlobalLayerChoice (*global, {}, arrangement, 65, 3, wheelAt (1.0f), evaluator), 2);
    // The range 0 to 3 shrinks to 0 to 2, whose middle is exactly 1. Without the clamp the middle
    // would be 1.5.
    EXPECT_EQ (resolveGlobalLayerChoice (*global, {}, arrangement, 65, 3, wheelAt (0.5f), evaluator), 1)
        << "the range is clamped to the three layers";
    EXPECT_EQ (resolveGlobalLayerChoice (*global, {}, arrangement, 65, 1, wheelAt (1.0f), evaluator), 0);

    // A zone row reaches only the notes of its own zone.
    (*global)[0].targetTypeId = 3;
    (*global)[0].targetZoneBlocks = {1, 2, 0, 0};
    (*global)[0].targetZoneBlockCount = 2;
    EXPECT_EQ (resolveGlobalLayerChoice (*global, {}, arrangement, 50, 2, wheelAt (1.0f), evaluator), 1);
    // Note 65 sounds in blocks 1, 2 and 3, which is a different zone from {1, 2}, so the row does
    // not act and layer 0 remains.
    EXPECT_EQ (resolveGlobalLayerChoice (*global, {}, arrangement, 65, 3, wheelAt (1.0f), evaluator), 0);
}
} // namespace
