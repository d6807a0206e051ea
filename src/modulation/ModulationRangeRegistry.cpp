#include "modulation/ModulationRangeRegistry.h"

#include <array>
#include <cstddef>

namespace
{
struct FixedRange
{
    int low;
    int high;
};

// Destinations 1 to 20, in id order.
constexpr std::array<FixedRange, 20> fixedDestinationRanges{{
    {0, 127},    // 1 none
    {0, 3},      // 2 layer choice
    {0, 3},      // 3 pattern bank
    {0, 127},    // 4 velocity
    {10, 100},   // 5 gate length
    {10, 100},   // 6 gate length, second id
    {1, 8},      // 7 ratchet count
    {1, 5},      // 8 ratchet type
    {0, 7},      // 9 duration
    {0, 3},      // 10 reserved
    {0, 11},     // 11 stack bank choice
    {0, 3},      // 12 direction bank choice
    {0, 96},     // 13 range in semitones
    {1, 64},     // 14 offset
    {-2, 2},     // 15 octave shift
    {-500, 500}, // 16 stack arpeggio amount
    {0, 8},      // 17 stack note gate
    {0, 1},      // 18 step reset
    {1, 4},      // 19 alternate knob
    {1, 64},     // 20 offset (optimised)
}};

constexpr bool isBetween (int value, int low, int high)
{
    return value >= low && value <= high;
}
} // namespace

std::pair<int, int> getModMatrixRangeSpecForDestination (int destinationId)
{
    if (isBetween (destinationId, 1, (int) fixedDestinationRanges.size()))
    {
        const auto range = fixedDestinationRanges[(std::size_t) (destinationId - 1)];
        return {range.low, range.high};
    }

    if (isBetween (destinationId, 30000, 39999)) // MIDI In of a pattern
        return {21, 108};
    if (isBetween (destinationId, 40000, 40007)) // Pattern Matrix row amounts
        return {-100, 100};
    if (isBetween (destinationId, 50000, 50007)) // MIDI pool toggles
        return {1, 80};
    if (isBetween (destinationId, 51000, 51003)) // madrigal toggles
        return {1, 4};
    if (isBetween (destinationId, 52000, 52063)) // Global Matrix row amounts
        return {-100, 100};

    return {0, 127};
}

bool isPercentageScaledDestination (int destinationId)
{
    return destinationId == 4 || destinationId == 5 || destinationId == 6 || destinationId == 13 ||
           destinationId == 16 || isBetween (destinationId, 40000, 40007) || isBetween (destinationId, 52000, 52063);
}

namespace
{
juce::String letterFor (int value, bool lowerCase)
{
    const auto offset = (juce::juce_wchar) juce::jlimit (0, 25, value);
    return juce::String::charToString ((juce::juce_wchar) (lowerCase ? 'a' : 'A') + offset);
}

juce::String signedValue (int value)
{
    return (value > 0 ? "+" : "") + juce::String (value);
}
} // namespace

juce::String labelForModMatrixRangeValue (int destinationId, int value, ModMatrixRangeLabelStyle style)
{
    static const char* const durations[] = {"-", "1/8", "1/4", "1/2", "1", "2", "4", "8"};
    const bool lowerCaseBanks = style == ModMatrixRangeLabelStyle::patternMatrix;

    switch (destinationId)
    {
    case 2: // layer choice
        return "L" + juce::String ((juce::int64) value + 1);
    case 3: // pattern bank
        return letterFor (value, false);
    case 5:
    case 6: // gate length in hundredths
        return juce::String (value / 100.0, 2);
    case 9: // duration
        return isBetween (value, 0, 7) ? juce::String (durations[value]) : juce::String (value);
    case 10:
    case 11:
    case 12: // bank choices
        return letterFor (value, lowerCaseBanks);
    case 13: // range in semitones
        return juce::String (value) + "s";
    case 15: // octave shift
        return signedValue (value) + "o";
    case 16: // stack arpeggio amount
        return signedValue (value);
    case 18: // step reset
        return value > 0 ? "On" : "Off";
    case 19: // alternate knob
        return "A" + juce::String (juce::jlimit (1, 4, value));
    default:
        break;
    }

    if (isBetween (destinationId, 40000, 40007) || isBetween (destinationId, 52000, 52063)) // row amounts
        return signedValue (value) + "%";
    return juce::String (value);
}
