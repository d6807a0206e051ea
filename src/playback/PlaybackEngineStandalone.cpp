#include "playback/PlaybackEngine.h"

#include "model/PositiveModulo.h"
#include "playback/StandaloneStepPlan.h"

#include <algorithm>
#include <utility>

// The standalone application has no audio blocks to step in: each engine moves one clock tick per expiry of its own
// timer on the message thread and times everything inside a step with delayed actions, in whole milliseconds.

namespace
{
using StandaloneStepPlan::atLeastOneMs;

// Holds the processor lock, when the engine was given one, for the work of a timer tick or a delayed action.
class OptionalScopedLock
{
public:
    explicit OptionalScopedLock (const RecursiveLock* lockToHold) : lock (lockToHold)
    {
        if (lock != nullptr)
            lock->enter();
    }

    ~OptionalScopedLock()
    {
        if (lock != nullptr)
            lock->exit();
    }

    OptionalScopedLock (const OptionalScopedLock&) = delete;
    OptionalScopedLock& operator= (const OptionalScopedLock&) = delete;

private:
    const RecursiveLock* lock;
};
} // namespace

//======================================================================================================================
// The step timer and the delayed actions

void PlaybackEngine::setStepClock (StandaloneStepClock* newClock)
{
    if (newClock == stepClock)
        return;

    stopTimer();
    stepClock = newClock;
}

void PlaybackEngine::startTimer (int intervalMs)
{
    const int interval = std::max (intervalMs, 1);
    if (stepClock != nullptr)
        stepClock->startTimer (this, interval, [this] { runStepTimerTick(); });
    else
        juce::Timer::startTimer (interval);
}

void PlaybackEngine::stopTimer()
{
    if (stepClock != nullptr)
        stepClock->stopTimer (this);
    else
        juce::Timer::stopTimer();
}

bool PlaybackEngine::isTimerRunning() const
{
    return stepClock != nullptr ? stepClock->isTimerRunning (this) : juce::Timer::isTimerRunning();
}

int PlaybackEngine::getSteppingTimerInterval() const
{
    if (stepClock != nullptr)
        return stepClock->getTimerInterval (this);
    return juce::Timer::isTimerRunning() ? juce::Timer::getTimerInterval() : 0;
}

void PlaybackEngine::timerCallback()
{
    runStepTimerTick();
}

void PlaybackEngine::runStepTimerTick()
{
    const OptionalScopedLock hold (processorLock);

    // Triggers step the pattern one motion at a time; the timer only clocks the Loop modes.
    if (isTrigMode())
    {
        stopTimer();
        return;
    }

    advanceStep();
}

void PlaybackEngine::runAfterDelay (int delayMs, ActionGuard guard, int generation, std::function<void()> action)
{
    if (delayMs <= 0)
    {
        action();
        return;
    }

    // The engine may be gone when the action comes due: nothing of it is touched before the guard is checked.
    std::weak_ptr<bool> alive = lifetimeToken;
    auto guarded = [this, alive = std::move (alive), guard, generation, action = std::move (action)]
    {
        if (alive.expired())
            return;

        const OptionalScopedLock hold (processorLock);
        const auto& current = guard == ActionGuard::step ? stepGeneration : branchGeneration;
        if (current.load() == generation)
            action();
    };

    if (stepClock != nullptr)
        stepClock->callAfterDelay (delayMs, std::move (guarded));
    else
        juce::Timer::callAfterDelay (delayMs, std::move (guarded));
}

//======================================================================================================================
// One clock tick

void PlaybackEngine::advanceStep()
{
    const int stepCount = getStepCount();
    if (stepCount == 0)
    {
        stop();
        return;
    }

    const bool trigMode = isTrigMode();
    const bool loopOff = sustainMode == SustainMode::loopOff;
    const int readCount = std::max (clock.clockReadCount, 1);
    int tick = 0;
    int position = 0;

    // The Loop modes follow the Clock Read: an unread position only moves the clock on.
    if (!trigMode)
    {
        position = (int) positiveModulo (schedule.clockPositionCounter, readCount);
        tick = schedule.clockTickCounter;
        ++schedule.clockTickCounter;
        ++schedule.clockPositionCounter;

        if (!clock.clockReadMask[(size_t) position])
        {
            broadcastClockTick (position);
            rearmStepTimer (noteDurationMs (tick));
            return;
        }
    }

    // Find the step to play: skipped steps move the index on; a Loop Off run ends when the search runs off the end.
    RuntimeScalarStepValues values;
    int index = -1;
    for (int attempt = 0; attempt <= stepCount && index < 0; ++attempt)
    {
        if (state.stepIndex >= stepCount && loopOff)
        {
            finishLoopOffRun();
            return;
        }
        if (state.stepIndex < 0 || state.stepIndex >= stepCount)
            state.stepIndex = 0;
        if (attempt == stepCount)
            break;

        values = resolveRuntimeStepFxForCrossing (sequence.steps[(size_t) state.stepIndex]);
        if (values.skip)
            ++state.stepIndex;
        else
            index = state.stepIndex;
    }

    if (index < 0)
    {
        if (!trigMode)
            rearmStepTimer (noteDurationMs (tick));
        return;
    }

    if (trigMode)
        position = index % readCount;

    // A copy: the callbacks of the notes played below may hand the engine a new sequence.
    const PlaybackStep step = sequence.steps[(size_t) index];
    const double stepMs = stepDurationMs (index, tick);
    const float gate = values.gate;
    const int previousNote = state.lastFiredMainNote;
    const bool glide = step.portamento > 0 && previousNote >= 0 && !values.rest && previousNote != step.note;

    // A glide keeps the previous main note sounding into the new step; otherwise the new step cuts it. Echoes are
    // left to end by themselves.
    if (!glide && previousNote >= 0)
        noteOffMainUnlessBranching (previousNote, -1, 0);
    // A glide this step overtakes never lands, so the note it came from would sound on: it ends here instead.
    if (glideSourceNote >= 0)
        noteOffMainUnlessBranching (std::exchange (glideSourceNote, -1), -1, 0);
    endPreviousStackNotes();
    currentOutCode = step.midiOutCode;
    const int generation = ++stepGeneration;

    if (glide)
        scheduleGlide (previousNote, step.note, step.portamento, stepMs, effectiveVelocity (values), generation);
    else if (midiOutputEnabled && previousNote != step.note)
        pushMidiPitchBendEvent (0, currentOutCode);

    const int laneCount = std::clamp (step.ccLaneCount, 0, kCcLaneCount);
    for (int lane = 0; lane < laneCount; ++lane)
        fireCcLane (step.ccLanes[(size_t) lane], state.ccLastValues[(size_t) lane], stepMs, generation,
                    step.midiOutCode, lane);

    if (values.rest)
    {
        state.lastFiredMainNote = -1;
        broadcastStep (-1, index, position);
    }
    else
    {
        state.lastFiredMainNote = step.note;
        if (values.ratchetCount >= 2)
            fireStandaloneRatchetStep (step, values, index, stepMs, gate, generation, position);
        else
            fireStandaloneNormalStep (step, values, index, stepMs, gate, generation, position);
    }

    const bool passEnded = advanceTraversalAfterFiredStep (index);

    // A Loop Off run ends after the gate of its last step; the timer interval is always the length of the step just
    // fired.
    if (loopOff && passEnded)
    {
        runAfterDelay (atLeastOneMs (stepMs * gate), ActionGuard::step, generation, [this] { finishLoopOffRun(); });
        stopTimer();
    }
    else if (!trigMode)
    {
        rearmStepTimer (stepMs);
    }
}

void PlaybackEngine::endPreviousStackNotes()
{
    // Indexed: a note-off's callbacks must not leave an iterator behind.
    for (size_t k = 0; k < state.lastFiredStackNotes.size(); ++k)
        noteOffMainUnlessBranching (state.lastFiredStackNotes[k], -1, (int) k + 1);
    state.lastFiredStackNotes.clear();
}

void PlaybackEngine::rearmStepTimer (double intervalMs)
{
    if (!midiOutputEnabled && state.playing && !isTrigMode())
        startTimer (atLeastOneMs (intervalMs));
}

void PlaybackEngine::finishLoopOffRun()
{
    stop();
    if (onLoopOffFinished)
        onLoopOffFinished();
}

//======================================================================================================================
// Glides: sixteen pitch-wheel updates over the portamento's share of the step

void PlaybackEngine::scheduleGlide (int fromNote, int toNote, int portamento, double stepMs, int velocity,
                                    int generation)
{
    glideSourceNote = fromNote;
    const double updateSpacingMs = std::clamp (portamento, 0, 100) * 0.01 * stepMs / StandaloneStepPlan::kGlideUpdates;
    for (int k = 1; k <= StandaloneStepPlan::kGlideUpdates; ++k)
    {
        const int bend = StandaloneStepPlan::glideBend (k, toNote - fromNote);
        const bool lastUpdate = k == StandaloneStepPlan::kGlideUpdates;
        runAfterDelay (atLeastOneMs (k * updateSpacingMs), ActionGuard::step, generation,
                       [this, bend, fromNote, toNote, velocity, lastUpdate]
                       { applyGlideUpdate (bend, fromNote, toNote, velocity, lastUpdate); });
    }
}

void PlaybackEngine::applyGlideUpdate (int bend, int fromNote, int toNote, int velocity, bool lastUpdate)
{
    if (midiOutputEnabled)
        pushMidiPitchBendEvent (bend, currentOutCode);
    else
        pitchBendTo (toNote); // the sounding voices take the target pitch at once

    if (!lastUpdate)
        return;

    // The glide lands: the previous note ends and the target sounds again, its own earlier copy ended first so that
    // every note-on keeps exactly one note-off. When the step's gate has already ended the target, the target stays
    // ended: started again here, nothing would end it before the next step.
    glideSourceNote = -1;
    noteOff (fromNote, -1, -1);
    if (state.lastFiredMainNote == toNote)
    {
        noteOff (toNote, -1, -1);
        noteOn (toNote, velocity, -1, -1);
    }

    if (midiOutputEnabled)
        pushMidiPitchBendEvent (0, currentOutCode);
}
