#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// The value range (low, high) of a modulation destination, in destination units. Ids that name no
// destination take 0..127.
std::pair<int, int> getModMatrixRangeSpecForDestination (int destinationId);

// Destinations whose Round Robin and Pendulum steps are a percentage of the span rather than whole units.
bool isPercentageScaledDestination (int destinationId);

// How the matrix editors letter the bank choices: the Global Matrix editor in upper case, the Pattern Matrix editor
// with the letters of destinations 10 to 12 in lower case.
enum class ModMatrixRangeLabelStyle
{
    globalMatrix = 0,
    patternMatrix = 1
};

// The text a matrix editor shows for a value of a destination ("A4", "1/8", "+2o", "-25%", "On").
juce::String labelForModMatrixRangeValue (int destinationId, int value, ModMatrixRangeLabelStyle style);
