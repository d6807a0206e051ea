#include "modulation/VoidPatternModulation.h"

#include <algorithm>

VoidPatternModulation unmodulatedVoidPatternValues (const SequenceSettings& settings, int velocity)
{
    VoidPatternModulation values;
    values.velocity = settings.voidVelocityEnabled ? std::clamp (velocity, 1, 127) : 100;
    values.octaveShift = std::clamp (settings.voidOctaveShift, -2, 2);
    return values;
}
