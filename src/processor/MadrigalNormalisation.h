#pragma once

#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "playback/BlockEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A madrigal list as it may enter the processor (from the editor or a preset), made safe to route:
// - at most four madrigals; an id of 0 takes the madrigal id counter's next value, and the counter is raised past
//   every stored id; an empty name becomes "Madrigal " and the position + 1;
// - at most four members, each a non-zero id of an existing block, every block in one madrigal only (the first
//   that names it); the two exclusion lists keep only members;
// - the toggle position clamped to the members, the output to 1..16 unless it is 18;
// - an input that names no valid source, a pattern that is itself a member of a madrigal, or a pool that a member
//   feeds is switched off (-1).
// `blockIds` holds the id of every block in list order (0 for an empty slot). Also fit for a preset's lists before
// they are applied.
std::vector<MadrigalState> normaliseMadrigalStates (const std::vector<MadrigalState>& given,
                                                    const std::vector<std::uint64_t>& blockIds,
                                                    const std::array<MidiPoolState, MidiPoolState::kPoolCount>& pools);

// The members' own inputs under their madrigal: a member whose current input (its cue bank's separate input, else
// the pattern's) is a fellow member keeps listening to it; every other member listens to nothing of its own and
// takes the shared input, leaving the madrigal's list of members that do not.
void rewriteMadrigalMemberInputs (std::vector<MadrigalState>& madrigals,
                                  std::vector<std::unique_ptr<BlockEngine>>& blocks);
// The same for one member of `madrigal`.
void rewriteMadrigalMemberInput (MadrigalState& madrigal, std::uint64_t memberId,
                                 std::vector<std::unique_ptr<BlockEngine>>& blocks);

// The members' outputs: the shared output, or 18 (none of its own) for a member that does not use it. Every bank's
// separate input and output are switched off and its stored MIDI In becomes -1.
void applyMadrigalMemberOutputs (const std::vector<MadrigalState>& madrigals,
                                 std::vector<std::unique_ptr<BlockEngine>>& blocks);
// The same for one member of `madrigal`.
void applyMadrigalMemberOutput (const MadrigalState& madrigal, std::uint64_t memberId,
                                std::vector<std::unique_ptr<BlockEngine>>& blocks);

// Whether `otherId` names another member of `madrigal` than `memberId`.
bool isFellowMember (const MadrigalState& madrigal, std::uint64_t memberId, std::uint64_t otherId);
