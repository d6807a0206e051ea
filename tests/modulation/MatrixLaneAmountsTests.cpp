/*
 * Checks rows whose destination is the amount of another row: 52000 plus a row index in the Global
 * Matrix, 40000 plus an index in a Pattern Matrix. The global version edits the rows in place,
 * reads each amount as it was before the call, lets the later lane win and disables the lane rows.
 * The pattern version returns its own rows, blends lanes one after another and skips those for
 * another bank. Sources such as Round Robin take their value from a held list, where -1 means
 * there is none.
 */
#include "modulation/MatrixLaneAmounts.h"
#include "support/MatrixRowMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{
constexpr int kMidiCc = 2;
constexpr int kRandom = 3;
constexpr int kModWheel = 8;
constexpr int kRoundRobin = 10;

using velmo::test::makeRow;

ModulationSourceSnapshot modWheelAt (float value)
{
    ModulationSourceSnapshot snapshot;
    snapshot.modWheel = value;
    return snapshot;
}

struct GlobalLaneAmountTest : ::testing::Test
{
    juce::Random random{3};
    ModulationEvaluator evaluator{random};
    std::unique_ptr<std::array<ModMatrixRow, 64>> rows = std::make_unique<std::array<ModMatrixRow, 64>>();

    // Works directly on the fixture's rows, so a second call starts from the amounts and disabled
    // lanes the first one left.
    void resolve (const ModulationSourceSnapshot& snapshot, std::vector<float> held = {})
    {
        resolveGlobalMatrixLaneAmountsInPlace (*rows, snapshot, evaluator, held);
    }
};

TEST_F (GlobalLaneAmountTest, LaneRowsReadTheAmountsFromBeforeAndTheLaterWins)
{
    (*rows)[3] = makeRow (kModWheel, 1, 20, 4, 0, 127);
    (*rows)[0] = makeRow (kModWheel, 1, 100, 52003, -100, 100); // row 4 to 100
    (*rows)[1] = makeRow (kModWheel, 1, 50, 52003, 60, 60);     // from 20 half way to 60
    (*rows)[2] = makeRow (kModWheel, 1, 100, 52002, -50, -50);  // aims at itself
    resolve (modWheelAt (1.0f));

    // Both lanes start from 20: row 0 gives 100, row 1 goes half way to 60 and gives 40, and the
    // later one stands. Chaining them would give 80.
    EXPECT_EQ ((*rows)[3].amount, 40);
    EXPECT_TRUE ((*rows)[3].enabled);
    for (int lane : {0, 1, 2})
        EXPECT_FALSE ((*rows)[(size_t) lane].enabled) << lane;
    EXPECT_EQ ((*rows)[2].amount, 100) << "a row aimed at itself changes nothing";
}

TEST_F (GlobalLaneAmountTest, OnlyRowsWithAModulatableAmountMove)
{
    // Aimed rows: "-", Random, a controller without a valid number, a gated row whose amount is no count, and a
    // Round Robin on a step destination (moved within half its span).
    auto gated = makeRow (10001, 1, 0, 4, 0, 127);
    gated.eventChoiceCount = 1;
    const std::vector<std::tuple<ModMatrixRow, int>> cases{
        {ModMatrixRow{}, 0}, {makeRow (kRandom, 1, 30, 4, 0, 127), 30}, {makeRow (kMidiCc, 0, 30, 4, 0, 127), 30},
        {gated, 0},          {makeRow (kRoundRobin, 1, 1, 7, 1, 8), 4}, {makeRow (kRoundRobin, 1, 1, 4, 0, 127), 100},
    };
    for (const auto& [aimed, expected] : cases)
    {
        rows = std::make_unique<std::array<ModMatrixRow, 64>>();
        (*rows)[5] = aimed;
        (*rows)[6] = makeRow (kModWheel, 1, 100, 52005, -100, 100);
        // The lane asks for the full 100 each time, so the expected value is the limit for that
        // kind of row. For the eight steps from 1 to 8 it is half of them, 4.
        resolve (modWheelAt (1.0f));
        EXPECT_EQ ((*rows)[5].amount, expected) << aimed.sourceId << " on " << aimed.destinationId;
        // A lane is used up even if the row it aims at could not move.
        EXPECT_FALSE ((*rows)[6].enabled);
    }
}

TEST_F (GlobalLaneAmountTest, AChoiceCountMovesAsAPositionAmongTheChoices)
{
    auto counted = makeRow (10002, 1, 2, 15, -2, 2);
    counted.eventBehaviorId = 3;
    counted.eventChoiceCount = 1024;
    ModulationSourceSnapshot snapshot = modWheelAt (1.0f);
    snapshot.patternNote[2] = 0.5f;
    // A faint lane leaves a count of 2 among 1024 choices at 2; full lanes place it at the ends or in the middle.
    for (const auto& [amount, target, expected] :
         std::vector<std::tuple<int, int, int>>{{1, -100, 2}, {100, 100, 1024}, {100, -100, 1}, {100, 0, 513}})
    {
        rows = std::make_unique<std::array<ModMatrixRow, 64>>();
        (*rows)[0] = counted;
        (*rows)[1] = makeRow (kModWheel, 1, amount, 52000, target, target);
        resolve (snapshot);
        EXPECT_EQ ((*rows)[0].amount, expected) << amount << " to " << target;
    }
}

TEST_F (GlobalLaneAmountTest, ClosedGatesAndCadenceSourcesWithoutHeldValues)
{
    (*rows)[0] = makeRow (kModWheel, 1, 40, 4, 0, 127);
    auto gatedLane = makeRow (10003, 1, 0, 52000, 90, 90);
    gatedLane.eventChoiceCount = 1;
    (*rows)[1] = gatedLane;
    // The gated lane listens to block 3, which has no note in this snapshot, so it leaves the
    // amount alone but is still disabled.
    resolve (modWheelAt (0.0f));
    EXPECT_EQ ((*rows)[0].amount, 40) << "the lane's source plays no note";
    EXPECT_FALSE ((*rows)[1].enabled);

    (*rows)[2] = makeRow (kRoundRobin, 1, 100, 52000, -100, 100);
    resolve (modWheelAt (0.0f));
    EXPECT_EQ ((*rows)[0].amount, -100) << "a Round Robin lane without a held value reads 0";
    std::vector<float> held (64, -1.0f);
    // The earlier call disabled this lane, so it has to be switched on again below. Its amount of
    // 100 replaces the -100 left in row 0 completely.
    held[2] = 1.0f;
    (*rows)[2].enabled = true;
    resolve (modWheelAt (0.0f), held);
    EXPECT_EQ ((*rows)[0].amount, 100);
}

TEST (PatternLaneAmounts, RowsBlendInOrderForTheirBankOnly)
{
    juce::Random random{3};
    ModulationEvaluator evaluator{random};
    auto rows = std::make_unique<std::array<ModMatrixRow, 8>>();
    (*rows)[0] = makeRow (kModWheel, 1, 20, 4, 0, 127);
    (*rows)[1] = makeRow (kModWheel, 1, 100, 40000, 80, 80);
    (*rows)[2] = makeRow (kModWheel, 1, 50, 40000, 0, 0); // blends from what row 2 left
    auto bankB = makeRow (kModWheel, 1, 100, 40000, -100, -100);
    bankB.destinationBankTargetId = 2;
    (*rows)[3] = bankB;
    (*rows)[4] = makeRow (kRoundRobin, 1, 100, 40005, 100, 100);
    (*rows)[5] = makeRow (kRoundRobin, 1, 1, 11, 0, 11);
    (*rows)[6] = makeRow (kModWheel, 1, 100, 40006, 0, 0); // aims at itself

    PatternRandomHeldValues held;
    for (const auto& [bank, heldRow4, row0, row5] :
         std::vector<std::tuple<int, bool, int, int>>{{0, false, 40, 1}, {1, false, -100, 1}, {0, true, 40, 6}})
    {
        held.has[4] = heldRow4;
        held.value01[4] = 1.0f;
        // Row 0 goes from 20 to 80 and then half way to 0, which is 40; blending from the stored
        // 20 would give 10. In bank 1 the row for that bank comes last and sets -100. Row 5 stays
        // at 1 while row 4 has no held value, and otherwise reaches 6, half of its twelve steps.
        const auto effective = resolvePatternMatrixLaneAmounts (*rows, modWheelAt (1.0f), held, bank, evaluator);
        EXPECT_EQ (effective.rows[0].amount, row0) << bank;
        EXPECT_EQ (effective.rows[5].amount, row5) << bank;
        EXPECT_TRUE (effective.amountModulated[0]);
        // Unlike a global lane, which reads a missing held value as 0, a pattern lane without one
        // does not act at all and sets no flag.
        EXPECT_EQ (effective.amountModulated[5], heldRow4);
        EXPECT_FALSE (effective.amountModulated[6]);
        EXPECT_EQ (effective.rows[6].amount, 100);
    }
    // Relies on the last case leaving a held value in row 4; the rows without one are listed as
    // -1.
    EXPECT_EQ (held.asHeldList(), (std::array<float, 8>{-1, -1, -1, -1, 1, -1, -1, -1}));
}
} // namespace
