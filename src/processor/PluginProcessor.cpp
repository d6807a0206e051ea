#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/HostBlockTiming.h"
#include "processor/MessageThreadGate.h"
#include "processor/PanicMessages.h"
#include "processor/ScopedDenormalsOff.h"
#include "processor/VoidBlockMidiThrough.h"

#include <algorithm>

namespace
{
constexpr int kMinMidiBufferBytes = 65536;
constexpr int kMidiBufferBytesPerSample = 64;
} // namespace

VelmoAudioProcessor::VelmoAudioProcessor (RunMode runMode)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false)),
      standaloneApplication (runMode == RunMode::standalone || (runMode == RunMode::detect && isRunningStandalone()))
{
    // A note never pressed has no aftertouch of its own: the channel's serves it.
    for (int note = 0; note < ModulationSourceValues::kNoteCount; ++note)
        resetPolyAftertouchForNote (note);

    coordinator = std::make_unique<PlaybackCoordinator> (blocks, multiPatternBehaviours);
    coordinator->setProcessorLock (&processorLock);
    installCoordinatorCallbacks();
    installCoreModulationHooks();
    createDefaultBlock();

    if (!blocks.empty() && blocks.front() != nullptr)
    {
        auto& first = blocks.front()->state;
        first.name = "Init";
        first.blockName = "Init";
        first.laneIndex = 0;
        first.active = true;
    }

    refreshMatrixRouteDestinationMask();

    if (standaloneApplication)
        standaloneSampler.loadState();

    // The work poll runs while audio may run (from prepareToPlay to releaseResources); requests made on the message
    // thread need none.
    handOver.work.onWorkDue = [this] { handleAsyncUpdate(); };
    keptWholeState.captureOnMessageThread = [this] { return captureWholeState(); };
    // A restore a host asked for while the message thread was inside a message is made as that message ends, or as
    // the next begins, before anything of the window reads the model.
    messageBoundaryWork = MessageThreadGate::instance().addBoundaryWork ([this] { applyPendingHostRestore(); });
}

VelmoAudioProcessor::~VelmoAudioProcessor()
{
    MessageThreadGate::instance().removeBoundaryWork (messageBoundaryWork);
    handOver.work.stopPolling();
    handOver.work.onWorkDue = nullptr;
    keptWholeState.keep (nullptr);
    keptWholeState.captureOnMessageThread = nullptr;
    cancelPendingUpdate();
    clearEditorCallbacks();
}

void VelmoAudioProcessor::installCoordinatorCallbacks()
{
    // The MIDI-through state keeps the last deleted block out of sight: no key, pool, madrigal or route plays it.
    coordinator->setListOutOfSight ([this] { return !hasPatternBlocks; });
    coordinator->setExcludedFromXYResolver (
        [this] (int block)
        {
            if (block < 0 || block >= (int) blocks.size() || blocks[(size_t) block] == nullptr)
                return false;
            const auto id = blocks[(size_t) block]->state.blockId;
            return std::any_of (madrigals.begin(), madrigals.end(),
                                [id] (const MadrigalState& madrigal)
                                {
                                    return std::find (madrigal.memberBlockIds.begin(), madrigal.memberBlockIds.end(),
                                                      id) != madrigal.memberBlockIds.end();
                                });
        });

    // Each report reaches the editor through tellEditor, which keeps it for the message thread while the
    // asynchronous work runs on a rendering thread.
    coordinator->onMidiInputNote = [this] (bool isNoteOn, int note, int channel)
    {
        tellEditor (
            [this, isNoteOn, note, channel]
            {
                if (onMidiInputNote)
                    onMidiInputNote (isNoteOn, note, channel);
            });
    };
    coordinator->onPolyphonicAuxiliaryNote = [this] (int block, int note)
    {
        tellEditor (
            [this, block, note]
            {
                if (onPolyphonicAuxiliaryNote)
                    onPolyphonicAuxiliaryNote (block, note);
            });
    };
    coordinator->onActiveBankMaskChanged = [this] (int block)
    {
        tellEditor (
            [this, block]
            {
                if (onActiveBankMaskChanged)
                    onActiveBankMaskChanged (block);
            });
    };
    // The flash may be asked for on the audio thread anyway: its handler hands it over itself.
    coordinator->onBlockFlash = [this] (int block)
    {
        if (onBlockFlash)
            onBlockFlash (block);
    };
    coordinator->onVoidPatternNote = [this] (int block, bool isNoteOn, int note, int velocity)
    { handleVoidPatternNote (block, isNoteOn, note, velocity); };
    coordinator->onPatternCompiled = [this] (int block, const CompiledPattern& compiled)
    {
        if (!editorReports.defersOnThisThread())
        {
            if (onPatternCompiled)
                onPatternCompiled (block, compiled);
            return;
        }
        // Kept with its own copy (the compiled pattern lives no longer than this call), in place of the block's
        // earlier one.
        keepEditorReport (
            [this, block, copy = compiled]
            {
                if (onPatternCompiled)
                    onPatternCompiled (block, copy);
            },
            block);
    };
}

//======================================================================================================================
// Host interface

const juce::String VelmoAudioProcessor::getName() const
{
    return "Velmo";
}

void VelmoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const ProcessorLock::ScopedLockType lock (processorLock);

    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    midiOutputEnabled = !standaloneApplication;

    if (standaloneApplication)
        standaloneSampler.prepareToPlay (sampleRate, samplesPerBlock);

    const int midiBytes = std::max (kMidiBufferBytesPerSample * std::max (samplesPerBlock, 0), kMinMidiBufferBytes);
    outputMidi.ensureSize ((size_t) midiBytes);

    for (auto& block : blocks)
    {
        if (block == nullptr)
            continue;
        block->prepareToPlay (sampleRate, samplesPerBlock);
        block->forEachEngine ([this] (PlaybackEngine& engine) { engine.enableMidiOutput (midiOutputEnabled); });
    }

    wireMatrixCallbacks();
    // From now on the audio thread may ask for work.
    handOver.work.startPolling();
}

void VelmoAudioProcessor::releaseResources()
{
    handOver.work.stopPolling();
}

// The block itself, processor lock held: inlined into both ways of rendering.
[[gnu::always_inline]] inline void VelmoAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer,
                                                                     juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();

    if (!buffer.hasBeenCleared())
        buffer.clear();
    // clearQuick is all MidiBuffer::clear does, here inline instead of a call into JUCE's code pages.
    outputMidi.data.clearQuick();

    // The MIDI pools' own notes, sent by the message thread since the last block.
    handOver.directMidiOutFifo.consumeEach (
        [this] (const PendingDirectMidiNote& note)
        {
            if (!midiOutputEnabled)
                return;
            outputMidi.addEvent (note.isNoteOn
                                     ? juce::MidiMessage::noteOn (note.channel, note.note, (juce::uint8) note.velocity)
                                     : juce::MidiMessage::noteOff (note.channel, note.note),
                                 0);
        });

    auto* hostPlayHead = getPlayHead();
    const auto timing = HostBlockTiming::read (hostPlayHead, tempo, currentSampleRate);

    // A host that played on without the plug-in passed its MIDI by: a key let go meanwhile sent no note-off here, so
    // every key it held ends, before anything it started plays on.
    if (hostPlaybackGaps.playedOnWithoutUs (timing.host, numSamples) && midiOutputEnabled)
    {
        releaseWhatHostKeysStarted (-1, 0);
        handOver.postExternalEveryKeyOff (0);
    }

    renderEngines (buffer, numSamples, timing.host);

    if (standaloneApplication)
        standaloneSampler.renderNextBlock (buffer, numSamples);

    if (panicRequested.exchange (false) && midiOutputEnabled)
        addPanicMessages (outputMidi);

    readIncomingMidi (midi, timing);

    // The output is in time order already: one copy of its bytes, instead of a search for each event's place.
    midi.data.clearQuick();
    midi.data.addArray (outputMidi.data);
}

[[gnu::hot]] void VelmoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (isNonRealtime()) [[unlikely]]
    {
        processBlockOffline (buffer, midi);
        return;
    }

    const ScopedDenormalsOff denormalsOff;
    const ProcessorLock::AudioThreadLock lock (processorLock);
    renderBlock (buffer, midi);
}

[[gnu::noinline]] void VelmoAudioProcessor::processBlockOffline (juce::AudioBuffer<float>& buffer,
                                                                 juce::MidiBuffer& midi)
{
    const ScopedDenormalsOff denormalsOff;
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    // Read once: a window opening between two reads would leave the work to neither side for this block.
    const bool windowOpen = openWindows.load() > 0;
    // An open window's pages write the model in place on the message thread, without the lock: the work is that
    // thread's to do then. Asked for before any lock is taken, which the work takes there.
    const bool windowWritesTheModel = !onMessageThread && windowOpen;
    if (windowWritesTheModel && !messageThreadSilent.load() &&
        (handOver.work.isUpdatePending() || handOver.work.peekWork() != 0))
        handEarlierBlocksWorkToMessageThread();
    // A message thread that did not answer is held by the host, and runs no page either: the block does the work
    // itself, so that the bounce still plays what real time plays.
    const bool blockDoesTheWork = !windowWritesTheModel || messageThreadSilent.load();

    // The model lock first, as every model edit takes it, and only for the work: the window's tick may read the
    // blocks while the block renders, as it does in real time.
    std::optional<juce::ScopedLock> model (std::in_place, modelLock);
    // A restore the host gave while another thread held the model lock is made before the block plays, as it would
    // have been had that thread been idle.
    if (!windowOpen)
        applyPendingHostRestore();
    const ProcessorLock::AudioThreadLock lock (processorLock);
    if (blockDoesTheWork)
        completeEarlierBlocksWork();
    model.reset();
    renderBlock (buffer, midi);
}

void VelmoAudioProcessor::handEarlierBlocksWorkToMessageThread()
{
    offlineWorkDone.reset();
    offlineBlockWaiting.store (true);
    // The update runs even if a poll has just taken the work: it is the one that answers.
    handOver.work.requestMessageThreadWork();
    handOver.work.serveSoon();
    if (offlineWorkDone.wait (kMessageThreadAnswerMs))
        return;
    // Not answered: a host may block the message thread while it renders. The block does the work itself, and no
    // block waits for that thread again until it runs an update.
    if (offlineBlockWaiting.exchange (false))
    {
        messageThreadSilent.store (true);
        return;
    }
    offlineWorkDone.wait (-1); // answered just now: the signal follows the answer at once
}

void VelmoAudioProcessor::answerWaitingOfflineBlock()
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;
    messageThreadSilent.store (false);
    if (!offlineBlockWaiting.load())
    {
        updatesForWaitingBlock = 0;
        return;
    }
    // Every update the work asks for in turn, as a block doing the work itself runs them.
    if (handOver.work.isUpdatePending() && ++updatesForWaitingBlock < kMaxUpdatesBetweenOfflineBlocks)
        return;
    updatesForWaitingBlock = 0;
    if (offlineBlockWaiting.exchange (false))
        offlineWorkDone.signal();
}

void VelmoAudioProcessor::completeEarlierBlocksWork()
{
    // An offline host renders the next block as soon as this one returns and never waits for the message thread (it
    // may even render on it). So the block does the work earlier blocks asked for itself, on this thread, where real
    // time on an idle machine sees it done: before the block, every update the work asks for in turn. Unlike real
    // time, the compiles inside keep the processor lock (this block's plain hold outlives their release): offline
    // nothing waits for this thread but the host, and the block must not render before their results are in place.
    // What the work tells the window waits for the message thread.
    std::optional<DeferredEditorReports::ScopedDeferral> deferral;
    if (!juce::MessageManager::existsAndIsCurrentThread())
        deferral.emplace (editorReports);

    for (int update = 0; update < kMaxUpdatesBetweenOfflineBlocks && handOver.work.isUpdatePending(); ++update)
        handleAsyncUpdate();
}

[[gnu::hot]] void VelmoAudioProcessor::renderEngines (juce::AudioBuffer<float>& buffer, int numSamples,
                                                      const HostBlockPosition& host)
{
    bool engineEnded = false;
    for (auto& block : blocks)
    {
        if (block == nullptr)
            continue;

        if (!midiOutputEnabled)
        {
            // The standalone engines sound their own sine voices into the buffer.
            block->forEachEngine ([&] (PlaybackEngine& engine)
                                  { engine.processBlock (buffer, numSamples, nullptr, host); });
            continue;
        }

        // Each engine adds its events in time order straight to the output: an event goes after every event already
        // there at its sample, which is the order a copy through a buffer of its own gave.
        block->forEachEngineToRender (host, numSamples,
                                      [&] (PlaybackEngine& engine)
                                      {
                                          engine.processBlock (buffer, numSamples, &outputMidi, host);
                                          engineEnded = engineEnded || engine.getFinishedLoopOffRunCount() > 0;
                                      });
    }

    // A Loop Off run that ended in this block still owes its stop callbacks, which belong to the message thread.
    if (engineEnded)
        requestAsyncWork (AsyncWorkSignal::engineEndEvents);
}

void VelmoAudioProcessor::releaseWhatHostKeysStarted (int note, int channel)
{
    for (auto& block : blocks)
        if (block != nullptr)
            block->forEachEngine ([note, channel] (PlaybackEngine& engine)
                                  { engine.releaseForHostKey (note, channel); });
}

[[gnu::hot]] void VelmoAudioProcessor::readIncomingMidi (const juce::MidiBuffer& incoming,
                                                         const HostBlockTiming& timing)
{
    for (const auto metadata : incoming)
    {
        // Only channel messages (three bytes at most) mean anything here; a system exclusive dump would be copied to
        // the heap by getMessage.
        if (metadata.numBytes > 3)
            continue;

        const auto message = metadata.getMessage();
        incomingMidiReader.read (message, metadata.samplePosition, timing);

        // What the key started ends at the next block, as it would if the message thread routed the note-off now.
        if (midiOutputEnabled)
        {
            if (message.isNoteOff())
                releaseWhatHostKeysStarted (message.getNoteNumber(), message.getChannel());
            else if (message.isAllNotesOff() || message.isAllSoundOff())
                releaseWhatHostKeysStarted (-1, message.getChannel());
        }

        if (midiOutputEnabled && isVoidThroughMessage (message))
            passMessageThroughVoidBlocks (message, metadata.samplePosition, blocks, outputMidi);
    }
}

double VelmoAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool VelmoAudioProcessor::acceptsMidi() const
{
    return true;
}

bool VelmoAudioProcessor::producesMidi() const
{
    return true;
}

bool VelmoAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* VelmoAudioProcessor::createEditor()
{
    return new VelmoAudioProcessorEditor (*this);
}

bool VelmoAudioProcessor::hasEditor() const
{
    return true;
}

int VelmoAudioProcessor::getNumPrograms()
{
    return 1;
}

int VelmoAudioProcessor::getCurrentProgram()
{
    return 0;
}

void VelmoAudioProcessor::setCurrentProgram (int) {}

const juce::String VelmoAudioProcessor::getProgramName (int)
{
    return "Default";
}

void VelmoAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VelmoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output.isDisabled() || output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

bool VelmoAudioProcessor::isRunningStandalone()
{
    return juce::JUCEApplicationBase::createInstance != nullptr;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoAudioProcessor();
}
