#include "processor/PluginProcessor.h"
#include "processor/WindowPresence.h"

#include "model/IdCounters.h"
#include "processor/MidiPoolRules.h"

#include <algorithm>
#include <optional>

// The hand-over between the audio thread and the message thread: the posters, the publication of pattern notes and
// lanes as modulation sources, and the asynchronous update that does the work they ask for.

//======================================================================================================================
// Posting

void VelmoAudioProcessor::postExternalMidiEvent (bool isNoteOn, int note, int velocity, int channel, double ppq)
{
    handOver.postExternalMidiEvent (isNoteOn, note, velocity, channel, ppq);
}

void VelmoAudioProcessor::notifyMidiCCInputReceivedAsync (int controllerNumber)
{
    handOver.notifyMidiCCInputReceivedAsync (controllerNumber);
}

void VelmoAudioProcessor::postMatrixPolyEvent (int blockIndex, int note, int velocity)
{
    handOver.postMatrixPolyEvent (blockIndex, note, velocity);
}

void VelmoAudioProcessor::postOrderedInternalPatternMidiEvent (PendingInternalPatternMidiEvent event)
{
    handOver.postOrderedInternalPatternMidiEvent (event);
}

[[gnu::hot]] void VelmoAudioProcessor::postMidiPoolSourceEvent (const PendingMidiPoolSourceEvent& event)
{
    handOver.postMidiPoolSourceEvent (event);
}

void VelmoAudioProcessor::postMidiPoolOutputEvent (int pool, bool isNoteOn, int note, int velocity)
{
    if (pool < 0 || pool >= kMidiPoolCount)
        return;
    handOver.postDirectMidiNote (isNoteOn, midiPools[(size_t) pool].midiOutChannel, note, velocity);
}

[[gnu::hot]] void VelmoAudioProcessor::publishMatrixNoteSource (int block, bool isNoteOn, int note)
{
    if (block < 0 || block >= ModulationSourceValues::kPatternCount)
        return;

    if (isNoteOn)
    {
        sourceValues.patternNoteSourceValues[(size_t) block].store ((float) std::clamp (note, 0, 127) / 127.0f);
        sourceValues.patternNoteEventCounts[(size_t) block].fetch_add (1);
    }
    notifyModSourceChangedAsync();
}

void VelmoAudioProcessor::publishMatrixCcSource (int block, int lane, int value)
{
    if (block < 0 || block >= ModulationSourceValues::kPatternCount)
        return;

    const auto laneIndex = (size_t) std::clamp (lane, 0, ModulationSourceValues::kPatternLaneCount - 1);
    sourceValues.patternLaneSourceValues[(size_t) block][laneIndex].store ((float) std::clamp (value, 0, 127) / 127.0f);
    notifyModSourceChangedAsync();
}

//======================================================================================================================
// The asynchronous update

void VelmoAudioProcessor::handleAsyncUpdate()
{
    // Held throughout, so that an offline block, which takes it before the processor lock, never finds an update
    // half done. Real-time audio blocks never take it.
    const juce::ScopedLock model (modelLock);
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    std::optional<juce::ScopedValueSetter<bool>> inUpdate;
    if (onMessageThread)
        inUpdate.emplace (messageThreadInAsyncUpdate, true);

    // What an offline block kept for the window came before anything this update tells it.
    if (!editorReports.defersOnThisThread() && handOver.work.takeMessageThreadWork())
        tellDeferredEditorReports();

    std::uint32_t bits = 0;
    {
        // Taken between two blocks, never during one: the work is what whole blocks asked for, whichever thread
        // does it, so an offline render groups it as real time does.
        const ProcessorLock::ScopedLockType lock (processorLock);
        bits = handOver.work.takeWork();
    }

    constexpr std::uint32_t routingWork = AsyncWorkSignal::engineEndEvents | AsyncWorkSignal::externalNotes |
                                          AsyncWorkSignal::heldKeysOwed | AsyncWorkSignal::matrixPolyNotes |
                                          AsyncWorkSignal::orderedInternalNotes | AsyncWorkSignal::midiPoolSources;
    if ((bits & routingWork) != 0)
    {
        const ScopedModelEdit edit (*this);
        // An engine that stopped in an earlier block releases what it drove before new notes are routed.
        if ((bits & AsyncWorkSignal::engineEndEvents) != 0)
            dispatchEngineEndEvents();
        if ((bits & (AsyncWorkSignal::externalNotes | AsyncWorkSignal::heldKeysOwed)) != 0)
            deliverExternalNoteBatch();
        if ((bits & AsyncWorkSignal::matrixPolyNotes) != 0)
            deliverMatrixPolyNotes();
        if ((bits & AsyncWorkSignal::orderedInternalNotes) != 0)
            flushOrderedInternalPatternMidiEvents();
        if ((bits & AsyncWorkSignal::midiPoolSources) != 0)
            flushMidiPoolSourceEvents();
    }

    if ((bits & AsyncWorkSignal::randomHolds) != 0)
        advancePatternRandomHolds(); // takes the lock itself, part by part

    if ((bits & (AsyncWorkSignal::modulationSources | AsyncWorkSignal::controllerNumbers)) != 0)
    {
        const ScopedModelEdit edit (*this);
        if ((bits & AsyncWorkSignal::modulationSources) != 0)
            refreshModulationSources();
        if ((bits & AsyncWorkSignal::controllerNumbers) != 0)
            passControllerNumbersToEditor();
    }

    if ((bits & AsyncWorkSignal::editorWake) != 0 && onEditorWake)
        onEditorWake();

    handOver.work.rearm();
    answerWaitingOfflineBlock();
}

void VelmoAudioProcessor::dispatchEngineEndEvents()
{
    // Indexes, not references: a stop callback may change the list.
    for (size_t index = 0; index < blocks.size(); ++index)
    {
        for (int bank = -1; bank < BlockEngine::kBankCount; ++bank)
        {
            if (index >= blocks.size() || blocks[index] == nullptr)
                break;
            auto& block = *blocks[index];
            auto* engine = bank < 0 ? block.engine.get() : block.bankEngines[(size_t) bank].get();
            if (engine != nullptr && engine->getFinishedLoopOffRunCount() > 0)
                engine->dispatchFinishedLoopOffRuns();
        }
    }
}

void VelmoAudioProcessor::deliverExternalNoteBatch()
{
    // One MIDI-pool event batch: every note-on marks its channel as struck before any note is routed, so that an
    // Event pool judges its rule over all the notes that arrived together.
    // Keys held through a change of preset arrive first, with the notes that came since.
    handOver.externalNoteFifo.consumeReady (
        [this] (const auto& ready)
        {
            const auto owedKeys = takeHeldKeysOwedBeyond (ready);
            beginMidiPoolEventBatch();
            for (const auto& key : owedKeys)
                markMidiPoolEventBatchSource (MidiPoolRules::kExternalSourceBase + std::clamp (key.channel, 1, 16));
            ready.forEach (
                [this] (const PendingExternalNote& record)
                {
                    if (record.isNoteOn)
                        markMidiPoolEventBatchSource (63 + record.channel);
                });
            finaliseMidiPoolEventBatchSelections();

            const bool wasInBatch = inMidiPoolEventBatch;
            inMidiPoolEventBatch = true;
            // They start where they are heard, as the keys of the window do.
            lastNoteOnPpq = -1.0;
            for (const auto& key : owedKeys)
                routeExternalNoteOn (key.note, key.velocity, key.channel);
            ready.forEach (
                [this] (const PendingExternalNote& record)
                {
                    if (record.endsEveryKey)
                    {
                        handleExternalEveryKeyOff (record.channel);
                    }
                    else if (record.isNoteOn)
                    {
                        // Each note starts its patterns from where it was played, not from where the batch is routed.
                        lastNoteOnPpq = record.ppq;
                        handleExternalNoteOn (record.note, record.velocity, record.channel);
                    }
                    else
                    {
                        handleExternalNoteOff (record.note, record.channel);
                    }
                });
            endKeysWhoseNoteOffsWereRefused();
            inMidiPoolEventBatch = wasInBatch;
            // Notes from the editor's keyboards carry no host position: they start where they are heard.
            lastNoteOnPpq = -1.0;
        });
}

void VelmoAudioProcessor::deliverMatrixPolyNotes()
{
    // Every record stands for a note-on; without a coordinator the records are consumed and dropped. A note whose
    // source has stopped since it was routed is dropped too: the stop already stopped its destination, which would
    // otherwise start again and play on with nothing left to stop it.
    handOver.matrixPolyFifo.consumeEach (
        [this] (const PendingMatrixPolyNote& note)
        {
            if (playedBeforeItsSourceStopped (note.played, -1, BlockEngine::engineStopCount (-1)))
                return;
            if (coordinator != nullptr)
                coordinator->handleMatrixPolyNote (note.blockIndex, true, note.note, note.velocity);
        });
}

void VelmoAudioProcessor::refreshModulationSources()
{
    // Taken first, so that changes from now on ask for this work again.
    handOver.takeModulationSourcesDirty();

    refreshModulationSelections();
    if (coordinator != nullptr)
    {
        // Only blocks with rows that may act on them recompile; each compile lets go of the processor lock.
        std::vector<std::uint64_t> modulated;
        {
            const ProcessorLock::ScopedRelease unlocked (&processorLock); // the model lock keeps the rows still
            modulated = collectModulatedBlockIds();
        }
        coordinator->refreshModulatedPatterns (
            [&modulated] (const BlockEngine& block)
            { return std::find (modulated.begin(), modulated.end(), block.state.blockId) != modulated.end(); });
    }
    refreshVoidPatternPressure();

    tellEditor (
        [this]
        {
            if (onModulationSourcesChanged)
                onModulationSourcesChanged();
        });
}

void VelmoAudioProcessor::passControllerNumbersToEditor()
{
    handOver.ccNumberFifo.consumeEach (
        [this] (int controllerNumber)
        {
            tellEditor (
                [this, controllerNumber]
                {
                    // What the window does with it (a MIDI learn) is the musician's edit, though this update runs it.
                    const juce::ScopedValueSetter<bool> windowEdit (messageThreadInAsyncUpdate, false);
                    if (onMidiCCReceived)
                        onMidiCCReceived (controllerNumber);
                });
        });
}

//======================================================================================================================
// Reports for the window from an offline block's work

void VelmoAudioProcessor::keepEditorReport (std::function<void()> report, int key)
{
    editorReports.keep (std::move (report), key);
    handOver.work.requestMessageThreadWork();
}

void VelmoAudioProcessor::tellDeferredEditorReports()
{
    if (!editorReports.hasReports())
        return;
    // Under the locks, as the update that would have told them in real time holds them.
    const ScopedModelEdit edit (*this);
    editorReports.tell();
}

//======================================================================================================================
// Open windows

WindowPresence::WindowPresence (VelmoAudioProcessor& processorWithWindow) : processor (processorWithWindow)
{
    // Under the model lock: an offline block doing the work on another thread finishes it before the window reads the
    // model, and sees the window before its next work.
    const juce::ScopedLock model (processor.modelLock);
    processor.openWindows.fetch_add (1);
    // A host asking for the state on another thread while the message thread is busy inside a message gets this,
    // until the model's changes make it again.
    processor.keptWholeState.keep (processor.captureWholeState());
}

WindowPresence::~WindowPresence()
{
    const juce::ScopedLock model (processor.modelLock);
    if (processor.openWindows.fetch_sub (1) == 1)
        processor.keptWholeState.keep (nullptr);
}
