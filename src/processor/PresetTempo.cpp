/*
 * Converts a stored floating-point tempo to an int, with the range test placed before the cast.
 */
#include "processor/PresetTempo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kMinTempo = 1;
constexpr int kMaxTempo = 999;
} // namespace

int presetTempoToBpm (double storedTempo)
{
    const double truncated = std::trunc (storedTempo);
    // Written so that NaN fails the test too.
    if (!(truncated >= (double) std::numeric_limits<int>::min() &&
          truncated <= (double) std::numeric_limits<int>::max()))
        return kMinTempo;
    // 119.9 gives 119; 0.4 truncates to 0 and is raised to 1.
    return std::clamp ((int) truncated, kMinTempo, kMaxTempo);
}
