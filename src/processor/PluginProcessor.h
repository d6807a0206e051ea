#pragma once

#include "model/CompiledPattern.h"
#include "model/DeviceState.h"
#include "model/IntervalSequence.h"
#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "model/ModMatrixRow.h"
#include "model/PatternCompileOptions.h"
#include "modulation/CompileModulation.h"
#include "modulation/GlobalPatternEventSelections.h"
#include "modulation/MatrixMidiRouteTable.h"
#include "modulation/MatrixPort.h"
#include "modulation/ModMatrixRouting.h"
#include "modulation/ModulationSourceValues.h"
#include "modulation/PatternRandomHolds.h"
#include "modulation/VoidPatternModulation.h"
#include "playback/BlockEngine.h"
#include "playback/PlaybackCoordinator.h"
#include "processor/BlockInputLinks.h"
#include "processor/DeferredEditorReports.h"
#include "processor/HandOverRecords.h"
#include "processor/HeldExternalKeys.h"
#include "processor/HostPlaybackGaps.h"
#include "processor/IncomingMidiReader.h"
#include "processor/KeptWholeState.h"
#include "processor/MadrigalHeldTargets.h"
#include "processor/MadrigalRouting.h"
#include "processor/MidiPoolRuntime.h"
#include "processor/ModelWriteCheck.h"
#include "processor/OrderedInternalEventSorter.h"
#include "processor/PatternPresentation.h"
#include "processor/PendingHostRestore.h"
#include "processor/ProcessorHandOver.h"
#include "processor/RetiredBlock.h"
#include "processor/StandaloneSampler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The one processor of a plug-in instance, and the only place where the host's audio thread touches the program.
// It owns the whole model (blocks, Global Matrix, MIDI pools, madrigals), the coordinator that plays the blocks, the
// standalone sound sources and the hand-over between the audio thread and the message thread. In a host it takes
// MIDI in and gives MIDI out with silent audio; as the standalone application it sounds its notes instead.
//
// Threads. The audio thread runs prepareToPlay and processBlock, each holding `processorLock` for its whole run.
// Everything else runs on the message thread (a host may restore the state on another), and whatever changes what
// processBlock reads takes the same lock, inside a ScopedModelEdit that holds the model lock first.
// Host notes never act on the audio thread: processBlock queues them, and the message thread routes them in the
// asynchronous update (handleAsyncUpdate), so their patterns answer in later blocks. When the host renders offline,
// each block first runs the update itself for what earlier blocks asked (the host does not wait for the message
// thread), so a bounce plays what real time plays on an idle machine; what that tells the window waits for the
// message thread. While a window is open, a block rendered on another thread has the message thread run the update and
// waits for it instead: the window writes the model there without the lock.
//
// The class is split over several files by concern: the frame and host interface (PluginProcessor.cpp), playback
// control and forwards, the asynchronous work, the modulation services, the block list, the void-pattern
// pass-through and the note routing.
class VelmoAudioProcessor : public juce::AudioProcessor, public juce::AsyncUpdater
{
public:
    using PendingInternalPatternMidiEvent = ::PendingInternalPatternMidiEvent;
    using PendingMidiPoolSourceEvent = ::PendingMidiPoolSourceEvent;
    using BlockList = std::vector<std::unique_ptr<BlockEngine>>;

    static constexpr int kMidiPoolCount = MidiPoolState::kPoolCount;
    static constexpr int kMaxMadrigals = MadrigalState::kMaxMadrigals;
    static constexpr int kGlobalMatrixRowCount = 64;
    static constexpr int kMinTempo = 1;
    static constexpr int kMaxTempo = 999;

    // Whether the processor runs as the standalone application: told by the application factory, or given outright
    // (tests, which have no application instance).
    enum class RunMode
    {
        detect,
        plugin,
        standalone
    };

    explicit VelmoAudioProcessor (RunMode runMode = RunMode::detect);
    ~VelmoAudioProcessor() override;

    //==================================================================================================================
    // Host interface.

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The asynchronous work of the message thread, run by the work poll whenever work is pending, and by an offline
    // block before it renders. It holds the model lock throughout and takes the work under the processor lock, so the
    // work it takes is what whole blocks asked for, and an offline block finds it either untouched or done.
    void handleAsyncUpdate() override;
    // The most updates an offline block runs before it renders: work that keeps asking for more is left for the next.
    static constexpr int kMaxUpdatesBetweenOfflineBlocks = 16;

    static bool isRunningStandalone();
    bool runsStandalone() const { return standaloneApplication; }
    bool isMidiOutputEnabled() const { return midiOutputEnabled; }

    // How the message side (and a host thread restoring a state) changes the model: the model lock, then a counted
    // hold of the processor lock, which a compile inside lets go of while it runs. Never on the audio thread.
    class ScopedModelEdit
    {
    public:
        // `replacingTheBlocks`: the edit puts a new block list in place of the one that plays, whose views need no
        // publishing first.
        enum class Blocks
        {
            edited,
            replacingTheBlocks
        };

        explicit ScopedModelEdit (VelmoAudioProcessor& processorToEdit, Blocks blocks = Blocks::edited)
            : processor (processorToEdit), model (processorToEdit.modelLock)
        {
            ModelWriteCheck::editBegins (processor.openWindows.load (std::memory_order_relaxed) > 0);
            hold.emplace (processor.processorLock);
            processor.editStartGate.open();
            // The note routes inside the edit see what the pages wrote before it, as processBlock will after it.
            if (blocks == Blocks::edited)
                processor.publishBlockAudioViews();
        }
        ~ScopedModelEdit()
        {
            processor.publishBlockAudioViews();
            processor.editStartGate.close();
            hold.reset();
            processor.freeBlocksLetGoOf();
            processor.noteModelEdit();
        }
        ScopedModelEdit (const ScopedModelEdit&) = delete;
        ScopedModelEdit& operator= (const ScopedModelEdit&) = delete;

    private:
        VelmoAudioProcessor& processor;
        const juce::ScopedLock model;
        std::optional<ProcessorLock::ScopedHold> hold;
    };

    //==================================================================================================================
    // Forwards to the coordinator (message thread; each takes the processor lock). Without a coordinator they do
    // nothing and return false.

    bool rebuildPattern (int block, bool keepPosition, const PatternCompileOptions& options, CompiledPattern* out,
                         bool rebuildPlayingBanks);
    bool rebuildPattern (int block, bool keepPosition);
    bool rebuildPatternBank (int block, int bank, PlaybackEngine& engine, int rootNote, bool keepPosition,
                             CompiledPattern* out);
    void applyPlaybackSettingsToBlock (int block);
    void setPatternBankActive (int block, int bank, bool active);
    void updateHeldNoteVelocity (int note, int velocity);
    void clearPlaybackRoundRobinCounters();

    //==================================================================================================================
    // Playback control (message thread; each takes the processor lock).

    // Clamps to 1..999, keeps it as the preset tempo and gives it to every engine.
    void setPlaybackTempo (int bpm);
    void stopPatternPlayback (int block);
    void stopAllPlayback();
    // Stops everything like stopAllPlayback; in the plug-in the next audio block also sends the panic messages.
    void panicAllPlayback();

    // Empties the eleven editor callbacks, under the processor lock so that it never overlaps the audio thread's
    // onBlockFlash.
    void clearEditorCallbacks();

    //==================================================================================================================
    // Hand-over (any thread unless noted; none of them allocates or blocks).

    void requestAsyncWork (std::uint32_t bits) { handOver.work.request (bits); }
    // Raises the flag that wakes the window (onEditorWake) from the next asynchronous update; the audio thread may
    // call it.
    void requestEditorWake() noexcept { handOver.work.request (AsyncWorkSignal::editorWake); }
    // A host note; the note-on carries the host position where it was played (-1 unknown).
    void postExternalMidiEvent (bool isNoteOn, int note, int velocity, int channel, double ppq = -1.0);
    void notifyMidiCCInputReceivedAsync (int controllerNumber);
    void postMatrixPolyEvent (int blockIndex, int note, int velocity);
    void postOrderedInternalPatternMidiEvent (PendingInternalPatternMidiEvent event);
    void postMidiPoolSourceEvent (const PendingMidiPoolSourceEvent& event);
    // A MIDI pool's note for the next audio block, on the pool's MIDI out channel (message thread).
    void postMidiPoolOutputEvent (int pool, bool isNoteOn, int note, int velocity);
    void notifyModSourceChangedAsync() { handOver.notifyModSourceChangedAsync(); }

    // A block's note-on (blocks 0..63) becomes its pattern-note source; any call marks the sources changed.
    void publishMatrixNoteSource (int block, bool isNoteOn, int note);
    // A block's controller lane value (blocks 0..63, lanes clamped to 0..11) becomes its lane source.
    void publishMatrixCcSource (int block, int lane, int value);

    int getDroppedHandOverEventCount() const { return handOver.getDroppedHandOverEvents(); }
    bool isAsyncWorkPending() const { return handOver.work.isUpdatePending(); }
    std::uint32_t getPendingAsyncWork() const { return handOver.work.peekWork(); }
    int getAsyncUpdateRequestCount() const { return handOver.work.getUpdateRequestCount(); }
    // Reports for the window made by the work an offline block ran on a rendering thread, not yet told.
    bool hasDeferredEditorReports() const { return editorReports.hasReports(); }
    // How many copies of the whole model were made for hosts (saves, the state kept for them) since construction.
    std::uint64_t getWholeStateCaptureCount() const { return wholeStateCaptures.load(); }

    //==================================================================================================================
    // Modulation services (message thread, processor lock held unless noted).

    // Gives the coordinator its compile hooks, layer-choice resolver and step callback.
    void installCoreModulationHooks();
    // Points every engine at the processor's shared values and installs its note, controller and stop callbacks,
    // bound to the block's current index; the coordinator's own engine callbacks are wired with them. Takes the lock.
    void wireMatrixCallbacks();

    // The source values as one evaluation reads them, one by one from their atomics (any thread).
    ModulationSourceSnapshot getModSourceSnapshot() const;

    // What a compile's hooks do (model lock held; the processor lock may be let go of meanwhile): the Global Matrix
    // rows that reach the block at the note, then the block's own Pattern Matrix rows for the bank. rootNote -1 is any
    // note; requestedBank -1 none asked for. Called directly, each gathers the sources and the rows afresh; through
    // the hooks, one compile gathers them once, at its bank hook.
    void applyModulationToEntries (std::vector<IntervalEntry>& entries, int blockIndex, int rootNote, int requestedBank,
                                   int resolvedBank);
    void applyModulationToSettings (SequenceSettings& settings, PatternRuntimeState& runtime, int blockIndex,
                                    int stepCount, int rootNote, int requestedBank, int resolvedBank);
    void applyPatternStackModulation (std::vector<IntervalEntry>& entries, const SequenceSettings& settings,
                                      int blockIndex, int rootNote, int requestedBank, int resolvedBank);
    // The pattern bank a monophonic block's own rows choose from the requested one (a polyphonic block, an invalid
    // index or a pattern without a Pattern Bank row keep it).
    int resolveMatrixPatternBankForBlock (int blockIndex, int requestedBank);
    // The lane (0..layerCount - 1) an Ignore zone's note plays: chosen by the Global Matrix rows that reach the note.
    int resolveMatrixLayerChoice (int note, int layerCount);
    // The 64 Global Matrix rows as they act on a block at a note (-1 any), on a block, or on whatever plays a note; a
    // row that does not reach stands inactive in its place. The stored rows must not change while the result lives.
    // `held`: the rows' held values (-1 none), which lane-amount rows read.
    EffectiveGlobalModMatrixRows getGlobalModMatrixRowsForBlockAndNote (int blockIndex, int note,
                                                                        ModulationEvaluator::HeldValues held = {});
    EffectiveGlobalModMatrixRows getGlobalModMatrixRowsForBlock (int blockIndex);
    EffectiveGlobalModMatrixRows getGlobalModMatrixRowsForNote (int note);
    // Whether the block has rows that may act on it, so that a change of the sources recompiles it.
    bool isBlockModulated (int blockIndex);
    // The ids of every such block, the Global Matrix rows made effective once for all of them.
    std::vector<std::uint64_t> collectModulatedBlockIds();
    // The matrices' Random draws come from this source: the processor's own until a caller (a test) sets one.
    void setModulationRandomSource (juce::Random& source);

    // What the Global Matrix does to a note a void block passes: its velocity and shifts (an invalid index gives
    // velocity 100, no shift).
    VoidPatternModulation evaluateVoidPatternModulation (int blockIndex, int note, int velocity);
    // A void block has no steps: each note it passes is one event for its Random, Round Robin and Pendulum rows.
    void advanceVoidPatternHolds (int blockIndex, int note);
    // 100 when the void block does not pass velocity on, else the velocity within 1..127.
    static int voidAuthoredVelocity (const BlockEngine& block, int velocity);
    // The note's polyphonic aftertouch (0..1), -1 when none since its last note-on or note-off (or outside 0..127).
    void resetPolyAftertouchForNote (int note);
    float polyAftertouchForNote (int note) const;
    void refreshGlobalPatternEventSelections();
    void processPatternStepResetDestinations();
    void refreshMidiPoolToggleModulation();
    void refreshMadrigalToggleModulation();
    // In the standalone application, sends every note a void block sounds its modulated velocity as pressure.
    void refreshVoidPatternPressure();
    // Per block id: whether each Pattern Matrix Step Reset row was high at the last evaluation.
    std::map<std::uint64_t, std::array<bool, 8>> patternStepResetStates;
    // The hold pass: after fired steps, moves every voice's held values on by what its engine counted, and applies
    // what changed (per-step snapshots at once, recompiles and step resets after the walk). Takes the model lock and
    // the processor lock itself, letting the processor lock go while it compiles.
    void advancePatternRandomHolds();

    // The held values of Random, Round Robin and Pendulum rows (model lock held). voiceBank: the poly bank whose
    // lanes are used (-1 its live bank; ignored for a monophonic block); patternBank: the bank whose rows apply (-1
    // the one the block last used). An index outside the list gives none and changes nothing.
    PatternRandomHeldValues collectPatternRandomHeldValues (int blockIndex, int voiceBank, int patternBank);
    GlobalCadenceHeldValues collectGlobalCadenceHeldValues (int blockIndex, int voiceBank);
    PatternRuntimeScalarSnapshot buildPatternRuntimeScalarSnapshot (int blockIndex, int voiceBank, int patternBank);
    PatternEventCadenceSnapshot buildPatternEventCadenceSnapshot (int blockIndex, int voiceBank, int patternBank);
    // Per block id: the held values of its voices.
    std::map<std::uint64_t, PatternRandomBlockRuntime> patternRandomRuntimes;
    // What a change of the sources or rows moves besides the steps: event selections, step resets, pool and madrigal
    // toggles (model lock and processor lock held; no recompile).
    void refreshModulationSelections();
    // The same refreshes as a change of the sources, then the modulated patterns recompile (takes the lock).
    void refreshModulatedPlayback();
    // Restarts the block's steps from the first (takes the lock); an index outside the list does nothing.
    void resetPatternStep (int block);

    //==================================================================================================================
    // Global Matrix rows and routes (message thread or the host's state thread; each takes the processor lock, only
    // briefly: a route table is built outside it and swapped in under it).

    // Rebuilds the route table from the rows and the current block ids and publishes it.
    void refreshMatrixRouteDestinationMask();
    // Publishes a table as the newest; the replaced one is released after the lock, on this thread.
    void updateMatrixMidiRouteTable (MatrixMidiRouteTable table);
    void publishMatrixMidiRouteTable (std::shared_ptr<const MatrixMidiRouteTable> table);
    // Replaces the 64 Global Matrix rows, binds their pattern references to the current blocks, clears the zones'
    // round-robin counters and republishes the route table.
    void setGlobalModMatrixRows (const std::array<ModMatrixRow, kGlobalMatrixRowCount>& rows);
    // Any thread; a reader keeps the table it loaded alive until it drops it.
    std::shared_ptr<const MatrixMidiRouteTable> getMatrixMidiRouteTable() const;
    // Republishes the route table and rewires the coordinator's engine callbacks, after a block's MIDI In or Out
    // changed.
    void refreshMidiRoutingState();
    void refreshPlaybackEngineCallbacks();
    // One range per block slot, for the zones; a madrigal member's is empty.
    std::vector<ModMatrixPatternRange> getModMatrixPatternRanges() const;
    // The blocks the matrix editors offer as sources and destinations: the first 64, in list order. Under the model
    // lock, not the processor lock: it walks every pattern's steps.
    std::vector<MatrixPort> buildMatrixPortList() const;

    //==================================================================================================================
    // Block list (message thread; each takes the processor lock, which the host's state calls hold on their own
    // thread). Operations that take a block index ignore one outside the list.

    void createDefaultBlock();
    // Appends a block with the Init pattern named "New Pattern " and the new block count; returns its index.
    int addBlock (int noteMin, int noteMax);
    // Takes the block out of the list and keeps its state retired under its id, together with the links to the blocks
    // it fed and was fed by, so that the arrangement's undo can bring it back. It is stopped within the same edit, so
    // nothing can start it again before it leaves, and the note-offs of what it sounded go out with the next audio
    // block. Its engines go (after the lock): a retired block is its state as a preset keeps it, written after the
    // lock, and comes back with new engines.
    void removeBlock (int index);
    // Makes, without the processor lock, the blocks the list will add: retired blocks it brings back (their state
    // copied into new engines) and ids it names for the first time. The sync that follows only puts them in place.
    void prepareBlocksFor (const std::vector<PatternPresentation>& list);
    // Destroys the retired blocks whose ids are not among those that can still return (the arrangement's undo
    // records), with the links kept for them: nothing could ever bring them back. The playing state kept per block id
    // (random holds, step resets) goes for every block out of the list; compile options for those that cannot return.
    void dropRetiredBlocksExcept (const std::set<std::uint64_t>& idsThatCanReturn);
    // Stores the range as given: the arrangement owns its ordering.
    void setBlockRange (int index, int noteMin, int noteMax);
    void setBlockPatternIdentity (int index, const juce::String& name, const juce::String& uuid);
    void setBlockUserComment (int index, const juce::String& text);
    juce::String getBlockUserComment (int index) const;
    // Index of the first block with the id; -1 for id 0 or when none has it.
    int blockIndexForId (std::uint64_t id) const;
    void setMultiPatternBehaviours (const std::map<std::string, int>& behaviours);
    void resetBlockToInitPattern (int index);

    // The blocks the inputs of the block at `index` name, by id: a live source, or a deleted one that the input waits
    // for. Nothing for a madrigal member's waiting input: it belongs to the routing kept aside for it.
    InputSourceIds inputSourceIdsOf (int index) const;
    // Points the inputs of the block at `index` (newly written, as a paste writes them) at the blocks the ids name:
    // the live block with the id; none where the id is the block's own or names no block; and none for now where the
    // block was deleted and an undo may bring it back, which an input that names another pattern then waits for as
    // any input of a deleted source does. A link the block waited with before goes: its inputs are new. A madrigal
    // member takes live sources only: the madrigal rules its inputs, and its waiting links are its kept routing's.
    void linkInputsToSourcesById (int index, const InputSourceIds& sources);

    // Makes the block list match the editor's arrangement, block by block id: blocks move with their engines and
    // state, retired blocks come back (silent, with new engines compiled from their state), unknown ids give new
    // blocks, blocks left out are destroyed, and links by index follow their blocks. The blocks it adds are taken from
    // prepareBlocksFor when it was called with the list; made here otherwise. True when the list was rebuilt; for an
    // empty list (the MIDI-through state), whether the list held pattern blocks before.
    bool synchronizePatternPresentation (const std::vector<PatternPresentation>& list);

    //==================================================================================================================
    // Preset state (the host's getStateInformation and setStateInformation may come on any thread).

    // Under the model lock only, which every writer of what it reads holds (the audio thread writes none of it), so
    // the audio thread never waits for a capture.
    void captureDeviceState (DeviceState& state) const;
    // Makes a whole preset live; a preset without blocks is the MIDI-through state. The new blocks are made aside and
    // take the old ones' place in one exchange at an audio block boundary; the old ones end their notes there.
    void applyPresetData (const DeviceState& state);

    //==================================================================================================================
    // Note routing (message thread, processor lock held).

    // Entry of a note from outside: the MIDI pools, then the madrigals, then the coordinator. The editor's keyboards
    // call these directly and must hold a ScopedModelEdit, so that the compiles they start let go of the lock.
    // A key struck again while held ends what it started first, as its note-off would.
    void handleExternalNoteOn (int note, int velocity, int channel);
    void handleExternalNoteOff (int note, int channel);
    // Every key held on the channel (0: on every host channel) ends, each as its note-off would end it (the host's all
    // notes off, or a host that played on without the plug-in).
    void handleExternalEveryKeyOff (int channel);

    // The keys held on the inputs, as their notes were routed. A preset that replaces the one that sounded them plays
    // them from its next asynchronous update on (on the message thread, or before an offline block renders).
    const HeldExternalKeys& getHeldExternalKeys() const { return heldExternalKeys; }
    // What a block sounds of the held keys, and by which way they reached it, taken before the block is stopped to be
    // given a new pattern; once its new pattern is compiled, the same keys reach it again that way, and their note-offs
    // end them there. Keys let go meanwhile are not played again.
    struct HeldKeysOnBlock
    {
        std::uint64_t blockId = 0;
        bool throughMadrigal = false; // else through the keyboard ranges (zones)
        std::vector<HeldExternalKeys::Key> keys;
    };
    HeldKeysOnBlock heldKeysSoundingOn (int block);
    void soundHeldKeysAgainOn (const HeldKeysOnBlock& held);

    // The void-pattern pass-through, installed as the coordinator's void-pattern note callback.
    void handleVoidPatternNote (int block, bool isNoteOn, int note, int velocity);

    // MIDI pools.
    void beginMidiPoolEventBatch();
    void markMidiPoolEventBatchSource (int sourceIndex);
    void finaliseMidiPoolEventBatchSelections();
    void processMidiPoolSourceEvent (const PendingMidiPoolSourceEvent& event);
    void flushMidiPoolSourceEvents();
    void releaseMidiPoolRuntimeVoices (int pool);
    void handlePatternMidiPoolSourceStopped (int blockIndex, int ignored);
    std::vector<int> midiPoolConfiguredSources (const MidiPoolState& pool) const;
    bool midiPoolContainsSource (const MidiPoolState& pool, int sourceIndex) const;
    int midiPoolSourceOrdinal (const MidiPoolState& pool, int sourceIndex) const;
    int effectiveMidiPoolToggleSourceIndex (int pool, int sourceCount) const;
    static int makePoolPatternVoiceToken (int block, int bank, int lane);
    bool midiPoolInputRuleOpen (int pool, int sourceIndex, bool isNoteOn) const;
    bool midiPoolHeldRuleOpen (int pool) const;
    int chooseMidiPoolOutputSource (int pool, int sourceIndex, bool isNoteOn);
    void deliverMidiPoolNoteToPatterns (int pool, int sourceIndex, int sourceId, bool isNoteOn, int note, int velocity);
    // Replaces one pool (takes the lock); false, changing nothing, for a pool index outside 0..7 or a configuration
    // that would close a loop.
    bool setMidiPoolState (int pool, const MidiPoolState& state);
    // Whether the block may take the pool as its MIDI In without closing a loop (takes the lock).
    bool canPatternReceiveMidiPool (int blockIndex, int pool);
    bool midiPoolRoutingHasCycleUnlocked (const std::array<MidiPoolState, kMidiPoolCount>& pools, int proposedPool,
                                          int proposedBlock) const;

    // Madrigals.
    void deliverMadrigalInput (int madrigal, int sourceKey, int sourceBank, int lane, bool viaOrderedQueue,
                               bool externalInput, int channel, bool isNoteOn, int note, int velocity);
    // Replaces the madrigal list, normalised, and rewrites the members' MIDI In and Out (takes the lock). A madrigal
    // handed over as it was (known by its id) keeps its held notes and its turn; one that changed starts its turns
    // again, and the notes its new routing no longer delivers get their note-offs first.
    void setMadrigalStates (const std::vector<MadrigalState>& list);
    // The madrigal rules written again over a member whose MIDI In or Out was set otherwise (a page edit, a pasted
    // pattern): what it was given of its own is kept for when it leaves. Nothing for a block that is no member.
    void applyMadrigalRulesToMember (int blockIndex);
    // Counts the changes of the madrigal list made by the two calls above, so that the window, which shows the
    // madrigals, can tell when to read them again.
    std::uint64_t getMadrigalRevision() const { return madrigalRevision.load(); }
    int getMadrigalIndexForBlock (int blockIndex) const;
    int madrigalIndexForBlockId (std::uint64_t blockId) const;
    int effectiveMadrigalToggleMemberIndex (int madrigal, int memberCount) const;
    // At most four block indices, held in place: a pattern's note may choose them on the audio thread.
    MadrigalTargetList chooseMadrigalTargets (int madrigal);
    void deliverPatternSourceToMadrigals (int blockIndex, int sourceBank, int lane, bool viaOrderedQueue, bool isNoteOn,
                                          int note, int velocity);

    // The routing state kept by block index (pool sources, madrigal held targets, the queued pattern-to-pattern,
    // pool source and matrix poly notes) follows a change of the block list. Call it, holding or not holding the
    // lock, right after the list changed: newIndexOfOldBlock[i] is the new index of the block that was at index i,
    // -1 when it left the list. What a removed block held or passed on gets its note-offs.
    void remapRoutingStateForBlockOrder (const std::vector<int>& newIndexOfOldBlock);

    // The Random choices of madrigals and pools draw from this source: the processor's own until a caller (a test)
    // sets one.
    void setRoutingRandomSource (juce::Random& source) { routingRandom = &source; }

    // Pattern-to-pattern and Global Matrix routes of played notes.
    void routeInternalPatternMidiNoteFromBlock (int sourceBlock, int sourceBank, bool isNoteOn, int note, int velocity);
    void routeInternalPatternMidiLaneFromBlock (int sourceBlock, int sourceBank, int lane, bool isNoteOn, int note,
                                                int velocity);
    void routeVoidPatternMidiNoteImmediately (int voidBlock, bool isNoteOn, int note, int velocity);
    void routeMatrixMidiNoteFromBlock (int sourceBlock, bool isNoteOn, int note, int velocity, int triggerNote);
    void flushOrderedInternalPatternMidiEvents();

    //==================================================================================================================
    // Members, in the order they are built (destruction runs in reverse). The model is read and changed under
    // `processorLock`.

    int focusedBlockIndex = 0;
    juce::String currentPatternName{"Init"};
    juce::String currentPatternUuid;
    juce::String presetName{"Init"};
    juce::String presetUuid{juce::Uuid().toString()};
    // The file the window last loaded this preset from or saved it to; none when no file is known (a restored
    // state, an initialised preset). Not stored: a window that opens shows the preset by it.
    juce::File presetFile;
    double tempo = 120.0;
    int globalTranspose = 0;     // -7..7 semitones added to every output note
    double lastNoteOnPpq = -1.0; // position of the host note-on being routed; -1 none
    EditStartGate editStartGate; // what one model edit starts waits for its end, to start in one block
    std::atomic<bool> panicRequested{false};
    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;

    // The editor's callbacks: set while an editor exists, each tested for being empty before it is called. All are
    // called on the message thread, except onBlockFlash, which the audio thread may call too.
    std::function<void (bool isNoteOn, int note, int channel)> onMidiInputNote;
    std::function<void (int blockIndex)> onPatternToPatternStep;
    std::function<void (int blockIndex, int note)> onPolyphonicAuxiliaryNote;
    std::function<void (int blockIndex)> onActiveBankMaskChanged;
    std::function<void (int blockIndex)> onBlockFlash;
    std::function<void (int blockIndex, const CompiledPattern& compiled)> onPatternCompiled;
    std::function<void()> onCommitEditorState;
    std::function<void()> onStateRestored;
    std::function<void()> onModulationSourcesChanged;
    std::function<void (int controllerNumber)> onMidiCCReceived;
    // The window has news to show: it runs its frames again (from the asynchronous update, which an offline block
    // runs on the rendering thread).
    std::function<void()> onEditorWake;

    // Atomic loads and stores only; replaced under the processor lock.
    std::shared_ptr<const MatrixMidiRouteTable> matrixMidiRouteTable;
    // The last table replaced that no reader held, kept to build the next one into (processor lock): a new table's
    // memory, fresh from the system, cost the waiting audio thread more than building it.
    std::shared_ptr<MatrixMidiRouteTable> spareMatrixMidiRouteTable;
    // The model lock: held by every message-side change of the model (and by a state restore on a host thread), always
    // taken before the processor lock, never by the audio thread. A compile holds it while it lets go of the processor
    // lock, so the audio thread waits for no compile and a restore waits at most for one.
    mutable juce::CriticalSection modelLock;
    ProcessorLock processorLock;
    IntervalSequence intervalSequence;
    BlockList blocks;
    // Read or written by every audio block, like the lock and the blocks: kept beside them, down to sourceValues,
    // rather than among the large tables further down, so that a block finding the processor out of the cache
    // reaches all of them through one page.
    std::vector<MadrigalState> madrigals;

private:
    const bool standaloneApplication;
    bool midiOutputEnabled = false;
    juce::MidiBuffer outputMidi;
    ProcessorHandOver handOver;

public:
    // Written by every note a pattern plays and every controller that comes in.
    ModulationSourceValues sourceValues;
    StandaloneSampler standaloneSampler;
    std::array<ModMatrixRow, kGlobalMatrixRowCount> globalModMatrixRows{};
    // What the event rows of the Global Matrix chose on their source patterns' notes (model lock held).
    GlobalPatternEventState globalPatternEvents;
    std::map<std::string, int> multiPatternBehaviours;
    std::array<MidiPoolState, kMidiPoolCount> midiPools = makeDefaultMidiPoolStates();
    std::array<int, kMaxMadrigals> madrigalRoundRobinCursors{};
    std::array<int, kMaxMadrigals> modulatedMadrigalToggleIndices{-1, -1, -1, -1};
    // (madrigal, source key, source bank, lane, note) -> the target lists of the note-ons awaiting their note-offs.
    MadrigalHeldTargets madrigalHeldTargets;
    std::unique_ptr<PlaybackCoordinator> coordinator;
    bool hasPatternBlocks = true;
    // The blocks taken out by removeBlock, kept as a preset keeps them under their ids until their id comes back, no
    // undo can bring them back any more, or a preset replaces everything; and the MIDI input links whose source block
    // is not in the list: block id -> id of the source, and (block id, bank) -> id of the source of that bank's own
    // input.
    std::map<std::uint64_t, RetiredBlock> retiredBlocks;
    std::map<std::uint64_t, std::uint64_t> retiredInternalMidiSources;
    std::map<std::pair<std::uint64_t, int>, std::uint64_t> retiredBankInternalMidiSources;
    // Blocks made without the processor lock for the next sync, by id (prepareBlocksFor); what the sync leaves goes.
    std::map<std::uint64_t, std::unique_ptr<BlockEngine>> blocksReadyToAdd;
    // Blocks and retired blocks the model let go of under the processor lock, freed after it (model lock held).
    std::vector<std::unique_ptr<BlockEngine>> blocksToFree;
    std::vector<std::map<std::uint64_t, RetiredBlock>::node_type> retiredBlocksToFree;
    std::array<MidiPoolRuntime, kMidiPoolCount> midiPoolRuntimes;
    bool inMidiPoolEventBatch = false;

private:
    void installCoordinatorCallbacks();
    void processBlockOffline (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void completeEarlierBlocksWork();
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // A report for the window: told now, or kept for the message thread while this thread runs an offline block's
    // work.
    template <typename Report>
    void tellEditor (Report&& report)
    {
        if (editorReports.defersOnThisThread())
            keepEditorReport (std::forward<Report> (report));
        else
            report();
    }
    void keepEditorReport (std::function<void()> report, int key = DeferredEditorReports::kNoKey);
    void tellDeferredEditorReports();
    void renderEngines (juce::AudioBuffer<float>& buffer, int numSamples, const HostBlockPosition& host);
    void readIncomingMidi (const juce::MidiBuffer& incoming, const HostBlockTiming& timing);
    // Audio thread: what the host's keys started ends from the next block at their release (note -1: every note of
    // the channel; channel 0: every channel), whenever the message thread gets to route it.
    void releaseWhatHostKeysStarted (int note, int channel);
    void deliverExternalNoteBatch();
    void deliverMatrixPolyNotes();
    void dispatchEngineEndEvents();
    void refreshModulationSources();
    void passControllerNumbersToEditor();
    // After the Global Matrix was replaced: no selection, and the notes played before it count as seen.
    void forgetGlobalPatternEventSelections();
    // The Global Matrix rows for no particular block, built only when a row aims at the toggles asked for.
    std::optional<EffectiveGlobalModMatrixRows> effectiveToggleRows (const ModulationSourceSnapshot& snapshot,
                                                                     bool forPools, bool forMadrigals);
    void refreshMidiPoolToggleModulation (const std::optional<EffectiveGlobalModMatrixRows>& rows,
                                          const ModulationSourceSnapshot& snapshot);
    void refreshMadrigalToggleModulation (const std::optional<EffectiveGlobalModMatrixRows>& rows,
                                          const ModulationSourceSnapshot& snapshot);
    void wireEngineMatrixCallbacks (PlaybackEngine& engine, int block, int bank);

    // What the Global Matrix's targets read of the block list, gathered without the processor lock (the model lock
    // keeps the list still; the audio thread writes none of it).
    struct GlobalMatrixArrangementStore
    {
        std::vector<std::uint64_t> blockIds;
        std::vector<ModMatrixPatternRange> ranges;
        std::span<const MadrigalState> madrigals;

        GlobalMatrixArrangement view() const { return {blockIds, ranges, madrigals}; }
    };
    GlobalMatrixArrangementStore gatherGlobalMatrixArrangement() const;

    // One compile's modulation, gathered at its bank hook and shared by its entry, settings and stack hooks.
    struct CompileModulationCache
    {
        std::uint64_t compileSerial = 0;
        std::uint64_t builtSerial = 0;
        int blockIndex = -1;
        int rootNote = -1;
        int requestedBank = -1;
        int resolvedBank = -1;
        bool hasSnapshot = false;
        ModulationSourceSnapshot snapshot;
        std::array<float, kGlobalMatrixRowCount> globalHeld{};
        std::optional<CompileModulation> modulation; // none: nothing acts on the compile
    };
    // Starts a new compile's modulation (compileModulationLock held).
    void beginCompileModulation();
    const ModulationSourceSnapshot& compileSnapshot();
    // The compile's modulation for the block, bank and note (compileModulationLock held); null for an invalid block.
    const CompileModulation* compileModulationFor (int blockIndex, int rootNote, int requestedBank, int resolvedBank);
    void installCompileHooks();

    // One voice of a block as the held values see it.
    struct HoldVoice
    {
        PatternRandomBlockRuntime* runtime = nullptr;
        PatternRandomVoiceAgenda* agenda = nullptr;
        const PlaybackEngine* engine = nullptr;
        int bank = -1; // the poly bank; -1 the monophonic voice
        int rootNote = -1;
    };
    // The voice's lanes (a poly bank's renewed when the bank was given to a new note); valid index, lock held.
    HoldVoice holdVoiceFor (int blockIndex, int voiceBank);
    // A void block's one voice, at the note it passes.
    GlobalCadenceHeldValues collectVoidPatternHeldValues (int blockIndex, int note);
    PatternRandomHoldInputs holdInputsFor (int blockIndex, const HoldVoice& voice, int patternBank,
                                           const ModulationSourceSnapshot& snapshot);
    int holdPatternBank (int blockIndex, const HoldVoice& voice, int patternBank, bool resolvedBankFirst) const;
    // The held values one compile evaluates with (compileModulationLock held).
    void collectCompileHeldValues (int blockIndex, int requestedBank, int resolvedBank,
                                   PatternRandomHeldValues& patternHeld,
                                   std::array<float, kGlobalMatrixRowCount>& globalHeld);

    // What a route table is built from: the resolved routes of the rows, numbered when they were read.
    struct MatrixRouteCapture
    {
        MatrixMidiRouteRows routeRows;
        std::uint64_t revision = 0;
        std::shared_ptr<MatrixMidiRouteTable> table; // the spare table, when there was one, to build into
    };
    // The ids of the block slots in order, 0 for an empty slot.
    std::vector<std::uint64_t> collectBlockIds() const;
    // Lock held by the caller since it collected the ids.
    MatrixRouteCapture captureMatrixRoutes (std::span<const std::uint64_t> ids);
    void publishCapturedMatrixRoutes (MatrixRouteCapture&& capture);
    // Returns the table it replaced when no reader holds it any more and no spare was wanted: the caller lets go of it
    // where it may (after the lock).
    std::shared_ptr<const MatrixMidiRouteTable>
    publishMatrixMidiRouteTable (std::shared_ptr<const MatrixMidiRouteTable> table, std::uint64_t revision);
    // After a change of the block list: the rows' pattern references follow their blocks by id and the route
    // table is republished; nothing else of the rows is reset.
    void followBlockListWithGlobalMatrixRoutes();
    void handleEngineStopped (int block, int bank);
    void stopBlocksFedByGlobalMatrixRoute (int sourceBlock);
    // The stamp a note played by a block carries through a hand-over queue: the block's id and one of its stop
    // counts (`BlockEngine::stopCounts`); none for an index that names no block. A note-on played before the block
    // has stopped that way since (or while it is gone) is not delivered: the stop has already released what it reaches.
    PlayedNoteSource stampPlayedNote (int blockIndex, int stopCount) const;
    bool playedBeforeItsSourceStopped (const PlayedNoteSource& played, int indexWhenPlayed, int stopCount) const;
    void emptyTransposedNoteStacks (BlockEngine& block);
    // removeBlock's edit: the block stopped, its links kept by id, and the block out of the list into `removedBlock`.
    void takeBlockOutOfTheList (int index, std::unique_ptr<BlockEngine>& removedBlock);
    // A block made for the running processor, and a block that comes back into the list: prepared at the processor's
    // rate, in its MIDI output mode and at its tempo.
    std::unique_ptr<BlockEngine> makeLiveBlock();
    // The Init pattern written into a block, in the list or not yet.
    static void writeInitPatternInto (BlockEngine& block);
    void prepareBlockForPlayback (BlockEngine& block);
    void prepareBlockForPlayback (BlockEngine& block, int bpm);
    // Points the block's engines at the processor and installs their callbacks for the block at `index`.
    void wireBlockCallbacks (BlockEngine& block, int index);
    // The block the sync adds for an id: the one prepareBlocksFor made, else one made now; a retired block's state
    // goes into it, and it is prepared for playback.
    std::unique_ptr<BlockEngine> takeBlockToAdd (std::uint64_t id);
    // A new block for the id: the retired block's state when one waits under it, else a fresh state with the id.
    std::unique_ptr<BlockEngine> makeBlockFor (std::uint64_t id) const;
    // A block back from retirement has new engines: they get its settings and its compiled pattern.
    void compileRevivedBlock (int index);
    int takeBackWaitingPatternLink (PatternState& listener, const std::map<std::uint64_t, int>& newPositions);
    void settleWaitingBankLink (PatternState& listener, int bank, const std::map<std::uint64_t, int>& newPositions);
    // Stops the block and hands the note-offs of every note it still sounds to the next audio block, so that
    // destroying it leaves no note hanging.
    void silenceBlockBeforeDestruction (int index);
    // The note-offs a stop queued on the block's engines, handed to the processor's own output queue: the block is
    // leaving the list, and no audio block will render its engines to send them.
    void handQueuedNoteOffsToOutput (BlockEngine& block);
    void handQueuedNoteOffsToOutput (PlaybackEngine& engine);
    // Destroys blocks from the end of the list, each silenced first, until at most `count` remain; they are freed once
    // the processor lock is let go of.
    void destroyBlocksBeyond (std::size_t count);
    // The patterns of a preset as they go live (ids, layers, input links), made without the processor lock.
    static std::vector<PatternState> preparePresetPatterns (const DeviceState& state);
    // A preset with blocks, made ready without the processor lock (model lock held), and put in place in one exchange.
    struct PresetBuiltAside;
    PresetBuiltAside buildPresetAside (const DeviceState& state);
    void exchangeForPreset (PresetBuiltAside& aside, const DeviceState& state);
    static void packLanesAsShown (BlockList& made, const std::vector<MadrigalState>& madrigalsOfThePreset);
    // Before the exchange: the pools that hold nothing start afresh, and the note-offs of what the others passed on
    // to their outputs are listed.
    void settleMidiPoolsBeforeTheExchange (PresetBuiltAside& aside);
    void letGoOfTheOldPreset (PresetBuiltAside& aside);
    void forgetWhatCouldComeBack();
    // Inside the exchange: every engine of the leaving blocks that plays or sounds falls silent for good, and the
    // note-offs of what it sounded go to the next audio block. Whether any did.
    bool silenceTheLeavingBlocks();
    void applyMidiThroughState (const DeviceState& state);
    // Frees what the model let go of under the processor lock, once this thread no longer holds it.
    void freeBlocksLetGoOf();
    // Every block's audio view from its state: the end of each model edit publishes what the pages wrote in place
    // (settings applied, compiles installed, arrangement synced, presets and states applied) to processBlock.
    void publishBlockAudioViews();
    void releaseAllMidiPools();
    // After every engine stopped: the madrigals' held targets, the void blocks' note stacks and the pools' voices go.
    void releaseRoutingAfterStop();
    // A note from outside offered to the MIDI pools (in a batch of its own unless one is open) and to the madrigals
    // that listen to its channel.
    void offerExternalNoteToPoolsAndMadrigals (bool isNoteOn, int note, int velocity, int channel);
    // The routing of a note-on from outside, without counting its key as held (handleExternalNoteOn counts it).
    void routeExternalNoteOn (int note, int velocity, int channel);
    HeldExternalKeys heldExternalKeys;
    // Called as a preset is taken in (model lock held): the keys held now are owed to it, and the next asynchronous
    // update plays them, ahead of the notes that came meanwhile, except those these notes let go.
    void oweHeldKeysToTheNextPreset();
    // The update's part: the owed keys that the waiting note records (or note-offs the queue refused) do not let go,
    // routed as note-ons.
    std::vector<HeldExternalKeys::Key>
    takeHeldKeysOwedBeyond (const ProcessorHandOver::ExternalNoteQueue::Ready& notes);
    // The note-offs the external queue refused, after the records it took: each key still held ends.
    void endKeysWhoseNoteOffsWereRefused();
    // The note and lane routes of a played note (lane -1 for the note route).
    void routePlayedNote (int sourceBlock, int sourceBank, int lane, bool isNoteOn, int note, int velocity);
    // A note of a void block or a pool (-2000 - k) to the patterns listening to it, at once.
    void deliverToListeningPatternsNow (int source, int sourceBank, bool isNoteOn, int note, int velocity);
    // The held madrigal notes under a new list (`placesBefore`: each new madrigal's place in the old one): those the
    // new routing still delivers move to their madrigal's new place, the others get their note-offs.
    void carryMadrigalNotesOver (const std::vector<MadrigalState>& next, const std::vector<int>& placesBefore);
    // One madrigal note to one member, the way its note-on was delivered.
    void sendMadrigalNote (int target, const MadrigalHeldTargets::Key& key,
                           const MadrigalHeldTargets::Delivery& delivery, bool isNoteOn, int note, int velocity);
    void remapMidiPoolRuntime (int pool, const std::function<int (int)>& newSourceOf);
    void remapMadrigalHeldTargets (const std::function<int (int)>& newIndexOf);
    std::atomic<std::uint64_t> madrigalRevision{0};

    OrderedInternalEventSorter orderedInternalSortScratch;
    juce::Random ownRoutingRandom;
    juce::Random* routingRandom = &ownRoutingRandom;
    // Guards the compile modulation cache and the matrices' Random source: compiles run on the message thread or a
    // host thread restoring a state, never two at once under the model lock, but nothing else need rely on that.
    juce::CriticalSection compileModulationLock;
    juce::Random ownModulationRandom;
    juce::Random* modulationRandom = &ownModulationRandom;
    ModulationEvaluator modulationEvaluator{ownModulationRandom};
    CompileModulationCache compileModulationCache;
    IncomingMidiReader incomingMidiReader{sourceValues, handOver};
    HostPlaybackGaps hostPlaybackGaps;
    // Route tables are numbered when their rows are captured; an older table never replaces a newer one.
    std::uint64_t matrixRouteRevision = 0;
    std::uint64_t publishedMatrixRouteRevision = 0;
    // Blocks whose engines a Global Matrix source's stop is stopping now, so that routes in a circle end.
    std::vector<int> blocksStoppingThroughRoute;
    // Where a preset's exchange takes each leaving engine's notes out of its ledger (model lock held).
    std::unique_ptr<MidiNoteLedger::DrainBuffer> leavingNotes = std::make_unique<MidiNoteLedger::DrainBuffer>();
    // Kept away from what every audio block reads: only reports and offline work touch it.
    DeferredEditorReports editorReports;

    // Open windows (changed under the model lock). While one is open, an offline block rendered on a thread other than
    // the message thread hands the work earlier blocks asked for to the message thread and waits for it: the pages
    // write the model there in place, without the lock, so no other thread may do the work meanwhile.
    friend class WindowPresence;
    std::atomic<int> openWindows{0};
    // The hand-over of that work: the waiting block, the message thread's answer, and whether the message thread let
    // a block wait in vain (a host that blocks it while it renders): blocks then do the work themselves, without
    // waiting, until it runs an update again.
    static constexpr int kMessageThreadAnswerMs = 1000;
    std::atomic<bool> offlineBlockWaiting{false};
    std::atomic<bool> messageThreadSilent{false};
    int updatesForWaitingBlock = 0; // message thread
    juce::WaitableEvent offlineWorkDone;
    void handEarlierBlocksWorkToMessageThread();
    void answerWaitingOfflineBlock();

    // A host's save or restore on another thread while a window is open is made between two of the message thread's
    // messages (MessageThreadGate); a save that cannot wait for the message in progress gets the last whole state
    // kept, and a restore waits in `pendingHostRestore` for that message to end.
    KeptWholeState keptWholeState;
    PendingHostRestore pendingHostRestore;
    // Restores numbered as the host gives them, and the last one made (model lock): an older one is never made after.
    std::atomic<std::uint64_t> hostRestoresGiven{0};
    std::uint64_t lastHostRestoreMade = 0;
    int messageBoundaryWork = 0;
    bool messageThreadInAsyncUpdate = false; // message thread
    std::atomic<std::uint64_t> wholeStateCaptures{0};
    std::shared_ptr<const DeviceState> captureStateForHost();
    std::shared_ptr<const DeviceState> captureWholeState();
    void restoreForHost (HostRestore restore);
    // On a host's thread: makes the restores waiting when nothing is in the way, else leaves them to whoever is (the
    // message thread's message in progress, another thread holding the model lock), without waiting.
    void makePendingHostRestoresFromAHostThread();
    // A host that saves while the restore waits for the message thread gets the state it will leave.
    void keepStateOfPendingRestore (const HostRestore& restore);
    void applyHostRestore (const HostRestore& restore);
    void applyPendingHostRestore();
    void restorePatternForHost (const juce::ValueTree& patch);
    void returnStandaloneToInit();
    void noteModelEdit();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoAudioProcessor)
};
