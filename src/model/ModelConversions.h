#pragma once

#include <array>
#include <cstddef>

// Fixed tables that convert stored values to what playback counts in. Stored files keep the stored order; only
// these tables translate.

// Play Mode: stored 0 Loop On, 1 Loop Off, 2 Trig Refresh, 3 Trig Free, 4 Trig Cycle;
// engine 0 Loop On, 1 Loop Off, 2 Trig Refresh, 3 Trig Cycle, 4 Trig Free. Unknown values play as Loop On.
constexpr int enginePlayModeFromStoredSustainState (int sustainState)
{
    constexpr std::array<int, 5> table{0, 1, 2, 4, 3};
    return sustainState >= 0 && sustainState < 5 ? table[(std::size_t) sustainState] : 0;
}

constexpr int storedSustainStateFromEnginePlayMode (int playMode)
{
    constexpr std::array<int, 5> table{0, 1, 2, 4, 3};
    return playMode >= 0 && playMode < 5 ? table[(std::size_t) playMode] : 0;
}

// Clock Mode: stored 0 Step, 1 LPB, 2 Fit; engine 0 Step, 1 Fit, 2 LPB. Unknown values clock as Step.
constexpr int engineClockModeFromStoredClockMode (int clockModeState)
{
    constexpr std::array<int, 3> table{0, 2, 1};
    return clockModeState >= 0 && clockModeState < 3 ? table[(std::size_t) clockModeState] : 0;
}

constexpr int storedClockModeFromEngineClockMode (int clockMode)
{
    constexpr std::array<int, 3> table{0, 2, 1};
    return clockMode >= 0 && clockMode < 3 ? table[(std::size_t) clockMode] : 0;
}

// Pattern MIDI Clock Multiplier: only 1, 2, 4 and 8 exist.
constexpr int normaliseClockMultiplier (int multiplier)
{
    if (multiplier > 7)
        return 8;
    if (multiplier > 3)
        return 4;
    if (multiplier >= 2)
        return 2;
    return 1;
}

// Step length in quarter notes of a Step mode Clock Bank division; the division is clamped to 1 to 10.
constexpr double stepLengthBeatsForClockResolution (int clockResolutionValue)
{
    constexpr std::array<double, 10> beats{4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 8.0, 12.0, 16.0};
    const int index = clockResolutionValue < 1 ? 1 : (clockResolutionValue > 10 ? 10 : clockResolutionValue);
    return beats[(std::size_t) (index - 1)];
}

// Length in beats of an Intervals page note value code (1 whole to 7 sixty-fourth). Any other code gives 0,
// which means no per-step duration: the step keeps the shared duration.
constexpr float noteValueCodeToBeats (int durationValue)
{
    constexpr std::array<float, 7> beats{4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f};
    return durationValue >= 1 && durationValue <= 7 ? beats[(std::size_t) (durationValue - 1)] : 0.0f;
}
