#include "processor/PluginProcessor.h"

#include "model/BankSequenceLayer.h"
#include "model/IdCounters.h"
#include "model/MidiCodes.h"
#include "model/ModelConversions.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "processor/BlockInputLinks.h"
#include "processor/InitPattern.h"
#include "processor/MessageThreadGate.h"
#include "processor/PresetPatternLive.h"
#include "processor/PresetTempo.h"

#include <algorithm>
#include <chrono>

// The whole preset in and out of the live processor: capturing the blocks, the Global Matrix, the zones, the pools
// and the madrigals into a DeviceState, making a DeviceState live again, and the host's plug-in state built on both.

namespace
{
constexpr int kMinimumStateBytes = 4;
} // namespace

void VelmoAudioProcessor::captureDeviceState (DeviceState& state) const
{
    const juce::ScopedLock model (modelLock);

    state.blocks.clear();
    state.name = presetName;
    state.uuid = presetUuid;
    state.tempo = tempo;

    const int count = (int) blocks.size();
    state.focusedBlock = hasPatternBlocks && count > 0 ? std::clamp (focusedBlockIndex, 0, count - 1) : -1;

    state.globalMatrixRows = globalModMatrixRows;
    state.multiPatternBehaviours = multiPatternBehaviours;
    state.midiPools = midiPools;
    state.madrigals = madrigals;

    if (!hasPatternBlocks)
        return;

    state.blocks.reserve ((std::size_t) count);
    for (int index = 0; index < count; ++index)
    {
        if (blocks[(std::size_t) index] == nullptr)
            continue;

        auto& captured = state.blocks.emplace_back (blocks[(std::size_t) index]->state);
        const auto& stepFx = captured.stepFx;
        captured.internalMidiSourceBlock =
            stepFx.midiInChannel == MidiCodes::otherPattern ? stepFx.internalMidiSourceBlock : -1;
        captured.internalMidiClockMultiplier =
            captured.internalMidiSourceBlock < 0 ? 1 : normaliseClockMultiplier (stepFx.internalMidiClockMultiplier);

        // The editor keeps the focused pattern's identity in the processor while it edits it.
        if (index == state.focusedBlock)
        {
            if (currentPatternName.isNotEmpty())
                captured.name = currentPatternName;
            if (currentPatternUuid.isNotEmpty())
                captured.uuid = currentPatternUuid;
        }
    }
}

std::vector<PatternState> VelmoAudioProcessor::preparePresetPatterns (const DeviceState& state)
{
    const int count = (int) state.blocks.size();
    std::vector<PatternState> prepared (state.blocks.begin(), state.blocks.end());
    for (auto& pattern : prepared)
    {
        if (pattern.blockId == kInvalidBlockId)
            pattern.blockId = takeNextId (blockIdCounter());
        else
            raiseIdCounterPast (blockIdCounter(), pattern.blockId);

        makePresetPatternLive (pattern, count);
    }
    return prepared;
}

void VelmoAudioProcessor::applyPresetData (const DeviceState& state)
{
    // What needs nothing of the live processor is made first, holding only the model lock: the blocks the list lacks
    // and the patterns as they will be live. The processor lock is then held to swap them in, and let go of again
    // while each block compiles.
    const juce::ScopedLock model (modelLock);
    std::vector<std::unique_ptr<BlockEngine>> addedBlocks;
    std::vector<PatternState> incoming;
    if (!state.blocks.empty())
    {
        for (auto missing = state.blocks.size(); missing > blocks.size(); --missing)
            addedBlocks.push_back (std::make_unique<BlockEngine>());
        incoming = preparePresetPatterns (state);
    }
    // Nothing of the old preset can come back: its retired blocks go, after the lock.
    std::map<std::uint64_t, RetiredBlock> retiredLetGo;

    const ScopedModelEdit edit (*this);

    releaseAllMidiPools();
    retiredLetGo.swap (retiredBlocks);
    for (auto& [id, ready] : blocksReadyToAdd)
        blocksToFree.push_back (std::move (ready));
    blocksReadyToAdd.clear();
    retiredInternalMidiSources.clear();
    retiredBankInternalMidiSources.clear();

    const int bpm = presetTempoToBpm (state.tempo);
    const auto takePresetWideState = [this, &state]
    {
        presetName = state.name;
        presetUuid = state.uuid;
        presetFile = juce::File();
        tempo = state.tempo;
        setGlobalModMatrixRows (state.globalMatrixRows);
        multiPatternBehaviours = state.multiPatternBehaviours;
        midiPools = state.midiPools;
        for (auto& runtime : midiPoolRuntimes)
            runtime.reset();
        // Normalised against the blocks now in place; the old madrigals end the notes they hold first. They wrote
        // the routing of the old blocks, not of these: nothing here was set under them.
        madrigals.clear();
        setMadrigalStates (state.madrigals);
    };
    const auto takeTempo = [this, bpm]
    {
        tempo = bpm;
        if (coordinator != nullptr)
            coordinator->setTempoForAll (bpm);
    };

    if (state.blocks.empty())
    {
        // The MIDI-through state: one block stays, its pattern unchanged, but nothing counts as a pattern block.
        if (blocks.empty())
            createDefaultBlock();
        destroyBlocksBeyond (1);
        hasPatternBlocks = false;
        focusedBlockIndex = 0;
        currentPatternName = {};
        currentPatternUuid = {};

        takePresetWideState();
        wireMatrixCallbacks();
        takeTempo();
        stopAllPlayback();

        if (onStateRestored)
            onStateRestored();
        return;
    }

    const int count = (int) state.blocks.size();
    hasPatternBlocks = true;

    // What plays now was started under the old preset: the new ranges, inputs and ids may no longer lead a key's
    // release to the engine it started, which would then play on forever. It ends now, as the editor's preset load
    // ends it.
    stopAllPlayback();

    // The first blocks keep their engines; surplus blocks end their notes and go, missing ones are made.
    destroyBlocksBeyond ((std::size_t) count);
    for (auto& added : addedBlocks)
    {
        if ((int) blocks.size() >= count)
            break;
        prepareBlockForPlayback (*added);
        blocks.push_back (std::move (added));
    }
    while ((int) blocks.size() < count)
        blocks.push_back (makeLiveBlock());

    for (int index = 0; index < count; ++index)
    {
        // Swapped, not copied: the old pattern leaves with `incoming`, after the lock.
        auto& block = *blocks[(std::size_t) index];
        std::swap (block.state, incoming[(std::size_t) index]);
        block.pushInternalMidiClockMultiplierToEngines();
        block.markChanged();
    }

    wireMatrixCallbacks();
    takePresetWideState();

    focusedBlockIndex = std::clamp (state.focusedBlock, 0, count - 1);
    const auto& focused = blocks[(std::size_t) focusedBlockIndex]->state;
    currentPatternName = focused.name;
    currentPatternUuid = focused.uuid;

    takeTempo();

    if (coordinator != nullptr)
    {
        for (int index = 0; index < count; ++index)
        {
            coordinator->applySettingsToPatternEngines (index);
            coordinator->rebuildPattern (index, false, PatternCompileOptions{}, nullptr, false);
        }
    }

    if (onStateRestored)
        onStateRestored();
}

//======================================================================================================================
// The host's plug-in state

void VelmoAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto state = captureStateForHost();
    PresetSerializer::saveCompressedState (*state, destination);
}

std::shared_ptr<const DeviceState> VelmoAudioProcessor::captureStateForHost()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyPendingHostRestore();
        auto state = captureWholeState();
        keptWholeState.keepIfKeeping (state);
        return state;
    }

    {
        // Without a window every writer of the model holds its lock, and a window opens under it.
        const juce::ScopedLock model (modelLock);
        if (openWindows.load() == 0)
        {
            applyPendingHostRestore();
            return captureWholeState();
        }
    }

    // The window's pages write the model in place inside the message thread's messages: the capture is made between
    // two of them, at once when that thread waits for its next message or its host holds it between two. A message
    // that does not end within the bound leaves the last whole state kept.
    if (const MessageThreadGate::ScopedTurn turn{std::chrono::milliseconds (kMessageThreadAnswerMs)}; turn)
    {
        applyPendingHostRestore();
        auto state = captureWholeState();
        keptWholeState.keepIfKeeping (state);
        return state;
    }
    if (auto kept = keptWholeState.lastWhole())
        return kept;

    // The window closed meanwhile, which keeps no state: nothing writes the model without the lock now.
    const juce::ScopedLock model (modelLock);
    return captureWholeState();
}

std::shared_ptr<const DeviceState> VelmoAudioProcessor::captureWholeState()
{
    auto state = std::make_shared<DeviceState>();
    const juce::ScopedLock model (modelLock);
    if (presetUuid.isEmpty())
        presetUuid = juce::Uuid().toString();
    captureDeviceState (*state);
    return state;
}

void VelmoAudioProcessor::noteModelEdit()
{
    // Changes on other threads (a host's restore) keep their state themselves.
    if (openWindows.load (std::memory_order_relaxed) > 0 && juce::MessageManager::existsAndIsCurrentThread())
        keptWholeState.modelChanged (messageThreadInAsyncUpdate ? KeptWholeState::kAfterPlaybackChangeMs
                                                                : KeptWholeState::kAfterEditMs);
}

void VelmoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (standaloneApplication)
    {
        // The standalone application always starts from "Init", whatever its wrapper stored.
        returnStandaloneToInit();
        return;
    }

    if (data == nullptr || sizeInBytes < kMinimumStateBytes)
        return;

    // The bytes are read first, without any lock: the audio thread waits for nothing but making the result live, and
    // bytes that are neither a preset nor a pattern change nothing.
    HostRestore restore;
    auto preset = std::make_shared<DeviceState>();
    if (PresetSerializer::loadPresetOrMidiThroughState (PresetSerializer::presetFromMemoryBlock (data, sizeInBytes),
                                                        *preset))
        restore.preset = std::move (preset);
    else if (auto patch = PatternSerializer::patternFromMemoryBlock (data, sizeInBytes); patch.isValid())
        restore.pattern = std::move (patch);
    else
        return;

    restoreForHost (std::move (restore));
}

void VelmoAudioProcessor::restoreForHost (HostRestore restore)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyHostRestore (restore);
        return;
    }

    {
        // Without a window every writer of the model holds its lock, and a window opens under it.
        const juce::ScopedLock model (modelLock);
        if (openWindows.load() == 0)
        {
            applyHostRestore (restore);
            return;
        }
    }

    // The window's pages write the model in place inside the message thread's messages: the restore is made between
    // two of them, here at once when that thread waits for its next message or its host holds it between two, else
    // by the message thread as the message in progress ends. This thread does not wait for it; a host that saves
    // meanwhile gets the restored state.
    if (restore.preset != nullptr)
        keptWholeState.keepIfKeeping (restore.preset);
    pendingHostRestore.put (std::move (restore));
    if (const MessageThreadGate::ScopedTurn turn{std::chrono::milliseconds (0)}; turn)
    {
        applyPendingHostRestore();
        return;
    }
    // The message in progress makes it as it ends; this message makes sure one comes if another thread's turn was
    // in the way.
    triggerAsyncUpdate();
}

void VelmoAudioProcessor::applyPendingHostRestore()
{
    if (auto restore = pendingHostRestore.take())
        applyHostRestore (*restore);
}

void VelmoAudioProcessor::applyHostRestore (const HostRestore& restore)
{
    if (restore.preset != nullptr)
        applyPresetData (*restore.preset);
    else
        restorePatternForHost (restore.pattern);
    // What a host saves from now on while the message thread is busy.
    if (keptWholeState.lastWhole() != nullptr)
        keptWholeState.keepIfKeeping (captureWholeState());
}

void VelmoAudioProcessor::returnStandaloneToInit()
{
    const ScopedModelEdit edit (*this);
    destroyBlocksBeyond (0);
    createDefaultBlock();
    focusedBlockIndex = 0;
    presetName = "Init";
    presetUuid = {};
    presetFile = juce::File();
    currentPatternName = "Init";
    currentPatternUuid = {};
    multiPatternBehaviours.clear();
    setGlobalModMatrixRows (*std::make_unique<std::array<ModMatrixRow, kGlobalMatrixRowCount>>());
    hasPatternBlocks = true;

    auto& first = blocks.front()->state;
    first.name = "Init";
    first.blockName = "Init";
    first.uuid = {};
    first.patchFile = {};
    first.userComment = {};
    first.laneIndex = 0;
    first.active = true;

    if (onStateRestored)
        onStateRestored();
}

void VelmoAudioProcessor::restorePatternForHost (const juce::ValueTree& patch)
{
    const ScopedModelEdit edit (*this);

    // One pattern, for block 0. It is read over block 0's pattern (or the Init pattern of the block an empty list
    // would get), so that a part the data lacks stays as it was; nothing changes unless it reads.
    PatternState loaded;
    if (!blocks.empty() && blocks.front() != nullptr)
    {
        loaded = blocks.front()->state;
    }
    else
    {
        writeInitPattern (loaded);
        loaded.resetStepFxBankSequenceLayersFromSequenceSettings();
    }

    juce::String name;
    juce::String uuid;
    bool layersInitialised = false;
    if (!PatternSerializer::loadPattern (patch, loaded.intervalPattern, loaded.stepFx, loaded.sequenceSettings, &name,
                                         &uuid, nullptr, &loaded.bankSequenceLayers, &layersInitialised))
        return;

    if (blocks.empty() || blocks.front() == nullptr)
    {
        destroyBlocksBeyond (0);
        createDefaultBlock();
    }

    auto& first = *blocks.front();
    first.state.intervalPattern = std::move (loaded.intervalPattern);
    first.state.stepFx = std::move (loaded.stepFx);
    first.state.sequenceSettings = std::move (loaded.sequenceSettings);
    first.state.bankSequenceLayers = loaded.bankSequenceLayers;
    first.state.stepFxBankSequenceLayersInitialised = layersInitialised;
    if (layersInitialised)
        first.applyStepFxBankSequenceLayerToSequenceSettings (first.state.stepFx.cueBank);
    else
        first.resetStepFxBankSequenceLayersFromSequenceSettings();

    currentPatternName = name;
    currentPatternUuid = uuid;
    presetName = name;
    presetFile = juce::File();
    focusedBlockIndex = 0;
    first.state.name = name;
    first.state.blockName = name;
    first.state.uuid = uuid;
    first.markChanged();
    hasPatternBlocks = true;

    if (coordinator != nullptr)
    {
        coordinator->applySettingsToPatternEngines (0);
        coordinator->rebuildPattern (0, false, PatternCompileOptions{}, nullptr, false);
    }

    if (onStateRestored)
        onStateRestored();
}
