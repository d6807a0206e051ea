#pragma once

#include <utility>

// The value range (low, high) of a modulation destination, in destination units. Ids that name no
// destination take 0..127.
std::pair<int, int> getModMatrixRangeSpecForDestination (int destinationId);

// Destinations whose Round Robin and Pendulum steps are a percentage of the span rather than whole units.
bool isPercentageScaledDestination (int destinationId);
