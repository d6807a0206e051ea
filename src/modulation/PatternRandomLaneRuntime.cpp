/*
 * Turns a row's settings and one unit value per call into the value a lane holds. Random lanes
 * quantise the unit value, while Round Robin and Pendulum lanes walk a position counted from the
 * low end of the range and divide it by the span. Preparing publishes the walk's start; advancing
 * steps first and publishes after. The span is worked out afresh from the row on every call, so a
 * stored position can lie beyond a range that has since shrunk.
 */
#include "modulation/PatternRandomLaneRuntime.h"

#include "modulation/ModulationRangeRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kSourceRandom = 3;
constexpr int kSourceRoundRobin = 10;
constexpr int kSourcePendulum = 11;
constexpr int kDestinationStackNoteGate = 17;
constexpr int kDestinationAlternateKnob = 19;

constexpr float kLargestUnitBelowOne = 1.0f - std::numeric_limits<float>::epsilon() / 2.0f;

bool isWalkingSource (int sourceId)
{
    return sourceId == kSourceRoundRobin || sourceId == kSourcePendulum;
}

float clampUnit (double value)
{
    return (float) std::clamp (value, 0.0, 1.0);
}

float heldValueOfPosition (double position, int span)
{
    // The position is clamped first because the range may have narrowed since it was reached; a
    // single-value range has span 0 and must not be divided by.
    return span > 0 ? clampUnit (std::clamp (position, 0.0, (double) span) / span) : 0.0f;
}

void initialisePositionIfNeeded (PatternRandomLaneRuntime& lane, const ModMatrixRow& row, int span)
{
    if (lane.positionInitialised)
        return;

    // A Pendulum with a negative amount starts at the top going down; a Round Robin starts at 0
    // whatever its sign.
    const bool inverted = row.sourceId == kSourcePendulum && row.amount < 0;
    lane.position = inverted ? (double) span : 0.0;
    lane.direction = inverted ? -1 : 1;
    lane.lastAmountSign = row.amount < 0 ? -1 : 1;
    lane.positionInitialised = true;
}

void stepRoundRobin (PatternRandomLaneRuntime& lane, const ModMatrixRow& row, int span)
{
    // Both ends are positions, so span 3 has a cycle of 4: one step up from 3 wraps to 0, and one
    // down from 0 gives -1, then 3.
    const double cycle = span + 1.0;
    double next = 0.0;

    if (isPercentageScaledDestination (row.destinationId))
    {
        next = std::fmod (row.amount * 0.01 * cycle + lane.position, cycle);
        if (next < 0.0)
            next += cycle;
        // Rounding can leave a full cycle a hair short, which would read as the top of the range
        // instead of the bottom.
        if (std::abs (next) < 1.0e-9 || std::abs (next - cycle) < 1.0e-9)
            next = 0.0;
    }
    else
    {
        // This destination's amount sets the size of its range, so the walk moves by one.
        const double step = row.destinationId == kDestinationAlternateKnob ? 1.0 : (double) row.amount;
        next = std::fmod (step + lane.position, cycle);
        if (next < 0.0)
            next += cycle;
    }

    lane.position = next;
}

void stepPendulum (PatternRandomLaneRuntime& lane, const ModMatrixRow& row, int span)
{
    const int sign = row.amount < 0 ? -1 : 1;
    // A changed sign turns the walk round from where it stands.
    if (lane.lastAmountSign != 0 && lane.lastAmountSign != sign)
        lane.direction = -lane.direction;
    lane.lastAmountSign = sign;

    // In doubles: a stored amount may be any int, and the smallest has no int magnitude.
    const double magnitude = std::abs ((double) row.amount);
    double step = row.destinationId == kDestinationAlternateKnob ? 1.0 : magnitude;
    if (isPercentageScaledDestination (row.destinationId))
        step = (span + 1.0) * magnitude * 0.01;

    // Overshoot is dropped, not reflected: with span 3, a step of 2 from position 2 lands on 3,
    // and the next one goes to 1.
    const double next = lane.position + lane.direction * step;
    if (next >= span)
    {
        lane.position = span;
        lane.direction = -1;
    }
    else if (next <= 0.0)
    {
        lane.position = 0.0;
        lane.direction = 1;
    }
    else
    {
        lane.position = next;
    }
}
} // namespace

PatternRandomEffectiveRange patternRandomEffectiveRange (const ModMatrixRow& row)
{
    if (row.destinationId == kDestinationAlternateKnob)
        return {1, std::min (4, std::max (1, (int) row.amount))};

    // Clamping and then ordering both ends lets a row store its range reversed and keeps the span
    // from going negative.
    const auto [low, high] = getModMatrixRangeSpecForDestination (row.destinationId);
    const int first = std::clamp ((int) row.rangeMin, low, high);
    const int second = std::clamp ((int) row.rangeMax, low, high);
    return {std::min (first, second), std::max (first, second)};
}

float drawPatternRandomHeldValue01FromUnit (const ModMatrixRow& row, float unit)
{
    const float x = std::isnan (unit) ? 0.0f : std::clamp (unit, 0.0f, kLargestUnitBelowOne);
    if (row.destinationId == kDestinationStackNoteGate || row.destinationId == kDestinationAlternateKnob)
        return x;

    const int span = patternRandomEffectiveRange (row).span();
    // With span 3, a unit of 0.6 gives choice 2 and returns 2.5 / 4 = 0.625; the middle of the
    // cell keeps rounding from tipping it into a neighbour.
    const int choice = std::clamp ((int) std::floor ((double) x * (span + 1)), 0, span);
    return (float) ((choice + 0.5) / (span + 1));
}

float PatternRandomLaneRuntime::prepareCadenceSourceFromUnit (const ModMatrixRow& row, float unit, bool commit)
{
    if (row.sourceId == kSourceRandom)
    {
        if (commit && !prepared)
        {
            value01 = clampUnit (drawPatternRandomHeldValue01FromUnit (row, unit));
            eventRemainder = 0;
            prepared = true;
        }
    }
    else if (isWalkingSource (row.sourceId))
    {
        const int span = patternRandomEffectiveRange (row).span();
        // The walk is placed even without commit, but value01 then stays as it was.
        initialisePositionIfNeeded (*this, row, span);
        if (commit && !prepared)
        {
            value01 = heldValueOfPosition (position, span);
            prepared = true;
        }
    }

    return value01;
}

float PatternRandomLaneRuntime::advanceCadenceSourceFromUnit (const ModMatrixRow& row, float unit)
{
    if (row.sourceId == kSourceRandom)
    {
        value01 = clampUnit (drawPatternRandomHeldValue01FromUnit (row, unit));
        prepared = true;
        return value01;
    }

    if (!isWalkingSource (row.sourceId))
        return value01;

    const int span = patternRandomEffectiveRange (row).span();
    initialisePositionIfNeeded (*this, row, span);

    if (span > 0 && (row.destinationId == kDestinationAlternateKnob || row.amount != 0))
    {
        if (row.sourceId == kSourceRoundRobin)
            stepRoundRobin (*this, row, span);
        else
            stepPendulum (*this, row, span);
    }

    // Published even when no step was taken, so a changed range still shows in the held value.
    value01 = heldValueOfPosition (position, span);
    prepared = true;
    return value01;
}
