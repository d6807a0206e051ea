/*
 * Assigns lanes greedily in one pass, so the list order decides which block gets the lower lane.
 */
#include "model/PackedLanes.h"

#include <algorithm>
#include <array>

namespace PackedLanes
{
bool overlap (const Span& a, const Span& b)
{
    // Both ends are inclusive: 60 to 64 and 64 to 70 overlap.
    return a.highNote >= b.lowNote && b.highNote >= a.lowNote;
}

bool pack (std::vector<Span>& spans)
{
    for (std::size_t j = 0; j < spans.size(); ++j)
    {
        if (spans[j].keepsItsLane)
            continue;
        std::array<bool, kLaneCount> taken{};
        // Only earlier spans count, because later ones still hold lanes not yet reassigned.
        for (std::size_t k = 0; k < j; ++k)
        {
            const int lane = spans[k].lane;
            if (!spans[k].keepsItsLane && lane >= 0 && lane < kLaneCount && overlap (spans[k], spans[j]))
                taken[(std::size_t) lane] = true;
        }
        const auto freeLane = std::find (taken.begin(), taken.end(), false);
        if (freeLane == taken.end())
            return false;
        spans[j].lane = (int) (freeLane - taken.begin());
    }
    return true;
}
} // namespace PackedLanes
