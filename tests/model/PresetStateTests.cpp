/*
 * Checks the whole preset state as a value: its defaults, its copies and moves, and the lists that
 * exclude madrigal members. A helper builds a preset with data at several depths, and the copy and
 * move tests compare against it with the state's own equality. Those tests matter because a state
 * is captured into an existing object, so assignment has to replace the old content completely and
 * leave nothing shared.
 */
#include "model/DeviceState.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Names count from 1 while the array counts from 0, so pools[0] is "Pool 1". The sources start out
// empty as well, with no block ids and a channel mask of 0.
TEST (MidiPoolDefaults, EightPoolsNamedOneToEightSendingNothing)
{
    const auto pools = makeDefaultMidiPoolStates();
    for (int i = 0; i < MidiPoolState::kPoolCount; ++i)
    {
        const auto& pool = pools[(std::size_t) i];
        EXPECT_EQ (pool.name, "Pool " + juce::String (i + 1));
        EXPECT_EQ (pool.midiOutChannel, 18);
        EXPECT_EQ (pool.inputRule, 0);
        EXPECT_EQ (pool.outputBehaviour, 0);
        EXPECT_EQ (pool.evaluation, 0);
        EXPECT_TRUE (pool.patternSourceBlockIds.empty());
        EXPECT_EQ (pool.sourceExternalChannelMask, 0);
        EXPECT_EQ (pool.toggleSourceIndex, 0);
    }
}

TEST (DeviceStateValue, FreshPresetDefaults)
{
    auto state = std::make_unique<DeviceState>();
    EXPECT_TRUE (state->name.isEmpty());
    EXPECT_TRUE (state->uuid.isEmpty());
    EXPECT_DOUBLE_EQ (state->tempo, 120.0);
    EXPECT_EQ (state->focusedBlock, 0);
    EXPECT_TRUE (state->blocks.empty());
    EXPECT_TRUE (state->madrigals.empty());
    EXPECT_TRUE (state->multiPatternBehaviours.empty());
    EXPECT_TRUE (state->midiPools == makeDefaultMidiPoolStates());
    for (const auto& row : state->globalMatrixRows)
        EXPECT_TRUE (row == ModMatrixRow{});
}

// Puts data in each kind of nested storage: rows in a bank, stack entries, member ids, a map entry
// and a matrix row. A copy that skips or shares one of them then fails a test.
std::unique_ptr<DeviceState> stateWithThreeBlocksAndAMadrigal()
{
    auto state = std::make_unique<DeviceState>();
    state->name = "Preset";
    state->blocks.resize (3);
    // Block ids start at 1, since id 0 is ignored by the member lists.
    for (std::size_t i = 0; i < state->blocks.size(); ++i)
        state->blocks[i].blockId = i + 1;
    state->blocks[0].stepFx.banks[1].patternEntries.resize (4);
    state->blocks[0].sequenceSettings.stackBanks[0].entries = {StackEntry{3, true}};
    MadrigalState madrigal;
    madrigal.madrigalId = 5;
    madrigal.memberBlockIds = {1, 2};
    state->madrigals.push_back (madrigal);
    state->multiPatternBehaviours["1,2"] = 3;
    state->globalMatrixRows[10].amount = 40;
    return state;
}

// Equality is checked first, then each nested part of the copy is changed and the source must
// still read its old value.
TEST (DeviceStateValue, CopyIsIndependentOfTheSource)
{
    const auto source = stateWithThreeBlocksAndAMadrigal();
    auto copy = std::make_unique<DeviceState> (*source);
    EXPECT_TRUE (*copy == *source);

    // Rows are changed through write() on the copy, after which row 2 of the source must still
    // hold the default velocity of 100.
    copy->blocks[0].stepFx.banks[1].patternEntries.write()[2].velocity = 1;
    copy->blocks[0].sequenceSettings.stackBanks[0].entries[0].offset = 9;
    copy->blocks[0].name = "changed";
    copy->madrigals[0].memberBlockIds.push_back (3);
    copy->multiPatternBehaviours["1,2"] = 0;
    copy->globalMatrixRows[10].amount = -40;

    EXPECT_EQ (source->blocks[0].stepFx.banks[1].patternEntries[2].velocity, 100);
    EXPECT_EQ (source->blocks[0].sequenceSettings.stackBanks[0].entries[0].offset, 3);
    EXPECT_TRUE (source->blocks[0].name.isEmpty());
    EXPECT_EQ (source->madrigals[0].memberBlockIds.size(), 2u);
    EXPECT_EQ (source->multiPatternBehaviours.at ("1,2"), 3);
    EXPECT_EQ (source->globalMatrixRows[10].amount, 40);

    // Copy assignment must exist as well (a state is captured into an existing object).
    auto assigned = std::make_unique<DeviceState>();
    *assigned = *source;
    EXPECT_TRUE (*assigned == *source);
}

// Covers move assignment first and then move construction out of the same target.
TEST (DeviceStateValue, MoveAssignmentReplacesEveryFieldAndEmptiesTheSourceBlocks)
{
    auto source = stateWithThreeBlocksAndAMadrigal();
    // Copied before the move, because the source cannot serve as the reference once it has been
    // moved from.
    const auto expected = std::make_unique<DeviceState> (*source);
    auto target = std::make_unique<DeviceState>();
    // Old content in the target, a tempo and two madrigals, that must be gone afterwards and not
    // be merged with the new.
    target->tempo = 90.0;
    target->madrigals.resize (2);

    *target = std::move (*source);

    EXPECT_TRUE (*target == *expected);
    EXPECT_TRUE (source->blocks.empty()); // NOLINT: the moved-from state is inspected on purpose
    auto moved = std::make_unique<DeviceState> (std::move (*target));
    EXPECT_TRUE (*moved == *expected);
}

// The lists hold the exceptions, so passing false adds an id and true removes it. A second add of
// 4 leaves one entry, removing the absent 9 does nothing, and id 0 never gets in.
TEST (MadrigalMembers, ExclusionListsAddOnceRemoveAndIgnoreIdZero)
{
    MadrigalState madrigal;
    madrigal.setMemberReceivesMadrigalInput (4, false);
    madrigal.setMemberReceivesMadrigalInput (4, false);
    madrigal.setMemberReceivesMadrigalInput (6, false);
    madrigal.setMemberReceivesMadrigalInput (0, false);
    EXPECT_EQ (madrigal.membersNotReceivingInput, (std::vector<std::uint64_t>{4, 6}));
    madrigal.setMemberReceivesMadrigalInput (4, true);
    madrigal.setMemberReceivesMadrigalInput (9, true);
    EXPECT_EQ (madrigal.membersNotReceivingInput, (std::vector<std::uint64_t>{6}));

    madrigal.setMemberUsesMadrigalOutput (3, false);
    madrigal.setMemberUsesMadrigalOutput (0, false);
    EXPECT_EQ (madrigal.membersNotUsingOutput, (std::vector<std::uint64_t>{3}));
    // The input and output lists are separate: adding 3 to one leaves the other at 6.
    EXPECT_EQ (madrigal.membersNotReceivingInput, (std::vector<std::uint64_t>{6}));
    madrigal.setMemberUsesMadrigalOutput (3, true);
    EXPECT_TRUE (madrigal.membersNotUsingOutput.empty());
}
} // namespace
