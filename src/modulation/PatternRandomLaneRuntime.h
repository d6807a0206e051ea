#pragma once

#include "model/ModMatrixRow.h"

// The held value of one Random, Round Robin or Pendulum lane: a value that changes only at the moments its
// cadence chooses. A plain value record; the two members change only this lane and draw nothing themselves:
// each takes one unit value (0..1) from its caller.
struct PatternRandomLaneRuntime
{
    int eventRemainder = 0; // events counted toward the next advance
    int specificBaseline = 0;
    bool hasSpecificBaseline = false;
    float value01 = 0.0f; // the held value
    bool prepared = false;
    double position = 0.0; // Round Robin and Pendulum position in destination units
    bool positionInitialised = false;
    int direction = 1;
    int lastAmountSign = 0;
    int signatureSourceId = 1;
    int signatureDestinationId = 1;
    int signatureSourceDetailId = 0;
    int signatureSourceDetail2Id = 0;
    int signatureRangeMin = 0;
    int signatureRangeMax = 0;
    bool hasSignature = false;

    // Back to a lane that holds no value.
    void reset() { *this = PatternRandomLaneRuntime{}; }

    // Gives the lane its first value, once per lane life; returns the held value.
    float prepareCadenceSourceFromUnit (const ModMatrixRow& row, float unit, bool commit);

    // One cadence tick: a new draw, or one step of the Round Robin or Pendulum walk; returns the held value.
    float advanceCadenceSourceFromUnit (const ModMatrixRow& row, float unit);

    bool operator== (const PatternRandomLaneRuntime&) const = default;
};

// The range (low, high; low <= high) a row's held value maps onto.
struct PatternRandomEffectiveRange
{
    int low = 0;
    int high = 0;

    int span() const { return high - low; }
};

PatternRandomEffectiveRange patternRandomEffectiveRange (const ModMatrixRow& row);

// A unit value quantised to the middle of one of the row's destination values (unchanged for destinations whose
// final range is only known at compile time).
float drawPatternRandomHeldValue01FromUnit (const ModMatrixRow& row, float unit);
