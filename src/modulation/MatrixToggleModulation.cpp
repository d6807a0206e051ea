/*
 * Chooses a toggle member by running the matrix rows in order over a current member. Rows that
 * fail the filter are skipped; the others turn their source value into a target within their range
 * and pull the member towards it by their amount. The member is rounded after each row, so row
 * order affects the result.
 */
#include "modulation/MatrixToggleModulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kSourceNone = 1;
constexpr int kSourceMidiCc = 2;
constexpr int kSourceRandom = 3;

bool isFullDepthSource (const ModMatrixRow& row)
{
    return ModMatrixRow::isCadenceSource (row.sourceId) || row.isGated();
}

bool rowActsOnToggle (const ModMatrixRow& row, int destinationId, const ModulationSourceSnapshot& snapshot)
{
    if (!row.enabled || row.sourceId == kSourceNone || row.destinationId != destinationId)
        return false;
    // A zero amount silences a plain row, but a gated one acts at full depth whatever its amount.
    if (row.amount == 0 && row.sourceId != kSourceRandom && !row.isGated())
        return false;
    if (row.sourceId == kSourceMidiCc && (row.sourceDetailId < 1 || row.sourceDetailId > 128))
        return false;
    return ModulationEvaluator::isGateOpen (row, snapshot);
}
} // namespace

int modulatedToggleMember (ModulationEvaluator::RowList rows, int destinationId, int memberCount, int ownToggleIndex,
                           const ModulationSourceSnapshot& snapshot, const ModulationEvaluator& evaluator)
{
    if (memberCount < 1)
        return -1;
    const int last = memberCount - 1;
    int member = std::clamp (ownToggleIndex, 0, last);
    bool anyApplied = false;

    for (const auto* row : rows)
    {
        if (row == nullptr || !rowActsOnToggle (*row, destinationId, snapshot))
            continue;

        double x =
            std::clamp ((double) evaluator.getSourceValue01 (snapshot, row->sourceId, row->sourceDetailId), 0.0, 1.0);
        double weight = 1.0;
        if (!isFullDepthSource (*row))
        {
            weight = std::clamp (std::abs ((double) row->amount) / 100.0, 0.0, 1.0);
            if (row->amount < 0)
                x = 1.0 - x;
        }

        // The range counts members from 1 and may be stored in either order.
        const int a = std::clamp ((int) row->rangeMin, 1, memberCount);
        const int b = std::clamp ((int) row->rangeMax, 1, memberCount);
        const int lo = std::min (a, b);
        const int hi = std::max (a, b);
        // Random gives every member in the range an equal share: over 1 to 8, x = 0.5 gives 1 +
        // floor (4) = 5, and the clamp catches x = 1, which would give 9. Other sources reach the
        // two ends over half a share.
        const int chosen = row->sourceId == kSourceRandom
                               ? std::clamp (lo + (int) std::floor (x * (hi - lo + 1)), lo, hi)
                               : (int) std::lround (lo + (hi - lo) * x);

        const int target = chosen <= 0 ? 0 : std::min (chosen - 1, last);
        // Halves round away from zero: between two members, weight 0.5 moves 0 to 1 but leaves 1
        // where it is.
        member = std::clamp ((int) std::lround (member + (target - member) * weight), 0, last);
        anyApplied = true;
    }
    return anyApplied ? member : -1;
}
