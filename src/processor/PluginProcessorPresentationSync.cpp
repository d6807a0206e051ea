#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "processor/BlockInputLinks.h"

#include <algorithm>

// Bringing the editor's arrangement of blocks into the block list. The arrangement names blocks by id; everything
// the processor keeps by block index (the MIDI input links of patterns and banks, the per-block matrix source values,
// the focus) is carried over by id while the list is rebuilt.

namespace
{
using BlockList = VelmoAudioProcessor::BlockList;
using BankKey = std::pair<std::uint64_t, int>;

constexpr int kSourcePatternCount = ModulationSourceValues::kPatternCount;
constexpr int kSourceLaneCount = ModulationSourceValues::kPatternLaneCount;

struct BlockSourceValues
{
    float note = 0.0f;
    int noteEvents = 0;
    std::array<float, kSourceLaneCount> lanes{};
};

// Who feeds whom, by block id.
struct InputLinksById
{
    std::map<std::uint64_t, std::uint64_t> patterns;
    std::map<BankKey, std::uint64_t> banks;
};

bool sameBlocksInSameOrder (const BlockList& blocks, const std::vector<PatternPresentation>& list)
{
    if (list.size() != blocks.size())
        return false;
    for (std::size_t index = 0; index < list.size(); ++index)
        if (blocks[index] == nullptr || blocks[index]->state.blockId != list[index].blockId)
            return false;
    return true;
}

// For each record, the index of the live block it takes over (each block taken once, first match first); -1 where
// no live block is left for its id.
std::vector<int> claimLiveBlocks (const BlockList& blocks, const std::vector<PatternPresentation>& list)
{
    std::vector<bool> claimed (blocks.size(), false);
    std::vector<int> claims;
    claims.reserve (list.size());
    for (const auto& record : list)
    {
        int found = -1;
        for (std::size_t index = 0; index < blocks.size() && found < 0; ++index)
            if (!claimed[index] && blocks[index] != nullptr && blocks[index]->state.blockId == record.blockId)
                found = (int) index;
        if (found >= 0)
            claimed[(std::size_t) found] = true;
        claims.push_back (found);
    }
    return claims;
}

std::map<std::uint64_t, BlockSourceValues> rememberSourceValues (const BlockList& blocks,
                                                                 const ModulationSourceValues& values)
{
    std::map<std::uint64_t, BlockSourceValues> remembered;
    const int count = std::min ((int) blocks.size(), kSourcePatternCount);
    for (int index = 0; index < count; ++index)
    {
        if (blocks[(std::size_t) index] == nullptr)
            continue;
        BlockSourceValues entry;
        entry.note = values.patternNoteSourceValues[(std::size_t) index].load();
        entry.noteEvents = values.patternNoteEventCounts[(std::size_t) index].load();
        for (int lane = 0; lane < kSourceLaneCount; ++lane)
            entry.lanes[(std::size_t) lane] =
                values.patternLaneSourceValues[(std::size_t) index][(std::size_t) lane].load();
        remembered[blocks[(std::size_t) index]->state.blockId] = entry;
    }
    return remembered;
}

void restoreSourceValues (const BlockList& blocks, const std::map<std::uint64_t, BlockSourceValues>& remembered,
                          ModulationSourceValues& values)
{
    for (int index = 0; index < kSourcePatternCount; ++index)
    {
        values.patternNoteSourceValues[(std::size_t) index].store (0.0f);
        values.patternNoteEventCounts[(std::size_t) index].store (0);
        for (auto& lane : values.patternLaneSourceValues[(std::size_t) index])
            lane.store (0.0f);
    }

    const int count = std::min ((int) blocks.size(), kSourcePatternCount);
    for (int index = 0; index < count; ++index)
    {
        if (blocks[(std::size_t) index] == nullptr)
            continue;
        const auto entry = remembered.find (blocks[(std::size_t) index]->state.blockId);
        if (entry == remembered.end())
            continue;
        values.patternNoteSourceValues[(std::size_t) index].store (entry->second.note);
        values.patternNoteEventCounts[(std::size_t) index].store (entry->second.noteEvents);
        for (int lane = 0; lane < kSourceLaneCount; ++lane)
            values.patternLaneSourceValues[(std::size_t) index][(std::size_t) lane].store (
                entry->second.lanes[(std::size_t) lane]);
    }
}

// The live links by id.
InputLinksById collectLiveInputLinks (const BlockList& blocks)
{
    InputLinksById links;
    const auto idAt = [&blocks] (int index) { return BlockEngine::idAt (blocks, index); };

    for (const auto& block : blocks)
    {
        if (block == nullptr)
            continue;
        const auto& state = block->state;
        if (const auto source = idAt (state.stepFx.internalMidiSourceBlock); source != kInvalidBlockId)
            links.patterns[state.blockId] = source;

        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        {
            const auto& bankData = state.stepFx.banks[(std::size_t) bank];
            if (!bankTakesOwnPatternInput (bankData))
                continue;
            if (const auto source = idAt (bankData.internalMidiSourceBlock); source != kInvalidBlockId)
                links.banks[{state.blockId, bank}] = source;
        }
    }
    return links;
}
// A madrigal member's own input, kept aside while the madrigal rules it: a link that waits for its source completes it
// by id once the source is back, unless it already names one, and ends where the kept input names no pattern.
template <typename LinkMap>
void settleLinkOfKeptInput (bool keptInputNamesAPattern, std::uint64_t& keptSource, LinkMap& links,
                            typename LinkMap::iterator waiting, const std::map<std::uint64_t, int>& newPositions)
{
    if (!keptInputNamesAPattern)
    {
        links.erase (waiting);
        return;
    }
    if (keptSource == kInvalidBlockId && newPositions.contains (waiting->second))
    {
        keptSource = waiting->second;
        links.erase (waiting);
    }
}
} // namespace

bool VelmoAudioProcessor::synchronizePatternPresentation (const std::vector<PatternPresentation>& list)
{
    const ScopedModelEdit edit (*this);

    if (list.empty())
    {
        // The MIDI-through state keeps its blocks, engines and retired blocks as they are.
        const bool hadPatternBlocks = hasPatternBlocks;
        hasPatternBlocks = false;
        focusedBlockIndex = blocks.empty() ? -1 : 0;
        return hadPatternBlocks;
    }

    hasPatternBlocks = true;
    const auto focusedId = focusedBlockIndex >= 0 && focusedBlockIndex < (int) blocks.size() &&
                                   blocks[(std::size_t) focusedBlockIndex] != nullptr
                               ? blocks[(std::size_t) focusedBlockIndex]->state.blockId
                               : kInvalidBlockId;

    const bool rebuild = !sameBlocksInSameOrder (blocks, list);
    std::vector<int> newIndexOfOldBlock;
    std::vector<int> revivedPositions;
    if (rebuild)
    {
        const auto sourceValuesById = rememberSourceValues (blocks, sourceValues);
        const auto links = collectLiveInputLinks (blocks);
        const auto claims = claimLiveBlocks (blocks, list);

        // Blocks no record names are destroyed; they end their notes while their indexes still hold.
        for (int index = (int) blocks.size() - 1; index >= 0; --index)
            if (std::find (claims.begin(), claims.end(), index) == claims.end())
                silenceBlockBeforeDestruction (index);

        BlockList rebuilt;
        rebuilt.reserve (list.size());
        for (std::size_t position = 0; position < list.size(); ++position)
        {
            if (claims[position] >= 0)
            {
                rebuilt.push_back (std::move (blocks[(std::size_t) claims[position]]));
                continue;
            }
            const auto id = list[position].blockId;
            if (retiredBlocks.contains (id))
                revivedPositions.push_back ((int) position);
            rebuilt.push_back (takeBlockToAdd (id));
        }

        // What is left of the old list (already silenced) goes after the lock.
        const auto oldCount = blocks.size();
        blocks.swap (rebuilt);
        for (auto& left : rebuilt)
            if (left != nullptr)
                blocksToFree.push_back (std::move (left));
        rebuilt.clear();
        newIndexOfOldBlock.assign (oldCount, -1);
        for (std::size_t position = 0; position < claims.size(); ++position)
            if (claims[position] >= 0)
                newIndexOfOldBlock[(std::size_t) claims[position]] = (int) position;

        std::map<std::uint64_t, int> newPositions;
        for (int index = 0; index < (int) blocks.size(); ++index)
            newPositions[blocks[(std::size_t) index]->state.blockId] = index;

        restoreSourceValues (blocks, sourceValuesById, sourceValues);

        const auto positionOf = [&newPositions] (std::uint64_t id)
        {
            const auto position = newPositions.find (id);
            return position != newPositions.end() ? position->second : -1;
        };
        const auto resolve = [&positionOf] (const auto& linkMap, const auto& key) -> int
        {
            const auto link = linkMap.find (key);
            return link != linkMap.end() ? positionOf (link->second) : -1;
        };

        for (auto& block : blocks)
        {
            auto& state = block->state;
            const bool liveLink = links.patterns.contains (state.blockId);
            int source = resolve (links.patterns, state.blockId);
            if (!liveLink)
                source = takeBackWaitingPatternLink (state, newPositions);
            setPatternInputSourceBlock (state, source);
            if (source >= 0)
                retiredInternalMidiSources.erase (state.blockId);

            for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
            {
                auto& bankData = state.stepFx.banks[(std::size_t) bank];
                const BankKey key{state.blockId, bank};
                if (!bankTakesOwnPatternInput (bankData))
                {
                    settleWaitingBankLink (state, bank, newPositions);
                    continue;
                }
                bankData.internalMidiSourceBlock = links.banks.contains (key)
                                                       ? resolve (links.banks, key)
                                                       : resolve (retiredBankInternalMidiSources, key);
                if (bankData.internalMidiSourceBlock >= 0)
                    retiredBankInternalMidiSources.erase (key);
            }

            block->pushInternalMidiClockMultiplierToEngines();
            block->markChanged();
        }
    }

    std::vector<int> retypedBlocks;
    const auto copyCount = std::min (list.size(), blocks.size());
    for (std::size_t index = 0; index < copyCount; ++index)
    {
        const auto& record = list[index];
        auto& state = blocks[index]->state;
        if (state.patternType != record.patternType)
            retypedBlocks.push_back ((int) index);
        if (record.blockId != kInvalidBlockId)
        {
            state.blockId = record.blockId;
            raiseIdCounterPast (blockIdCounter(), record.blockId);
        }
        state.patternType = record.patternType;
        state.noteMin = record.noteMin;
        state.noteMax = record.noteMax;
        state.laneIndex = record.laneIndex;
        state.active = record.active;
        state.patchFile = record.patchFile;
        state.blockName = record.displayName;
        if (record.displayName.isNotEmpty())
            state.name = record.displayName;
    }

    if (const int focused = blockIndexForId (focusedId); focused >= 0)
        focusedBlockIndex = focused;
    focusedBlockIndex = std::clamp (focusedBlockIndex, 0, std::max ((int) blocks.size() - 1, 0));

    wireMatrixCallbacks();
    // With the links and callbacks current, the routing state kept by index follows.
    if (rebuild)
        remapRoutingStateForBlockOrder (newIndexOfOldBlock);
    else
        followBlockListWithGlobalMatrixRoutes(); // the records may have given blocks new ids

    // A key's release is routed by the block's type: what a retyped block sounds under its old type would never end.
    for (const int index : retypedBlocks)
        stopPatternPlayback (index);

    // Blocks made for an earlier list are not used for a later one: their state may have changed meanwhile.
    for (auto& [id, ready] : blocksReadyToAdd)
        blocksToFree.push_back (std::move (ready));
    blocksReadyToAdd.clear();

    // A block back from retirement plays again as a loaded preset's block does: settings applied, pattern compiled.
    // Found by its place: a crafted list may give a live block the same id.
    for (const int position : revivedPositions)
        compileRevivedBlock (position);
    return rebuild;
}

// A link that waits for its deleted source belongs to its listener's input as the musician left it: it comes back only
// while that input still reads another pattern; any other input was chosen since, and ends it. A madrigal member's own
// input is the one kept aside for it, which the link completes by id: the madrigal rules the input it plays.
int VelmoAudioProcessor::takeBackWaitingPatternLink (PatternState& listener,
                                                     const std::map<std::uint64_t, int>& newPositions)
{
    const auto waiting = retiredInternalMidiSources.find (listener.blockId);
    if (waiting == retiredInternalMidiSources.end())
        return -1;

    if (listener.routingBeforeMadrigal.has_value())
    {
        auto& kept = *listener.routingBeforeMadrigal;
        settleLinkOfKeptInput (kept.midiInChannel == MidiCodes::otherPattern, kept.sourceBlockId,
                               retiredInternalMidiSources, waiting, newPositions);
        return -1;
    }

    if (listener.stepFx.midiInChannel != MidiCodes::otherPattern)
    {
        retiredInternalMidiSources.erase (waiting);
        return -1;
    }
    const auto position = newPositions.find (waiting->second);
    return position != newPositions.end() ? position->second : -1;
}

// The same for a bank whose input no longer names a pattern.
void VelmoAudioProcessor::settleWaitingBankLink (PatternState& listener, int bank,
                                                 const std::map<std::uint64_t, int>& newPositions)
{
    const auto waiting = retiredBankInternalMidiSources.find ({listener.blockId, bank});
    if (waiting == retiredBankInternalMidiSources.end())
        return;

    if (listener.routingBeforeMadrigal.has_value())
    {
        auto& kept = listener.routingBeforeMadrigal->banks[(std::size_t) bank];
        settleLinkOfKeptInput (kept.separateMidiInput && kept.midiInOverrideChannel == MidiCodes::otherPattern,
                               kept.sourceBlockId, retiredBankInternalMidiSources, waiting, newPositions);
        return;
    }
    retiredBankInternalMidiSources.erase (waiting);
}

void VelmoAudioProcessor::prepareBlocksFor (const std::vector<PatternPresentation>& list)
{
    // The model lock keeps other writers of the list and the retired states out; the audio thread only reads the
    // list, and none of this is visible to it before the sync puts it in place.
    const juce::ScopedLock model (modelLock);
    for (const auto& record : list)
    {
        const auto id = record.blockId;
        if (!blocksReadyToAdd.contains (id) && BlockEngine::indexOfId (blocks, id) < 0)
            blocksReadyToAdd[id] = makeBlockFor (id);
    }
}

std::unique_ptr<BlockEngine> VelmoAudioProcessor::makeBlockFor (std::uint64_t id) const
{
    auto block = std::make_unique<BlockEngine>();
    if (const auto retired = retiredBlocks.find (id); retired != retiredBlocks.end())
        block->state = retired->second.restore();
    else if (id != kInvalidBlockId)
        block->state.blockId = id;
    return block;
}

std::unique_ptr<BlockEngine> VelmoAudioProcessor::takeBlockToAdd (std::uint64_t id)
{
    std::unique_ptr<BlockEngine> block;
    if (const auto ready = blocksReadyToAdd.find (id); ready != blocksReadyToAdd.end())
    {
        block = std::move (ready->second);
        blocksReadyToAdd.erase (ready);
    }
    else
    {
        block = makeBlockFor (id); // not prepared: made under the lock
    }

    // Freed after the lock: a free can give memory back to the system, which takes longer than the audio thread waits.
    if (auto retired = retiredBlocks.extract (id); !retired.empty())
        retiredBlocksToFree.push_back (std::move (retired));
    if (id != kInvalidBlockId)
        raiseIdCounterPast (blockIdCounter(), id);
    // The host may have changed the rate while it was away.
    prepareBlockForPlayback (*block);
    return block;
}

void VelmoAudioProcessor::compileRevivedBlock (int index)
{
    if (index < 0 || index >= (int) blocks.size() || blocks[(std::size_t) index] == nullptr || coordinator == nullptr)
        return;
    const auto id = blocks[(std::size_t) index]->state.blockId;

    // Compiled as it was last compiled; the window's next push of the focused pattern brings in what its pages set.
    const auto& kept = coordinator->getCompileOptionsByBlockId();
    const auto options = kept.contains (id) ? kept.at (id) : PatternCompileOptions{};
    coordinator->applySettingsToPatternEngines (index);
    coordinator->rebuildPattern (index, false, options, nullptr, false);
}
