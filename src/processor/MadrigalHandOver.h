#pragma once

#include "model/MadrigalState.h"

#include <cstdint>
#include <vector>

// How a new madrigal list takes over from the one in force. A madrigal keeps its identity by its id, whatever its
// place in the list. One whose members, input, output and mode are as they were goes on as it was: the notes it holds
// and whose turn it is next. One that changed starts its turns again, and of the notes it holds only those its new
// routing no longer delivers end: all of them when its input changed (their note-offs would come from elsewhere),
// otherwise a member's own when it left or no longer takes the shared input.
namespace MadrigalHandOver
{
// For each madrigal of `after`, its place in `before`; -1 for a madrigal new to the list.
std::vector<int> placesBefore (const std::vector<MadrigalState>& before, const std::vector<MadrigalState>& after);

// The same members, the same input and output for each, the same shared input and output and the same mode. A name
// or a stored toggle member may differ: neither moves a note or a turn.
bool routesAlike (const MadrigalState& a, const MadrigalState& b);

bool sameInput (const MadrigalState& a, const MadrigalState& b);

// Whether the block is a member that takes the shared input.
bool takesSharedInput (const MadrigalState& madrigal, std::uint64_t blockId);

// Whether any block joined or left a madrigal: the zones, built from the blocks outside every madrigal, change then.
bool membershipDiffers (const std::vector<MadrigalState>& a, const std::vector<MadrigalState>& b);
} // namespace MadrigalHandOver
