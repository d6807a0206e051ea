/*
 * Works out how many steps a cut leaves and how long a fold window over them is. The cut comes
 * first, because the window must divide the steps that are left; shownRowCount runs both in that
 * order. Zero and negative inputs are accepted throughout.
 */
#include "model/PatternFollowRows.h"

#include <algorithm>

namespace PatternFollow
{
std::vector<int> validFoldValuesForMax (int n)
{
    const int m = std::max (n, 1);
    std::vector<int> divisors;
    for (int d = 1; d <= m; ++d)
        if (m % d == 0)
            divisors.push_back (d);
    return divisors;
}

EffectiveStepCount effectivePatternStepCount (int n, int c, int s)
{
    n = std::max (n, 0);
    if (c <= 0)
        return {std::max (n, 1), 0, n};
    if (n <= 1)
        return {1, 0, n};
    if (s > 0 && s != n)
    {
        // The cut counts against the old length: 16 steps with a cut of 4 set against 8 keep 4, so
        // the cut becomes 12 against 16.
        const int kept = std::max (std::min (s - std::min (c, s - 1), n), 1);
        return {kept, n - kept, n};
    }
    if (s <= 0)
    {
        // With no source length, a cut that would leave fewer than two steps is dropped; with a
        // matching one it is clamped to leave one.
        const int cut = c < n - 1 ? c : 0;
        return {n - cut, cut, n};
    }
    const int cut = std::min (c, n - 1);
    return {n - cut, cut, s};
}

int foldLengthFor (int kept, int storedFold)
{
    kept = std::max (kept, 1);
    if (storedFold <= 0)
        return kept;
    const int limit = std::min (storedFold, kept);
    int best = 1;
    // Relies on the ascending order, so the last match is the largest: 12 kept steps with a stored
    // fold of 5 give 4.
    for (int d : validFoldValuesForMax (kept))
        if (d <= limit)
            best = d;
    return best;
}

int foldIndexFor (int kept, int foldLength)
{
    const auto divisors = validFoldValuesForMax (kept);
    const auto found = std::find (divisors.begin(), divisors.end(), foldLength);
    return found == divisors.end() ? (int) divisors.size() - 1 : (int) (found - divisors.begin());
}

int shownRowCount (int notes, int cut, int cutSource, int storedFold)
{
    const int kept = effectivePatternStepCount (notes, cut, cutSource).kept;
    const int available = std::min (std::max (notes, 0), std::max (kept, 0));
    // The row limit wins over the window: 100 kept steps without a fold show 64 rows, and an empty
    // pattern still shows 1.
    const int rows = std::clamp (foldLengthFor (kept, storedFold), 1, std::max (1, std::min (available, kMaxRows)));
    return std::max (1, std::min (rows, available));
}
} // namespace PatternFollow
