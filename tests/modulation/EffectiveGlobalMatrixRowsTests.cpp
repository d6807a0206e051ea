/*
 * Checks which blocks a global matrix row reaches, and how the stored rows become the rows that
 * act at a given moment. Building takes the stored rows, the choices drawn for event rows and a
 * source snapshot; it works out lane amounts, fixes event rows to their choices and switches off
 * those that have none. Rows that need no change are handed back by reference, so the stored array
 * has to outlive the result. The result can then be narrowed to the rows that reach one block at
 * one note.
 */
#include "modulation/EffectiveGlobalMatrixRows.h"
#include "support/MatrixRowMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{
constexpr int kModWheel = 8;

using velmo::test::makeRow;

// Sets the kind of target and nothing else, so ids from an earlier target stay in the row. In
// these tests 0 means every block, 1 one block, 2 a madrigal and 3 a zone.
ModMatrixRow aimedAt (ModMatrixRow row, int targetType)
{
    row.targetTypeId = targetType;
    return row;
}

ModMatrixRow forBlock (ModMatrixRow row, std::uint64_t blockId)
{
    row.targetTypeId = 1;
    row.targetBlockId = blockId;
    return row;
}

// The ids are written without a bounds check, so the list must fit the row's fixed array of zone
// blocks.
ModMatrixRow forZone (ModMatrixRow row, std::vector<std::uint64_t> blockIds)
{
    row.targetTypeId = 3;
    for (size_t i = 0; i < blockIds.size(); ++i)
        row.targetZoneBlocks[i] = blockIds[i];
    row.targetZoneBlockCount = (int) blockIds.size();
    return row;
}

// Writes the first choices and their count; the list must fit the row's array of choices, as
// nothing checks its length.
ModMatrixRow withChoices (ModMatrixRow row, const std::vector<int>& choices)
{
    for (size_t c = 0; c < choices.size(); ++c)
        row.eventChoices[c] = choices[c];
    row.eventChoiceCount = (int) choices.size();
    return row;
}

// Blocks 5, 9 and 12 over 21..80, 40..108 and 70..90: zone {5, 9} over 40..69, {5, 9, 12} over 70..80, {9, 12} over
// 81..90. Block 20 is a member of madrigal 3 and so in no zone.
struct Arrangement
{
    std::vector<std::uint64_t> ids{5, 9, 12, 20};
    // The last range runs from 128 down to -1, so no note from 0 to 127 lies in it and block 20
    // can never be part of a zone by its range.
    std::vector<ModMatrixPatternRange> ranges{{21, 80}, {40, 108}, {70, 90}, {128, -1}};
    std::vector<MadrigalState> madrigals = []
    {
        MadrigalState madrigal;
        madrigal.madrigalId = 3;
        // Block 9 is a member too but keeps a real range, so it is reached both through the
        // madrigal and through its zones.
        madrigal.memberBlockIds = {20, 9};
        return std::vector<MadrigalState>{madrigal};
    }();

    GlobalMatrixArrangement view() const { return {ids, ranges, madrigals}; }
};

TEST (GlobalMatrixTargets, RowsReachTheirPatternMadrigalZoneOrEveryBlock)
{
    const Arrangement arrangement;
    const auto view = arrangement.view();
    const auto velocity = makeRow (kModWheel, 1, 100, 4, 0, 127);
    auto madrigalRow = aimedAt (velocity, 2);
    madrigalRow.targetMadrigalId = 3;
    auto unknownMadrigal = madrigalRow;
    unknownMadrigal.targetMadrigalId = 4;
    // Destination 19 has to be aimed at one block. This row is left at the default target, so it
    // reaches nothing until forBlock is applied to it in the last case.
    auto alternate = withChoices (makeRow (kModWheel, 1, 2, 19, 1, 4), {1});

    // Per row: whether it reaches blocks 0..3 (ids 5, 9, 12, 20) at note 50, at note 75 and at any note.
    const std::vector<std::tuple<ModMatrixRow, std::vector<bool>, std::vector<bool>, std::vector<bool>>> cases{
        {velocity, {true, true, true, true}, {true, true, true, true}, {true, true, true, true}},
        {forBlock (velocity, 9), {false, true, false, false}, {false, true, false, false}, {false, true, false, false}},
        {forBlock (velocity, 0),
         {false, false, false, false},
         {false, false, false, false},
         {false, false, false, false}},
        {madrigalRow, {false, true, false, true}, {false, true, false, true}, {false, true, false, true}},
        {unknownMadrigal, {false, false, false, false}, {false, false, false, false}, {false, false, false, false}},
        {forZone (velocity, {5, 9}),
         {true, true, false, false},
         {false, false, false, false},
         {true, true, false, false}},
        {forZone (velocity, {5, 9, 12}),
         {false, false, false, false},
         {true, true, true, false},
         {true, true, true, false}},
        {forZone (velocity, {5}),
         {false, false, false, false},
         {false, false, false, false},
         {true, false, false, false}},
        {alternate, {false, false, false, false}, {false, false, false, false}, {false, false, false, false}},
        {forBlock (alternate, 12),
         {false, false, true, false},
         {false, false, true, false},
         {false, false, true, false}},
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        // A zone has to match the exact set of blocks that sound at the note. Zone {5} therefore
        // fails at 50, where 5 and 9 both sound, yet reaches block 0 when any note will do,
        // because notes 21 to 39 belong to block 5 alone.
        const auto& [row, at50, at75, atAny] = cases[c];
        for (int block = 0; block < 4; ++block)
        {
            EXPECT_EQ (globalModMatrixRowTargetsBlock (row, block, 50, view), at50[(size_t) block])
                << c << "/" << block;
            EXPECT_EQ (globalModMatrixRowTargetsBlock (row, block, 75, view), at75[(size_t) block])
                << c << "/" << block;
            // A note of -1 asks whether the row could reach the block at any note at all, so a
            // zone row passes if its zone exists somewhere on the keyboard.
            EXPECT_EQ (globalModMatrixRowTargetsBlock (row, block, -1, view), atAny[(size_t) block])
                << c << "/" << block;
        }
        // The arrangement has four blocks, so index 4 is the first invalid one, and even a row for
        // every block must refuse it.
        EXPECT_FALSE (globalModMatrixRowTargetsBlock (row, 4, -1, view)) << "no block past the list";
    }

    // Without naming a block: rows for all patterns, and zone rows whose zone holds the note.
    EXPECT_TRUE (globalModMatrixRowTargetsNoteOnly (velocity, 30, view));
    EXPECT_TRUE (globalModMatrixRowTargetsNoteOnly (forZone (velocity, {5, 9}), 50, view));
    EXPECT_FALSE (globalModMatrixRowTargetsNoteOnly (forZone (velocity, {5, 9}), 75, view));
    // Note 30 sounds in block 5 alone. Its zone is {5}, not {5, 9}, although block 5 belongs to
    // both.
    EXPECT_FALSE (globalModMatrixRowTargetsNoteOnly (forZone (velocity, {5, 9}), 30, view));
    EXPECT_FALSE (globalModMatrixRowTargetsNoteOnly (forBlock (velocity, 5), 50, view));
    EXPECT_FALSE (globalModMatrixRowTargetsNoteOnly (madrigalRow, 50, view));
}

struct EffectiveRowsTest : ::testing::Test
{
    juce::Random random{5};
    ModulationEvaluator evaluator{random};
    std::unique_ptr<std::array<ModMatrixRow, 64>> stored = std::make_unique<std::array<ModMatrixRow, 64>>();
    // Each slot starts at the no-choice marker, so an event row stays without a choice until a
    // test writes one for it.
    std::array<std::int32_t, 64> resolved = []
    {
        std::array<std::int32_t, 64> none{};
        none.fill (GlobalMatrixSelections::kNoResolvedChoice);
        return none;
    }();
    std::vector<std::bitset<1024>> alternates = std::vector<std::bitset<1024>> (64);

    // Without selections the builder gets empty lists instead of 64 empty slots, so the tests
    // cover both ways of having no choice.
    EffectiveGlobalModMatrixRows build (bool withSelections)
    {
        GlobalMatrixSelections selections;
        if (withSelections)
            selections = {resolved, alternates};
        return buildEffectiveGlobalModMatrixRows (*stored, selections, {}, evaluator, {});
    }
};

TEST_F (EffectiveRowsTest, EventRowsActAtTheirChoiceOrNotAtAll)
{
    // Source detail 1060 is note 60 alone, while a detail of 1 is any note. The difference decides
    // below when a row with a held choice may act.
    const auto event = withChoices (makeRow (10001, 1000 + 60, 0, 15, -2, 2), {7, 12});
    (*stored)[0] = event;
    auto sticky = event;
    sticky.eventPersistence = -1;
    (*stored)[1] = sticky;
    auto counted = event;
    counted.eventPersistence = 3;
    (*stored)[2] = counted;
    (*stored)[3] = withChoices (makeRow (10001, 1, 0, 30002, 21, 108), {60}); // a route: no event row
    (*stored)[4] = makeRow (kModWheel, 1, 50, 4, 0, 127);

    const auto none = build (false);
    for (int row : {0, 1, 2})
        EXPECT_FALSE (none.row (row).isActive()) << row;
    // Comparing addresses proves that no copy was made. A change to a stored row would therefore
    // show through the result as well.
    EXPECT_EQ (&none.row (3), &(*stored)[3]);
    EXPECT_EQ (&none.row (4), &(*stored)[4]) << "ordinary rows are the stored ones, not copies";

    resolved[0] = resolved[1] = resolved[2] = 7;
    const auto chosen = build (true);
    for (int row : {0, 1, 2})
    {
        // Both range ends become the drawn choice, 7, so the position of the source within the old
        // range -2 to 2 no longer matters.
        EXPECT_EQ (std::make_pair (chosen.row (row).rangeMin, chosen.row (row).rangeMax), std::make_pair (7, 7)) << row;
        EXPECT_TRUE (chosen.row (row).isActive());
    }
    EXPECT_EQ (chosen.row (0).sourceDetailId, 1060) << "a Soft row keeps its note";
    // A choice that outlives its note must not stay tied to it: with detail 1060 kept, the row
    // would stop acting as soon as the source moved on from note 60.
    EXPECT_EQ (chosen.row (1).sourceDetailId, 1) << "a Sticky row acts while its source plays any note";
    EXPECT_EQ (chosen.row (2).sourceDetailId, 1);
    EXPECT_EQ ((*stored)[0].rangeMin, -2) << "the stored rows stay as they are";
}

TEST_F (EffectiveRowsTest, AlternateRowsKeepTheirChosenStepsInOrder)
{
    auto alternate = forBlock (withChoices (makeRow (10001, 1, 4, 19, 1, 4), {2, 5, 9, 11}), 7);
    // This marks the second choice, so the check on probabilities below can tell whether a kept
    // step still carries its old chance.
    alternate.eventChoiceProbabilities[1] = 30;
    (*stored)[0] = alternate;
    (*stored)[1] = aimedAt (alternate, 0); // not for one pattern: no alternate row, left as it is

    EXPECT_FALSE (build (false).row (0).isActive());
    // Bits are positions in the list of choices, not step numbers: bits 1 and 3 of {2, 5, 9, 11}
    // keep steps 5 and 11.
    alternates[0].set (1);
    alternates[0].set (3);
    alternates[0].set (700); // past the choices
    const auto chosen = build (true);
    const auto& row = chosen.row (0);
    EXPECT_EQ (row.eventChoiceCount, 2);
    // Kept steps move to the front in their old order and the freed places become 0, so a reader
    // can rely on the count alone.
    EXPECT_EQ (std::vector<int> (row.eventChoices.begin(), row.eventChoices.begin() + 4),
               (std::vector<int>{5, 11, 0, 0}));
    // Step 5 had a chance of 30 but was already drawn, so it is set to 100 and cannot be put to
    // chance a second time.
    EXPECT_EQ (row.eventChoiceProbabilities[0], 100);
    EXPECT_EQ (&chosen.row (1), &(*stored)[1]);

    alternates[0].reset();
    alternates[0].set (700);
    EXPECT_FALSE (build (true).row (0).isActive()) << "no chosen step among the choices";
}

TEST_F (EffectiveRowsTest, LaneAmountsAndTargetsNarrowTheRows)
{
    (*stored)[0] = makeRow (kModWheel, 1, 20, 4, 0, 127);
    (*stored)[1] = makeRow (kModWheel, 1, 100, 52000, 0, 60);
    (*stored)[2] = forBlock (makeRow (kModWheel, 1, 20, 7, 1, 8), 9);
    // Row 1 drives the amount of row 0 through destination 52000. With the wheel at 0 it gives the
    // low end of 0 to 60, and an amount of 0 makes row 0 inactive.
    auto effective = buildEffectiveGlobalModMatrixRows (*stored, {}, {}, evaluator, {});
    EXPECT_EQ (effective.row (0).amount, 0) << "the wheel at 0 gives row 1 the range's low end";
    EXPECT_FALSE (effective.row (0).isActive());
    EXPECT_FALSE (effective.row (1).isActive()) << "a lane-amount row never acts as an ordinary row";

    ModulationSourceSnapshot wheelUp;
    wheelUp.modWheel = 1.0f;
    effective = buildEffectiveGlobalModMatrixRows (*stored, {}, wheelUp, evaluator, {});
    EXPECT_EQ (effective.row (0).amount, 60);
    // Lane amounts land in the result, so the stored amount is still 20 and the next build starts
    // from it again.
    EXPECT_EQ ((*stored)[0].amount, 20);

    const Arrangement arrangement;
    // Narrowing changes the result in place. Index 0 is block 5, so the row for block 9 goes
    // inactive, while row 0 has no target limit and stays.
    effective.keepRowsReachingBlock (0, 50, arrangement.view());
    EXPECT_TRUE (effective.row (0).isActive());
    EXPECT_FALSE (effective.row (2).isActive()) << "row 3 is for block 9 only";
    EXPECT_TRUE (effective.anyActive());
}
} // namespace
