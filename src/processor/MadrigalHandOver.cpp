/*
 * Compares madrigal lists, or two states of one madrigal, and changes neither. placesBefore pairs
 * the entries of two lists by id, routesAlike and sameInput tell how far two states match, and
 * takesSharedInput answers for a single member. Nothing is kept between calls, so they can be made
 * in any order.
 */
#include "processor/MadrigalHandOver.h"

#include <algorithm>
#include <set>

namespace
{
bool listed (const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// Merges the member lists into one set, which drops the information about which madrigal a block
// is in.
std::set<std::uint64_t> everyMember (const std::vector<MadrigalState>& madrigals)
{
    std::set<std::uint64_t> members;
    for (const auto& madrigal : madrigals)
        members.insert (madrigal.memberBlockIds.begin(), madrigal.memberBlockIds.end());
    return members;
}
} // namespace

namespace MadrigalHandOver
{
std::vector<int> placesBefore (const std::vector<MadrigalState>& before, const std::vector<MadrigalState>& after)
{
    std::vector<int> places;
    places.reserve (after.size());
    for (const auto& madrigal : after)
    {
        // An id of 0 matches nothing, so two entries without an id are not paired. With ids {5, 7}
        // before and {7, 0, 5} after, the places are {1, -1, 0}.
        const auto found = std::find_if (before.begin(), before.end(),
                                         [&madrigal] (const MadrigalState& old)
                                         { return madrigal.madrigalId != 0 && old.madrigalId == madrigal.madrigalId; });
        places.push_back (found != before.end() ? (int) (found - before.begin()) : -1);
    }
    return places;
}

bool sameInput (const MadrigalState& a, const MadrigalState& b)
{
    return a.midiInChannel == b.midiInChannel && a.internalSourceBlockId == b.internalSourceBlockId;
}

bool routesAlike (const MadrigalState& a, const MadrigalState& b)
{
    // The exclusion lists are compared as sets: their order means nothing.
    const auto sameSet = [] (std::vector<std::uint64_t> x, std::vector<std::uint64_t> y)
    {
        // Both parameters are copies, so sorting leaves the madrigals' own lists as they were.
        std::sort (x.begin(), x.end());
        std::sort (y.begin(), y.end());
        return x == y;
    };
    // Member order counts, unlike in the exclusion lists: Toggle and Round Robin choose by
    // position, so {3, 4} and {4, 3} do not route alike.
    return a.memberBlockIds == b.memberBlockIds && sameSet (a.membersNotReceivingInput, b.membersNotReceivingInput) &&
           sameSet (a.membersNotUsingOutput, b.membersNotUsingOutput) && sameInput (a, b) &&
           a.midiOutChannel == b.midiOutChannel && a.behaviourId == b.behaviourId;
}

bool takesSharedInput (const MadrigalState& madrigal, std::uint64_t blockId)
{
    return blockId != 0 && listed (madrigal.memberBlockIds, blockId) &&
           !listed (madrigal.membersNotReceivingInput, blockId);
}

bool membershipDiffers (const std::vector<MadrigalState>& a, const std::vector<MadrigalState>& b)
{
    // A block that only moves between madrigals makes no difference: {1, 2} and {3} against {1}
    // and {2, 3} give the same set.
    return everyMember (a) != everyMember (b);
}
} // namespace MadrigalHandOver
