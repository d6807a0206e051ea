/*
 * Plays one sequence: keeps the position in it and the note that drives it, and steps it with its
 * own timer or leaves that to the block scheduler. Notes arrive through handleMidiNoteOn and
 * triggerFromMatrix; with MIDI output enabled they set schedule flags or queue a trigger request,
 * otherwise the first step fires at once. Sounding notes are in the ledger, which a cut drains to
 * release them. Before steps can play, the engine needs its pending queue, note-off slots and
 * ledger table, handed in by adoptPlayingStores or allocated in setSequence. Fired steps are
 * published through a mailbox of atomics that the view polls.
 */
#include "playback/PlaybackEngine.h"

#include <algorithm>

namespace
{
// Folds both halves of the tick count into 32 bits. The result is never 0, since a mix that comes
// out as 0 is replaced by the constant.
std::uint32_t directionSeedFromClock()
{
    const auto ticks = (std::uint64_t) juce::Time::getHighResolutionTicks();
    const auto seed = 0x243F6A88u ^ (std::uint32_t) (ticks & 0xFFFFFFFFu) ^ (std::uint32_t) (ticks >> 32);
    return seed != 0 ? seed : 0x243F6A88u;
}
} // namespace

PlaybackEngine::PlaybackState::PlaybackState()
{
    // Room is reserved up front, so adding up to kMaxFiredStackNotes notes needs no allocation
    // while playing.
    lastFiredStackNotes.reserve ((size_t) kMaxFiredStackNotes);
    resetCcMemory();
}

void PlaybackEngine::PlaybackState::resetCcMemory()
{
    // -1 marks a lane without an earlier value to glide from.
    for (auto& lane : ccLastValues)
        lane.fill (-1.0);
}

// An engine built without stores is small but cannot play yet; it gets them through
// adoptPlayingStores or with its first sequence that has steps.
PlaybackEngine::PlaybackEngine (Stores stores)
    : resolvedNoteOffQueue (stores == Stores::withEngine), ledger (stores == Stores::withEngine)
{
    if (stores == Stores::withEngine)
        pendingQueue = std::make_unique<PendingQueue>();

    for (auto& value : uiMailbox)
        value.store (-1, std::memory_order_relaxed);
    for (auto& count : rowFireCounts)
        count.store (0, std::memory_order_relaxed);

    random.direction = directionSeedFromClock();
}

PlaybackEngine::~PlaybackEngine()
{
    // The timer stops first, so that no callback runs while the members it uses go away.
    stopTimer();
    ++stepGeneration;
    ++branchGeneration;
}

//======================================================================================================================
// Lifecycle and configuration

void PlaybackEngine::prepareToPlay (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // Goes through the pointer because the clock may be one handed in by keepRestClockIn.
    restClock->setSampleRate (newSampleRate);
    synth.prepareToPlay (newSampleRate, blockSize);
}

// Touches no engine, so it can run before the engine is locked; adoptPlayingStores then merely
// moves pointers.
PlaybackEngine::PlayingStores PlaybackEngine::PlayingStores::allocate()
{
    PlayingStores stores;
    stores.pendingQueue = std::make_unique<PendingQueue>();
    stores.resolvedNoteOffSlots = std::make_unique<ResolvedNoteOffQueue::Slots>();
    stores.ledgerTable = std::make_unique<MidiNoteLedger::Table>();
    return stores;
}

bool PlaybackEngine::hasPlayingStores() const
{
    return pendingQueue != nullptr && resolvedNoteOffQueue.hasSlots() && ledger.hasTable();
}

void PlaybackEngine::adoptPlayingStores (PlayingStores& spare)
{
    // Takes a queue only if the engine has none, and otherwise leaves the spare with the caller.
    // The count restarts at 0 because nothing in the new queue is waiting yet.
    if (pendingQueue == nullptr && spare.pendingQueue != nullptr)
    {
        pendingQueue = std::move (spare.pendingQueue);
        pendingCount = 0;
    }
    resolvedNoteOffQueue.adoptSlots (spare.resolvedNoteOffSlots);
    ledger.adoptTable (spare.ledgerTable);
}

void PlaybackEngine::enableMidiOutput (bool enabled)
{
    midiOutputEnabled = enabled;
    markAwake(); // what the standalone half left sounding is the block scheduler's to end now
}

void PlaybackEngine::keepRestClockIn (EngineRestClock& kept)
{
    // The state is copied across before the pointer is switched, so the engine carries on from the
    // same clock state. It keeps the address of the given clock, which must therefore live as long
    // as the engine uses it.
    kept.awake.store (restClock->awake.load());
    kept.lastHostPlaying = restClock->lastHostPlaying;
    kept.previousBlockEndKnown = restClock->previousBlockEndKnown;
    kept.previousBlockEndPpq = restClock->previousBlockEndPpq;
    kept.sampleRate = restClock->sampleRate;
    restClock = &kept;
}

// In these modes a note moves the pattern on by one step, instead of starting a run that goes on
// by itself.
[[gnu::hot]] bool PlaybackEngine::isTrigMode() const
{
    return sustainMode == SustainMode::trigRefresh || sustainMode == SustainMode::trigCycle ||
           sustainMode == SustainMode::trigFree;
}

void PlaybackEngine::setInputMode (InputMode mode)
{
    if (mode == inputMode)
        return;

    if (state.playing)
        stop();

    inputMode = mode;
}

void PlaybackEngine::setSustainMode (SustainMode mode)
{
    if (mode == sustainMode)
        return;

    const bool wasTrig = isTrigMode();
    const bool becomesTrig =
        mode == SustainMode::trigRefresh || mode == SustainMode::trigCycle || mode == SustainMode::trigFree;
    // A change between two modes outside the Trig group lets the pattern play on. Entering,
    // leaving or switching among the Trig modes stops it, as the way the position advances
    // changes.
    if (state.playing && (wasTrig || becomesTrig))
        stop();

    sustainMode = mode;
}

[[gnu::hot]] void PlaybackEngine::setPatternSyncMode (int mode)
{
    // Anything below 0 counts as 0 and anything above 1 as 2, so -3 gives 0 and 7 gives 2.
    patternSyncMode = mode <= 0 ? 0 : (mode == 1 ? 1 : 2);
}

void PlaybackEngine::setSequence (const PlaybackSequence& newSequence, bool keepPosition)
{
    // The other overload swaps its argument away, so it is given a copy and the caller's sequence
    // stays whole.
    auto copy = newSequence;
    setSequence (std::move (copy), keepPosition);
}

void PlaybackEngine::setSequence (PlaybackSequence&& newSequence, bool keepPosition)
{
    // Steps can play, so the engine needs its stores from now on. Callers that can hand them in allocated without
    // the lock do so first (adoptPlayingStores); this is for the others.
    if (!newSequence.steps.empty() && !hasPlayingStores())
    {
        auto stores = PlayingStores::allocate();
        adoptPlayingStores (stores);
    }

    // A hot swap keeps the position and the sounding notes. Trig modes take this way even for an
    // empty sequence; elsewhere an empty one goes through the full reset below.
    const bool hotSwap = (keepPosition && !newSequence.steps.empty()) || isTrigMode();

    if (hotSwap)
    {
        // The swap leaves the old sequence in the caller's object, so its memory is freed there
        // and not in this call.
        std::swap (sequence, newSequence);
        const int stepCount = getStepCount();
        if (stepCount > 0)
        {
            const int window = passWindowLength();
            // Wraps instead of starting over: step 10 becomes step 2 when the new sequence has 8
            // steps.
            if (state.stepIndex >= stepCount)
                state.stepIndex %= stepCount;
            if (state.passStepCount >= window)
                state.passStepCount %= window;
        }
        return;
    }

    // Remembered because a playing engine restarts with the new sequence. Its notes are ended here
    // without stop(), so onStopped is not called.
    const bool wasPlaying = state.playing;
    if (wasPlaying)
    {
        stopTimer();
        dispatchDrainedLedger();
        state.lastFiredStackNotes.clear();
        ++branchGeneration;
        branchNoteCounts.fill (0);
    }
    else
    {
        clearBranchNotes();
    }

    ++stepGeneration;
    // Drops the events still waiting from the old sequence.
    pendingCount = 0;
    schedule.loopOffTailPending = false;
    std::swap (sequence, newSequence);
    stepFxResetPending = true;
    state.stepIndex = 0;
    state.lastFiredMainNote = -1;
    state.passStepCount = 0;
    state.directionReadCount = 0;
    state.lastFiredStepIndex = -1;
    state.resetCcMemory();
    state.lastFiredStackNotes.clear();

    if (!wasPlaying || sequence.steps.empty())
    {
        resetMailbox();
        state.playing = false;
        return;
    }

    if (midiOutputEnabled)
    {
        markPlaying();
        // Only flags are set; the scheduler makes the actual start. An anchor of -1 means that no
        // note-on time is given.
        schedule.pendingReset = true;
        stampStart();
        schedule.anchorPpq = -1.0;
    }
    else if (inputMode == InputMode::midiTranspose)
    {
        // play() refuses any input but fixed, so a MIDI Transpose pattern is restarted by hand
        // here.
        markPlaying();
        schedule.clockPositionCounter = 0;
        schedule.clockTickCounter = 0;
        startStandaloneStepping();
    }
    else
    {
        play();
    }
}

//======================================================================================================================
// Note input

void PlaybackEngine::handleMidiNoteOn (int note, int velocity)
{
    // Worked out before heldNote is overwritten, as it asks whether an earlier key is still down.
    const bool legato = heldNote >= 0 && state.playing && inputMode == InputMode::midiTranspose && !isTrigMode();

    // The new note may not come from a host key; a caller that knows it does reports it afterwards
    // with noteHostKey.
    forgetHostKey();
    heldNote = note;
    heldVelocity = std::clamp (velocity, 1, 127);

    // The callbacks come after heldNote is set and before the steps are looked at, because they
    // may replace the sequence for the new root.
    if (onNoteStartEarly)
        onNoteStartEarly (note);
    if (onNoteStart)
        onNoteStart (note);

    if (isTrigMode())
    {
        if (!sequence.steps.empty())
            triggerNextStep (note);
        return;
    }
    // The key the Global Matrix routes this engine's notes by, whatever note its pattern plays from it.
    lastTriggerNote.store (note);

    // -1 if no source for the note-on time has been set.
    const auto anchorOfThisNote = [this] { return lastNoteOnPpqSource != nullptr ? *lastNoteOnPpqSource : -1.0; };

    if (inputMode == InputMode::midiTranspose)
    {
        // The running pattern keeps its place and its sounding notes. With 60 held, pressing 64
        // makes 64 the held note: releasing 60 is then ignored, and releasing 64 stops the
        // pattern.
        if (legato)
            return;

        // The old notes are ended before the position goes back, so none is left sounding from the
        // earlier run.
        cutNotes();
        state.lastFiredMainNote = -1;
        state.resetCcMemory();
        resetPosition();
        markPlaying();

        if (midiOutputEnabled)
        {
            schedule.pendingReset = true;
            stampStart();
            schedule.anchorPpq = anchorOfThisNote();
        }
        else if (!sequence.steps.empty())
        {
            startStandaloneStepping();
        }
        return;
    }

    // Fixed input never cuts notes on a new note.
    if (state.playing)
        return;

    startHeldPattern (anchorOfThisNote());
}

void PlaybackEngine::handleMidiNoteOff (int note)
{
    // Just the newest note counts; the release of a key that another has replaced does nothing.
    if (note != heldNote)
        return;

    heldNote = -1;

    // A Trig mode keeps its position between notes, so the next one goes on from there. The held
    // note is cleared all the same.
    if (isTrigMode())
        return;

    if (inputMode == InputMode::midiTranspose || sustainMode == SustainMode::loopOff)
    {
        stop();
        return;
    }

    // A looping pattern with fixed input ends with the key only if a key started it; one started
    // by play() runs on.
    if (startedByHeldNote)
    {
        stop();
        startedByHeldNote = false;
    }
}

// Has to give the same answer as the branches of handleMidiNoteOff: releaseForHostKey relies on it
// to silence just those engines that the coming note-off will stop.
bool PlaybackEngine::stopsAtHeldKeyRelease() const
{
    if (isTrigMode())
        return false;
    return inputMode == InputMode::midiTranspose || sustainMode == SustainMode::loopOff || startedByHeldNote;
}

void PlaybackEngine::noteHostKey (int note, int channel)
{
    // Refused unless the engine already holds this note, so the call belongs after the note-on or
    // trigger.
    if (channel < 1 || channel > 16 || note != heldNote)
        return;
    hostKeyChannel.store (channel, std::memory_order_relaxed);
    hostKeyNote.store (note, std::memory_order_relaxed);
}

void PlaybackEngine::forgetHostKey()
{
    // With the note at -1 the stored channel no longer matters, as releaseForHostKey looks at the
    // note first.
    hostKeyNote.store (-1, std::memory_order_relaxed);
    releasedByHostKey.store (false, std::memory_order_relaxed);
}

// A negative note stands for any key, and a channel of 0 or less for any channel: note -1 with
// channel 2 releases whichever key came in on channel 2.
void PlaybackEngine::releaseForHostKey (int note, int channel)
{
    const int key = hostKeyNote.load (std::memory_order_relaxed);
    if (key < 0 || (note >= 0 && key != note) ||
        (channel > 0 && hostKeyChannel.load (std::memory_order_relaxed) != channel))
        return;
    // Only an engine a host key drives, whose release the message thread's note-off will turn into a stop: the notes
    // that stop would end end now, and the engine steps no more meanwhile. The stop itself (its resets and callbacks)
    // stays the message thread's.
    hostKeyNote.store (-1, std::memory_order_relaxed);
    if (!state.playing || !stopsAtHeldKeyRelease())
        return;
    // Not cutNotes, which would also stop the timer; that is left to the stop on the message
    // thread.
    cutSoundingNotes();
    // Stays set until forgetHostKey clears it, at the stop or at the next note.
    releasedByHostKey.store (true, std::memory_order_relaxed);
}

void PlaybackEngine::updateHeldMidiVelocity (int note, int velocity)
{
    // The test for 0 or more keeps a note of -1 from matching an engine that holds nothing.
    if (note >= 0 && note == heldNote)
        heldVelocity = std::clamp (velocity, 1, 127);
}

void PlaybackEngine::transposeSequenceToRoot (int root)
{
    // A negative root means the sequence was not built on one, so there is nothing to measure a
    // shift from.
    const int builtOn = sequence.transposeRoot;
    if (builtOn < 0 || root < 0 || root == builtOn)
        return;
    // The audio thread walks no more than a pattern's worth of steps: a longer sequence keeps its notes until the
    // compile for the new root replaces it.
    constexpr int mostStepsMoved = 2048;
    if ((int) sequence.steps.size() > mostStepsMoved)
        return;
    // Recorded even if no note moves, so that the next shift is measured from here. Going from 110
    // to 115 changes only this field, because both are limited to 108 below.
    sequence.transposeRoot = std::min (root, 127);

    // The compiler starts a MIDI Transpose pattern on the root within the keyboard and keeps its notes there.
    constexpr int lowest = 21, highest = 108;
    const int shift = std::clamp (root, lowest, highest) - std::clamp (builtOn, lowest, highest);
    if (shift == 0)
        return;
    const auto moved = [shift] (int note)
    {
        // Negative notes are markers, not pitches, and must not be shifted into the keyboard.
        if (note < 0)
            return note;
        note += shift;
        // Folds by octaves to keep the pitch class: 105 moved up by 7 is 112, which becomes 100.
        // The range is wider than an octave, so folding down cannot fall below its lower end.
        while (note > highest)
            note -= 12;
        while (note < lowest)
            note += 12;
        return note;
    };
    for (auto& step : sequence.steps)
    {
        step.note = moved (step.note);
        for (auto& note : step.stackNotes)
            note = moved (note);
        for (auto& bank : step.stackBankNotes)
            for (int k = 0; k < std::clamp (bank.count, 0, StackBankNotes::kMaxNotes); ++k)
                bank.notes[(size_t) k] = moved (bank.notes[(size_t) k]);
    }
}

// Unlike handleMidiNoteOn it does not call onNoteStartEarly or onNoteStart, so the caller sees to
// the rebuild of the pattern for the new note.
void PlaybackEngine::triggerFromMatrix (int note, int velocity)
{
    forgetHostKey();
    // The pattern plays from the note it was given, even before it is compiled for it.
    transposeSequenceToRoot (note);

    // Set even for an empty sequence, so a later note-off still finds its note.
    heldNote = note;
    heldVelocity = std::clamp (velocity, 1, 127);

    if (sequence.steps.empty())
        return;

    if (isTrigMode())
    {
        triggerNextStep (note);
        return;
    }
    lastTriggerNote.store (note);

    // A trigger never cuts sounding notes and never restarts a running pattern.
    if (state.playing)
        return;

    startHeldPattern (-1.0);
}

void PlaybackEngine::triggerNextStep (int note)
{
    // Swaps in the new note and gets the old one in a single step. In Trig Refresh the notes 60,
    // 60, 64 restart at 64 only: the first has no predecessor and the second repeats it.
    const int previousTrigger = lastTriggerNote.exchange (note);
    const bool restart = sustainMode == SustainMode::trigRefresh && previousTrigger >= 0 && previousTrigger != note;

    markPlaying();
    // A shorter sequence may have left the index past the end.
    if (state.stepIndex >= getStepCount())
        state.stepIndex = 0;

    if (midiOutputEnabled)
    {
        // The restart travels with the request instead of being done here, so it takes effect in
        // order with the triggers already queued.
        enqueueTriggerRequest (restart);
        return;
    }

    if (restart)
        resetPosition();
    advanceStep();
}

void PlaybackEngine::startHeldPattern (double anchorPpq)
{
    // Lets the release of the key stop a looping pattern.
    startedByHeldNote = true;
    // Marked before the test for steps: an engine started while empty counts as playing, so
    // setSequence starts it as soon as steps arrive.
    markPlaying();
    resetPosition();
    if (sequence.steps.empty())
        return;

    if (midiOutputEnabled)
    {
        schedule.pendingReset = true;
        stampStart();
        schedule.anchorPpq = anchorPpq;
    }
    else
    {
        startStandaloneStepping();
    }
}

int PlaybackEngine::getCurrentTriggerNote() const
{
    const int note = lastTriggerNote.load();
    return note < 0 ? -1 : std::min (note, 127);
}

//======================================================================================================================
// Transport

void PlaybackEngine::play()
{
    // MIDI Transpose needs a note for its root and the Trig modes need one for each step, so
    // neither can be started without a key.
    if (inputMode != InputMode::fixed || sequence.steps.empty() || isTrigMode())
        return;

    // The release of a key no longer ends this run, except in loopOff, where handleMidiNoteOff
    // stops in either case.
    startedByHeldNote = false;
    schedule.loopOffTailPending = false;
    clearBranchNotes();
    markPlaying();
    resetPosition();
    state.resetCcMemory();
    schedule.nextStepPpq = 0.0;

    if (midiOutputEnabled)
    {
        schedule.pendingReset = true;
        stampStart();
        schedule.anchorPpq = -1.0;
    }
    else
    {
        startStandaloneStepping();
    }
}

void PlaybackEngine::stop()
{
    performStop (true);
}

// Leaves heldNote and startedByHeldNote as they are; a caller that wants the key forgotten too has
// to clear them.
void PlaybackEngine::performStop (bool notifyStopped)
{
    forgetHostKey();
    schedule.clockPositionCounter = 0;
    schedule.clockTickCounter = 0;
    cutNotes();
    ++branchGeneration;
    branchNoteCounts.fill (0); // their notes were in the ledger

    state.playing = false;
    state.stepIndex = 0;
    stepFxResetPending = true;
    state.directionReadCount = 0;
    state.lastFiredStepIndex = -1;
    state.lastFiredMainNote = -1;
    state.passStepCount = 0;
    state.resetCcMemory();

    schedule.nextStepPpq = 0.0;
    schedule.freeRunningPpq = 0.0;
    schedule.pendingReset = false;
    schedule.pendingReanchor = false;
    schedule.anchorPpq = -1.0;
    schedule.loopOffTailPending = false;

    // A trigger queued before the stop would otherwise move the pattern on after it.
    clearQueuedTriggerRequests();
    clearPatternEventCadenceRuntime();
    lastTriggerNote.store (-1);
    resetMailbox();

    // Called last, when the reset is complete, so a callback that starts the engine again is not
    // undone.
    if (notifyStopped && onStopped)
        onStopped();
}

// Ends the notes but keeps a Trig pattern's place. With Trig Refresh at step 3 after note 60,
// another 60 goes on with step 3, while 64 restarts the pattern.
void PlaybackEngine::stopPreservingTriggerPosition()
{
    if (!isTrigMode())
    {
        stop();
        return;
    }

    // Everything that stop() resets and the next trigger needs is saved here and put back
    // afterwards.
    const int stepIndex = state.stepIndex;
    const int passStepCount = state.passStepCount;
    const auto directionReadCount = state.directionReadCount;
    const int triggerNote = lastTriggerNote.load();
    const auto runningValues = sticky;
    const int roundRobin = stackRoundRobin;
    const bool resetPending = stepFxResetPending;

    stop();

    state.stepIndex = stepIndex;
    state.passStepCount = passStepCount;
    state.directionReadCount = directionReadCount;
    lastTriggerNote.store (triggerNote);
    sticky = runningValues;
    stackRoundRobin = roundRobin;
    stepFxResetPending = resetPending;
}

void PlaybackEngine::resetTrigCycleFromExternalStart()
{
    if (sustainMode != SustainMode::trigCycle)
        return;

    // Stops without calling onStopped. Clearing the held note below makes a late note-off for it
    // do nothing.
    performStop (false);
    heldNote = -1;
    startedByHeldNote = false;
}

void PlaybackEngine::resetStepPosition()
{
    // A pattern in loopOn goes back to its first step and plays on; in the other modes the reset
    // is a full stop.
    if (sustainMode != SustainMode::loopOn)
    {
        stop();
        return;
    }

    resetPosition();
    schedule.loopOffTailPending = false;
}

void PlaybackEngine::restartPatternPositionForNewRoot()
{
    // Trig modes keep their place, as their position belongs to the row of triggers and not to the
    // root.
    if (state.playing && !isTrigMode())
        resetPosition();
}

void PlaybackEngine::setCurrentStepIndex (int index)
{
    if (sequence.steps.empty())
        return;

    // An index outside the sequence is moved to its nearest end, and the pass is counted anew from
    // the chosen step.
    state.stepIndex = std::clamp (index, 0, getStepCount() - 1);
    stepFxResetPending = true;
    state.passStepCount = 0;
    state.directionReadCount = 0;
    state.lastFiredStepIndex = -1;
    state.resetCcMemory();
}

// Every restart of the position also forgets where the controller lanes ended: the first step after it never
// glides.
void PlaybackEngine::resetPosition()
{
    // Does not end sounding notes or change whether the engine plays; a caller that needs silence
    // cuts the notes first.
    state.stepIndex = 0;
    stepFxResetPending = true;
    state.passStepCount = 0;
    state.directionReadCount = 0;
    state.lastFiredStepIndex = -1;
    state.resetCcMemory();
    schedule.clockPositionCounter = 0;
    schedule.clockTickCounter = 0;
}

void PlaybackEngine::cutNotes()
{
    stopTimer();
    cutSoundingNotes();
}

void PlaybackEngine::cutSoundingNotes()
{
    // Waiting events are dropped first. A release among them is not missed, because the ledger
    // then supplies one for what still sounds.
    ++stepGeneration;
    immediateQueue.clear();
    pendingCount = 0;
    dispatchDrainedLedger();
    state.lastFiredStackNotes.clear();
}

void PlaybackEngine::dispatchDrainedLedger()
{
    glideSourceNote = -1; // ended with the rest
    MidiNoteLedger::DrainBuffer drained;
    // The notes are taken out into a local buffer first, so the ledger is not being walked while
    // the releases are dispatched.
    const int count = ledger.drain (drained);
    for (int index = 0; index < count; ++index)
        dispatchReleasedNote (drained[(size_t) index]);
}

// The caller lends the buffer, whose old contents are overwritten. No stop callback is made and
// the mailbox is left as it is.
void PlaybackEngine::silenceForGood (MidiNoteLedger::DrainBuffer& scratch)
{
    // The plug-in's engines never run the step timer: asked first, the timers' shared lock stays out of the caller's
    // hold.
    if (isTimerRunning())
        stopTimer();
    ++stepGeneration;
    ++branchGeneration;
    state.playing = false;
    glideSourceNote = -1;

    // Published notes and the Global Matrix route's reached only patterns that leave with this one: the sound ends.
    const int count = ledger.drain (scratch);
    for (int index = 0; index < count; ++index)
        endOwnSound (scratch[(size_t) index]);
}

void PlaybackEngine::startStandaloneStepping()
{
    advanceStep();

    // The first step may itself have ended the pattern, in which case no timer must start.
    if (!state.playing || sustainMode == SustainMode::loopOff)
        return;

    // The tick before the present counter, but at least 0: counters 0 and 1 give 0, and 4 gives 3.
    const int tick = schedule.clockTickCounter < 2 ? 0 : schedule.clockTickCounter - 1;
    const int interval = (int) stepDurationMs (state.lastFiredStepIndex, tick);
    // The cast drops fractions, so a very short step could come out as 0; the timer gets at least
    // 1 ms.
    startTimer (interval < 2 ? 1 : interval);
}

//======================================================================================================================
// Trigger ring

bool PlaybackEngine::enqueueTriggerRequest (bool restart)
{
    stampStart();
    return triggerRing.push (TriggerRequest{restart});
}

bool PlaybackEngine::dequeueTriggerRequest (TriggerRequest& request)
{
    return triggerRing.pop (request);
}

void PlaybackEngine::clearQueuedTriggerRequests()
{
    triggerRing.clear();
}

//======================================================================================================================
// Playback view

[[gnu::hot]] void PlaybackEngine::broadcastStep (int note, int stepIndex, int clockPosition)
{
    // A negative stepIndex publishes the note without a step: the step fields stay at -1 and
    // neither the counters nor onStepFired are reached.
    int stepFxPosition = -1;
    int stepFxRow = -1;
    int alternateIndex = -1;

    const bool validStep = stepIndex >= 0 && stepIndex < getStepCount();
    if (validStep)
    {
        const auto& step = sequence.steps[(size_t) stepIndex];
        stepFxPosition = step.stepFxPosition >= 0 ? step.stepFxPosition : stepIndex;
        stepFxRow = step.stepFxRow;
        alternateIndex = std::clamp (step.alternateIndex, 1, 4);
        // Derives a missing clock position from the step: step 9 with 4 clock reads gives 1. The
        // lower limit of 1 avoids a division by zero.
        if (clockPosition < 0)
            clockPosition = stepIndex % std::max (clock.clockReadCount, 1);
    }

    uiMailbox[0].store (note, std::memory_order_relaxed);
    uiMailbox[1].store (stepIndex, std::memory_order_relaxed);
    uiMailbox[2].store (stepFxPosition, std::memory_order_relaxed);
    uiMailbox[3].store (stepFxRow, std::memory_order_relaxed);
    uiMailbox[4].store (alternateIndex, std::memory_order_relaxed);
    uiMailbox[5].store (clockPosition, std::memory_order_relaxed);
    uiMailboxKind.store (stepIndex >= 0 ? 1 : 0, std::memory_order_relaxed);
    // Raised after the values are stored. Its release order, paired with the acquire in
    // pollLatestPlaybackStep, lets a reader that sees the new number see these values too.
    uiSequence.fetch_add (1, std::memory_order_acq_rel);

    if (stepIndex < 0)
        return;

    // The mailbox holds just the latest event, so these counters are what still shows steps fired
    // between two polls.
    firedStepCount.fetch_add (1);
    if (stepFxPosition >= 0 && stepFxPosition < kRowFireCounters)
        rowFireCounts[(size_t) stepFxPosition].fetch_add (1);

    if (onStepFired)
        onStepFired();
}

void PlaybackEngine::broadcastClockTick (int position)
{
    const int clockPosition = std::clamp (position, 0, std::max (clock.clockReadCount, 1) - 1);
    // Only the clock position changes; the other slots keep the last step, and kind 2 tells the
    // reader so.
    uiMailbox[5].store (clockPosition, std::memory_order_relaxed);
    uiMailboxKind.store (2, std::memory_order_relaxed);
    uiSequence.fetch_add (1, std::memory_order_acq_rel);
}

bool PlaybackEngine::pollLatestPlaybackStep (std::uint32_t& lastSeen, UiPlaybackEvent& out) const
{
    // Read before the values: if another event is published during the copying, its number differs
    // from lastSeen and the next poll picks it up. Each reader has its own lastSeen, so readers do
    // not take events from one another.
    const auto sequenceNumber = uiSequence.load (std::memory_order_acquire);
    if (sequenceNumber == lastSeen)
        return false;

    out.kind = uiMailboxKind.load (std::memory_order_relaxed);
    out.note = uiMailbox[0].load (std::memory_order_relaxed);
    out.stepIndex = uiMailbox[1].load (std::memory_order_relaxed);
    out.stepFxPosition = uiMailbox[2].load (std::memory_order_relaxed);
    out.stepFxRow = uiMailbox[3].load (std::memory_order_relaxed);
    out.alternateIndex = uiMailbox[4].load (std::memory_order_relaxed);
    out.clockPosition = uiMailbox[5].load (std::memory_order_relaxed);
    lastSeen = sequenceNumber;
    return true;
}

void PlaybackEngine::resetMailbox()
{
    for (auto& value : uiMailbox)
        value.store (-1, std::memory_order_relaxed);
    uiMailboxKind.store (0, std::memory_order_relaxed);
    // The number goes up here as well, so that pollers notice the cleared view. The fire counters
    // are not reset.
    uiSequence.fetch_add (1, std::memory_order_acq_rel);
}

void PlaybackEngine::addListener (PlaybackListener* listener)
{
    // A second entry for the same listener is refused. The bare pointer is stored, so a listener
    // has to be removed before it is destroyed.
    if (listener == nullptr || std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
        return;

    listeners.push_back (listener);
}

void PlaybackEngine::removeListener (PlaybackListener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

int PlaybackEngine::getRowFireCount (int row) const
{
    // Rows without a counter read as 0, matching broadcastStep, which does not count them.
    return row >= 0 && row < kRowFireCounters ? rowFireCounts[(size_t) row].load() : 0;
}
