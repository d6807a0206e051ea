#pragma once

#include <cstdint>

// The engine's 32-bit xorshift generators (shifts 13, 17 and 5), shared by its StepFX, event-cadence, direction and
// ratchet draws.
namespace Xorshift
{
// Advances the state and returns it; a state that would become zero takes the replacement instead.
inline std::uint32_t next (std::uint32_t& state, std::uint32_t zeroReplacement)
{
    auto x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    if (x == 0)
        x = zeroReplacement;
    state = x;
    return x;
}

// The low 24 bits of a draw as a value in [0, 1).
inline double unitFromLow24Bits (std::uint32_t x)
{
    return (double) (x & 0xFFFFFFu) * (1.0 / 16777216.0);
}
} // namespace Xorshift
