#pragma once

// How far a controller lane's glide has come, as a fraction of the way from the lane's last value to its new one.
// x is the fraction of the step (0..1); slew is the lane's slew in percent. The time constant grows with the cube
// of the slew, so small slews stay quick.
struct MidiCcSlew
{
    // An exponential approach: all the way at once without slew.
    static double holdProgress (double x, int slew);

    // A straight ramp that lags the further behind the larger the slew.
    static double rampProgress (double x, int slew);
};
