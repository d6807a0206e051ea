#pragma once

#include <algorithm>
#include <cmath>

// Whether something with this chance (0..1) happens: never at 0 or for a chance that is not a number, always at 1
// without a draw; in between when the chance exceeds one value drawUnit() gives in [0, 1).
template <typename DrawUnit>
bool chanceHits (float chance, DrawUnit&& drawUnit)
{
    const float probability = std::isnan (chance) ? 0.0f : std::clamp (chance, 0.0f, 1.0f);
    if (probability <= 0.0f)
        return false;
    return probability >= 1.0f || probability > drawUnit();
}
