#include "processor/PluginProcessor.h"

#include "processor/MadrigalMemberOwnRouting.h"
#include "processor/MadrigalNormalisation.h"
#include "processor/PresetTempo.h"

#include <algorithm>

// Making a whole preset live while the audio thread plays: everything of the new preset is made aside, holding only
// the model lock (its blocks with their engines, prepared, linked, routed and wired for the places they take), and
// the audio thread finds it in place at one block boundary, where the old preset's blocks end what they sound. The
// patterns then compile as every edit compiles them (without the processor lock, each put in place under it), while
// the model lock keeps every note from reaching the new blocks before they have their steps; what the old preset
// left goes after the lock.

struct VelmoAudioProcessor::PresetBuiltAside
{
    BlockList blocks;
    std::vector<MadrigalState> madrigals;
    // Links of former madrigal members whose source is not in the preset: kept as retired links.
    std::vector<UnresolvedSourceLink> linksWaitingForSources;
    std::shared_ptr<MatrixMidiRouteTable> routeTable;
    std::unique_ptr<std::array<ModMatrixRow, kGlobalMatrixRowCount>> globalRows;
    std::map<std::string, int> zones;
    std::array<MidiPoolState, kMidiPoolCount> pools;
    int bpm = 120;
};

void VelmoAudioProcessor::applyPresetData (const DeviceState& state)
{
    const juce::ScopedLock model (modelLock);
    if (state.blocks.empty())
    {
        applyMidiThroughState (state);
        return;
    }

    auto aside = buildPresetAside (state);
    const int count = (int) aside.blocks.size();
    {
        const ScopedModelEdit edit (*this);
        exchangeForPreset (aside, state);

        // The rows name the new blocks; the compiles below read them.
        globalModMatrixRows = *aside.globalRows;
        forgetGlobalPatternEventSelections();

        if (coordinator != nullptr)
            for (int index = 0; index < count; ++index)
                coordinator->rebuildPattern (index, false, PatternCompileOptions{}, nullptr, false);

        if (onStateRestored)
            onStateRestored();
    }
    // The old preset's blocks went at the end of the edit; what else it held goes here, after the lock.
}

VelmoAudioProcessor::PresetBuiltAside VelmoAudioProcessor::buildPresetAside (const DeviceState& state)
{
    PresetBuiltAside aside;
    aside.bpm = presetTempoToBpm (state.tempo);

    // The engines first: each draws an id of its own, which the preset's ids (adopted, or drawn for a block without
    // one) then replace.
    for (std::size_t made = 0; made < state.blocks.size(); ++made)
        aside.blocks.push_back (std::make_unique<BlockEngine>());
    auto patterns = preparePresetPatterns (state);
    std::vector<std::uint64_t> ids;
    ids.reserve (patterns.size());
    for (std::size_t index = 0; index < patterns.size(); ++index)
    {
        ids.push_back (patterns[index].blockId);
        auto& block = *aside.blocks[index];
        block.state = std::move (patterns[index]);
        prepareBlockForPlayback (block, aside.bpm);
        block.markChanged();
    }

    // The madrigals rule their members' routing from the start, as they would once set; nothing of an older preset
    // is kept for the members.
    aside.pools = state.midiPools;
    aside.madrigals = normaliseMadrigalStates (state.madrigals, ids, aside.pools);
    keepMembersOwnRouting (aside.madrigals, {}, aside.blocks);
    rewriteMadrigalMemberInputs (aside.madrigals, aside.blocks);
    aside.linksWaitingForSources = giveOwnRoutingBackToNonMembers (aside.madrigals, aside.blocks);
    applyMadrigalMemberOutputs (aside.madrigals, aside.blocks);

    for (int index = 0; index < (int) aside.blocks.size(); ++index)
    {
        auto& block = *aside.blocks[(size_t) index];
        block.refreshAudioView();
        block.pushInternalMidiClockMultiplierToEngines();
        wireBlockCallbacks (block, index);
        if (coordinator != nullptr)
            coordinator->applySettingsToPatternEngines (block);
    }

    aside.globalRows = std::make_unique<std::array<ModMatrixRow, kGlobalMatrixRowCount>> (state.globalMatrixRows);
    remapDynamicPatternRouteIds (*aside.globalRows, ids, true);
    aside.routeTable = std::make_shared<MatrixMidiRouteTable>();
    buildMatrixMidiRouteTable (resolveMatrixMidiRouteRows (*aside.globalRows, ids), *aside.routeTable);
    aside.zones = state.multiPatternBehaviours;
    return aside;
}

void VelmoAudioProcessor::exchangeForPreset (PresetBuiltAside& aside, const DeviceState& state)
{
    // What plays now was started under the old preset: its notes end in the block that first plays the new one, and
    // its blocks leave with nothing queued that names them.
    endWhatTheBlocksPlay();
    std::vector<int> noneStays (blocks.size(), -1);
    remapRoutingStateForBlockOrder (noneStays);

    std::swap (blocks, aside.blocks);
    for (auto& leaving : aside.blocks)
        blocksToFree.push_back (std::move (leaving));
    aside.blocks.clear();

    // Nothing of the old preset can come back.
    for (auto& [id, ready] : blocksReadyToAdd)
        blocksToFree.push_back (std::move (ready));
    blocksReadyToAdd.clear();
    while (!retiredBlocks.empty())
        retiredBlocksToFree.push_back (retiredBlocks.extract (retiredBlocks.begin()));
    retiredInternalMidiSources.clear();
    retiredBankInternalMidiSources.clear();
    for (const auto& link : aside.linksWaitingForSources)
    {
        if (link.bank < 0)
            retiredInternalMidiSources[link.blockId] = link.sourceId;
        else
            retiredBankInternalMidiSources[{link.blockId, link.bank}] = link.sourceId;
    }

    hasPatternBlocks = true;
    presetName = state.name;
    presetUuid = state.uuid;
    presetFile = juce::File();
    tempo = aside.bpm;
    std::swap (multiPatternBehaviours, aside.zones);
    std::swap (midiPools, aside.pools);
    std::swap (madrigals, aside.madrigals);
    madrigalRoundRobinCursors.fill (0);
    modulatedMadrigalToggleIndices.fill (-1);
    madrigalHeldTargets.clear();
    publishMatrixMidiRouteTable (std::move (aside.routeTable));

    const int count = (int) blocks.size();
    focusedBlockIndex = std::clamp (state.focusedBlock, 0, count - 1);
    const auto& focused = blocks[(size_t) focusedBlockIndex]->state;
    currentPatternName = focused.name;
    currentPatternUuid = focused.uuid;

    if (coordinator != nullptr)
    {
        coordinator->setTempoForAll (aside.bpm);
        coordinator->clearRoundRobinCounters();
    }
    refreshMadrigalToggleModulation();
}

void VelmoAudioProcessor::endWhatTheBlocksPlay()
{
    if (coordinator != nullptr)
        coordinator->stopAll();
    releaseRoutingAfterStop();
    // The stops queued a note-off for every sounding note on engines that no audio block will render again.
    for (auto& block : blocks)
        if (block != nullptr)
            handQueuedNoteOffsToOutput (*block);
}

void VelmoAudioProcessor::applyMidiThroughState (const DeviceState& state)
{
    // One block stays, its pattern unchanged, but nothing counts as a pattern block.
    const ScopedModelEdit edit (*this);

    releaseAllMidiPools();
    while (!retiredBlocks.empty())
        retiredBlocksToFree.push_back (retiredBlocks.extract (retiredBlocks.begin()));
    for (auto& [id, ready] : blocksReadyToAdd)
        blocksToFree.push_back (std::move (ready));
    blocksReadyToAdd.clear();
    retiredInternalMidiSources.clear();
    retiredBankInternalMidiSources.clear();

    if (blocks.empty())
        createDefaultBlock();
    destroyBlocksBeyond (1);
    hasPatternBlocks = false;
    focusedBlockIndex = 0;
    currentPatternName = {};
    currentPatternUuid = {};

    presetName = state.name;
    presetUuid = state.uuid;
    presetFile = juce::File();
    setGlobalModMatrixRows (state.globalMatrixRows);
    multiPatternBehaviours = state.multiPatternBehaviours;
    midiPools = state.midiPools;
    for (auto& runtime : midiPoolRuntimes)
        runtime.reset();
    // The old madrigals end the notes they hold first. They wrote the routing of the old blocks, not of these:
    // nothing here was set under them.
    madrigals.clear();
    setMadrigalStates (state.madrigals);
    wireMatrixCallbacks();

    const int bpm = presetTempoToBpm (state.tempo);
    tempo = bpm;
    if (coordinator != nullptr)
        coordinator->setTempoForAll (bpm);
    stopAllPlayback();

    if (onStateRestored)
        onStateRestored();
}
