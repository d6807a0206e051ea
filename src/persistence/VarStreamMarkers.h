#pragma once

#include <cstdint>

// Type markers of juce::var::writeToStream, which the binary tree reader and writer speak.
namespace VarStreamMarkers
{
enum VarMarker : std::uint8_t
{
    kMarkerInt = 1,
    kMarkerBoolTrue = 2,
    kMarkerBoolFalse = 3,
    kMarkerDouble = 4,
    kMarkerString = 5,
    kMarkerInt64 = 6,
    kMarkerArray = 7,
    kMarkerBinary = 8
};
} // namespace VarStreamMarkers
