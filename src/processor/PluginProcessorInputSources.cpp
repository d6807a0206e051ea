#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"

// A block's inputs by the ids of their sources: read for a pattern that leaves its block (the window's clipboard) and
// written back into another block, where each source is found by id again. A source deleted meanwhile is waited for
// with the retired links, as every listener of a deleted block waits, so that its undo brings the link back.

namespace
{
bool validBlockAt (const VelmoAudioProcessor::BlockList& blocks, int index)
{
    return index >= 0 && index < (int) blocks.size() && blocks[(size_t) index] != nullptr;
}

template <typename LinkMap, typename Key>
std::uint64_t waitingSource (const LinkMap& links, const Key& key)
{
    const auto link = links.find (key);
    return link != links.end() ? link->second : kInvalidBlockId;
}
} // namespace

InputSourceIds VelmoAudioProcessor::inputSourceIdsOf (int index) const
{
    const juce::ScopedLock model (modelLock);
    InputSourceIds ids;
    if (!validBlockAt (blocks, index))
        return ids;

    const auto& state = blocks[(size_t) index]->state;
    const bool keptAside = state.routingBeforeMadrigal.has_value();
    ids.pattern = BlockEngine::idAt (blocks, state.stepFx.internalMidiSourceBlock);
    if (ids.pattern == kInvalidBlockId && !keptAside && state.stepFx.midiInChannel == MidiCodes::otherPattern)
        ids.pattern = waitingSource (retiredInternalMidiSources, state.blockId);

    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        const auto& bankData = state.stepFx.banks[(size_t) bank];
        auto& id = ids.banks[(size_t) bank];
        id = BlockEngine::idAt (blocks, bankData.internalMidiSourceBlock);
        if (id == kInvalidBlockId && !keptAside && bankTakesOwnPatternInput (bankData))
            id = waitingSource (retiredBankInternalMidiSources, std::pair{state.blockId, bank});
    }
    return ids;
}

void VelmoAudioProcessor::linkInputsToSourcesById (int index, const InputSourceIds& sources)
{
    const ScopedModelEdit edit (*this);
    if (!validBlockAt (blocks, index))
        return;

    auto& block = *blocks[(size_t) index];
    auto& state = block.state;
    const bool member = state.routingBeforeMadrigal.has_value();

    // The index of the source, or -1; a deleted source that may come back is waited for under the key.
    const auto link =
        [this, &state, member] (std::uint64_t sourceId, bool namesAPattern, auto& waitingLinks, const auto& key)
    {
        if (!member)
            waitingLinks.erase (key);
        if (sourceId == kInvalidBlockId || sourceId == state.blockId)
            return -1;
        if (const int live = BlockEngine::indexOfId (blocks, sourceId); live >= 0)
            return live;
        if (!member && namesAPattern && retiredBlocks.contains (sourceId))
            waitingLinks[key] = sourceId;
        return -1;
    };

    setPatternInputSourceBlock (state, link (sources.pattern, state.stepFx.midiInChannel == MidiCodes::otherPattern,
                                             retiredInternalMidiSources, state.blockId));
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        auto& bankData = state.stepFx.banks[(size_t) bank];
        bankData.internalMidiSourceBlock = link (sources.banks[(size_t) bank], bankTakesOwnPatternInput (bankData),
                                                 retiredBankInternalMidiSources, std::pair{state.blockId, bank});
    }

    block.pushInternalMidiClockMultiplierToEngines();
    block.markChanged();
}
