#pragma once

#include <cstdint>

// value modulo divisor, from 0 to divisor - 1 for negative values too; divisor must be positive.
constexpr std::int64_t positiveModulo (std::int64_t value, std::int64_t divisor)
{
    return ((value % divisor) + divisor) % divisor;
}

// The pitch class, 0 (C) to 11 (B), of a note in any octave or of an interval counted from C.
constexpr int pitchClassOf (std::int64_t note)
{
    return (int) positiveModulo (note, 12);
}
