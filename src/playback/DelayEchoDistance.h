#pragma once

#include <algorithm>
#include <array>

// The distance between the echoes of a delay ratchet: a note value when its sync value is 1 or more, otherwise a
// time in milliseconds. Both halves of the engine measure it by these rules.
namespace DelayEchoDistance
{
inline constexpr int kLongestDelayMs = 5000;

// Sync values 1 to 8 are note values of 4, 2, 1, 1/2, 1/4, 1/8, 1/16 and 8 quarter notes; 9 to 16 are their
// triplets; above 16 counts as 16. For a sync value of 1 or more only.
inline double syncedQuarterNotes (int syncValue)
{
    constexpr std::array<double, 8> noteValues{4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 8.0};
    const int value = std::min (syncValue, 16);
    return value <= 8 ? noteValues[(size_t) (value - 1)] : noteValues[(size_t) (value - 9)] * 2.0 / 3.0;
}

// The unsynced delay, 0 to 5000 ms.
inline int clampedMs (int delayMs)
{
    return std::clamp (delayMs, 0, kLongestDelayMs);
}
} // namespace DelayEchoDistance
