#include "processor/PluginProcessor.h"

#include "model/PackedLanes.h"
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
//
// The audio thread waits for the exchange only while it takes what it plays and what its notes end: the old engines
// fall silent without a stop (whose resets and callbacks concern no one once they leave), and what the pools passed
// on is listed before the exchange.

struct VelmoAudioProcessor::PresetBuiltAside
{
    BlockList blocks;
    std::vector<MadrigalState> madrigals;
    // Links of former madrigal members whose source is not in the preset: kept as retired links.
    std::vector<UnresolvedSourceLink> linksWaitingForSources;
    std::shared_ptr<MatrixMidiRouteTable> routeTable;
    // The old preset's, let go of after the lock.
    std::shared_ptr<const MatrixMidiRouteTable> replacedRouteTable;
    std::unique_ptr<std::array<ModMatrixRow, kGlobalMatrixRowCount>> globalRows;
    std::map<std::string, int> zones;
    std::array<MidiPoolState, kMidiPoolCount> pools;
    std::array<bool, kMidiPoolCount> poolsHoldingNotes{};
    // The note-offs of what the old pools passed on to their outputs.
    std::vector<PendingDirectMidiNote> poolNoteOffs;
    // An engine of the old preset played or sounded, and ended there.
    bool oldBlocksSounded = false;
    int bpm = 120;
};

void VelmoAudioProcessor::applyPresetData (const DeviceState& state)
{
    const juce::ScopedLock model (modelLock);
    oweHeldKeysToTheNextPreset();
    if (state.blocks.empty())
    {
        applyMidiThroughState (state);
        return;
    }

    auto aside = buildPresetAside (state);
    const int count = (int) aside.blocks.size();
    // The rows name the new blocks; the compiles below read them, the audio thread reads only the route table.
    globalModMatrixRows = *aside.globalRows;
    forgetGlobalPatternEventSelections();
    settleMidiPoolsBeforeTheExchange (aside);
    {
        const ScopedModelEdit edit (*this, ScopedModelEdit::Blocks::replacingTheBlocks);
        exchangeForPreset (aside, state);
    }
    letGoOfTheOldPreset (aside);
    {
        // The old preset's blocks are freed as this edit ends: after the lock, and after the window let go of them.
        const ScopedModelEdit edit (*this);
        if (coordinator != nullptr)
            for (int index = 0; index < count; ++index)
                coordinator->rebuildPattern (index, false, PatternCompileOptions{}, nullptr, false);

        if (onStateRestored)
            onStateRestored();
    }
}

void VelmoAudioProcessor::settleMidiPoolsBeforeTheExchange (PresetBuiltAside& aside)
{
    // Only the message side writes the pools' runtimes, under the model lock this thread holds, and the audio thread
    // never reads them: what they passed on stays as it is until the exchange. A pool that holds no note starts afresh
    // here, the others after the exchange, where the notes they passed on to their outputs end. The patterns and
    // madrigals they fed leave with the old preset.
    for (int pool = 0; pool < kMidiPoolCount; ++pool)
    {
        auto& runtime = midiPoolRuntimes[(size_t) pool];
        aside.poolsHoldingNotes[(size_t) pool] = runtime.holdsAnything();
        if (!aside.poolsHoldingNotes[(size_t) pool])
        {
            runtime.resetChoices();
            continue;
        }
        const int channel = midiPools[(size_t) pool].midiOutChannel;
        for (const auto& deliveredIds : runtime.deliveredSourceIds)
            for (int note = 0; note < MidiPoolRuntime::kNoteCount; ++note)
                if (deliveredIds[(size_t) note] >= 0)
                    aside.poolNoteOffs.push_back ({false, channel, note, 0});
    }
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
    packLanesAsShown (aside.blocks, aside.madrigals);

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

void VelmoAudioProcessor::packLanesAsShown (BlockList& made, const std::vector<MadrigalState>& madrigalsOfThePreset)
{
    // The lanes the XY Loader lays the blocks out on, so that showing the preset changes none. A list the lanes refuse
    // keeps its stored ones.
    std::vector<PackedLanes::Span> spans;
    spans.reserve (made.size());
    for (const auto& block : made)
    {
        auto& state = block->state;
        state.laneIndex = std::clamp (state.laneIndex, 0, PackedLanes::kLaneCount - 1);
        spans.push_back ({state.noteMin, state.noteMax, state.laneIndex,
                          ::madrigalIndexForBlockId (madrigalsOfThePreset, state.blockId) >= 0});
    }
    if (!PackedLanes::pack (spans))
        return;
    for (std::size_t index = 0; index < made.size(); ++index)
        made[index]->state.laneIndex = spans[index].lane;
}

void VelmoAudioProcessor::exchangeForPreset (PresetBuiltAside& aside, const DeviceState& state)
{
    // What the audio thread reads changes here, under the processor lock, and nothing more: what plays now was started
    // under the old preset and its notes end in the block that first plays the new one.
    aside.oldBlocksSounded = silenceTheLeavingBlocks();
    for (const auto& noteOff : aside.poolNoteOffs)
        handOver.postDirectMidiNote (false, noteOff.channel, noteOff.note, 0);
    std::swap (blocks, aside.blocks);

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
    aside.replacedRouteTable = publishMatrixMidiRouteTable (std::move (aside.routeTable), 0);

    const int count = (int) blocks.size();
    focusedBlockIndex = std::clamp (state.focusedBlock, 0, count - 1);
    const auto& focused = blocks[(size_t) focusedBlockIndex]->state;
    currentPatternName = focused.name;
    currentPatternUuid = focused.uuid;

    if (coordinator != nullptr)
        coordinator->clearRoundRobinCounters();
    refreshMadrigalToggleModulation();
}

void VelmoAudioProcessor::letGoOfTheOldPreset (PresetBuiltAside& aside)
{
    // Model lock held, processor lock free: the old blocks are out of the audio thread's reach, and what the message
    // side kept of them by index or id goes.
    for (int pool = 0; pool < kMidiPoolCount; ++pool)
        if (aside.poolsHoldingNotes[(size_t) pool])
            midiPoolRuntimes[(size_t) pool].reset();
    // What a stop of the old engines would have led to: the window shows them stopped, and the held values of the
    // random rows go, which the hold pass lets go of for a block that stopped (a new block may have an old one's id).
    // Here, without the processor lock, rather than in a pass that holds it to find every new block at rest.
    if (aside.oldBlocksSounded)
    {
        requestEditorWake();
        patternRandomRuntimes.clear();
    }
    handOver.orderedInternalFifo.consumeEach ([] (const PendingInternalPatternMidiEvent&) {});
    handOver.midiPoolSourceFifo.consumeEach ([] (const PendingMidiPoolSourceEvent&) {});
    handOver.matrixPolyFifo.consumeEach ([] (const PendingMatrixPolyNote&) {});
    if (coordinator != nullptr)
        coordinator->remapBlockIndices (std::vector<int> (aside.blocks.size(), -1));
    for (auto& leaving : aside.blocks)
        blocksToFree.push_back (std::move (leaving));
    aside.blocks.clear();

    forgetWhatCouldComeBack();
    for (const auto& link : aside.linksWaitingForSources)
    {
        if (link.bank < 0)
            retiredInternalMidiSources[link.blockId] = link.sourceId;
        else
            retiredBankInternalMidiSources[{link.blockId, link.bank}] = link.sourceId;
    }
}

void VelmoAudioProcessor::forgetWhatCouldComeBack()
{
    // Nothing of a preset that is replaced can come back: its retired blocks, the blocks made ready for the next sync
    // and the links waiting for blocks go (freed as the outermost edit ends).
    for (auto& [id, ready] : blocksReadyToAdd)
        blocksToFree.push_back (std::move (ready));
    blocksReadyToAdd.clear();
    while (!retiredBlocks.empty())
        retiredBlocksToFree.push_back (retiredBlocks.extract (retiredBlocks.begin()));
    retiredInternalMidiSources.clear();
    retiredBankInternalMidiSources.clear();
}

bool VelmoAudioProcessor::silenceTheLeavingBlocks()
{
    // Only what plays or sounds is ended, each engine asked without a write: the resting blocks of a large preset are
    // passed over. What the audio thread rendered up to here is all in the ledgers and queues read now.
    bool sounded = false;
    for (auto& block : blocks)
    {
        if (block == nullptr)
            continue;
        block->forEachEngine (
            [&] (PlaybackEngine& engine)
            {
                if (!engine.hasAnythingToEnd())
                    return;
                sounded = true;
                engine.silenceForGood (*leavingNotes);
                handQueuedNoteOffsToOutput (engine);
            });
    }
    return sounded;
}

void VelmoAudioProcessor::applyMidiThroughState (const DeviceState& state)
{
    // One block stays, its pattern unchanged, but nothing counts as a pattern block.
    const ScopedModelEdit edit (*this);

    releaseAllMidiPools();
    forgetWhatCouldComeBack();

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
