/*
 * Works out a void pattern's velocity, octave shift and semitone shift by applying matrix rows to
 * base values. Rows run in list order and share one result, so a later row can build on or replace
 * what an earlier one set. Cadence sources set velocity and octave shift outright from their
 * range, while other sources generally move them by an amount-scaled share. Rows with a choice
 * list act on the semitone shift instead of the octave shift.
 */
#include "modulation/VoidPatternModulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kVelocity = 4;
constexpr int kOctShift = 15;
constexpr int kSourceRandom = 3;
constexpr double kBelowOne = 1.0 - 1.0 / 16777216.0; // 1 - 2^-24

double clamp01 (double value)
{
    return std::clamp (value, 0.0, 1.0);
}

int roundHalfAway (double value)
{
    return (int) std::lround (value);
}

struct OrderedRange
{
    int lo = 0;
    int hi = 0;
};

OrderedRange rangeOf (const ModMatrixRow& row, int low, int high)
{
    const int a = std::clamp ((int) row.rangeMin, low, high);
    const int b = std::clamp ((int) row.rangeMax, low, high);
    return {std::min (a, b), std::max (a, b)};
}

// A Random row spreads evenly over the whole steps of the range; a walk lands on the nearest.
int fullDepthValue (const ModMatrixRow& row, OrderedRange range, double v)
{
    // A held Random value of 0.625 over 0 to 3 gives floor (2.5) = 2; a walk at 2 of 3 holds about
    // 0.667 and rounds back to 2. The cap below one keeps v = 1 on the last step.
    if (row.sourceId == kSourceRandom)
        return std::min (range.hi,
                         range.lo + (int) std::floor (std::max (range.hi - range.lo + 1, 1) * std::min (v, kBelowOne)));
    return std::clamp (roundHalfAway (range.lo + (range.hi - range.lo) * v), range.lo, range.hi);
}

double depthOf (const ModMatrixRow& row)
{
    // Drops the sign, which callers read from the amount themselves; sizes beyond 100 count as
    // full depth.
    return clamp01 (std::abs ((double) row.amount) / 100.0);
}

bool hasChoices (const ModMatrixRow& row)
{
    return row.eventChoiceCount >= 1;
}
} // namespace

std::vector<int> VoidPatternModulation::selectedVoidTransposeChoices (const ModMatrixRow& row)
{
    return selectedChromaticOctShiftChoices (row);
}

// The amount's sign picks the upward or downward choices and its size how far into them v may
// reach. With choices -12, 5, 7 and 12 and amount 50, the list is 0, 5, 7, 12 and reach is round
// (1.5) = 2, so v = 1 gives 7 and v = 0.5 gives 5.
int VoidPatternModulation::controllerVoidTransposeChoice (const ModMatrixRow& row, float v)
{
    if (row.amount == 0)
        return 0;

    std::vector<int> list{0};
    for (const int choice : selectedVoidTransposeChoices (row))
        if (choice != 0 && (choice > 0) == (row.amount > 0))
            list.push_back (choice);
    // Sorting starts after the leading 0, so index 0 stays "no shift" and larger indices lie
    // further from it.
    std::sort (list.begin() + 1, list.end(), [] (int a, int b) { return std::abs (a) < std::abs (b); });

    const int top = (int) list.size() - 1;
    const int reach = std::clamp (roundHalfAway (top * depthOf (row)), 0, top);
    if (reach < 1)
        return 0;
    return list[(size_t) std::clamp (roundHalfAway (reach * clamp01 ((double) v)), 0, reach)];
}

VoidPatternModulation VoidPatternModulation::evaluate (int baseVelocity, int baseOctaveShift, bool velocityEnabled,
                                                       ModulationEvaluator::RowList rows,
                                                       const ModulationSourceSnapshot& snapshot,
                                                       const ModulationEvaluator& evaluator,
                                                       ModulationEvaluator::HeldValues held)
{
    VoidPatternModulation result;
    result.velocity = std::clamp (baseVelocity, 0, 127);
    result.octaveShift = std::clamp (baseOctaveShift, -2, 2);
    result.semitoneShift = 0;

    for (size_t index = 0; index < rows.size(); ++index)
    {
        const auto* rowPointer = rows[index];
        if (rowPointer == nullptr)
            continue;
        const auto& row = *rowPointer;
        if ((row.destinationId != kVelocity && row.destinationId != kOctShift) || !row.isActive() ||
            !ModulationEvaluator::isGateOpen (row, snapshot))
            continue;

        // A negative entry, or a list shorter than the rows, means nothing is held, and the source
        // is read live from the snapshot.
        const float heldValue = index < held.size() ? held[index] : -1.0f;
        const double v = clamp01 (
            heldValue >= 0.0f ? (double) heldValue
                              : (double) evaluator.getSourceValue01 (snapshot, row.sourceId, row.sourceDetailId));
        const bool toVelocity = row.destinationId == kVelocity;

        if (ModMatrixRow::isCadenceSource (row.sourceId))
        {
            if (toVelocity)
            {
                // Replaces the velocity whatever earlier rows made of it, without regard to
                // velocityEnabled or the amount.
                result.velocity = fullDepthValue (row, rangeOf (row, 0, 127), v);
            }
            else if (!hasChoices (row))
            {
                result.octaveShift = fullDepthValue (row, rangeOf (row, -2, 2), v);
            }
            else if (row.sourceId == kSourceRandom)
            {
                // The draw picks evenly from the list and replaces the semitone shift, where a
                // walking source adds to it below; an empty list gives 0.
                const auto list = selectedVoidTransposeChoices (row);
                const int size = (int) list.size();
                result.semitoneShift =
                    size == 0
                        ? 0
                        : list[(size_t) std::clamp ((int) std::floor (size * std::min (v, kBelowOne)), 0, size - 1)];
            }
            else
            {
                result.semitoneShift =
                    std::clamp (result.semitoneShift + controllerVoidTransposeChoice (row, (float) v), -24, 24);
            }
            continue;
        }

        if (toVelocity)
        {
            const auto range = rangeOf (row, 0, 127);
            if (velocityEnabled)
            {
                if (row.amount == 0)
                    continue;
                const int goal = row.amount > 0 ? range.hi : range.lo;
                // Pulls the running velocity toward the goal: from 100 with a goal of 127, amount
                // 50 and v = 1, it becomes round (113.5) = 114.
                result.velocity =
                    std::clamp (roundHalfAway (result.velocity + (goal - result.velocity) * depthOf (row) * v), 0, 127);
            }
            else
            {
                // Here the running velocity is ignored and the range alone decides. For 40 to 80
                // with v = 0.5, the width at amount 50 is 10, giving 50 from the low end; amount
                // -50 gives 70 from the high end.
                const double width = (range.hi - range.lo) * v * depthOf (row);
                result.velocity = std::clamp (roundHalfAway (row.amount > 0 ? range.lo + width : range.hi - width),
                                              range.lo, range.hi);
            }
        }
        else if (row.isGated() && hasChoices (row))
        {
            // The event selection put its choice into the range.
            result.semitoneShift = std::clamp ((int) row.rangeMin, -24, 24);
            // The chosen semitones replace both shifts gathered so far; rows further down the list
            // can still change them.
            result.octaveShift = 0;
        }
        else if (!hasChoices (row))
        {
            if (row.amount == 0)
                continue;
            const auto range = rangeOf (row, -2, 2);
            const int goal = row.amount > 0 ? range.hi : range.lo;
            // Rounded to a whole octave at every row, so small pulls do not add up across rows:
            // 0.4 of an octave from 0 stays 0.
            result.octaveShift = std::clamp (
                roundHalfAway (result.octaveShift + (goal - result.octaveShift) * depthOf (row) * v), -2, 2);
        }
        else
        {
            // Several such rows add their choices together, held within two octaves either way.
            result.semitoneShift =
                std::clamp (result.semitoneShift + controllerVoidTransposeChoice (row, (float) v), -24, 24);
        }
    }
    return result;
}

VoidPatternModulation unmodulatedVoidPatternValues (const SequenceSettings& settings, int velocity)
{
    VoidPatternModulation values;
    // An enabled velocity is kept at 1 or more here, although evaluate lets rows take it down to
    // 0.
    values.velocity = settings.voidVelocityEnabled ? std::clamp (velocity, 1, 127) : 100;
    values.octaveShift = std::clamp (settings.voidOctaveShift, -2, 2);
    return values;
}
