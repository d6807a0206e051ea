#pragma once

#include "model/MadrigalState.h"
#include "playback/BlockEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

// A madrigal rewrites its members' MIDI In and Out while it rules them. What they had of their own is kept on their
// state meanwhile (`PatternState::routingBeforeMadrigal`) and given back when they leave, so that a pattern taken out
// of a madrigal (its slot emptied, the madrigal deleted, the block deleted and brought back) plays as before.

// Before the madrigals' routing is written into their members. A member without kept routing keeps its own now. A
// block that has it and was a member of `previous` (the madrigals in force until now) takes into it what was set on
// it since those wrote its routing: a pattern loaded or pasted into a member brings a MIDI In or Out of its own.
void keepMembersOwnRouting (const std::vector<MadrigalState>& madrigals, const std::vector<MadrigalState>& previous,
                            std::vector<std::unique_ptr<BlockEngine>>& blocks);

// The same for one member of `ruling`, which rules it now and wrote its routing before (if it has kept routing).
void keepMemberOwnRouting (PatternState& member, const MadrigalState& ruling,
                           const std::vector<std::unique_ptr<BlockEngine>>& blocks);

// An input link whose source block is not in the list: the caller keeps it with the retired links, so that it comes
// back with its source.
struct UnresolvedSourceLink
{
    std::uint64_t blockId = 0;
    int bank = -1; // -1 the pattern's own input, 0..3 a bank's separate input
    std::uint64_t sourceId = 0;
};

// Every block that is no member of the madrigals and has kept routing gets it back. Returns the links whose source is
// not in the list.
std::vector<UnresolvedSourceLink> giveOwnRoutingBackToNonMembers (const std::vector<MadrigalState>& madrigals,
                                                                  std::vector<std::unique_ptr<BlockEngine>>& blocks);
