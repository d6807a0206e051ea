#pragma once

// The codes a MIDI In or MIDI Out setting holds besides the channels 1 to 16 (and 0, every channel, on input).
namespace MidiCodes
{
inline constexpr int globalMatrixRoute = 17; // in and out: the Global Matrix's MIDI route
inline constexpr int noOutput = 18;          // out: nothing is sent
inline constexpr int otherPattern = 1000;    // in: another pattern's notes
inline constexpr int firstPool = 1100;       // in: MIDI pool k is firstPool + k
} // namespace MidiCodes
