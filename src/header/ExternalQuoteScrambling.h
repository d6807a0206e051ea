#pragma once

#include <cstdint>

// The key every quote file is scrambled with: each stored byte is the text byte XORed with the key byte of its
// entry and position. Whoever produces quote files must use these same three constants.
namespace ExternalQuoteScrambling
{
inline constexpr std::uint8_t kBaseMask = 0xa7;
inline constexpr std::uint8_t kEntryStep = 0x3b;
inline constexpr std::uint8_t kByteStep = 0x95;

inline constexpr std::uint8_t keyByte (int entryIndex, int byteIndex)
{
    const auto mix = (std::uint32_t) entryIndex * kEntryStep + (std::uint32_t) byteIndex * kByteStep;
    return (std::uint8_t) (kBaseMask ^ (std::uint8_t) (mix & 0xffu));
}
} // namespace ExternalQuoteScrambling
