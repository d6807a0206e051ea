/*
 * Compares nearestBlockSample with a reference built from std::round and std::clamp, pairing each
 * listed position with block sizes of 1, 2, 64 and 512 samples.
 */
#include "playback/NearestBlockSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// An event's sample in its block: what std::round and a clamp to the block give, for every kind of position.

TEST (NearestBlockSample, IsTheRoundedPositionKeptInsideTheBlock)
{
    const auto reference = [] (double samples, int numSamples)
    {
        // Infinity goes to the block's last sample, while minus infinity and NaN both fail the
        // comparison and give 0. NaN has to leave here because converting it to int below would be
        // undefined.
        if (!std::isfinite (samples))
            return samples > 0.0 ? numSamples - 1 : 0;
        // The clamp runs on doubles before the cast, since 1.0e300 does not fit an int. Halves
        // round away from zero: 2.5 becomes 3, which a block of 2 cuts to 1.
        return (int) std::clamp (std::round (samples), 0.0, (double) (numSamples - 1));
    };

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Adding 0.5 to this value and flooring would give 1, because the sum rounds up to 1.0;
    // std::round gives 0.
    const double justBelowHalf = std::nextafter (0.5, 0.0);
    // clang-format off
    const double positions[] = {0.0, -0.0, 0.25, justBelowHalf, 0.5, 1.5, 2.5, 2.4999999999999996, 3.0, 31.5, 62.5,
                                62.49, 63.0, 63.5, 64.0, 511.5, 600.0, 1.0e300, -0.4, -0.5, -0.6, -3.0, -1.0e300,
                                4.0e9, -4.0e9, inf, -inf, nan, std::numeric_limits<double>::denorm_min()};
    // clang-format on
    for (const int numSamples : {1, 2, 64, 512})
        for (const double samples : positions)
            EXPECT_EQ (nearestBlockSample (samples, numSamples), reference (samples, numSamples))
                << samples << " in a block of " << numSamples;
}
