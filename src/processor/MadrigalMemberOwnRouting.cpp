/*
 * Saves the MIDI routing a block had before a madrigal took it over, merges later changes into
 * that copy, and writes it back once the block is no longer a member. The optional
 * routingBeforeMadrigal on the block's state decides between a first copy and a merge. Both keep
 * functions must run before the madrigal's routing is written into the block, since they read the
 * settings it overwrites. Sources are saved as block ids and become list indices again only on the
 * way back, so a link does not depend on a block's place in the list.
 */
#include "processor/MadrigalMemberOwnRouting.h"

#include "model/IdCounters.h"
#include "model/MidiCodes.h"
#include "processor/BlockInputLinks.h"
#include "processor/MadrigalNormalisation.h"

#include <algorithm>

namespace
{
using MemberBlocks = std::vector<std::unique_ptr<BlockEngine>>;
constexpr int kMadrigalInputOff = -1;

// The pointer leads into the given vector, so it must not outlive a change to that list.
const MadrigalState* madrigalOf (const std::vector<MadrigalState>& madrigals, std::uint64_t id)
{
    const int index = madrigalIndexForBlockId (madrigals, id);
    return index >= 0 ? &madrigals[(size_t) index] : nullptr;
}

OwnMidiRouting::Bank ownBank (const StepFxBankData& bank, const MemberBlocks& blocks)
{
    OwnMidiRouting::Bank own;
    own.midiInChannel = bank.midiInChannel;
    own.separateMidiInput = bank.separateMidiInput;
    own.midiInOverrideChannel = bank.midiInOverrideChannel;
    // The source index means something only while the bank takes a pattern input of its own;
    // otherwise 0 is stored and no link is kept.
    own.sourceBlockId = bankTakesOwnPatternInput (bank) ? BlockEngine::idAt (blocks, bank.internalMidiSourceBlock) : 0;
    own.separateMidiOutput = bank.separateMidiOutput;
    return own;
}

OwnMidiRouting ownRouting (const PatternState& state, const MemberBlocks& blocks)
{
    const auto& stepFx = state.stepFx;
    OwnMidiRouting own;
    own.midiInChannel = stepFx.midiInChannel;
    own.sourceBlockId = stepFx.midiInChannel == MidiCodes::otherPattern
                            ? BlockEngine::idAt (blocks, stepFx.internalMidiSourceBlock)
                            : 0;
    own.clockMultiplier = stepFx.internalMidiClockMultiplier;
    own.midiOutChannel = stepFx.midiOutChannel;
    for (size_t bank = 0; bank < own.banks.size(); ++bank)
        own.banks[bank] = ownBank (stepFx.banks[bank], blocks);
    return own;
}

// The member's routing differs from what its madrigal wrote: whatever differs was set since, and is its own now.
void takeWhatWasSetSince (OwnMidiRouting& own, const PatternState& state, const MadrigalState& madrigal,
                          const MemberBlocks& blocks)
{
    // The tests below mirror what rewriteMadrigalMemberInput and applyMadrigalMemberOutput write.
    // If those write something else, these must change with them, or the madrigal's routing would
    // be kept as the member's own.
    const auto& stepFx = state.stepFx;
    // The madrigal leaves an input off, or on a fellow member: any other input, a pattern outside the madrigal
    // included, was set since. It is taken whole, with the clock its source's notes run at.
    const auto sourceId = stepFx.midiInChannel == MidiCodes::otherPattern
                              ? BlockEngine::idAt (blocks, stepFx.internalMidiSourceBlock)
                              : kInvalidBlockId;
    // With members {3, 4}, an input on pattern 4 found in member 3 counts as the madrigal's and is
    // passed over, while one on pattern 9 replaces the kept input.
    if (stepFx.midiInChannel != kMadrigalInputOff && !isFellowMember (madrigal, state.blockId, sourceId))
    {
        own.midiInChannel = stepFx.midiInChannel;
        own.sourceBlockId = sourceId;
        own.clockMultiplier = stepFx.internalMidiClockMultiplier;
    }

    const auto& notUsingOutput = madrigal.membersNotUsingOutput;
    const bool usesOutput =
        std::find (notUsingOutput.begin(), notUsingOutput.end(), state.blockId) == notUsingOutput.end();
    // With a shared output of 5, a member that uses it and stands at 5 keeps its saved output;
    // standing at 7, it has 7 saved instead. A member that does not use the output is measured
    // against noOutput.
    if (stepFx.midiOutChannel != (usesOutput ? madrigal.midiOutChannel : MidiCodes::noOutput))
        own.midiOutChannel = stepFx.midiOutChannel;

    for (size_t bank = 0; bank < own.banks.size(); ++bank)
    {
        const auto& data = stepFx.banks[bank];
        // The madrigal leaves each bank with both switches off and its input off, so one deviation
        // is enough to take the whole bank.
        if (data.separateMidiInput || data.separateMidiOutput || data.midiInChannel != kMadrigalInputOff)
            own.banks[bank] = ownBank (data, blocks);
    }
}
} // namespace

void keepMembersOwnRouting (const std::vector<MadrigalState>& madrigals, const std::vector<MadrigalState>& previous,
                            MemberBlocks& blocks)
{
    for (auto& block : blocks)
    {
        if (block == nullptr)
            continue;
        auto& state = block->state;
        // A copy that exists is merged into, not replaced: the block's current settings may be the
        // madrigal's, and a fresh copy would lose the member's own. If no previous madrigal held
        // the block, the copy stays untouched.
        if (state.routingBeforeMadrigal.has_value())
        {
            // The comparison needs the previous list, because that one wrote the current settings.
            // When the shared output goes from 5 to 6, the member still stands at 5, and measured
            // against the new list that would pass for a setting of its own.
            if (const auto* ruling = madrigalOf (previous, state.blockId))
                takeWhatWasSetSince (*state.routingBeforeMadrigal, state, *ruling, blocks);
        }
        else if (madrigalOf (madrigals, state.blockId) != nullptr)
        {
            state.routingBeforeMadrigal = ownRouting (state, blocks);
        }
    }
}

void keepMemberOwnRouting (PatternState& member, const MadrigalState& ruling, const MemberBlocks& blocks)
{
    if (member.routingBeforeMadrigal.has_value())
        takeWhatWasSetSince (*member.routingBeforeMadrigal, member, ruling, blocks);
    else
        member.routingBeforeMadrigal = ownRouting (member, blocks);
}

std::vector<UnresolvedSourceLink> giveOwnRoutingBackToNonMembers (const std::vector<MadrigalState>& madrigals,
                                                                  MemberBlocks& blocks)
{
    std::vector<UnresolvedSourceLink> unresolved;
    const auto resolve = [&] (std::uint64_t blockId, int bank, std::uint64_t sourceId)
    {
        // Yields -1 both for no source and for a source that is not in the list, but reports only
        // the second.
        const int source = sourceId != kInvalidBlockId ? BlockEngine::indexOfId (blocks, sourceId) : -1;
        if (source < 0 && sourceId != kInvalidBlockId)
            unresolved.push_back ({blockId, bank, sourceId});
        return source;
    };

    for (auto& block : blocks)
    {
        if (block == nullptr || !block->state.routingBeforeMadrigal.has_value() ||
            madrigalOf (madrigals, block->state.blockId) != nullptr)
            continue;

        auto& state = block->state;
        // Taking the copy out clears it, so a later call skips this block and its next madrigal
        // starts with a fresh copy.
        const auto own = *std::exchange (state.routingBeforeMadrigal, std::nullopt);
        auto& stepFx = state.stepFx;
        stepFx.midiInChannel = own.midiInChannel;
        setPatternInputSourceBlock (
            state, own.midiInChannel == MidiCodes::otherPattern ? resolve (state.blockId, -1, own.sourceBlockId) : -1);
        // Without a kept multiplier the block's present one stays.
        if (own.clockMultiplier.has_value())
            stepFx.internalMidiClockMultiplier = *own.clockMultiplier;
        stepFx.midiOutChannel = own.midiOutChannel;
        for (int bank = 0; bank < (int) own.banks.size(); ++bank)
        {
            const auto& kept = own.banks[(size_t) bank];
            auto& data = stepFx.banks[(size_t) bank];
            data.midiInChannel = kept.midiInChannel;
            data.separateMidiInput = kept.separateMidiInput;
            data.midiInOverrideChannel = kept.midiInOverrideChannel;
            data.separateMidiOutput = kept.separateMidiOutput;
            // Asked only after the bank's own fields are back, so that the answer follows the
            // restored settings and not those the madrigal wrote. The pass by bank number lets a
            // missing source be reported for the right input.
            if (bankTakesOwnPatternInput (data))
                data.internalMidiSourceBlock = resolve (state.blockId, bank, kept.sourceBlockId);
        }
        block->markChanged();
    }
    return unresolved;
}
