#include "processor/PluginProcessor.h"

#include <algorithm>

// What the processor offers the modulation matrix and takes from it: the compile hooks, the engines' note, lane and
// stop callbacks that publish pattern notes as sources and route them on, and the re-evaluations that run when
// sources change. The Global Matrix rows and their route table are in PluginProcessorMatrixRoutes.cpp; what the hooks
// do is in PluginProcessorCompileModulation.cpp.
// The held values of Random, Round Robin and Pendulum rows are in PluginProcessorRandomHolds.cpp, the event
// selections, step resets and toggles in PluginProcessorModulationSelections.cpp and the void pattern's modulation in
// PluginProcessorVoidModulation.cpp.

void VelmoAudioProcessor::installCoreModulationHooks()
{
    if (coordinator == nullptr)
        return;

    installCompileHooks();
    coordinator->setLayerChoiceResolver ([this] (int note, int layerCount)
                                         { return resolveMatrixLayerChoice (note, layerCount); });
    // Every fired step may advance the random holds, and the window wakes to show it; lock-free, as it runs on the
    // audio thread in the plug-in.
    coordinator->onPatternStepFired = [this] (std::uint64_t)
    { requestAsyncWork (AsyncWorkSignal::randomHolds | AsyncWorkSignal::editorWake); };
}

void VelmoAudioProcessor::wireMatrixCallbacks()
{
    const ProcessorLock::ScopedLockType lock (processorLock);

    // Every change of the list rewires both sets of callbacks, so the indexes they hold are current.
    for (int block = 0; block < (int) blocks.size(); ++block)
        if (auto* blockEngine = blocks[(size_t) block].get())
            wireBlockCallbacks (*blockEngine, block);
}

void VelmoAudioProcessor::wireBlockCallbacks (BlockEngine& block, int index)
{
    if (coordinator != nullptr)
        coordinator->wireEngineCallbacks (block);
    if (block.engine != nullptr)
        wireEngineMatrixCallbacks (*block.engine, index, -1);
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        if (auto* bankEngine = block.bankEngines[(size_t) bank].get())
            wireEngineMatrixCallbacks (*bankEngine, index, bank);
}

void VelmoAudioProcessor::wireEngineMatrixCallbacks (PlaybackEngine& engine, int block, int bank)
{
    engine.ccLaneSourceOffset = 0;
    engine.globalTransposeSource = &globalTranspose;
    engine.lastNoteOnPpqSource = &lastNoteOnPpq;
    engine.startGate = &editStartGate;
    // The standalone step timer and its delayed actions change what processBlock reads.
    engine.setProcessorLock (&processorLock);

    if (standaloneApplication)
    {
        engine.sampler = &standaloneSampler;
        engine.getSynth().settings = [sampler = &standaloneSampler] { return sampler->getSynthSettings(); };
    }
    else
    {
        engine.sampler = nullptr;
        engine.getSynth().settings = nullptr;
    }

    // The note and lane callbacks run wherever the engine plays: on the audio thread in the plug-in, so the
    // publication is atomic stores and the routes only post to the hand-over queues.
    engine.onInternalNote = [this, block, bank] (bool isNoteOn, int note, int velocity)
    {
        if (isNoteOn)
            publishMatrixNoteSource (block, true, note);
        routeInternalPatternMidiNoteFromBlock (block, bank, isNoteOn, note, velocity);
    };
    engine.onInternalSlotNote = [this, block, bank] (bool isNoteOn, int lane, int note, int velocity)
    {
        if (isNoteOn)
            publishMatrixNoteSource (block, true, note);
        routeInternalPatternMidiLaneFromBlock (block, bank, lane, isNoteOn, note, velocity);
    };
    engine.onGlobalMatrixNote = [this, block, source = &engine] (bool isNoteOn, int note, int velocity)
    {
        if (isNoteOn)
            publishMatrixNoteSource (block, true, note);
        routeMatrixMidiNoteFromBlock (block, isNoteOn, note, velocity, source->getCurrentTriggerNote());
    };
    engine.onInternalCc = [this, block] (int lane, int value) { publishMatrixCcSource (block, lane, value); };
    engine.onStopped = [this, block, bank] { handleEngineStopped (block, bank); };
}

void VelmoAudioProcessor::handleEngineStopped (int block, int bank)
{
    // Counted first: notes the engine played before now, still on their way to this thread, start nothing after it.
    if (block >= 0 && block < (int) blocks.size() && blocks[(size_t) block] != nullptr)
        blocks[(size_t) block]->stopCounts[(size_t) BlockEngine::engineStopCount (bank)].fetch_add (1);
    // The window shows the stop, even when it no longer watched this engine.
    requestEditorWake();

    if (coordinator != nullptr)
        coordinator->releaseInternalDestinationsForSource (block, bank);
    handlePatternMidiPoolSourceStopped (block, bank);

    if (bank < 0)
    {
        stopBlocksFedByGlobalMatrixRoute (block);
        // The hold pass sees the block stopped and lets its held values go, so that it draws anew when it plays again.
        requestAsyncWork (AsyncWorkSignal::randomHolds);
    }
}

void VelmoAudioProcessor::stopBlocksFedByGlobalMatrixRoute (int sourceBlock)
{
    const auto table = getMatrixMidiRouteTable();
    if (table == nullptr)
        return;

    // A stopped block stops its own route destinations in turn; a block already stopping in this chain is left, so
    // that routes in a circle end.
    blocksStoppingThroughRoute.push_back (sourceBlock);
    for (int block = 0; block < (int) blocks.size(); ++block)
    {
        auto* destination = blocks[(size_t) block].get();
        if (block == sourceBlock || destination == nullptr || !table->feeds (sourceBlock, block) ||
            !destination->takesGlobalMatrixRoute())
            continue;
        if (std::find (blocksStoppingThroughRoute.begin(), blocksStoppingThroughRoute.end(), block) !=
            blocksStoppingThroughRoute.end())
            continue;

        destination->forEachEngine ([] (PlaybackEngine& engine) { engine.stopPreservingTriggerPosition(); });

        // A stop callback may have changed the list. The stopped block holds no note any more: every bank is free
        // again, so that the next routed note takes one bank, not one beside a bank still marked as held.
        if (block < (int) blocks.size() && blocks[(size_t) block] != nullptr)
            blocks[(size_t) block]->resetPolyphonicAllocation();
    }
    blocksStoppingThroughRoute.pop_back();
}
