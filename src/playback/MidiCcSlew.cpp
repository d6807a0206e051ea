/*
 * Turns a step fraction and a slew into glide progress between 0 and 1, both curves sharing one
 * cubic time constant.
 */
#include "playback/MidiCcSlew.h"

#include <algorithm>
#include <cmath>

namespace
{
double timeConstant (int slew)
{
    const double s = std::clamp (slew / 100.0, 0.0, 1.0);
    // The added 0.005 keeps the divisor above 0; slew 50 gives about 0.754.
    return 5.995 * s * s * s + 0.005;
}

double unitFraction (double x)
{
    return std::isfinite (x) ? std::clamp (x, 0.0, 1.0) : 0.0;
}
} // namespace

double MidiCcSlew::holdProgress (double x, int slew)
{
    if (slew <= 0)
        return 1.0;

    const double c = timeConstant (slew);
    return std::clamp (1.0 - std::exp (-unitFraction (x) / c), 0.0, 1.0);
}

double MidiCcSlew::rampProgress (double x, int slew)
{
    x = unitFraction (x);
    if (slew <= 0)
        return x;

    const double c = timeConstant (slew);
    // At slew 100, c is 6 and the ramp ends the step only about 0.08 of the way.
    return std::clamp (x - (1.0 - std::exp (-x / c)) * c, 0.0, 1.0);
}
