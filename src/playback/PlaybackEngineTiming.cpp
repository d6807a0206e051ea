/*
 * Chooses the step that follows a fired one and works out how long steps last. A length is built
 * in layers: the step's own length or the clock mode's, times a runtime override, times a rhythm
 * factor, divided by the clock multiplier. The millisecond variants then scale it by the tempo.
 * The setters bring their input into range before storing it in the shared clock and rhythm state,
 * and those for tempo, subdivision, rhythm and clock mode request a reschedule only when a change
 * affects timing.
 */
#include "playback/PlaybackEngine.h"

#include "model/ModelConversions.h"
#include "model/PositiveModulo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kRhythmTriplet = 1;
constexpr int kRhythmSwing = 2;

// Read orders for the direction list; the remaining value, 3, takes the switch's default and draws
// at random.
constexpr int kReadForward = 0;
constexpr int kReadBackward = 1;
constexpr int kReadPendulum = 2;

// NaN, infinity and anything below the minimum all become the minimum, so a stored span can be
// divided without yielding a zero or endless step.
double positiveLengthOr (double value, double minimum)
{
    return std::isfinite (value) && value >= minimum ? value : minimum;
}

} // namespace

//======================================================================================================================
// Traversal

int PlaybackEngine::passWindowLength() const
{
    const int stepCount = getStepCount();
    const int window = sequence.passLength > 0 ? sequence.passLength : stepCount;
    // The upper bound is at least 1 even for an empty sequence, which keeps the clamp's bounds in
    // order and makes the result usable as a modulus. A pass length of 16 over 8 steps gives 8.
    return std::clamp (window, 1, std::max (stepCount, 1));
}

// Returns true when the fired step completes a pass. Directed moves stay inside the window holding
// the fired step: with 8 steps, a window of 4 and step 5 fired, offset is 1 and base is 4, so a
// direction of 3 gives target 4, which wraps to 0 and selects step 4.
[[gnu::hot]] bool PlaybackEngine::advanceTraversalAfterFiredStep (int firedIndex)
{
    const int stepCount = getStepCount();
    if (stepCount == 0)
        return false;

    const int window = passWindowLength();
    const int index = std::clamp (firedIndex, 0, stepCount - 1);
    state.lastFiredStepIndex = index;
    const int offset = index % window;
    int base = index - offset;

    const bool randomRead = sequence.randomDirectionRead && sequence.directionStepCount > 0;
    const bool directed = sequence.perStepDirection || randomRead;
    int target = 0;

    if (!directed)
    {
        state.stepIndex = index + 1; // the caller wraps or ends the run
    }
    else if (sequence.perStepDirection)
    {
        const int direction = std::clamp (sequence.steps[(size_t) index].stepDirection, -12, 12);
        if (direction != 0)
            target = offset + direction;
        else
            target = window < 2 ? 0 : nextDirectionRandomIndex (window); // a place in the window, not a move
    }
    else
    {
        // At least 1 here, because randomRead requires a positive count, so the modulos below
        // never divide by zero.
        const int readCount = std::min (sequence.directionStepCount, PlaybackSequence::kMaxDirectionSteps);
        const auto reads = state.directionReadCount;
        int read = 0;
        switch (std::clamp (sequence.directionRead, 0, 3))
        {
        case kReadForward:
            read = (int) (reads % (std::uint64_t) readCount);
            break;
        case kReadBackward:
            read = readCount - 1 - (int) (reads % (std::uint64_t) readCount);
            break;
        case kReadPendulum:
            // A single entry would make the pendulum's period zero, so read stays 0. Four entries
            // have a period of 6 and are read 0, 1, 2, 3, 2, 1.
            if (readCount >= 2)
            {
                const int turn = (int) (reads % (std::uint64_t) (2 * readCount - 2));
                read = turn < readCount ? turn : 2 * readCount - 2 - turn; // the ends are read once
            }
            break;
        default:
            read = readCount < 2 ? 0 : nextDirectionRandomIndex (readCount);
            break;
        }
        target = offset + std::clamp (sequence.directionSteps[(size_t) read], -12, 12);
        ++state.directionReadCount;
    }

    bool passEnded = false;
    // A pass is counted in fired steps, not positions, so a directed pass that revisits steps
    // still ends after window steps.
    if (++state.passStepCount >= window)
    {
        state.passStepCount = 0;
        stepFxResetPending = true;
        passEnded = true;
        // Moves on to the next window only at a pass end. Ten steps with a window of 4 use bases
        // 0, 4, 8 and then 0 again.
        if (directed && window < stepCount)
            base = base + window >= stepCount ? 0 : base + window;
    }

    // The last window may be short: at base 8 of ten steps, a target of 3 would be step 11 and is
    // held at 9.
    if (directed)
        state.stepIndex = std::max (0, std::min (stepCount - 1, base + (int) positiveModulo (target, window)));

    return passEnded;
}

//======================================================================================================================
// Step lengths

double PlaybackEngine::subdivisionBeats (int index)
{
    constexpr std::array<double, 10> beats{4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 8.0, 12.0, 16.0};
    return index >= 1 && index <= 10 ? beats[(size_t) (index - 1)] : 1.0;
}

// The same index table as subdivisionBeats in whole notes, so each entry, and the fallback, is a
// quarter of its beat value.
double PlaybackEngine::subdivisionFraction (int index)
{
    constexpr std::array<double, 10> fractions{1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 2.0, 3.0, 4.0};
    return index >= 1 && index <= 10 ? fractions[(size_t) (index - 1)] : 0.25;
}

double PlaybackEngine::subdivisionToMs (int index) const
{
    return 60000.0 / clock.tempo * subdivisionBeats (index);
}

// Counts the read positions that must pass before the wanted number of sounding steps has
// occurred. With a mask of on, off, on, off and 5 wanted, two full cycles give 4 sounding steps in
// 8 positions, and one more position makes 9.
int PlaybackEngine::fitPositionsNeeded() const
{
    const int readCount = std::clamp (clock.clockReadCount, 1, kClockReadPositions);
    const std::int64_t wanted = std::max (clock.fitStepCount, 1);

    int soundingPerCycle = 0;
    for (int position = 0; position < readCount; ++position)
        soundingPerCycle += clock.clockReadMask[(size_t) position] ? 1 : 0;

    // An all-silent mask would divide by zero below, so each wanted step counts as one position.
    if (soundingPerCycle == 0)
        return (int) wanted;

    // Whole cycles first, then the positions of the last cycle up to the last sounding read that is needed.
    const std::int64_t fullCycles = (wanted - 1) / soundingPerCycle;
    // Dividing wanted - 1 above leaves at least one step for the last cycle, so silent positions
    // after the final sounding one are not counted.
    std::int64_t remaining = wanted - fullCycles * soundingPerCycle;
    std::int64_t positions = fullCycles * readCount;
    for (int position = 0; position < readCount && remaining > 0; ++position)
    {
        ++positions;
        if (clock.clockReadMask[(size_t) position])
            --remaining;
    }

    return (int) std::min<std::int64_t> (positions, std::numeric_limits<int>::max());
}

double PlaybackEngine::clockModeLengthPpq() const
{
    switch (clock.clockMode)
    {
    case ClockMode::lpb:
        return clock.lpbSpanPpq / clock.lpbReads;
    case ClockMode::fit:
        return clock.fitSpanPpq / fitPositionsNeeded();
    case ClockMode::step:
    default:
        return subdivisionBeats (clock.subdivision);
    }
}

// An index outside the sequence, such as the -1 from noteDurationMs, yields the plain clock
// length.
double PlaybackEngine::baseLengthPpq (int stepIndex) const
{
    if (stepIndex >= 0 && stepIndex < getStepCount())
    {
        const double length = sequence.steps[(size_t) stepIndex].lengthPpq;
        if (length > 0.0 && std::isfinite (length))
            return length;
    }
    return clockModeLengthPpq();
}

int PlaybackEngine::resolveTick (int tick) const
{
    return tick < 0 ? schedule.clockTickCounter : tick;
}

// Swing lengthens even ticks and shortens odd ones while each pair still totals 2: an amount of 60
// gives 1.2 and 0.8.
double PlaybackEngine::rhythmScaleForTick (int tick, int rhythmMode, int swing) const
{
    if (rhythmMode == kRhythmTriplet)
        return 2.0 / 3.0;

    if (rhythmMode >= kRhythmSwing)
    {
        const int amount = std::clamp (swing, 10, 90);
        const bool offBeat = tick > 0 && tick % 2 == 1;
        return offBeat ? (100 - amount) / 50.0 : amount / 50.0;
    }

    return 1.0;
}

// A step's own rhythm applies in every clock mode, while a negative one defers to the global
// rhythm, which counts only in step mode.
double PlaybackEngine::rhythmFactorForStep (int stepIndex, int tick) const
{
    if (stepIndex >= 0 && stepIndex < getStepCount())
    {
        const auto& step = sequence.steps[(size_t) stepIndex];
        if (step.rhythm >= 0)
            return rhythmScaleForTick (resolveTick (tick), std::clamp (step.rhythm, 0, 2), step.swingPercent);
    }

    if (clock.clockMode == ClockMode::step)
        return rhythmScaleForTick (resolveTick (tick), rhythm.load(), swingAmount.load());

    return 1.0;
}

// For example, a length of 1 with an override of 0.5, a swing factor of 1.2 and a clock multiplier
// of 2 gives 0.3. An override of zero or less leaves the length alone.
[[gnu::hot]] double PlaybackEngine::dawPpqPerStepForIndex (int stepIndex, int tick) const
{
    double length = baseLengthPpq (stepIndex);
    if (stepIndex >= 0 && stepIndex < getStepCount())
    {
        const float multiplier = runtimeDurationOverride (sequence.steps[(size_t) stepIndex]);
        if (multiplier > 0.0f)
            length *= multiplier;
    }
    return length * rhythmFactorForStep (stepIndex, tick) / clock.clockMultiplier;
}

double PlaybackEngine::stepDurationMs (int stepIndex, int tick) const
{
    if (stepIndex < 0 || stepIndex >= getStepCount())
        return noteDurationMs (tick);

    return dawPpqPerStepForIndex (stepIndex, tick) * (60000.0 / clock.tempo);
}

double PlaybackEngine::noteDurationMs (int tick) const
{
    return dawPpqPerStepForIndex (-1, tick) * (60000.0 / clock.tempo);
}

//======================================================================================================================
// Clock setters

void PlaybackEngine::rescheduleAfterTimingChange()
{
    if (!state.playing || isTrigMode() || holdReschedule)
        return;

    // With MIDI output on, the timer is left untouched and only a flag is raised.
    if (midiOutputEnabled)
    {
        schedule.pendingReanchor = true;
        return;
    }

    // The -1 is a tick, not a step: it resolves to the current tick counter, so swing affects the
    // interval.
    const int interval = (int) noteDurationMs (-1);
    startTimer (interval < 2 ? 1 : interval);
}

void PlaybackEngine::setTempo (int bpm)
{
    const int clamped = std::clamp (bpm, 40, 200);
    if (clamped == clock.tempo)
        return;

    clock.tempo = clamped;
    rescheduleAfterTimingChange();
}

void PlaybackEngine::setSubdivision (int index)
{
    const int clamped = std::clamp (index, 1, 10);
    if (clamped == clock.subdivision)
        return;

    clock.subdivision = clamped;
    rescheduleAfterTimingChange();
}

void PlaybackEngine::setResolutionRhythm (int rhythmMode, int swing)
{
    const int newRhythm = std::clamp (rhythmMode, 0, 2);
    const int newSwing = std::clamp (swing, 10, 90);
    const int oldRhythm = rhythm.exchange (newRhythm);
    const int oldSwing = swingAmount.exchange (newSwing);

    if (oldRhythm != newRhythm || (newRhythm == kRhythmSwing && oldSwing != newSwing))
        rescheduleAfterTimingChange();
}

void PlaybackEngine::setNoteLength (float fraction)
{
    // NaN is tested first because it would pass through std::clamp unchanged.
    clock.noteLength = std::isnan (fraction) ? 1.0f : std::clamp (fraction, 0.1f, 1.0f);
}

void PlaybackEngine::setClockReadMask (int count, const bool* flags)
{
    clock.clockReadCount = std::clamp (count, 1, kClockReadPositions);
    // Positions beyond the count, and all positions when flags is null, are stored as sounding.
    for (int position = 0; position < kClockReadPositions; ++position)
        clock.clockReadMask[(size_t) position] =
            position >= clock.clockReadCount || flags == nullptr || flags[position];
}

void PlaybackEngine::setClockMode (ClockMode mode, int reads, double spanPpq, int fitCount, double fitSpanPpq)
{
    const int newReads = std::max (reads, 1);
    const double newSpan = positiveLengthOr (spanPpq, 0.001);
    const int newFitCount = std::max (fitCount, 1);
    const double newFitSpan = positiveLengthOr (fitSpanPpq, 0.001);

    // Compares the corrected values, so passing 0 reads when 1 is stored counts as no change.
    if (mode == clock.clockMode && newReads == clock.lpbReads && newSpan == clock.lpbSpanPpq &&
        newFitCount == clock.fitStepCount && newFitSpan == clock.fitSpanPpq)
        return;

    clock.clockMode = mode;
    clock.lpbReads = newReads;
    clock.lpbSpanPpq = newSpan;
    clock.fitStepCount = newFitCount;
    clock.fitSpanPpq = newFitSpan;
    rescheduleAfterTimingChange();
}

void PlaybackEngine::setClockRateMultiplier (int multiplier)
{
    clock.clockMultiplier = normaliseClockMultiplier (multiplier);
}
