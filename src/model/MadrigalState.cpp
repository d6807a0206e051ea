/*
 * Keeps each madrigal's two opt-out lists free of duplicates and finds the madrigal that holds a
 * block. A member on neither list takes part in both input and output.
 */
#include "model/MadrigalState.h"

#include <algorithm>

namespace
{
void setExcluded (std::vector<std::uint64_t>& exclusions, std::uint64_t blockId, bool excluded)
{
    // Id 0 stands for no block, so it must not enter a list.
    if (blockId == 0)
        return;
    if (!excluded)
        exclusions.erase (std::remove (exclusions.begin(), exclusions.end(), blockId), exclusions.end());
    else if (std::find (exclusions.begin(), exclusions.end(), blockId) == exclusions.end())
        exclusions.push_back (blockId);
}
} // namespace

void MadrigalState::setMemberReceivesMadrigalInput (std::uint64_t blockId, bool receives)
{
    // The flag is inverted because the list names the members that do not receive.
    setExcluded (membersNotReceivingInput, blockId, !receives);
}

void MadrigalState::setMemberUsesMadrigalOutput (std::uint64_t blockId, bool uses)
{
    setExcluded (membersNotUsingOutput, blockId, !uses);
}

int madrigalIndexForBlockId (const std::vector<MadrigalState>& madrigals, std::uint64_t blockId)
{
    if (blockId == 0)
        return -1;
    for (std::size_t m = 0; m < madrigals.size(); ++m)
    {
        const auto& members = madrigals[m].memberBlockIds;
        if (std::find (members.begin(), members.end(), blockId) != members.end())
            return (int) m;
    }
    return -1;
}
