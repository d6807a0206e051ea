/*
 * Turns a given madrigal list into one that keeps the routing rules, and writes the routing of
 * such madrigals into their member blocks. normaliseMadrigalStates works on copies and returns a
 * new list, while the rewrite and apply functions change the blocks in place. The input rewrite
 * must come before the output step for a member: it reads the cue bank's separate input, which the
 * output step switches off. It can also change the madrigal itself, by letting the member take the
 * shared input. Both skip a member whose block is not in the list.
 */
#include "processor/MadrigalNormalisation.h"

#include "model/IdCounters.h"
#include "model/MidiCodes.h"

#include <algorithm>

namespace
{
constexpr int kInputOff = -1;

bool contains (const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

bool isPoolInput (int code)
{
    // The upper bound is exclusive, so a code that passes, less firstPool, is a valid index into
    // the pools.
    return code >= MidiCodes::firstPool && code < MidiCodes::firstPool + MidiPoolState::kPoolCount;
}

// Keeps the ids that are members, in order, each once.
std::vector<std::uint64_t> keepMembers (const std::vector<std::uint64_t>& ids,
                                        const std::vector<std::uint64_t>& members)
{
    std::vector<std::uint64_t> kept;
    for (const auto id : ids)
        if (contains (members, id) && !contains (kept, id))
            kept.push_back (id);
    return kept;
}

bool isMemberOfAny (const std::vector<MadrigalState>& madrigals, std::uint64_t id)
{
    return madrigalIndexForBlockId (madrigals, id) >= 0;
}

} // namespace

std::vector<MadrigalState> normaliseMadrigalStates (const std::vector<MadrigalState>& given,
                                                    const std::vector<std::uint64_t>& blockIds,
                                                    const std::array<MidiPoolState, MidiPoolState::kPoolCount>& pools)
{
    std::vector<MadrigalState> result;
    std::vector<std::uint64_t> taken; // members of the madrigals kept so far
    // Entries past the maximum are dropped before they can claim a block or raise the id counter.
    const int count = std::min ((int) given.size(), MadrigalState::kMaxMadrigals);

    for (int position = 0; position < count; ++position)
    {
        auto madrigal = given[(size_t) position];

        // Raising the counter past a stored id keeps ids drawn afterwards from repeating it.
        if (madrigal.madrigalId == 0)
            madrigal.madrigalId = takeNextId (madrigalIdCounter());
        else
            raiseIdCounterPast (madrigalIdCounter(), madrigal.madrigalId);

        if (madrigal.name.isEmpty())
            madrigal.name = "Madrigal " + juce::String (position + 1);

        std::vector<std::uint64_t> members;
        for (const auto id : madrigal.memberBlockIds)
        {
            if ((int) members.size() >= MadrigalState::kMaxMembers)
                break;
            // With blocks {1, 2, 3}, the lists {1, 2, 2, 9} and {2, 3} become {1, 2} and {3}. A
            // rejected id uses up no place, since the limit above counts only the members
            // accepted.
            if (id == 0 || !contains (blockIds, id) || contains (taken, id) || contains (members, id))
                continue;
            members.push_back (id);
        }
        // Has to happen before members is moved from below; the two exclusion lists are filtered
        // by it as well.
        taken.insert (taken.end(), members.begin(), members.end());
        madrigal.membersNotReceivingInput = keepMembers (madrigal.membersNotReceivingInput, members);
        madrigal.membersNotUsingOutput = keepMembers (madrigal.membersNotUsingOutput, members);
        madrigal.memberBlockIds = std::move (members);

        // The inner max keeps the upper bound at 0 for a madrigal without members, as std::clamp
        // must not get an upper bound below the lower one.
        madrigal.toggleMemberIndex =
            std::clamp (madrigal.toggleMemberIndex, 0, std::max ((int) madrigal.memberBlockIds.size() - 1, 0));
        // An output of 0 becomes 1 and one of 20 becomes 16, but noOutput has to pass unclamped or
        // the madrigal would start sending on 16.
        if (madrigal.midiOutChannel != MidiCodes::noOutput)
            madrigal.midiOutChannel = std::clamp (madrigal.midiOutChannel, 1, 16);

        result.push_back (std::move (madrigal));
    }

    // Inputs are judged against the whole new list: a pattern input must not be a member of any madrigal, and a
    // pool that a member feeds would loop back into the madrigal. Any other code stays as it is; one that names no
    // input (17, for example) simply matches no note.
    for (auto& madrigal : result)
    {
        if (madrigal.midiInChannel == MidiCodes::otherPattern)
        {
            const auto source = madrigal.internalSourceBlockId;
            if (source == 0 || !contains (blockIds, source) || isMemberOfAny (result, source))
            {
                madrigal.midiInChannel = kInputOff;
                madrigal.internalSourceBlockId = 0;
            }
        }
        else if (isPoolInput (madrigal.midiInChannel))
        {
            const auto& poolSources =
                pools[(size_t) (madrigal.midiInChannel - MidiCodes::firstPool)].patternSourceBlockIds;
            if (std::any_of (madrigal.memberBlockIds.begin(), madrigal.memberBlockIds.end(),
                             [&poolSources] (std::uint64_t id) { return contains (poolSources, id); }))
                madrigal.midiInChannel = kInputOff;
        }
    }
    return result;
}

void rewriteMadrigalMemberInput (MadrigalState& madrigal, std::uint64_t memberId,
                                 std::vector<std::unique_ptr<BlockEngine>>& blocks)
{
    const int member = BlockEngine::indexOfId (blocks, memberId);
    if (member < 0)
        return;
    auto& state = blocks[(size_t) member]->state;
    auto& stepFx = state.stepFx;

    // The code and the source below must come from the same place, either both from the cue bank
    // or both from the pattern; mixed, they could name a link that was never set.
    const auto& cueBank = stepFx.banks[(size_t) std::clamp (stepFx.cueBank, 0, BlockEngine::kBankCount - 1)];
    const int code = cueBank.separateMidiInput ? cueBank.midiInOverrideChannel : stepFx.midiInChannel;
    const int source = cueBank.separateMidiInput ? cueBank.internalMidiSourceBlock : stepFx.internalMidiSourceBlock;

    if (code == MidiCodes::otherPattern && isFellowMember (madrigal, memberId, BlockEngine::idAt (blocks, source)))
    {
        // A link found in the cue bank moves to the pattern's own input here. Left in the bank, it
        // would stop working once applyMadrigalMemberOutput switches off the separate inputs. The
        // madrigal's exclusion list is not touched in this branch.
        stepFx.midiInChannel = MidiCodes::otherPattern;
        stepFx.internalMidiSourceBlock = source;
    }
    else
    {
        stepFx.midiInChannel = kInputOff;
        stepFx.internalMidiSourceBlock = -1;
        // With its own input off, the member would hear nothing if it stayed excluded from the
        // shared one.
        madrigal.setMemberReceivesMadrigalInput (memberId, true);
    }
    // The preset keeps the pattern's link in the block's own field too.
    state.internalMidiSourceBlock = stepFx.internalMidiSourceBlock;
}

void rewriteMadrigalMemberInputs (std::vector<MadrigalState>& madrigals,
                                  std::vector<std::unique_ptr<BlockEngine>>& blocks)
{
    for (auto& madrigal : madrigals)
        for (const auto memberId : madrigal.memberBlockIds)
            rewriteMadrigalMemberInput (madrigal, memberId, blocks);
}

void applyMadrigalMemberOutput (const MadrigalState& madrigal, std::uint64_t memberId,
                                std::vector<std::unique_ptr<BlockEngine>>& blocks)
{
    const int member = BlockEngine::indexOfId (blocks, memberId);
    if (member < 0)
        return;
    auto& stepFx = blocks[(size_t) member]->state.stepFx;
    // Overwrites the member's own output, so keepMembersOwnRouting or keepMemberOwnRouting has to
    // have saved it by now.
    stepFx.midiOutChannel =
        contains (madrigal.membersNotUsingOutput, memberId) ? MidiCodes::noOutput : madrigal.midiOutChannel;
    // Banks beyond the cue bank are reset too, so none brings back separate routing when it is
    // used. takeWhatWasSetSince relies on exactly these three values to notice a later change.
    for (auto& bank : stepFx.banks)
    {
        bank.separateMidiInput = false;
        bank.separateMidiOutput = false;
        bank.midiInChannel = kInputOff;
    }
}

void applyMadrigalMemberOutputs (const std::vector<MadrigalState>& madrigals,
                                 std::vector<std::unique_ptr<BlockEngine>>& blocks)
{
    for (const auto& madrigal : madrigals)
        for (const auto memberId : madrigal.memberBlockIds)
            applyMadrigalMemberOutput (madrigal, memberId, blocks);
}

bool isFellowMember (const MadrigalState& madrigal, std::uint64_t memberId, std::uint64_t otherId)
{
    // Id 0 stands for no block, and a pattern that names itself as its source is not its own
    // fellow.
    return otherId != 0 && otherId != memberId && contains (madrigal.memberBlockIds, otherId);
}
