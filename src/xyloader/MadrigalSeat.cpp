#include "xyloader/MadrigalSeat.h"

#include "model/MidiCodes.h"
#include "xyloader/XYArrangement.h"

#include <algorithm>

namespace
{
bool seatListHolds (const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

const XYPatternIoRoute* seatRouteOf (const std::vector<XYPatternIoRoute>& routes, std::uint64_t blockId)
{
    const auto route = std::find_if (routes.begin(), routes.end(),
                                     [blockId] (const XYPatternIoRoute& r) { return r.blockId == blockId; });
    return route != routes.end() ? &*route : nullptr;
}

// The id of the block whose notes the block plays through its input; 0 for an input that names no listed pattern.
std::uint64_t seatSourceOf (const std::vector<XYPatternIoRoute>& routes, std::uint64_t blockId)
{
    const auto* route = seatRouteOf (routes, blockId);
    if (route == nullptr || route->midiInCode != MidiCodes::otherPattern)
        return 0;
    for (const auto& source : routes)
        if (source.blockIndex == route->internalMidiSource)
            return source.blockId;
    return 0;
}
} // namespace

namespace MadrigalSeats
{
std::optional<MadrigalSeat> seatOf (const std::vector<MadrigalState>& madrigals, std::uint64_t blockId,
                                    const std::vector<XYPatternIoRoute>& routes)
{
    const int index = XYArrangement::madrigalIndexForBlockId (madrigals, blockId);
    if (index < 0 || madrigals[(size_t) index].madrigalId == 0)
        return std::nullopt;
    const auto& madrigal = madrigals[(size_t) index];

    MadrigalSeat seat;
    seat.madrigalId = madrigal.madrigalId;
    const auto& members = madrigal.memberBlockIds;
    seat.slot = (int) (std::find (members.begin(), members.end(), blockId) - members.begin());
    seat.receivesInput = !seatListHolds (madrigal.membersNotReceivingInput, blockId);
    seat.usesOutput = !seatListHolds (madrigal.membersNotUsingOutput, blockId);
    seat.toggleBefore = seat.toggleAfter = madrigal.toggleMemberIndex;

    for (const auto id : members)
        if (id != blockId && seatSourceOf (routes, id) == blockId)
            seat.listeners.push_back ({id, !seatListHolds (madrigal.membersNotReceivingInput, id)});
    if (const auto source = seatSourceOf (routes, blockId); source != blockId && seatListHolds (members, source))
        seat.listensTo = source;
    return seat;
}

int seatAgain (std::vector<MadrigalState>& madrigals, std::uint64_t blockId, const MadrigalSeat& seat)
{
    if (blockId == 0 || seat.madrigalId == 0 || XYArrangement::madrigalIndexForBlockId (madrigals, blockId) >= 0)
        return -1;
    const auto found =
        std::find_if (madrigals.begin(), madrigals.end(),
                      [&seat] (const MadrigalState& madrigal) { return madrigal.madrigalId == seat.madrigalId; });
    if (found == madrigals.end())
        return -1;

    auto& madrigal = *found;
    auto& members = madrigal.memberBlockIds;
    if ((int) members.size() >= MadrigalState::kMaxMembers)
        return -1;

    members.insert (members.begin() + std::clamp (seat.slot, 0, (int) members.size()), blockId);
    madrigal.setMemberReceivesMadrigalInput (blockId, seat.receivesInput);
    madrigal.setMemberUsesMadrigalOutput (blockId, seat.usesOutput);
    if (madrigal.toggleMemberIndex == seat.toggleAfter)
        madrigal.toggleMemberIndex = std::clamp (seat.toggleBefore, 0, (int) members.size() - 1);
    return (int) (found - madrigals.begin());
}

void inputChosen (MadrigalSeat& seat, std::uint64_t blockId)
{
    std::erase_if (seat.listeners,
                   [blockId] (const MadrigalSeat::Listener& listener) { return listener.blockId == blockId; });
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> linksToGiveBack (const MadrigalState& madrigal,
                                                                      std::uint64_t blockId, const MadrigalSeat& seat,
                                                                      const std::vector<XYPatternIoRoute>& routes)
{
    const auto& members = madrigal.memberBlockIds;
    const auto listed = [&] (std::uint64_t id) { return seatListHolds (members, id) && seatRouteOf (routes, id); };
    const auto playsAFellow = [&] (std::uint64_t id)
    {
        const auto source = seatSourceOf (routes, id);
        return source != 0 && source != id && seatListHolds (members, source);
    };

    std::vector<std::pair<std::uint64_t, std::uint64_t>> links;
    if (!listed (blockId))
        return links;
    if (seat.listensTo != 0 && seat.listensTo != blockId && listed (seat.listensTo) && !playsAFellow (blockId))
        links.emplace_back (blockId, seat.listensTo);
    for (const auto& listener : seat.listeners)
        if (listener.blockId != blockId && listed (listener.blockId) && !playsAFellow (listener.blockId))
            links.emplace_back (listener.blockId, blockId);
    return links;
}

bool listenerTakesInput (const MadrigalSeat& seat, std::uint64_t listenerId)
{
    const auto listener =
        std::find_if (seat.listeners.begin(), seat.listeners.end(),
                      [listenerId] (const MadrigalSeat::Listener& l) { return l.blockId == listenerId; });
    return listener == seat.listeners.end() || listener->receivesInput;
}
} // namespace MadrigalSeats
