/*
 * Passes playback requests on to the coordinator and, on a stop, also clears the routing state the
 * processor itself keeps. With no coordinator the rebuilds return false, yet the tempo is still
 * stored and a stop still clears that routing state. Stopping one block empties only its own note
 * stacks, while stop-all and panic go on through releaseRoutingAfterStop to the madrigal targets,
 * the stacks of all blocks and the pools. The coordinator stops its side first; the processor's
 * state follows.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>

// The thin forwards to the coordinator and the stop, panic and tempo operations the editor calls. Each takes the
// processor lock for its whole run: they change engine, routing and pool state that processBlock reads.

bool VelmoAudioProcessor::rebuildPattern (int block, bool keepPosition, const PatternCompileOptions& options,
                                          CompiledPattern* out, bool rebuildPlayingBanks)
{
    const ScopedModelEdit edit (*this);
    return coordinator != nullptr &&
           coordinator->rebuildPattern (block, keepPosition, options, out, rebuildPlayingBanks);
}

bool VelmoAudioProcessor::rebuildPattern (int block, bool keepPosition)
{
    // Default options, no compiled result handed back, playing banks not rebuilt. The overload
    // called here takes the lock.
    return rebuildPattern (block, keepPosition, PatternCompileOptions{}, nullptr, false);
}

bool VelmoAudioProcessor::rebuildPatternBank (int block, int bank, PlaybackEngine& engine, int rootNote,
                                              bool keepPosition, CompiledPattern* out)
{
    const ScopedModelEdit edit (*this);
    return coordinator != nullptr && coordinator->rebuildPatternBank (block, bank, engine, rootNote, keepPosition, out);
}

void VelmoAudioProcessor::applyPlaybackSettingsToBlock (int block)
{
    const ScopedModelEdit edit (*this);
    if (coordinator != nullptr)
        coordinator->applySettingsToPatternEngines (block);
}

void VelmoAudioProcessor::setPatternBankActive (int block, int bank, bool active)
{
    const ScopedModelEdit edit (*this);
    if (coordinator != nullptr)
        coordinator->setPatternBankActive (block, bank, active);
}

void VelmoAudioProcessor::updateHeldNoteVelocity (int note, int velocity)
{
    const ScopedModelEdit edit (*this);
    if (coordinator != nullptr)
        coordinator->updateHeldVelocity (note, velocity);
}

void VelmoAudioProcessor::clearPlaybackRoundRobinCounters()
{
    const ScopedModelEdit edit (*this);
    if (coordinator != nullptr)
        coordinator->clearRoundRobinCounters();
}

void VelmoAudioProcessor::setPlaybackTempo (int bpm)
{
    const ScopedModelEdit edit (*this);
    const int clamped = std::clamp (bpm, kMinTempo, kMaxTempo);
    // Stored even with no coordinator, and after the clamp, so the kept tempo equals the one
    // passed on: a bpm below kMinTempo is kept as kMinTempo.
    tempo = clamped;
    if (coordinator != nullptr)
        coordinator->setTempoForAll (clamped);
}

void VelmoAudioProcessor::stopPatternPlayback (int block)
{
    // The presentation sync calls this for retyped blocks while holding an edit of its own, so
    // edits must be able to nest.
    const ScopedModelEdit edit (*this);
    if (coordinator != nullptr)
        coordinator->stopPattern (block);
    // The coordinator gets the index unchecked; here -1, an index past the end or an empty slot
    // clears nothing.
    if (block >= 0 && block < (int) blocks.size() && blocks[(size_t) block] != nullptr)
        emptyTransposedNoteStacks (*blocks[(size_t) block]);
}

void VelmoAudioProcessor::stopAllPlayback()
{
    const ScopedModelEdit edit (*this);
    if (coordinator != nullptr)
        coordinator->stopAll();
    releaseRoutingAfterStop();
}

void VelmoAudioProcessor::panicAllPlayback()
{
    const ScopedModelEdit edit (*this);
    // A key whose note-off went astray must not come back with the next preset.
    heldExternalKeys.clear();
    if (coordinator != nullptr)
        coordinator->panicAll();
    releaseRoutingAfterStop();

    // Raised only in the plug-in, once the routing state is cleared; standalone leaves the flag as
    // it was.
    if (!standaloneApplication)
        panicRequested.store (true);
}

void VelmoAudioProcessor::emptyTransposedNoteStacks (BlockEngine& block)
{
    for (auto& stack : block.transposedNoteStacks)
        stack.clear();
}

void VelmoAudioProcessor::releaseRoutingAfterStop()
{
    madrigalHeldTargets.clear();
    for (auto& block : blocks)
        if (block != nullptr)
            emptyTransposedNoteStacks (*block);
    releaseAllMidiPools();
}

void VelmoAudioProcessor::releaseAllMidiPools()
{
    for (int pool = 0; pool < kMidiPoolCount; ++pool)
    {
        // Most pools hold nothing; walking and refilling all eight tables kept the audio thread waiting on every stop.
        auto& runtime = midiPoolRuntimes[(size_t) pool];
        if (!runtime.holdsAnything())
        {
            // A pool that holds nothing still drops its choices, so none carry over a stop.
            runtime.resetChoices();
            continue;
        }
        // Must come before reset(), which clears the record of what the pool holds.
        releaseMidiPoolRuntimeVoices (pool);
        runtime.reset();
    }
}

void VelmoAudioProcessor::clearEditorCallbacks()
{
    // One hold of the lock covers the whole set, so code under the same lock never finds it half
    // cleared.
    const ProcessorLock::ScopedLockType lock (processorLock);
    onMidiInputNote = nullptr;
    onPatternToPatternStep = nullptr;
    onPolyphonicAuxiliaryNote = nullptr;
    onActiveBankMaskChanged = nullptr;
    onBlockFlash = nullptr;
    onPatternCompiled = nullptr;
    onCommitEditorState = nullptr;
    onStateRestored = nullptr;
    onModulationSourcesChanged = nullptr;
    onMidiCCReceived = nullptr;
    onEditorWake = nullptr;
}
