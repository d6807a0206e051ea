#include "playback/DawBlockScheduler.h"
#include "playback/PatternSyncGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kMaxTriggersPerBlock = 256;

bool isLoopMode (PlaybackEngine::SustainMode mode)
{
    return mode == PlaybackEngine::SustainMode::loopOn || mode == PlaybackEngine::SustainMode::loopOff;
}
} // namespace

[[gnu::hot]] void PlaybackEngine::processBlock (juce::AudioBuffer<float>& buffer, int numSamples,
                                                juce::MidiBuffer* midiOut)
{
    processBlock (buffer, numSamples, midiOut,
                  midiOutputEnabled ? HostBlockPosition::read (playHead) : HostBlockPosition{});
}

[[gnu::hot]] void PlaybackEngine::processBlock (juce::AudioBuffer<float>& buffer, int numSamples,
                                                juce::MidiBuffer* midiOut, const HostBlockPosition& host)
{
    if (!midiOutputEnabled)
    {
        const int samples = juce::jmin (numSamples, buffer.getNumSamples());
        if (samples > 0)
            synth.renderNextBlock (buffer, 0, samples);
        return;
    }

    if (numSamples <= 0 || midiOut == nullptr)
        return;
    // A start made inside a model edit still open waits for it, to start with what the edit starts after it.
    if (startGate != nullptr && startGate->holds (schedule.startStamp)) [[unlikely]]
        return;

    DawBlockScheduler scheduler (*this, numSamples, *midiOut, host);
    scheduler.run();
}

int PlaybackEngine::dispatchFinishedLoopOffRuns()
{
    int dispatched = 0;
    FinishedLoopOffRun run;
    while (finishedLoopOffRuns.pop (run))
    {
        ++dispatched;
        if (onStopped)
            onStopped();
        if (onLoopOffFinished)
            onLoopOffFinished();
    }
    return dispatched;
}

//======================================================================================================================

[[gnu::hot]] PlaybackEngine::DawBlockScheduler::DawBlockScheduler (PlaybackEngine& engineToRender, int samples,
                                                                   juce::MidiBuffer& midi,
                                                                   const HostBlockPosition& hostPosition)
    : engine (engineToRender), numSamples (samples), midiOut (midi), host (hostPosition)
{
    hostPlaying = host.playing;
    if (hostPlaying)
    {
        bpm = host.bpm > 0.0 ? host.bpm : (double) engine.clock.tempo;
        blockStartPpq = host.ppqPosition;
    }
    else
    {
        bpm = (double) engine.clock.tempo;
        blockStartPpq = engine.schedule.freeRunningPpq;
    }

    ppqPerSample = engine.restClock->ppqPerSample (bpm);
    blockEndPpq = blockStartPpq + numSamples * ppqPerSample;
    nextBlockDuePpq = blockStartPpq + (numSamples - 0.5) * ppqPerSample;
    renderedUpToPpq = blockStartPpq;
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::run()
{
    auto& schedule = engine.schedule;
    auto& restClock = *engine.restClock;

    const bool followsPreviousBlock = restClock.blockFollowsPreviousOne (hostPlaying, blockStartPpq, blockEndPpq);
    restClock.noteBlockEnd (hostPlaying, blockEndPpq);

    if (handleTransportEdge())
        return;

    // Only a pattern's own steps are tied to the host's position; the notes a void pattern passes through belong
    // to the player's hands and outlast a loop.
    if (hostPlaying && !followsPreviousBlock && !engine.sequence.steps.empty())
        handleHostJump();

    // Most engines are at rest most of the time (a pattern's bank engines while its first bank plays): for them the
    // block ends here, with the clock kept above and below, and the rest of the engine is left alone.
    if (!engineAtRest())
        renderBlockEvents();

    // While the host is stopped the engine's own clock runs on by exactly one block per block.
    if (!hostPlaying)
        schedule.freeRunningPpq = blockEndPpq;

    noteWhetherAtRest();
}

// An engine that ends the block at rest lets the next blocks pass it by until something wakes it. The second look
// catches a wake from another thread between the first one and the store: that thread's mark then comes last.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::noteWhetherAtRest()
{
    auto& awake = engine.restClock->awake;
    if (!engineAtRest())
        return;

    awake.store (false);
    if (!engineAtRest())
        awake.store (true);
}

// Not playing, and nothing sounding or waiting that this block would send, end or drop. An engine at rest whose
// notes a host jump or a transport edge must end has been through that above already.
[[gnu::hot]] bool PlaybackEngine::DawBlockScheduler::engineAtRest() const
{
    const auto& state = engine.state;
    return !state.playing && engine.pendingCount == 0 && state.lastFiredMainNote < 0 &&
           state.lastFiredStackNotes.empty() && engine.resolvedNoteOffQueue.size() == 0 &&
           engine.immediateQueue.size() == 0;
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::renderBlockEvents()
{
    auto& schedule = engine.schedule;
    auto& state = engine.state;

    drainResolvedNoteOffQueue();
    drainImmediateQueue (false);

    // A host key's release ended this engine's notes on the audio thread; the message thread's stop follows.
    const bool waitsForHeldNote =
        (isLoopMode (engine.sustainMode) && engine.inputMode == InputMode::midiTranspose && engine.heldNote < 0) ||
        engine.isReleasedByHostKey();

    if (engine.sequence.steps.empty())
    {
        // A pattern swapped for an empty one can no longer end its own notes through its steps.
        if (engine.pendingCount > 0 || state.lastFiredMainNote >= 0 || !state.lastFiredStackNotes.empty())
        {
            cutCurrentNotes();
            engine.pendingCount = 0;
        }
    }
    else if (state.playing && !waitsForHeldNote)
    {
        if (schedule.loopOffTailPending)
        {
            renderPendingUpTo (blockEndPpq);
            finishLoopOffIfTailDrained();
        }
        else if (engine.isTrigMode())
        {
            renderPendingUpTo (blockStartPpq);
            processTriggerMode();
            renderPendingUpTo (blockEndPpq);
        }
        else
        {
            renderPendingUpTo (blockStartPpq);
            handlePendingResetOrReanchor();
            if (!schedule.loopOffTailPending)
                processClockedSteps();
            renderPendingUpTo (blockEndPpq);
            finishLoopOffIfTailDrained();
        }
    }
}

//======================================================================================================================
// Transport

[[gnu::hot]] bool PlaybackEngine::DawBlockScheduler::handleTransportEdge()
{
    auto& schedule = engine.schedule;
    auto& restClock = *engine.restClock;
    if (hostPlaying == restClock.lastHostPlaying)
        return false;

    restClock.lastHostPlaying = hostPlaying;
    engine.pendingCount = 0;
    drainImmediateQueue (true);
    schedule.pendingReanchor = false;

    if (hostPlaying)
    {
        schedule.pendingReset = engine.state.playing && isLoopMode (engine.sustainMode);
        schedule.anchorPpq = -1.0;

        // The pending note-offs just dropped would have ended what the last triggers left sounding.
        if (engine.isTrigMode())
            cutCurrentNotes();
        return false;
    }

    schedule.pendingReset = false;
    engine.clearQueuedTriggerRequests();
    cutCurrentNotes();
    schedule.clockPositionCounter = 0;
    schedule.clockTickCounter = 0;
    schedule.nextStepPpq = blockEndPpq;
    schedule.freeRunningPpq = blockEndPpq;
    engine.broadcastStep (-1, -1, -1);
    return true;
}

// The host looped back or located elsewhere while playing. What sounds ends now, what was scheduled for the old
// place is dropped, and a running pattern picks up its clock at the new place on its sync grid, without a burst of
// the steps in between and without a gap until the old time comes round again.
void PlaybackEngine::DawBlockScheduler::handleHostJump()
{
    auto& schedule = engine.schedule;
    cutCurrentNotes();
    engine.pendingCount = 0;
    // A start asked for at the old place is placed on the grid at the new one.
    schedule.anchorPpq = -1.0;

    if (!engine.state.playing || engine.isTrigMode() || schedule.pendingReset || schedule.loopOffTailPending)
        return;

    schedule.pendingReanchor = false;
    if (engine.getPatternSyncMode() == PatternSyncGrid::free)
    {
        schedule.nextStepPpq = blockStartPpq;
        return;
    }

    placeFirstTickOnSyncGrid();
}

//======================================================================================================================
// Trigger modes: every trigger fires one step at the block start.

void PlaybackEngine::DawBlockScheduler::processTriggerMode()
{
    auto& state = engine.state;
    const int stepCount = engine.getStepCount();
    int taken = 0;
    TriggerRequest request;

    while (taken < kMaxTriggersPerBlock && engine.dequeueTriggerRequest (request))
    {
        ++taken;
        if (request.restart)
        {
            cutCurrentNotes();
            restartPosition();
        }

        RuntimeScalarStepValues values;
        bool reachedEnd = false;
        const int index = findStepToFire (values, false, reachedEnd);
        if (index < 0)
            break;

        // The motion before is over: its notes end now, and its hits and note-offs still waiting are dropped, so
        // that none of them starts after the cut or ends this motion's note of the same pitch early.
        cutCurrentNotes();
        dropPendingNotes();
        const auto& step = engine.sequence.steps[(size_t) index];
        engine.currentOutCode = step.midiOutCode;
        const double length = engine.dawPpqPerStepForIndex (index, 0);
        centrePitchWheel (step.midiOutCode, 0);
        fireCcLanes (step, blockStartPpq, length);
        firePlaybackStep (step, values, blockStartPpq, length);
        engine.broadcastStep (values.rest ? -1 : step.note, index, -1);
        engine.advanceTraversalAfterFiredStep (index);
        if (state.stepIndex >= stepCount)
            state.stepIndex = 0;
    }
}

//======================================================================================================================
// Loop modes

void PlaybackEngine::DawBlockScheduler::restartPosition()
{
    engine.resetPosition();
    engine.pendingCount = 0;
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::handlePendingResetOrReanchor()
{
    auto& schedule = engine.schedule;

    if (schedule.pendingReset)
    {
        schedule.pendingReset = false;
        schedule.pendingReanchor = false;
        cutCurrentNotes();
        restartPosition();

        if (hostPlaying && engine.getPatternSyncMode() != PatternSyncGrid::free)
            placeFirstTickOnSyncGrid();
        else
            fireImmediateFirstStep();

        schedule.anchorPpq = -1.0;
        return;
    }

    if (schedule.pendingReanchor)
    {
        schedule.pendingReanchor = false;
        cutCurrentNotes();
        engine.pendingCount = 0;
        const int tick = schedule.clockTickCounter++;
        schedule.nextStepPpq =
            blockStartPpq + tickAdvancePpq (engine.dawPpqPerStepForIndex (engine.state.stepIndex, tick));
    }
}

void PlaybackEngine::DawBlockScheduler::placeFirstTickOnSyncGrid()
{
    PatternSyncGrid::Placement placement;
    placement.anchorPpq = engine.schedule.anchorPpq;
    placement.blockStartPpq = blockStartPpq;
    placement.mode = engine.getPatternSyncMode();
    placement.numerator = host.numerator;
    placement.denominator = host.denominator;
    placement.lastBarStartPpq = host.lastBarStartPpq;
    placement.bpm = bpm;

    // A start that came late onto a line already passed fires at the block start, but the clock keeps the line's
    // phase, so that the steps after it fall on the host's grid.
    const double gridTick = PatternSyncGrid::gridTickPpq (placement);
    engine.schedule.nextStepPpq = std::max (blockStartPpq, gridTick);
    lateFirstTickPpq = gridTick < blockStartPpq ? gridTick : std::numeric_limits<double>::quiet_NaN();
}

// Looks for the step the next motion plays, from the step index on; skipped steps move the index on. Returns -1
// when every step is skipped or, when asked, when the search runs off the end of the list (a Loop Off end).
[[gnu::hot]] int PlaybackEngine::DawBlockScheduler::findStepToFire (RuntimeScalarStepValues& values,
                                                                    bool loopOffEndsSearch, bool& reachedLoopOffEnd)
{
    auto& state = engine.state;
    const int stepCount = engine.getStepCount();
    reachedLoopOffEnd = false;

    for (int attempt = 0; attempt < stepCount; ++attempt)
    {
        if (state.stepIndex < 0 || state.stepIndex >= stepCount)
        {
            if (loopOffEndsSearch && state.stepIndex >= stepCount)
            {
                reachedLoopOffEnd = true;
                return -1;
            }
            state.stepIndex = 0;
        }

        values = engine.resolveRuntimeStepFxForCrossing (engine.sequence.steps[(size_t) state.stepIndex]);
        if (!values.skip)
            return state.stepIndex;

        ++state.stepIndex;
    }

    return -1;
}

// A tick never lasts less than one sample, so that a degenerate length cannot fire without end inside one block.
[[gnu::hot]] double PlaybackEngine::DawBlockScheduler::tickAdvancePpq (double lengthPpq) const
{
    return std::isfinite (lengthPpq) && lengthPpq > ppqPerSample ? lengthPpq : ppqPerSample;
}

// The tick after one that fires at tickPpq but belongs to the grid line linePpq (the same time, unless a start came
// late onto a line already passed). The clock keeps the line's phase. When even that next tick has passed (steps
// shorter than the lateness), the ticks missed are dropped and the clock goes on on the line's grid, at least a whole
// step after this tick, so that no burst of catch-up notes plays.
[[gnu::hot]] double PlaybackEngine::DawBlockScheduler::nextTickPpq (double linePpq, double tickPpq,
                                                                    double lengthPpq) const
{
    const double advance = tickAdvancePpq (lengthPpq);
    if (linePpq >= tickPpq || stepLeftOnLine (linePpq, tickPpq, lengthPpq))
        return linePpq + advance;

    const double steps = std::ceil ((tickPpq + advance - linePpq) / advance - 1.0e-9);
    return linePpq + std::max (steps, 1.0) * advance;
}

// Whether a tick that fires after the grid line it belongs to still has part of its step left: the next tick on
// that line lies at least a sample after it.
[[gnu::hot]] bool PlaybackEngine::DawBlockScheduler::stepLeftOnLine (double linePpq, double tickPpq,
                                                                     double lengthPpq) const
{
    return linePpq < tickPpq && linePpq + tickAdvancePpq (lengthPpq) >= tickPpq + ppqPerSample;
}

// The first step of a start that came late onto a grid line: it is played as if it had begun on the line, so its
// ratchets, controller lanes and note ends keep their places on the grid, and only what lies before the block start
// is cut off (the step is shortened, never moved).
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::fireStepFromLine (const PlaybackStep& step,
                                                                       const RuntimeScalarStepValues& values,
                                                                       double linePpq, double tickPpq, double lengthPpq)
{
    soundFromPpq = tickPpq;
    soundShare = lengthPpq > 0.0 ? std::clamp ((linePpq + lengthPpq - tickPpq) / lengthPpq, 0.0, 1.0) : 1.0;
    fireCcLanes (step, linePpq, lengthPpq);
    firePlaybackStep (step, values, linePpq, lengthPpq);
    soundFromPpq = -std::numeric_limits<double>::infinity();
    soundShare = 1.0;
}

void PlaybackEngine::DawBlockScheduler::fireImmediateFirstStep()
{
    auto& schedule = engine.schedule;
    auto& state = engine.state;
    const int readCount = std::max (engine.clock.clockReadCount, 1);
    const int position = schedule.clockPositionCounter % readCount;
    const int tick = schedule.clockTickCounter;
    ++schedule.clockTickCounter;
    ++schedule.clockPositionCounter;

    if (!engine.clock.clockReadMask[(size_t) position])
    {
        engine.broadcastClockTick (position);
        schedule.nextStepPpq = blockStartPpq + tickAdvancePpq (engine.dawPpqPerStepForIndex (-1, tick));
        return;
    }

    const bool loopOff = engine.sustainMode == SustainMode::loopOff;
    RuntimeScalarStepValues values;
    bool reachedEnd = false;
    const int index = findStepToFire (values, loopOff, reachedEnd);
    if (reachedEnd)
    {
        schedule.loopOffTailPending = true;
        return;
    }
    if (index < 0)
    {
        schedule.nextStepPpq = blockStartPpq + tickAdvancePpq (engine.dawPpqPerStepForIndex (-1, tick));
        return;
    }

    const auto& step = engine.sequence.steps[(size_t) index];
    engine.currentOutCode = step.midiOutCode;
    const double length = engine.dawPpqPerStepForIndex (index, tick);
    firePlaybackStep (step, values, blockStartPpq, length);
    centrePitchWheel (step.midiOutCode, 0);
    fireCcLanes (step, blockStartPpq, length);
    engine.broadcastStep (values.rest ? -1 : step.note, index, position);
    const bool passEnded = engine.advanceTraversalAfterFiredStep (index);

    if (loopOff && passEnded)
        schedule.loopOffTailPending = true;
    else if (state.stepIndex >= engine.getStepCount())
        state.stepIndex = 0;

    schedule.nextStepPpq = blockStartPpq + tickAdvancePpq (length);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::processClockedSteps()
{
    auto& schedule = engine.schedule;
    auto& state = engine.state;
    const int stepCount = engine.getStepCount();
    const int readCount = std::max (engine.clock.clockReadCount, 1);
    const bool loopOff = engine.sustainMode == SustainMode::loopOff;

    while (isDueInThisBlock (schedule.nextStepPpq))
    {
        const double tickPpq = schedule.nextStepPpq;
        // The grid line this tick belongs to: its own time, unless a start came late onto a line already passed.
        const double linePpq = lateFirstTickPpq < tickPpq ? lateFirstTickPpq : tickPpq;
        lateFirstTickPpq = std::numeric_limits<double>::quiet_NaN();
        const int offset = sampleOffsetOf (tickPpq);
        renderPendingUpTo (tickPpq);
        const int position = schedule.clockPositionCounter % readCount;
        const int tick = schedule.clockTickCounter;
        ++schedule.clockTickCounter;
        ++schedule.clockPositionCounter;

        if (!engine.clock.clockReadMask[(size_t) position] || state.stepIndex >= stepCount)
        {
            engine.broadcastClockTick (position);
            schedule.nextStepPpq = nextTickPpq (linePpq, tickPpq, engine.dawPpqPerStepForIndex (-1, tick));
            continue;
        }

        RuntimeScalarStepValues values;
        bool reachedEnd = false;
        const int index = findStepToFire (values, loopOff, reachedEnd);
        if (reachedEnd)
        {
            schedule.loopOffTailPending = true;
            return;
        }
        if (index < 0)
        {
            schedule.nextStepPpq = nextTickPpq (linePpq, tickPpq, engine.dawPpqPerStepForIndex (-1, tick));
            continue;
        }

        endPreviousStepNotes (offset);

        const auto& step = engine.sequence.steps[(size_t) index];
        engine.currentOutCode = step.midiOutCode;
        centrePitchWheel (step.midiOutCode, offset);
        const double length = engine.dawPpqPerStepForIndex (index, tick);
        const double nextPpq = nextTickPpq (linePpq, tickPpq, length);

        // A step that began on a line already passed plays what is left of it; one shorter than the lateness has
        // nothing left and plays whole from the block start.
        if (stepLeftOnLine (linePpq, tickPpq, length))
        {
            fireStepFromLine (step, values, linePpq, tickPpq, length);
        }
        else
        {
            fireCcLanes (step, tickPpq, length);
            firePlaybackStep (step, values, tickPpq, length);
        }
        engine.broadcastStep (values.rest ? -1 : step.note, index, position);
        const bool passEnded = engine.advanceTraversalAfterFiredStep (index);
        schedule.nextStepPpq = nextPpq;

        if (loopOff && passEnded)
        {
            schedule.loopOffTailPending = true;
            return;
        }
        if (state.stepIndex >= stepCount)
            state.stepIndex = 0;
    }
}

//======================================================================================================================
// The end of a Loop Off run

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::finishLoopOffIfTailDrained()
{
    if (engine.schedule.loopOffTailPending && engine.pendingCount == 0)
        runEndOfPlayback();
}

void PlaybackEngine::DawBlockScheduler::runEndOfPlayback()
{
    auto& schedule = engine.schedule;
    auto& state = engine.state;

    cutCurrentNotes();
    schedule.loopOffTailPending = false;
    state.playing = false;
    state.lastFiredMainNote = -1;
    engine.resetPosition();
    schedule.nextStepPpq = 0.0;
    schedule.pendingReset = false;
    schedule.pendingReanchor = false;
    schedule.anchorPpq = -1.0;
    engine.broadcastStep (-1, -1, -1);

    // onStopped and onLoopOffFinished reach the coordinator and the editor: the owner runs them on the message
    // thread (dispatchFinishedLoopOffRuns).
    if (!engine.finishedLoopOffRuns.push (FinishedLoopOffRun{blockStartPpq}))
        engine.droppedFinishedLoopOffRuns.fetch_add (1);
}
