#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "model/MidiCodes.h"
#include "model/ModelConversions.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "processor/HostPatternRestore.h"
#include "processor/MessageThreadGate.h"
#include "processor/PresetPatternLive.h"

#include <algorithm>
#include <chrono>

// The whole preset out of the live processor (captured into a DeviceState) and the host's plug-in state built on it:
// saves, restores and the state kept for a host while the window is busy. Making a preset live is the exchange's
// (PluginProcessorPresetExchange.cpp).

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

//======================================================================================================================
// The host's plug-in state

void VelmoAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto state = captureStateForHost();
    PresetSerializer::saveCompressedState (*state, destination);
}

std::shared_ptr<const DeviceState> VelmoAudioProcessor::captureStateForHost()
{
    const auto captureAndKeep = [this]
    {
        applyPendingHostRestore();
        const auto before = keptWholeState.generation();
        auto state = captureWholeState();
        keptWholeState.keepCapture (state, before);
        return state;
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // A host may ask on the message thread between two of its messages (a VST3 host's own thread is the message
        // thread once the window is open): as one message, in which a restore still pending may be made.
        const MessageThreadGate::ScopedMessage message;
        return captureAndKeep();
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
    if (const MessageThreadGate::ScopedTurn turn{
            std::chrono::milliseconds (MessageThreadGate::instance().hostSaveWaitMs.load())};
        turn)
        return captureAndKeep();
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
    wholeStateCaptures.fetch_add (1, std::memory_order_relaxed);
    return state;
}

void VelmoAudioProcessor::noteModelEdit()
{
    // Only the musician's edits change what a host saves: the asynchronous update's playback changes (positions,
    // roots, held values) are not saved, and changes on other threads (a host's restore) keep their state themselves.
    if (openWindows.load (std::memory_order_relaxed) > 0 && !messageThreadInAsyncUpdate &&
        juce::MessageManager::existsAndIsCurrentThread())
        keptWholeState.modelEdited();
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

    // Numbered as the host gives it, before its bytes are read: a restore given later wins over this one even when
    // it is read sooner.
    HostRestore restore;
    restore.order = hostRestoresGiven.fetch_add (1) + 1;

    // The bytes are read first, without any lock: the audio thread waits for nothing but making the result live, and
    // bytes that are neither a preset nor a pattern change nothing.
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
    // Made at once, after whatever the host gave before that still waits: a pattern lands in the preset given
    // before it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // A host may restore on the message thread between two of its messages (a VST3 host's own thread is the
        // message thread once the window is open): as one message, which a host's save on another thread waits for.
        const MessageThreadGate::ScopedMessage message;
        applyPendingHostRestore();
        applyHostRestore (restore);
        return;
    }

    // Whatever the host gave before and still waits goes first; this restore waits with it, in the host's order, and
    // the thread that can make them makes them all. This thread waits for no one: not for a message in progress, nor
    // for a restore or a compile another thread makes under the model lock, which then makes what waits as it ends.
    keepStateOfPendingRestore (restore);
    pendingHostRestore.put (std::move (restore));
    makePendingHostRestoresFromAHostThread();
}

void VelmoAudioProcessor::makePendingHostRestoresFromAHostThread()
{
    while (pendingHostRestore.anyWaiting())
    {
        if (openWindows.load() == 0)
        {
            // Without a window every writer of the model holds its lock, and a window opens under it: taken, the
            // restores are made here; held by another thread, that thread makes them as it lets go of it.
            const juce::ScopedTryLock model (modelLock);
            if (!model.isLocked())
                break;
            if (openWindows.load() == 0)
            {
                applyPendingHostRestore();
                continue; // one given while this thread held the lock waits for the next round
            }
        }

        // The window's pages write the model in place inside the message thread's messages: the restores are made
        // between two of them, here at once when that thread waits for its next message or its host holds it between
        // two, else by the message thread as the message in progress ends.
        if (const MessageThreadGate::ScopedTurn turn{std::chrono::milliseconds (0)}; turn)
        {
            applyPendingHostRestore();
            continue;
        }
        break;
    }
    // A message makes what still waits as it begins and ends: one comes even when no message is in progress now.
    if (pendingHostRestore.anyWaiting())
        triggerAsyncUpdate();
}

void VelmoAudioProcessor::keepStateOfPendingRestore (const HostRestore& restore)
{
    if (restore.preset != nullptr)
    {
        keptWholeState.keepRestored (restore.preset, restore.order);
        return;
    }
    // One pattern: the kept state with that pattern in its first block (the copy shares every other block's steps).
    const auto kept = keptWholeState.lastWhole();
    if (kept == nullptr)
        return;
    auto restored = std::make_shared<DeviceState> (*kept);
    if (restoreHostPatternInto (*restored, restore.pattern))
        keptWholeState.keepRestored (std::move (restored), restore.order);
}

void VelmoAudioProcessor::applyPendingHostRestore()
{
    if (!pendingHostRestore.anyWaiting())
        return;
    // Taken and made under one hold of the model lock: a host's save on another thread, which makes what waits under
    // that lock, must never find the queue emptied here while the restores are not made yet, and save the state before.
    const juce::ScopedLock model (modelLock);
    for (const auto& restore : pendingHostRestore.take())
        applyHostRestore (restore);
}

void VelmoAudioProcessor::applyHostRestore (const HostRestore& restore)
{
    // The state the plug-in ends on is the one the host gave last: an older restore that waited for the message
    // thread while a newer one was made on another path is dropped.
    const juce::ScopedLock model (modelLock);
    if (restore.order < lastHostRestoreMade)
        return;
    lastHostRestoreMade = restore.order;

    if (restore.preset != nullptr)
        applyPresetData (*restore.preset);
    else
        restorePatternForHost (restore.pattern);
    // What a host saves from now on while the message thread is busy.
    if (keptWholeState.lastWhole() != nullptr)
        keptWholeState.keepRestored (captureWholeState(), restore.order);
}

void VelmoAudioProcessor::returnStandaloneToInit()
{
    const ScopedModelEdit edit (*this);
    oweHeldKeysToTheNextPreset();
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
    // One pattern, for block 0, read without the processor lock over block 0's pattern (or the Init pattern of the
    // block an empty list would get), so that a part the data lacks stays as it was; nothing changes unless it reads.
    const juce::ScopedLock model (modelLock);
    auto loaded =
        patternUnderHostPattern (!blocks.empty() && blocks.front() != nullptr ? &blocks.front()->state : nullptr);
    juce::String name;
    juce::String uuid;
    if (!readHostPatternOver (patch, loaded, name, uuid))
        return;

    const ScopedModelEdit edit (*this);
    if (blocks.empty() || blocks.front() == nullptr)
    {
        destroyBlocksBeyond (0);
        createDefaultBlock();
    }

    // Swapped, not copied: the old pattern leaves with `loaded`, after the lock.
    auto& first = *blocks.front();
    std::swap (first.state.intervalPattern, loaded.intervalPattern);
    std::swap (first.state.stepFx, loaded.stepFx);
    std::swap (first.state.sequenceSettings, loaded.sequenceSettings);
    std::swap (first.state.bankSequenceLayers, loaded.bankSequenceLayers);
    first.state.stepFxBankSequenceLayersInitialised = loaded.stepFxBankSequenceLayersInitialised;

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
    // A madrigal member keeps to its madrigal's routing; what the pattern brings of its own is kept for when it leaves.
    applyMadrigalRulesToMember (0);

    if (coordinator != nullptr)
    {
        coordinator->applySettingsToPatternEngines (0);
        coordinator->rebuildPattern (0, false, PatternCompileOptions{}, nullptr, false);
    }

    if (onStateRestored)
        onStateRestored();
}
