#pragma once

#include "model/ModMatrixRow.h"
#include "model/ModulationSnapshots.h"
#include "model/PlaybackSequence.h"
#include "modulation/PatternRandomLaneRuntime.h"
#include "playback/BoundedMpmcQueue.h"
#include "playback/EditStartGate.h"
#include "playback/EngineRestClock.h"
#include "playback/HostBlockPosition.h"
#include "playback/MidiNoteLedger.h"
#include "playback/PlaybackListener.h"
#include "playback/RecursiveLock.h"
#include "playback/SpscEventQueue.h"
#include "playback/StandaloneSamplerPort.h"
#include "playback/StandaloneStepClock.h"
#include "playback/SynthEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Plays one compiled pattern bank. It holds its own copy of the steps and all play state of one pattern,
// decides when the pattern starts, restarts, moves by one motion or stops, resolves each step's StepFX values
// when it fires, walks and times the steps, and turns notes into output.
//
// Two output modes, chosen once: with MIDI output (the plug-in) notes become events in lock-free queues that
// the audio-block scheduler places at sample offsets; with internal sound (the standalone application) notes go
// at once to the engine's own sine synthesiser or to the sample player, and steps run on the engine's timer.
//
// Threads: everything runs on the message thread with the processor lock held, except the audio-block half,
// which runs inside processBlock under the same lock. The trigger ring, the two output queues, the mailbox and
// the counters are lock-free so that other threads may touch them.
//
// The class is split over several files by concern: state, modes and triggers; StepFX resolution and
// modulation; traversal and timing; note output; the audio-block half; the standalone half.
class PlaybackEngine : private juce::Timer
{
public:
    enum class InputMode
    {
        fixed = 0,
        midiTranspose = 1
    };

    // The Play Mode, in the engine's own order.
    enum class SustainMode
    {
        loopOn = 0,
        loopOff = 1,
        trigRefresh = 2,
        trigCycle = 3,
        trigFree = 4
    };

    // The clock mode, in the engine's own order.
    enum class ClockMode
    {
        step = 0,
        fit = 1,
        lpb = 2
    };

    static constexpr int kTriggerRingSize = 256;
    static constexpr int kImmediateQueueSize = 256;
    static constexpr int kResolvedNoteOffQueueSize = 2048;
    static constexpr int kPendingQueueSize = 4096;
    static constexpr int kCcLaneCount = 12;
    static constexpr int kEventCadenceSlots = PatternEventCadenceSnapshot::kRecordCount;
    static constexpr int kScalarModulationPairs = PatternRuntimeScalarSnapshot::kEntryCount;
    static constexpr int kRowFireCounters = 64;
    static constexpr int kClockReadPositions = 32;
    static constexpr int kMaxFiredStackNotes = 8;
    static constexpr int kFinishedRunQueueSize = 16;

    // One MIDI event of the engine's queues, its scheduler and its note output.
    struct PendingMidiEvent
    {
        int type = 0;        // 0 note-on, 1 note-off, 2 controller, 3 pitch wheel
        int data1 = 0;       // note, controller, or low 7 bits of the pitch wheel
        int data2 = 0;       // velocity, controller value, or high 7 bits of the pitch wheel
        int channelCode = 1; // 1..16 a channel, 17 Global Matrix route, 18 no MIDI output
        int sourceId = -1;   // chord slot: 0 main note, k the k-th stack note, -1 none
        int sourceNote = -1; // untransposed note that matches note-offs in the ledger; -1 uses data1
        bool tracked = false;
        bool publish = false;
        bool preTransposed = false;

        bool operator== (const PendingMidiEvent&) const = default;
    };

    struct PendingQueueEntry
    {
        double ppq = 0.0;
        PendingMidiEvent event;
        std::uint32_t noteId = 0; // pairs a step's note-off with its own note-on; 0 none
    };

    struct TriggerRequest
    {
        bool restart = false; // restart from the first step before the motion
    };

    // What the editor's poll sees of the last fired step.
    struct UiPlaybackEvent
    {
        int kind = 0; // 0 nothing or stopped, 1 step, 2 clock tick
        int note = -1;
        int stepIndex = -1;
        int stepFxPosition = -1;
        int stepFxRow = -1;
        int alternateIndex = -1;
        int clockPosition = -1;

        bool operator== (const UiPlaybackEvent&) const = default;
    };

    struct PlaybackState
    {
        bool playing = false;
        int stepIndex = 0; // the step the next motion plays
        int lastFiredMainNote = -1;
        int passStepCount = 0;
        std::uint64_t directionReadCount = 0;
        int lastFiredStepIndex = -1;
        std::vector<int> lastFiredStackNotes;
        // Per CC lane, the last value sent for each controller number; -1 when none was sent.
        std::array<std::array<double, 128>, kCcLaneCount> ccLastValues;

        PlaybackState();
        void resetCcMemory();
    };

    // The values one crossing of a step plays.
    struct RuntimeScalarStepValues
    {
        static constexpr int kStackRatchetEntrances = 2;

        int velocity = 100;
        bool velocityThrough = false;
        float gate = 1.0f;
        bool rest = false;
        bool skip = false;
        int ratchetCount = 1;
        int ratchetTiming = 1;
        int ratchetDelayMs = 0;
        int ratchetDelaySyncValue = 0;
        std::array<int, StackBankNotes::kMaxNotes> stackNotes{};
        int stackNoteCount = 0;
        int arpMs = 0;
        bool stackRatchet = false;
        int stackRatchetMode = 0; // kStackRatchetEntrances: ratchet hits walk through the chord

        // How many of stackNotes sound: stackNoteCount kept within the array.
        int soundingStackNoteCount() const { return std::clamp (stackNoteCount, 0, (int) stackNotes.size()); }

        bool operator== (const RuntimeScalarStepValues&) const = default;
    };

    // The running Sticky values carried from crossing to crossing.
    struct StepFxRunningValues
    {
        int velocity = 100;
        bool velocityThrough = false;
        float gate = -1.0f; // at or below 0: the engine's note length
        int rest = 0;       // 0 play, 1 rest, 2 skip
        int ratchetCount = 1;
        int ratchetTiming = 1;
        int ratchetDelayMs = 0;
        int ratchetDelaySyncValue = 0;
        std::array<int, 4> stackBanks{-1, -1, -1, -1};

        bool operator== (const StepFxRunningValues&) const = default;
    };

    struct EventCadenceResult
    {
        int velocity = 100;
        float gate = 1.0f;
        bool gateSet = false;
    };

    // One event-cadence slot's lane and the configuration it was built for.
    struct EventCadenceRuntime
    {
        PatternRandomLaneRuntime lane;
        int source = 1;
        int destination = 1;
        int cadenceMode = 0;
        int cadenceCount = 0;
        int rangeMin = 0;
        int rangeMax = 0;
        bool configured = false;

        void reset() { *this = EventCadenceRuntime{}; }
    };

    // The four xorshift generators. A zero state is replaced by the generator's own constant.
    struct RandomStates
    {
        static constexpr std::uint32_t kRatchetConstant = 0x6D2B79F5u;
        static constexpr std::uint32_t kEventCadenceConstant = 0x9E3779B9u;
        static constexpr std::uint32_t kDirectionConstant = 0x243F6A88u;
        static constexpr std::uint32_t kStepFxConstant = 0xA341316Cu;

        std::uint32_t ratchet = kRatchetConstant;           // ratchet timing and CC lane draws in audio blocks
        std::uint32_t eventCadence = kEventCadenceConstant; // event-cadence draws
        std::uint32_t direction = kDirectionConstant;       // random directions
        std::uint32_t stepFx = kStepFxConstant;             // StepFX probabilities and stack choices

        bool operator== (const RandomStates&) const = default;
    };

    // The clock settings a pattern's Clock Bank pushes in.
    struct ClockSettings
    {
        int tempo = 120;         // BPM 40..200; used for milliseconds
        int subdivision = 3;     // Step-mode resolution index 1..10
        float noteLength = 1.0f; // global gate fraction 0.1..1
        int clockMultiplier = 1; // 1, 2, 4 or 8
        int clockReadCount = 1;
        std::array<bool, kClockReadPositions> clockReadMask = firstReadOnly();
        ClockMode clockMode = ClockMode::step;
        int lpbReads = 1;
        double lpbSpanPpq = 1.0;
        int fitStepCount = 1;
        double fitSpanPpq = 4.0;

    private:
        static std::array<bool, kClockReadPositions> firstReadOnly()
        {
            std::array<bool, kClockReadPositions> mask{};
            mask[0] = true;
            return mask;
        }
    };

    // Where the audio-block scheduler and the timer stepping stand.
    struct ClockSchedule
    {
        double nextStepPpq = 0.0;
        double freeRunningPpq = 0.0;
        bool pendingReset = false;
        bool pendingReanchor = false;
        bool loopOffTailPending = false;
        double anchorPpq = -1.0; // musical time of the note that asked for the restart; -1 none
        int clockPositionCounter = 0;
        int clockTickCounter = 0;
        std::uint32_t lastNoteId = 0; // the id of the last note a step scheduled; 0 is never given
        std::uint32_t startStamp = 0; // the model edit that asked for the last start or trigger; 0 none
    };

    // A Loop Off run that ended inside an audio block; its owner hears of it on the message thread.
    struct FinishedLoopOffRun
    {
        double endPpq = 0.0; // the start of the block in which the run ended
    };

    using PendingQueue = std::array<PendingQueueEntry, kPendingQueueSize>;
    using ResolvedNoteOffQueue = SpscEventQueue<PendingMidiEvent, kResolvedNoteOffQueueSize>;

    // The stores sized for the most an engine can have in flight while it plays (its pending queue, its resolved
    // note-off queue and its note ledger's table), four fifths of its memory. An engine that never plays does without
    // them: a bank engine takes them with its first steps.
    struct PlayingStores
    {
        std::unique_ptr<PendingQueue> pendingQueue;
        std::unique_ptr<ResolvedNoteOffQueue::Slots> resolvedNoteOffSlots;
        std::unique_ptr<MidiNoteLedger::Table> ledgerTable;

        // All three, so that a caller can allocate them away from the processor lock and hand them in under it.
        static PlayingStores allocate();
        bool empty() const
        {
            return pendingQueue == nullptr && resolvedNoteOffSlots == nullptr && ledgerTable == nullptr;
        }
    };

    enum class Stores
    {
        withEngine,    // allocated now: the engine may play at any time (a block's main engine)
        withFirstSteps // allocated when the engine is first given steps (a block's bank engines)
    };

    explicit PlaybackEngine (Stores stores = Stores::withEngine);
    ~PlaybackEngine() override;

    PlaybackEngine (const PlaybackEngine&) = delete;
    PlaybackEngine& operator= (const PlaybackEngine&) = delete;

    //==================================================================================================================
    // Callbacks: each is optional and skipped when unset.

    std::function<void (int note)> onNoteStart;      // after onNoteStartEarly; the coordinator rebuilds the pattern
    std::function<void()> onLoopOffFinished;         // a Loop Off run reached its end and stopped
    std::function<void (int note)> onNoteStartEarly; // first callback of a note start
    std::function<void (bool on, int note, int velocity)> onGlobalMatrixNote;           // out code 17 notes
    std::function<void (int lane, int value)> onInternalCc;                             // internal CC lane values
    std::function<void (bool on, int note, int velocity)> onInternalNote;               // published notes, no slot
    std::function<void (bool on, int slot, int note, int velocity)> onInternalSlotNote; // published notes with slot
    std::function<void()> onStopped;                                                    // at the end of every stop
    std::function<void()> onStepFired;                                                  // after every published step

    // Shared values the processor points the engine at; null means none.
    const double* lastNoteOnPpqSource = nullptr; // quarter-note position of the last incoming note-on
    const EditStartGate* startGate = nullptr;    // holds back starts made inside a model edit until it ends
    const int* globalTransposeSource = nullptr;  // semitones added to every output note
    const int* patternSyncSource = nullptr;      // Pattern Sync as its block published it, 0..2; else its own
    StandaloneSamplerPort* sampler = nullptr;    // the sample player, in the standalone application only
    int ccLaneSourceOffset = 0;                  // added to the lane number given to onInternalCc

    //==================================================================================================================
    // Lifecycle and configuration (message thread).

    void prepareToPlay (double sampleRate, int blockSize);
    void enableMidiOutput (bool enabled);
    bool isMidiOutputEnabled() const { return midiOutputEnabled; }

    void setInputMode (InputMode mode);
    InputMode getInputMode() const { return inputMode; }
    void setSustainMode (SustainMode mode);
    SustainMode getSustainMode() const { return sustainMode; }
    bool isTrigMode() const;

    // 0 free, 1 beat, 2 bar.
    void setPatternSyncMode (int mode);
    int getPatternSyncMode() const { return patternSyncSource != nullptr ? *patternSyncSource : patternSyncMode; }

    // The engine keeps its at-rest clock in `kept` from now on (its block's, beside its other engines' ones), which
    // takes over the values of the one it kept so far.
    void keepRestClockIn (EngineRestClock& kept);
    EngineRestClock& getRestClock() { return *restClock; }

    void setSequence (const PlaybackSequence& newSequence, bool keepPosition);
    // The same without a copy: the engine takes the steps and hands its previous sequence back in `sequenceToSwap`,
    // so that the caller frees it where it likes (after the processor lock, never on the audio thread).
    void setSequence (PlaybackSequence&& sequenceToSwap, bool keepPosition);
    const PlaybackSequence& getSequence() const { return sequence; }
    int getStepCount() const { return (int) sequence.steps.size(); }

    // The step count the compile gave with the steps, which Fit mode spreads over its span: only a compile knows it
    // (a pattern's stored settings hold none of their own), so settings pushed from the stored pattern keep it. 0
    // before the first compiled steps. Message thread, under the processor lock.
    void setCompiledStepTotal (int total) { compiledStepTotal = std::max (total, 0); }
    int getCompiledStepTotal() const { return compiledStepTotal; }

    // While the coordinator swaps in a modulated pattern, timing changes do not re-time the steps.
    void setHoldReschedule (bool hold) { holdReschedule = hold; }

    SynthEngine& getSynth() { return synth; }

    // The playing stores (message thread, under the processor lock; no audio block renders an engine without them
    // that it would need them for: an engine without steps plays nothing of its own).
    bool hasPlayingStores() const;
    // Takes from `spare` what the engine lacks; the rest stays in `spare`, for the caller to free without the lock.
    void adoptPlayingStores (PlayingStores& spare);

    //==================================================================================================================
    // Note input (message thread; triggerFromMatrix from any thread that holds the processor lock).

    void handleMidiNoteOn (int note, int velocity);
    void handleMidiNoteOff (int note);
    void updateHeldMidiVelocity (int note, int velocity);
    void triggerFromMatrix (int note, int velocity);
    // Moves the notes of a MIDI Transpose pattern built on another root onto `root` in place, without allocating: a
    // Global Matrix trigger plays its mapped note at once, before the compile for that root can arrive.
    void transposeSequenceToRoot (int root);

    // The host key (channel 1..16) whose note-on the coordinator gave this engine as its held note, so that the audio
    // thread can end what the key started at its note-off, whenever the message thread gets to route it. Message
    // thread, after the note-on; any other note-on forgets it.
    void noteHostKey (int note, int channel);
    // Audio thread, at a host note-off (note -1: all notes off on the channel; channel 0: every channel, the host
    // played on without the plug-in): when such a key drives this engine and its note-off will stop it, its notes end
    // from the next block and it fires no step until the message thread's stop or another note-on.
    void releaseForHostKey (int note, int channel);
    bool isReleasedByHostKey() const { return releasedByHostKey.load (std::memory_order_relaxed); }

    int getHeldNote() const { return heldNote; }
    int getHeldVelocity() const { return heldVelocity; }
    bool wasStartedByHeldNote() const { return startedByHeldNote; }
    // The note of the latest note-on or matrix trigger (in Trig modes, of the latest trigger), clamped to 0..127; -1
    // after a stop.
    int getCurrentTriggerNote() const;

    //==================================================================================================================
    // Transport (message thread).

    void play();
    void stop();
    void panic() { stop(); }
    // For an engine that no audio block renders again (its block leaves the list now): ends every note it sounds, as a
    // stop does, and keeps its step timer and delayed actions from playing more, but tells no one and resets nothing
    // else, so that it costs what the engine sounds. The MIDI note-offs wait among the resolved note-offs for the
    // caller to hand over; a note the engine sounds itself ends at once. Whoever heard its notes leaves with it.
    // `scratch` carries the notes out of the ledger: the caller's, so that ending many engines fills no table's worth
    // of stack for each.
    void silenceForGood (MidiNoteLedger::DrainBuffer& scratch);
    void stopPreservingTriggerPosition();
    void resetTrigCycleFromExternalStart();
    void resetStepPosition();
    void restartPatternPositionForNewRoot();
    void setCurrentStepIndex (int index);
    bool isPlaying() const { return state.playing; }
    // Plays, sounds a note, or has note-offs still to send: a stop of this engine has something to end. It only reads,
    // for a caller holding the processor lock: after the process forked (the window system asking a child process for
    // its theme), a first write to each engine's page costs a page fault, one per engine inside the exchange's hold.
    bool hasAnythingToEnd() const { return state.playing || ledger.mayHoldNotes() || resolvedNoteOffQueue.size() > 0; }
    int getCurrentNote() const { return state.lastFiredMainNote; }
    const PlaybackState& getState() const { return state; }
    const ClockSchedule& getClockSchedule() const { return schedule; }

    //==================================================================================================================
    // Trigger ring.

    bool enqueueTriggerRequest (bool restart);
    bool dequeueTriggerRequest (TriggerRequest& request);
    void clearQueuedTriggerRequests();

    //==================================================================================================================
    // Playback view.

    void broadcastStep (int note, int stepIndex, int clockPosition);
    void broadcastClockTick (int position);
    bool pollLatestPlaybackStep (std::uint32_t& lastSeen, UiPlaybackEvent& out) const;
    void addListener (PlaybackListener* listener);
    void removeListener (PlaybackListener* listener);
    const std::vector<PlaybackListener*>& getListeners() const { return listeners; }
    int getFiredStepCount() const { return firedStepCount.load(); }
    int getRowFireCount (int row) const;

    //==================================================================================================================
    // Runtime StepFX resolution and modulation snapshots.

    RuntimeScalarStepValues resolveRuntimeStepFxForCrossing (const PlaybackStep& step);
    RuntimeScalarStepValues applyRuntimeScalarModulation (RuntimeScalarStepValues values) const;
    int effectiveVelocity (const RuntimeScalarStepValues& values) const;
    float runtimeDurationOverride (const PlaybackStep& step) const;

    void setPatternRandomScalarModulation (const PatternRuntimeScalarSnapshot& snapshot);
    void setPatternEventCadenceModulation (const PatternEventCadenceSnapshot& snapshot);
    void setDurationModulationEnabled (bool enabled) { durationModulationEnabled = enabled; }
    bool isDurationModulationEnabled() const { return durationModulationEnabled; }
    std::uint64_t getPackedScalarModulation() const { return packedScalarModulation; }
    const std::array<std::uint64_t, kEventCadenceSlots>& getPackedEventCadence() const { return packedEventCadence; }
    const EventCadenceRuntime& getEventCadenceRuntime (int slot) const;

    EventCadenceResult applyPatternEventCadence (int velocity, float gate, bool ratchetHit);
    void clearPatternEventCadenceRuntime();
    void resetStepFxProbabilityRuntime();
    bool isStepFxResetPending() const { return stepFxResetPending; }

    float nextStepFxProbabilityFloat();
    bool stepFxChance (float probability);
    float nextPatternEventRandomFloat();
    int nextDirectionRandomIndex (int count);

    // Seeds the generators, so that tests and callers who need a repeatable run own the randomness.
    void setRandomStates (const RandomStates& states);
    const RandomStates& getRandomStates() const { return random; }

    //==================================================================================================================
    // Traversal and step timing.

    bool advanceTraversalAfterFiredStep (int firedIndex);
    double stepDurationMs (int stepIndex, int tick) const;
    double noteDurationMs (int tick) const;
    double dawPpqPerStepForIndex (int stepIndex, int tick) const;
    double dawPpqPerStep() const { return dawPpqPerStepForIndex (state.stepIndex, -1); }
    double rhythmScaleForTick (int tick, int rhythmMode, int swing) const;
    static double subdivisionFraction (int index);
    static double subdivisionBeats (int index);
    double subdivisionToMs (int index) const;

    void setTempo (int bpm);
    void setSubdivision (int index);
    void setResolutionRhythm (int rhythmMode, int swing);
    void setNoteLength (float fraction);
    void setClockReadMask (int count, const bool* flags);
    void setClockMode (ClockMode mode, int reads, double spanPpq, int fitCount, double fitSpanPpq);
    void setClockRateMultiplier (int multiplier);
    const ClockSettings& getClockSettings() const { return clock; }
    int getRhythm() const { return rhythm.load(); }
    int getSwingAmount() const { return swingAmount.load(); }

    //==================================================================================================================
    // Note output and pass-through.

    void noteOn (int note, int velocity, int outCode, int sourceId);
    void noteOff (int note, int outCode, int sourceId);
    void branchNoteOn (int note, int velocity, int outCode);
    void branchNoteOff (int note, int outCode);
    void noteOffMainUnlessBranching (int note, int outCode, int sourceId);
    void clearBranchNotes();
    int getBranchNoteCount (int note) const;
    void drainActiveNotes();
    int applyGlobalTransposeToNote (int note) const;
    void publishInternalNoteEvent (bool on, const MidiNoteLedger::Record& record, int velocity);
    void dispatchReleasedNote (const MidiNoteLedger::Record& record);
    void pushResolvedMidiNoteOff (int note, int channel);
    void pushMidiNoteEvent (bool on, int note, int velocity, int outCode, int sourceId, bool publish,
                            bool preTransposed);
    void pushMidiControllerEvent (int controller, int value, int outCode);
    void pushMidiPitchBendEvent (int value, int outCode);
    void controllerChange (int controller, int value, int outCode);
    void clearQueuedMidiEvents();
    void pitchBendTo (int note);
    void passthroughMidiNoteOn (int note, int velocity, int outCode, bool publish);
    void passthroughMidiNoteOff (int note, int outCode);
    void passthroughMidiPressure (int note, int pressure, int outCode);

    // The reading side of the two output queues (the audio-block scheduler).
    bool popImmediateEvent (PendingMidiEvent& event) { return immediateQueue.pop (event); }
    bool popResolvedNoteOff (PendingMidiEvent& event) { return resolvedNoteOffQueue.pop (event); }
    int getImmediateEventCount() const { return immediateQueue.size(); }
    int getResolvedNoteOffCount() const { return resolvedNoteOffQueue.size(); }
    // The sounding notes; the audio-block scheduler enters and releases the notes it sends here.
    MidiNoteLedger& getLedger() { return ledger; }
    const MidiNoteLedger& getLedger() const { return ledger; }
    int getCurrentOutCode() const { return currentOutCode; }

    //==================================================================================================================
    // The audio-block half.

    void setPlayHead (juce::AudioPlayHead* newPlayHead) { playHead = newPlayHead; }
    // Reads the play head set above; a caller that runs several engines reads it once and passes the result.
    void processBlock (juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer* midiOut);
    void processBlock (juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer* midiOut,
                       const HostBlockPosition& host);
    std::uint32_t getPendingOverflowCount() const { return pendingOverflowCount.load(); }
    std::uint64_t getPendingEventCount() const { return pendingCount; }

    // A Loop Off run that ends inside processBlock stops there, but its onStopped and onLoopOffFinished belong to
    // the message thread: the block only records the end. The owner calls this on the message thread, with the
    // processor lock held; each recorded end runs onStopped, then onLoopOffFinished. Returns how many ran.
    int dispatchFinishedLoopOffRuns();
    int getFinishedLoopOffRunCount() const { return finishedLoopOffRuns.size(); }
    // Ends that found the record full and were lost.
    std::uint32_t getDroppedFinishedLoopOffRunCount() const { return droppedFinishedLoopOffRuns.load(); }

    //==================================================================================================================
    // The standalone half: one clock tick per timer expiry.

    void advanceStep();
    bool isSteppingTimerRunning() const { return isTimerRunning(); }
    int getStepGeneration() const { return stepGeneration.load(); }
    int getBranchGeneration() const { return branchGeneration.load(); }

    // Play a fired step's notes now and on delayed actions that check `generation`; the ratchet variant takes steps
    // with two or more hits.
    void fireStandaloneNormalStep (const PlaybackStep& step, const RuntimeScalarStepValues& values, int stepIndex,
                                   double stepMs, float gate, int generation, int clockPosition);
    void fireStandaloneRatchetStep (const PlaybackStep& step, const RuntimeScalarStepValues& values, int stepIndex,
                                    double stepMs, float gate, int generation, int clockPosition);
    // One controller lane of a fired step, timed in milliseconds over a step of stepMs.
    void fireCcLane (const PlaybackStep::CcLane& lane, std::array<double, 128>& memory, double stepMs, int generation,
                     int outCode, int laneIndex);

    // Where the step timer and the delayed actions take their time from; null (the default) is the message thread's
    // own timers. The clock must outlive the engine. Set it before the engine plays: a running step timer stops.
    void setStepClock (StandaloneStepClock* newClock);
    int getSteppingTimerInterval() const;
    // The processor lock, which the step timer and every delayed action hold for their work; null means none.
    void setProcessorLock (const RecursiveLock* lock) { processorLock = lock; }
    // The generator the timer stepping draws from: Fr ratchet lengths, controller lane chances and random values.
    // Null means a fresh juce::Random for each Fr step and the shared system generator for the lanes.
    void setStandaloneRandom (juce::Random* source) { standaloneRandom = source; }

private:
    // A start or trigger asked for now: the audio thread renders it once the model edit asking for it has ended.
    void stampStart() noexcept { schedule.startStamp = startGate != nullptr ? startGate->stampForStart() : 0; }
    class DawBlockScheduler;

    void timerCallback() override;

    // The bundles the transport operations share.
    void resetPosition();
    void cutNotes();
    // What cutNotes ends, without the standalone's step timer, which only the message thread may touch.
    void cutSoundingNotes();
    bool stopsAtHeldKeyRelease() const;
    void forgetHostKey();
    void resetMailbox();
    void dispatchDrainedLedger();
    // The end of a released note on the engine's own outputs: its MIDI note-off, or its sine voice and sample.
    void endOwnSound (const MidiNoteLedger::Record& record);
    void startStandaloneStepping();
    // A note in a trigger mode: the next step plays, after a restart when Trig Refresh takes a different note.
    void triggerNextStep (int note);
    // A held note starting a stopped pattern from its first step; in the audio-block half the step lands on the
    // anchor (-1 for none).
    void startHeldPattern (double anchorPpq);
    void performStop (bool notifyStopped);
    void rescheduleAfterTimingChange();
    void pushImmediate (const PendingMidiEvent& event);
    // Whatever hands an engine at rest something to play, send or end calls this, so that no block passes it by.
    void markAwake() { restClock->awake.store (true); }
    // Sets the engine playing, and awake with it.
    void markPlaying()
    {
        state.playing = true;
        markAwake();
    }
    // Hands a controller for the internal matrix (controller 128, or any controller on the Global Matrix route) to
    // onInternalCc and drops one without MIDI output: true then, false for a controller the caller sends as MIDI.
    bool keepsControllerOffMidi (int controller, int value, int outCode);
    void sendSamplerEvent (int type, int note, int velocity);
    void soundInternalNote (int outputNote, int velocity, int outCode);
    // Without MIDI output: a note the engine sounds itself enters the ledger and sounds (a full ledger ends its
    // oldest note first); its end releases the oldest matching record.
    void startInternalNote (int sourceNote, int outputNote, int velocity, int outCode, int sourceId, bool publish);
    void endInternalNote (int sourceNote, int sourceId);
    double clockModeLengthPpq() const;
    double baseLengthPpq (int stepIndex) const;
    int fitPositionsNeeded() const;
    double rhythmFactorForStep (int stepIndex, int tick) const;
    int resolveTick (int tick) const;
    int passWindowLength() const;
    void chooseStackBank (const PlaybackStep& step, RuntimeScalarStepValues& values);

    // What every audio block and every step reads, kept together ahead of the large queues and tables below, so that
    // a block finding the engine out of the cache loads a few neighbouring lines instead of one line in each of them.
    juce::AudioPlayHead* playHead = nullptr;
    int currentOutCode = 1;
    InputMode inputMode = InputMode::fixed;
    SustainMode sustainMode = SustainMode::loopOn;
    int heldNote = -1;
    int heldVelocity = 100;
    bool startedByHeldNote = false;
    std::atomic<int> hostKeyNote{-1};
    std::atomic<int> hostKeyChannel{0};
    std::atomic<bool> releasedByHostKey{false};
    bool holdReschedule = false;
    bool durationModulationEnabled = false;
    bool stepFxResetPending = true;
    int stackRoundRobin = 0;
    std::uint64_t packedScalarModulation = 0;
    std::atomic<int> rhythm{0};
    std::atomic<int> swingAmount{55};
    // The slots a note's cadence pass reads: those with a lane, and those whose runtime an emptied slot still has to
    // clear. Every note would otherwise read all of them, a cache line each.
    std::bitset<kEventCadenceSlots> cadenceSlotsInUse;
    StepFxRunningValues sticky; // StepFX running values
    RandomStates random;
    ClockSettings clock;
    PlaybackSequence sequence;
    int compiledStepTotal = 0;

    // All that a block of an engine at rest reads (most bank engines, most blocks), side by side at the end of the
    // group, so that it loads three or four lines of the engine.
    ClockSchedule schedule;
    EngineRestClock* restClock = &ownRestClock;
    double sampleRate = 44100.0;
    std::uint64_t pendingCount = 0;
    bool midiOutputEnabled = false;
    int patternSyncMode = 0;
    // Output queues: the first two are filled on the message thread and read at the start of the next audio block;
    // the third carries ended Loop Off runs back. Every block looks at all three, mostly to find them empty.
    SpscEventQueue<PendingMidiEvent, kImmediateQueueSize> immediateQueue;
    ResolvedNoteOffQueue resolvedNoteOffQueue;
    SpscEventQueue<FinishedLoopOffRun, kFinishedRunQueueSize> finishedLoopOffRuns;
    PlaybackState state; // its controller memory, read only by lane steps, comes last

    // Playback mailbox, written by whichever thread fires steps and polled by the editor.
    std::array<std::atomic<int>, 6> uiMailbox;
    std::atomic<int> uiMailboxKind{0};
    std::atomic<std::uint32_t> uiSequence{0};
    std::atomic<int> firedStepCount{0};
    std::array<std::atomic<int>, kRowFireCounters> rowFireCounts;

    // The sounding notes, every step's note-offs and note-ons look here; its head sits right after the mailbox a step
    // writes anyway, on the same page, ahead of the large pending queue.
    MidiNoteLedger ledger;

    // Runtime modulation: read only by the slots marked in cadenceSlotsInUse, so it stays out of the way above.
    std::array<std::uint64_t, kEventCadenceSlots> packedEventCadence{};
    std::array<EventCadenceRuntime, kEventCadenceSlots> eventCadenceRuntime{};
    ModMatrixRow cadenceLaneRow; // the lane description handed to a cadence lane, filled per slot

    std::unique_ptr<PendingQueue> pendingQueue;
    std::atomic<std::uint32_t> pendingOverflowCount{0};
    std::atomic<std::uint32_t> droppedFinishedLoopOffRuns{0};

    SynthEngine synth;
    BoundedMpmcQueue<TriggerRequest, (std::size_t) kTriggerRingSize> triggerRing;
    std::atomic<int> lastTriggerNote{-1};

    // Scheduling.
    std::atomic<int> stepGeneration{0};
    std::atomic<int> branchGeneration{0};
    std::array<int, 128> branchNoteCounts{};

    std::vector<PlaybackListener*> listeners;

    //==================================================================================================================
    // The standalone half's timing (PlaybackEngineStandalone.cpp).

    // These hide juce::Timer's own, so that every use of the step timer goes through the step clock when one is set.
    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const;
    void runStepTimerTick();

    // Which generation a delayed action checks: a step's actions end with the next step or a stop, echoes only with
    // a stop, a restart or clearBranchNotes.
    enum class ActionGuard
    {
        step,
        branch
    };

    // Runs the action after delayMs, only while the engine lives and the guarded generation still equals the given
    // one, with the processor lock held. A delay of 0 or less runs it at once.
    void runAfterDelay (int delayMs, ActionGuard guard, int generation, std::function<void()> action);
    void endPreviousStackNotes();
    void rearmStepTimer (double intervalMs);
    void finishLoopOffRun();
    void scheduleGlide (int fromNote, int toNote, int portamento, double stepMs, int velocity, int generation);
    void applyGlideUpdate (int bend, int fromNote, int toNote, int velocity, bool lastUpdate);

    // Notes played by the delayed actions (PlaybackEngineStandaloneNotes.cpp).
    struct StepChordNotes
    {
        std::array<int, 16> notes{};
        std::array<int, 16> sourceIds{};
        int count = 0;
    };

    void endStepNote (int note, int sourceId, bool isMain);
    void endStepChord (int mainNote, int mainSourceId, const StepChordNotes& stackNotes);
    void playRatchetHit (int note, int velocity, bool isMain);
    void playSingleNote (int note, int velocity);
    void appendFiredStackNote (int note);
    void playEntranceOnce (int note, int offsetMs, int velocity, float gate, double stepMs, int generation);
    void scheduleRatchetHit (int note, int onsetMs, int velocity, double lengthMs, bool isMain, int generation);
    void scheduleEcho (int note, int onsetMs, int velocity, int lengthMs, int outCode, int generation);
    void fireDelayRatchets (const PlaybackStep& step, const RuntimeScalarStepValues& values, int hits, double stepMs,
                            float gate, int generation);
    double nextStandaloneUnit (juce::Random& stepRandom);
    float nextLaneUnit();

    StandaloneStepClock* stepClock = nullptr;
    // The note a glide still in flight came from: it sounds until the glide lands, or until the next step or a stop
    // ends it when the glide never lands. -1 none.
    int glideSourceNote = -1;
    const RecursiveLock* processorLock = nullptr;
    juce::Random* standaloneRandom = nullptr;
    // Delayed actions hold a weak reference to this: once the engine is gone they do nothing.
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool> (true);
    // The at-rest clock of an engine on its own; an engine of a block keeps its block's one instead.
    EngineRestClock ownRestClock;
};
