#pragma once

#include "model/MadrigalState.h"
#include "xyloader/XYPatternIoRoute.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A madrigal member's place, as the deletion of its block found it: kept with the undo record, so that the undo seats
// the block again as it was, in its madrigal, in its slot, with its member settings and the links between it and its
// fellow members (which the madrigal switches off while the member is away).
struct MadrigalSeat
{
    struct Listener
    {
        std::uint64_t blockId = 0;
        bool receivesInput = false; // its own setting then, which a later choice of its input changes

        bool operator== (const Listener&) const = default;
    };

    std::uint64_t madrigalId = 0;
    int slot = 0; // the place in the member list
    bool receivesInput = true;
    bool usesOutput = true;
    int toggleBefore = 0;            // the madrigal's toggle member before the deletion clamped it
    int toggleAfter = 0;             // and after
    std::uint64_t listensTo = 0;     // the fellow member whose notes it played, 0 none
    std::vector<Listener> listeners; // fellow members that played its notes, until their input is chosen

    bool operator== (const MadrigalSeat&) const = default;
};

namespace MadrigalSeats
{
// The seat of the block in the first madrigal that lists it, read before the deletion changes anything; none for a
// block in no madrigal, or in one without an id to find it by. `routes` are the blocks' routes by processor index (may
// be empty: then no links are kept). `toggleAfter` is left for the caller, which clamps the toggles.
std::optional<MadrigalSeat> seatOf (const std::vector<MadrigalState>& madrigals, std::uint64_t blockId,
                                    const std::vector<XYPatternIoRoute>& routes);

// Seats the block again where it sat: in the madrigal with the seat's id, at its slot (at the end when fewer members
// are left), with its input and output settings, and the toggle member back where the deletion found it unless it
// was chosen since. Whatever other blocks joined that madrigal meanwhile, as long as it has room for another member
// and the block is in no madrigal. Returns the madrigal's index, -1 when the block stays out.
int seatAgain (std::vector<MadrigalState>& madrigals, std::uint64_t blockId, const MadrigalSeat& seat);

// The musician chose the input of `blockId` since the deletion: a link it had to the seated block does not come back
// over that choice, even one that left the input as the deletion did.
void inputChosen (MadrigalSeat& seat, std::uint64_t blockId);

// The links between the seated block and its fellows to give back, as (listener id, source id): the block's own to a
// fellow still in the madrigal, and each listener's that is still a member, whose input was not chosen since and plays
// no other member's notes now. The deletion itself left such a listener on the shared input: that is no choice, and
// the listener takes back its input setting with its link (`listenerTakesInput`). `routes` are the routes after the
// block came back.
std::vector<std::pair<std::uint64_t, std::uint64_t>> linksToGiveBack (const MadrigalState& madrigal,
                                                                      std::uint64_t blockId, const MadrigalSeat& seat,
                                                                      const std::vector<XYPatternIoRoute>& routes);

// Whether the listener took the shared input when the block was deleted; true for a block the seat does not list.
bool listenerTakesInput (const MadrigalSeat& seat, std::uint64_t listenerId);
} // namespace MadrigalSeats
