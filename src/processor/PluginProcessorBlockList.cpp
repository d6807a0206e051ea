#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "playback/EngineMidiEvents.h"
#include "processor/BlockInputLinks.h"
#include "processor/InitPattern.h"
#include "processor/PresetTempo.h"

// The block list's own operations: the default block, adding, removing with retirement, a block's range, names and
// comment, the id lookup and the zone map; and the two helpers every change of the list uses to make a block for the
// running processor and to destroy one without leaving its notes hanging.

namespace
{
bool validIndex (const VelmoAudioProcessor::BlockList& blocks, int index)
{
    return index >= 0 && index < (int) blocks.size() && blocks[(size_t) index] != nullptr;
}

// A link of a remaining block after block `removed` left the list: records it as retired when it named that block.
int renumberLinkAfterRemoval (int source, int removed, bool& pointedAtRemoved)
{
    pointedAtRemoved = source == removed;
    if (pointedAtRemoved)
        return -1;
    return source > removed ? source - 1 : source;
}
} // namespace

void VelmoAudioProcessor::createDefaultBlock()
{
    const ScopedModelEdit edit (*this);

    auto block = makeLiveBlock();
    block->state.noteMin = 21;
    block->state.noteMax = 108;
    blocks.push_back (std::move (block));
    resetBlockToInitPattern ((int) blocks.size() - 1);

    wireMatrixCallbacks();
}

int VelmoAudioProcessor::addBlock (int noteMin, int noteMax)
{
    // Made and given the Init pattern before the lock, as a block brought back by an undo is: its engines are hundreds
    // of kilobytes, which the audio thread must not wait for.
    auto block = std::make_unique<BlockEngine>();
    block->state.noteMin = noteMin;
    block->state.noteMax = noteMax;
    writeInitPatternInto (*block);

    const ScopedModelEdit edit (*this);
    prepareBlockForPlayback (*block);
    blocks.push_back (std::move (block));
    hasPatternBlocks = true;
    wireMatrixCallbacks();

    const int count = (int) blocks.size();
    auto& state = blocks.back()->state;
    state.name = "New Pattern " + juce::String (count);
    state.blockName = state.name;
    state.laneIndex = count - 1;
    state.active = true;

    if (coordinator != nullptr)
        coordinator->setTempoForAll (presetTempoToBpm (tempo));
    // The Global Matrix rows follow every change of the list.
    followBlockListWithGlobalMatrixRoutes();
    return count - 1;
}

void VelmoAudioProcessor::removeBlock (int index)
{
    const juce::ScopedLock model (modelLock);
    std::unique_ptr<BlockEngine> removed;
    takeBlockOutOfTheList (index, removed);
    if (removed == nullptr)
        return;

    // Kept for its undo as a preset keeps it (one per id), written without the processor lock; its engines go.
    retiredBlocks.insert_or_assign (removed->state.blockId, RetiredBlock (removed->state));
    blocksToFree.push_back (std::move (removed));
    freeBlocksLetGoOf();
}

void VelmoAudioProcessor::takeBlockOutOfTheList (int index, std::unique_ptr<BlockEngine>& removedBlock)
{
    const ScopedModelEdit edit (*this);
    if (!validIndex (blocks, index))
        return;

    // Stopped within this edit: between a stop of its own and the removal the lock is free, and a Global Matrix route
    // on the audio thread could start it again.
    silenceBlockBeforeDestruction (index);

    const int count = (int) blocks.size();
    const auto& removed = blocks[(size_t) index]->state;
    const auto removedId = removed.blockId;

    // The removed block's own links, kept by id so that they come back with it. A link that already waits for its
    // source, deleted earlier, keeps waiting: both may come back, in either order.
    if (const int source = removed.stepFx.internalMidiSourceBlock; source >= 0 && source < count)
        retiredInternalMidiSources[removedId] = BlockEngine::idAt (blocks, source);

    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        const auto& bankData = removed.stepFx.banks[(size_t) bank];
        const int source = bankData.internalMidiSourceBlock;
        if (bankTakesOwnPatternInput (bankData) && source >= 0 && source < count)
            retiredBankInternalMidiSources[{removedId, bank}] = BlockEngine::idAt (blocks, source);
    }

    removedBlock = std::move (blocks[(size_t) index]);
    blocks.erase (blocks.begin() + index);

    // The links of the others follow the blocks that moved up; a link to the removed block waits for it, retired.
    for (auto& block : blocks)
    {
        if (block == nullptr)
            continue;

        auto& state = block->state;
        bool pointedAtRemoved = false;
        setPatternInputSourceBlock (
            state, renumberLinkAfterRemoval (state.stepFx.internalMidiSourceBlock, index, pointedAtRemoved));
        if (pointedAtRemoved)
            retiredInternalMidiSources[state.blockId] = removedId;

        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        {
            auto& bankData = state.stepFx.banks[(size_t) bank];
            if (!bankTakesOwnPatternInput (bankData))
                continue;
            bankData.internalMidiSourceBlock =
                renumberLinkAfterRemoval (bankData.internalMidiSourceBlock, index, pointedAtRemoved);
            if (pointedAtRemoved)
                retiredBankInternalMidiSources[{state.blockId, bank}] = removedId;
        }

        block->pushInternalMidiClockMultiplierToEngines();
        block->markChanged();
    }

    hasPatternBlocks = !blocks.empty();
    wireMatrixCallbacks();

    // With the links and callbacks current, the routing state kept by index follows.
    std::vector<int> newIndexOfOldBlock ((size_t) count);
    for (int old = 0; old < count; ++old)
        newIndexOfOldBlock[(size_t) old] = old < index ? old : (old == index ? -1 : old - 1);
    remapRoutingStateForBlockOrder (newIndexOfOldBlock);

    const int remaining = (int) blocks.size();
    if (focusedBlockIndex >= remaining)
        focusedBlockIndex = remaining < 2 ? 0 : remaining - 1;
}

void VelmoAudioProcessor::setBlockRange (int index, int noteMin, int noteMax)
{
    const ScopedModelEdit edit (*this);
    if (!validIndex (blocks, index))
        return;

    auto& state = blocks[(size_t) index]->state;
    state.noteMin = noteMin;
    state.noteMax = noteMax;
    blocks[(size_t) index]->markChanged();
}

// The names, the comment and the zone map are read by the host's state capture, which may run on another thread,
// so they are written under the processor lock too.

void VelmoAudioProcessor::setBlockPatternIdentity (int index, const juce::String& name, const juce::String& uuid)
{
    const ScopedModelEdit edit (*this);
    if (!validIndex (blocks, index))
        return;

    auto& state = blocks[(size_t) index]->state;
    state.name = name;
    state.uuid = uuid;

    const bool focused = index == focusedBlockIndex;
    if (state.blockName.isEmpty() || focused)
        state.blockName = name;
    if (focused)
    {
        currentPatternName = name;
        currentPatternUuid = uuid;
    }
}

void VelmoAudioProcessor::setBlockUserComment (int index, const juce::String& text)
{
    const ScopedModelEdit edit (*this);
    if (validIndex (blocks, index))
        blocks[(size_t) index]->state.userComment = text;
}

juce::String VelmoAudioProcessor::getBlockUserComment (int index) const
{
    const ProcessorLock::ScopedLockType lock (processorLock);
    return validIndex (blocks, index) ? blocks[(size_t) index]->state.userComment : juce::String();
}

int VelmoAudioProcessor::blockIndexForId (std::uint64_t id) const
{
    const ProcessorLock::ScopedLockType lock (processorLock);
    if (id == kInvalidBlockId)
        return -1;

    for (int index = 0; index < (int) blocks.size(); ++index)
        if (BlockEngine::idAt (blocks, index) == id)
            return index;
    return -1;
}

void VelmoAudioProcessor::setMultiPatternBehaviours (const std::map<std::string, int>& behaviours)
{
    const ScopedModelEdit edit (*this);
    if (&behaviours != &multiPatternBehaviours)
        multiPatternBehaviours = behaviours;
    if (coordinator != nullptr)
        coordinator->clearRoundRobinCounters();
}

void VelmoAudioProcessor::resetBlockToInitPattern (int index)
{
    const ScopedModelEdit edit (*this);
    if (!validIndex (blocks, index))
        return;

    writeInitPatternInto (*blocks[(size_t) index]);
}

void VelmoAudioProcessor::writeInitPatternInto (BlockEngine& block)
{
    writeInitPattern (block.state);
    block.resetStepFxBankSequenceLayersFromSequenceSettings();
    block.refreshAudioView();
    block.pushInternalMidiClockMultiplierToEngines();
    block.markChanged();
}

//======================================================================================================================
// Making and destroying blocks while the processor runs

std::unique_ptr<BlockEngine> VelmoAudioProcessor::makeLiveBlock()
{
    auto block = std::make_unique<BlockEngine>();
    prepareBlockForPlayback (*block);
    return block;
}

void VelmoAudioProcessor::prepareBlockForPlayback (BlockEngine& block)
{
    prepareBlockForPlayback (block, presetTempoToBpm (tempo));
}

void VelmoAudioProcessor::prepareBlockForPlayback (BlockEngine& block, int bpm)
{
    // A block that joins the list between two audio blocks plays in the next one, so it must not wait for the host's
    // next prepareToPlay to learn the rate, the output mode or the tempo.
    if (currentSampleRate > 0.0)
        block.prepareToPlay (currentSampleRate, currentBlockSize);

    block.forEachEngine (
        [this, bpm] (PlaybackEngine& engine)
        {
            engine.enableMidiOutput (midiOutputEnabled);
            engine.setTempo (bpm);
        });
}

void VelmoAudioProcessor::silenceBlockBeforeDestruction (int index)
{
    const ScopedModelEdit edit (*this);
    if (!validIndex (blocks, index))
        return;

    auto& block = *blocks[(size_t) index];
    if (coordinator != nullptr)
        coordinator->stopPattern (index);
    else
        block.forEachEngine ([] (PlaybackEngine& engine) { engine.stop(); });
    emptyTransposedNoteStacks (block);

    // The stop queued a note-off for every sounding note on the engines, which die with the block before any audio
    // block could send them.
    handQueuedNoteOffsToOutput (block);
}

void VelmoAudioProcessor::handQueuedNoteOffsToOutput (BlockEngine& block)
{
    block.forEachEngine ([this] (PlaybackEngine& engine) { handQueuedNoteOffsToOutput (engine); });
}

void VelmoAudioProcessor::handQueuedNoteOffsToOutput (PlaybackEngine& engine)
{
    PlaybackEngine::PendingMidiEvent event;
    while (engine.popResolvedNoteOff (event))
        if (event.type == EngineMidiEvents::kNoteOff)
            handOver.postDirectMidiNote (false, event.channelCode, event.data1, 0);
}

void VelmoAudioProcessor::dropRetiredBlocksExcept (const std::set<std::uint64_t>& idsThatCanReturn)
{
    const ScopedModelEdit edit (*this);

    // A retired block has no engines, so nothing of it still sounds. It goes after the lock.
    std::set<std::uint64_t> dropped;
    for (const auto& [id, retired] : retiredBlocks)
        if (idsThatCanReturn.count (id) == 0)
            dropped.insert (id);
    for (const auto id : dropped)
        retiredBlocksToFree.push_back (retiredBlocks.extract (id));

    // A link of a dropped block, or to one, can never be resolved again.
    const auto namesDropped = [&dropped] (std::uint64_t id) { return dropped.count (id) != 0; };
    std::erase_if (retiredInternalMidiSources,
                   [&] (const auto& link) { return namesDropped (link.first) || namesDropped (link.second); });
    std::erase_if (retiredBankInternalMidiSources,
                   [&] (const auto& link) { return namesDropped (link.first.first) || namesDropped (link.second); });

    // What is kept per block id beside the blocks goes with every block that left the list, however it left: the
    // random holds' lanes and the step reset states are playing state, which a block brought back starts afresh, as
    // a loaded one does. Its compile options stay while it may come back.
    std::set<std::uint64_t> live;
    for (const auto& block : blocks)
        if (block != nullptr)
            live.insert (block->state.blockId);
    const auto gone = [&live] (const auto& entry) { return live.count (entry.first) == 0; };
    std::erase_if (patternRandomRuntimes, gone);
    std::erase_if (patternStepResetStates, gone);
    auto mayReturn = live;
    for (const auto& [id, retired] : retiredBlocks)
        mayReturn.insert (id);
    if (coordinator != nullptr)
        coordinator->keepCompileOptionsOnlyOf (mayReturn);
}

void VelmoAudioProcessor::destroyBlocksBeyond (std::size_t count)
{
    const ScopedModelEdit edit (*this);
    const auto before = blocks.size();
    if (before <= count)
        return;

    while (blocks.size() > count)
    {
        silenceBlockBeforeDestruction ((int) blocks.size() - 1);
        blocksToFree.push_back (std::move (blocks.back()));
        blocks.pop_back();
    }

    // The blocks that stay keep their indexes.
    std::vector<int> newIndexOfOldBlock (before);
    for (std::size_t old = 0; old < before; ++old)
        newIndexOfOldBlock[old] = old < count ? (int) old : -1;
    remapRoutingStateForBlockOrder (newIndexOfOldBlock);
}

void VelmoAudioProcessor::publishBlockAudioViews()
{
    for (auto& block : blocks)
        if (block != nullptr)
            block->refreshAudioView();
}

void VelmoAudioProcessor::freeBlocksLetGoOf()
{
    // Under the lock still (a hold further out, or a plain lock of a caller), they wait for the outermost edit.
    if ((blocksToFree.empty() && retiredBlocksToFree.empty()) || processorLock.isHeldThroughScopedHold())
        return;
    auto letGo = std::move (blocksToFree);
    blocksToFree.clear();
    auto retiredLetGo = std::move (retiredBlocksToFree);
    retiredBlocksToFree.clear();
}
