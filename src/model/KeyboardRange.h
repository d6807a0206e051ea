#pragma once

#include <algorithm>
#include <cstdint>

// The notes a pattern's steps may sound: the 88 keys of a piano, A0 to C8.
inline constexpr int kLowestKeyboardNote = 21;
inline constexpr int kHighestKeyboardNote = 108;

constexpr int clampToKeyboard (std::int64_t note)
{
    return (int) std::clamp<std::int64_t> (note, kLowestKeyboardNote, kHighestKeyboardNote);
}
