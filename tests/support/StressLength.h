#pragma once

#include <chrono>
#include <cstdlib>

namespace velmo::test
{
// How long a thread stress runs: VELMO_STRESS_SECONDS when set (the ThreadSanitizer run sets ten), else the ordinary
// suite's short length, where a stress still catches deadlocks and crashes.
inline std::chrono::milliseconds stressLength (double defaultSeconds = 1.0)
{
    const char* seconds = std::getenv ("VELMO_STRESS_SECONDS");
    const double value = seconds != nullptr ? std::atof (seconds) : defaultSeconds;
    return std::chrono::milliseconds ((int) (1000.0 * (value > 0.0 ? value : defaultSeconds)));
}
} // namespace velmo::test
