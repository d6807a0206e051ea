#include "processor/PluginProcessor.h"

#include "model/MidiCodes.h"
#include "processor/MadrigalHandOver.h"
#include "processor/MadrigalMemberOwnRouting.h"
#include "processor/MadrigalNormalisation.h"

#include <algorithm>

// Madrigals at run time: replacing the list (normalised, with the members' own inputs and outputs rewritten), the
// choice of target members for each note-on, and the delivery of madrigal input, whose note-offs follow their
// note-ons to the same members. Processor lock held; a pattern's note may arrive on the audio thread, so nothing on
// the delivery path allocates.

namespace
{
bool sameMidiRouting (const StepFxPattern& a, const StepFxPattern& b)
{
    const auto sameBank = [] (const StepFxBankData& x, const StepFxBankData& y)
    {
        return x.midiInChannel == y.midiInChannel && x.separateMidiInput == y.separateMidiInput &&
               x.separateMidiOutput == y.separateMidiOutput;
    };
    for (size_t bank = 0; bank < a.banks.size(); ++bank)
        if (!sameBank (a.banks[bank], b.banks[bank]))
            return false;
    return a.midiInChannel == b.midiInChannel && a.internalMidiSourceBlock == b.internalMidiSourceBlock &&
           a.midiOutChannel == b.midiOutChannel;
}
} // namespace

void VelmoAudioProcessor::setMadrigalStates (const std::vector<MadrigalState>& list)
{
    // Held for the whole replacement, rewiring included: everything here changes what the audio thread reads.
    const ScopedModelEdit edit (*this);

    std::vector<std::uint64_t> blockIds;
    blockIds.reserve (blocks.size());
    for (const auto& block : blocks)
        blockIds.push_back (block != nullptr ? block->state.blockId : 0);

    auto normalised = normaliseMadrigalStates (list, blockIds, midiPools);
    // The members' own routing is kept before the madrigals write theirs, and given back to the blocks that left.
    keepMembersOwnRouting (normalised, madrigals, blocks);
    rewriteMadrigalMemberInputs (normalised, blocks);

    // A madrigal handed over as it was goes on as it was; one that changed ends only what its new routing no longer
    // delivers, and starts its turns again.
    const auto placesBefore = MadrigalHandOver::placesBefore (madrigals, normalised);
    carryMadrigalNotesOver (normalised, placesBefore);
    std::array<int, kMaxMadrigals> cursors{};
    for (size_t position = 0; position < normalised.size() && position < cursors.size(); ++position)
        if (const int before = placesBefore[position];
            before >= 0 && before < kMaxMadrigals &&
            MadrigalHandOver::routesAlike (madrigals[(size_t) before], normalised[position]))
            cursors[position] = madrigalRoundRobinCursors[(size_t) before];
    const bool membershipChanged = MadrigalHandOver::membershipDiffers (madrigals, normalised);
    const bool listChanged = normalised != madrigals;

    for (const auto& link : giveOwnRoutingBackToNonMembers (normalised, blocks))
    {
        if (link.bank < 0)
            retiredInternalMidiSources[link.blockId] = link.sourceId;
        else
            retiredBankInternalMidiSources[{link.blockId, link.bank}] = link.sourceId;
    }
    madrigals = std::move (normalised);
    madrigalRoundRobinCursors = cursors;
    applyMadrigalMemberOutputs (madrigals, blocks);
    if (listChanged)
        madrigalRevision.fetch_add (1);

    // Members' and former members' inputs changed, and with them the clock multipliers their engines run at.
    for (auto& block : blocks)
        if (block != nullptr)
            block->pushInternalMidiClockMultiplierToEngines();

    // The zones are built from the blocks outside every madrigal: their turns start again only when those changed.
    if (membershipChanged && coordinator != nullptr)
        coordinator->clearRoundRobinCounters();
    refreshMatrixRouteDestinationMask();
    if (coordinator != nullptr)
        coordinator->wireAllEngineCallbacks();
    refreshMadrigalToggleModulation();
}

void VelmoAudioProcessor::carryMadrigalNotesOver (const std::vector<MadrigalState>& next,
                                                  const std::vector<int>& placesBefore)
{
    std::vector<int> placeAfter (madrigals.size(), -1);
    for (size_t position = 0; position < placesBefore.size(); ++position)
        if (placesBefore[position] >= 0)
            placeAfter[(size_t) placesBefore[position]] = (int) position;

    const auto idOf = [this] (int block)
    {
        return block >= 0 && block < (int) blocks.size() && blocks[(size_t) block] != nullptr
                   ? blocks[(size_t) block]->state.blockId
                   : std::uint64_t{0};
    };

    // The note-offs go out once the store is consistent again, oldest note first.
    std::vector<MadrigalHeldTargets::Entry> ending;
    madrigalHeldTargets.editEach (
        [&] (MadrigalHeldTargets::Entry& entry)
        {
            const int before = entry.key.madrigal;
            const int after = before >= 0 && before < (int) placeAfter.size() ? placeAfter[(size_t) before] : -1;
            if (after < 0 || !MadrigalHandOver::sameInput (madrigals[(size_t) before], next[(size_t) after]))
            {
                ending.push_back (entry);
                return false;
            }
            MadrigalTargetList staying, leaving;
            for (const int target : entry.targets)
            {
                if (MadrigalHandOver::takesSharedInput (next[(size_t) after], idOf (target)))
                    staying.add (target);
                else
                    leaving.add (target);
            }
            if (!leaving.empty())
            {
                ending.push_back (entry);
                ending.back().targets = leaving;
            }
            entry.targets = staying;
            entry.key.madrigal = after;
            return true;
        });

    std::sort (ending.begin(), ending.end(), [] (const auto& a, const auto& b) { return a.order < b.order; });
    for (const auto& entry : ending)
        for (const int target : entry.targets)
            sendMadrigalNote (target, entry.key, entry.delivery, false, entry.key.note, 0);
}

void VelmoAudioProcessor::applyMadrigalRulesToMember (int blockIndex)
{
    // Only this member and its own madrigal's list change: every other madrigal, the round robins, the toggles and the
    // notes held through any madrigal go on as they were. The member's notes end as its own routing ends them.
    const ScopedModelEdit edit (*this);
    const int position = getMadrigalIndexForBlock (blockIndex);
    if (position < 0)
        return;
    auto& madrigal = madrigals[(size_t) position];
    auto& block = *blocks[(size_t) blockIndex];
    const auto routingBefore = block.state.stepFx;
    const auto madrigalBefore = madrigal;

    // What was set on the member since its madrigal wrote its routing is its own, kept for when it leaves.
    keepMemberOwnRouting (block.state, madrigal, blocks);
    rewriteMadrigalMemberInput (madrigal, block.state.blockId, blocks);
    applyMadrigalMemberOutput (madrigal, block.state.blockId, blocks);
    // Whether the member takes the shared input may have changed: the window shows the madrigals that play.
    if (madrigal != madrigalBefore)
        madrigalRevision.fetch_add (1);
    if (sameMidiRouting (routingBefore, block.state.stepFx))
        return;

    block.markChanged();
    block.pushInternalMidiClockMultiplierToEngines();
    if (coordinator != nullptr)
        coordinator->wireEngineCallbacks (blockIndex);
    refreshMatrixRouteDestinationMask();
}

int VelmoAudioProcessor::getMadrigalIndexForBlock (int blockIndex) const
{
    return MadrigalRouting::indexForBlock (madrigals, blocks, blockIndex);
}

int VelmoAudioProcessor::madrigalIndexForBlockId (std::uint64_t blockId) const
{
    return MadrigalRouting::indexForBlockId (madrigals, blockId);
}

int VelmoAudioProcessor::effectiveMadrigalToggleMemberIndex (int madrigal, int memberCount) const
{
    if (madrigal < 0 || madrigal >= (int) madrigals.size() || memberCount <= 0)
        return 0;
    const int modulated = madrigal < kMaxMadrigals ? modulatedMadrigalToggleIndices[(size_t) madrigal] : -1;
    return MadrigalRouting::toggleMemberIndex (madrigals[(size_t) madrigal], modulated, memberCount);
}

MadrigalTargetList VelmoAudioProcessor::chooseMadrigalTargets (int madrigal)
{
    if (madrigal < 0 || madrigal >= (int) madrigals.size() || madrigal >= kMaxMadrigals)
        return {};
    const auto& state = madrigals[(size_t) madrigal];
    const int togglePosition = effectiveMadrigalToggleMemberIndex (madrigal, (int) state.memberBlockIds.size());
    return MadrigalRouting::chooseTargets (state, blocks, togglePosition, madrigalRoundRobinCursors[(size_t) madrigal],
                                           *routingRandom);
}

void VelmoAudioProcessor::deliverMadrigalInput (int madrigal, int sourceKey, int sourceBank, int lane,
                                                bool viaOrderedQueue, bool externalInput, int channel, bool isNoteOn,
                                                int note, int velocity)
{
    if (madrigal < 0 || madrigal >= (int) madrigals.size() || coordinator == nullptr)
        return;

    const MadrigalHeldTargets::Key key{madrigal, sourceKey, sourceBank, lane, std::clamp (note, 0, 127)};
    const MadrigalHeldTargets::Delivery delivery{viaOrderedQueue, externalInput, channel};
    MadrigalTargetList targets;

    if (isNoteOn)
    {
        targets = chooseMadrigalTargets (madrigal);
        // A note-on whose note-off could not find its members is not played at all.
        if (!madrigalHeldTargets.push (key, delivery, targets))
            return;

        const int behaviour = madrigals[(size_t) madrigal].behaviourId;
        if (!targets.empty() && (behaviour == MadrigalRouting::kRoundRobin || behaviour == MadrigalRouting::kRandom) &&
            onBlockFlash)
            onBlockFlash (targets.blocks[0]);
    }
    else if (!madrigalHeldTargets.popOldest (key, targets))
    {
        return;
    }

    for (const int target : targets)
        sendMadrigalNote (target, key, delivery, isNoteOn, note, velocity);
}

void VelmoAudioProcessor::sendMadrigalNote (int target, const MadrigalHeldTargets::Key& key,
                                            const MadrigalHeldTargets::Delivery& delivery, bool isNoteOn, int note,
                                            int velocity)
{
    if (coordinator == nullptr)
        return;

    if (delivery.externalInput)
    {
        coordinator->handleDirectExternalPatternNote (target, isNoteOn, note, velocity, delivery.channel);
    }
    else if (delivery.viaOrderedQueue)
    {
        PendingInternalPatternMidiEvent event;
        event.destinationBlock = target;
        event.sourceBlock = key.sourceKey;
        event.sourceBank = key.sourceBank;
        event.lane = key.lane;
        event.destinationBank = -1;
        event.authorised = true;
        event.isNoteOn = isNoteOn;
        event.note = note;
        event.velocity = velocity;
        postOrderedInternalPatternMidiEvent (event);
    }
    else
    {
        coordinator->handleAuthorizedInternalPatternNote (target, key.sourceKey, key.sourceBank, key.lane, isNoteOn,
                                                          note, velocity);
    }
}

[[gnu::hot]] void VelmoAudioProcessor::deliverPatternSourceToMadrigals (int blockIndex, int sourceBank, int lane,
                                                                        bool viaOrderedQueue, bool isNoteOn, int note,
                                                                        int velocity)
{
    // Without madrigals a played note looks no further: the block's state lies on a page of its own.
    if (madrigals.empty() || blockIndex < 0 || blockIndex >= (int) blocks.size() ||
        blocks[(size_t) blockIndex] == nullptr)
        return;
    const auto id = blocks[(size_t) blockIndex]->state.blockId;
    if (id == 0)
        return;

    for (int madrigal = 0; madrigal < (int) madrigals.size(); ++madrigal)
    {
        const auto& state = madrigals[(size_t) madrigal];
        if (state.midiInChannel == MidiCodes::otherPattern && state.internalSourceBlockId == id)
            deliverMadrigalInput (madrigal, blockIndex, sourceBank, lane, viaOrderedQueue, false, -1, isNoteOn, note,
                                  velocity);
    }
}
