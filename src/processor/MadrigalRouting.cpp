/*
 * Finds the madrigal a block belongs to and picks the blocks that a note goes to. chooseTargets
 * first gathers the eligible members in member order, then lets the mode narrow them down. The
 * only things it changes are the caller's Round Robin cursor and random source, so each call moves
 * the turn on for the next.
 */
#include "processor/MadrigalRouting.h"

#include <algorithm>

namespace
{
bool contains (const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// The member's block index when it may take the shared input, else -1.
int eligibleBlock (const MadrigalState& madrigal, const MadrigalRouting::BlockList& blocks, std::uint64_t id)
{
    if (id == 0 || contains (madrigal.membersNotReceivingInput, id))
        return -1;
    const int block = BlockEngine::indexOfId (blocks, id);
    // The index has to be tested first, since -1 must not reach the list.
    if (block < 0 || !blocks[(size_t) block]->audioView.active)
        return -1;
    return block;
}
} // namespace

int MadrigalRouting::indexForBlockId (const std::vector<MadrigalState>& madrigals, std::uint64_t blockId)
{
    if (blockId == 0)
        return -1;
    for (size_t index = 0; index < madrigals.size(); ++index)
        if (contains (madrigals[index].memberBlockIds, blockId))
            return (int) index;
    return -1;
}

int MadrigalRouting::indexForBlock (const std::vector<MadrigalState>& madrigals, const BlockList& blocks,
                                    int blockIndex)
{
    if (blockIndex < 0 || blockIndex >= (int) blocks.size() || blocks[(size_t) blockIndex] == nullptr)
        return -1;
    return indexForBlockId (madrigals, blocks[(size_t) blockIndex]->state.blockId);
}

int MadrigalRouting::toggleMemberIndex (const MadrigalState& madrigal, int modulatedIndex, int memberCount)
{
    if (memberCount <= 0)
        return 0;
    // With four members, a modulated index of 6 gives 3, and one of -1 falls back to the stored
    // position.
    const int position = modulatedIndex >= 0 ? modulatedIndex : madrigal.toggleMemberIndex;
    return std::clamp (position, 0, memberCount - 1);
}

MadrigalTargetList MadrigalRouting::chooseTargets (const MadrigalState& madrigal, const BlockList& blocks,
                                                   int togglePosition, int& roundRobinCursor, juce::Random& random)
{
    MadrigalTargetList eligible;
    for (const auto id : madrigal.memberBlockIds)
        if (const int block = eligibleBlock (madrigal, blocks, id); block >= 0)
            eligible.add (block);
    // Leaving here keeps Round Robin from dividing by a count of 0 and Random from drawing out of
    // an empty range. The cursor stays where it was.
    if (eligible.empty())
        return {};

    MadrigalTargetList targets;
    switch (madrigal.behaviourId)
    {
    case kToggle:
    {
        // The position counts every member: a toggled member that cannot play leaves the note unplayed.
        const int memberCount = (int) madrigal.memberBlockIds.size();
        if (togglePosition >= 0 && togglePosition < memberCount)
            if (const int block = eligibleBlock (madrigal, blocks, madrigal.memberBlockIds[(size_t) togglePosition]);
                block >= 0)
                targets.add (block);
        return targets;
    }
    case kRoundRobin:
    {
        const int count = eligible.count;
        // The cursor may be left over from a longer list, or be negative: with three eligible
        // members, 5 gives 2 and -1 also gives 2, and the next turn is 0. It counts eligible
        // members only, so a position can mean another member once eligibility changes.
        const int position = ((roundRobinCursor % count) + count) % count;
        roundRobinCursor = (position + 1) % count;
        targets.add (eligible.blocks[(size_t) position]);
        return targets;
    }
    case kRandom:
        targets.add (eligible.blocks[(size_t) random.nextInt (eligible.count)]);
        return targets;
    default:
        // Combine ends up here, as does any mode id without a case of its own: the note goes to
        // all eligible members.
        return eligible;
    }
}
