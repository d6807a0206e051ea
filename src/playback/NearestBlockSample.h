#pragma once

// The sample of a block nearest to `samples`, halves away from zero as std::round takes them, kept inside
// [0, numSamples - 1]: NaN and anything below go to the first sample, +inf and anything past to the last.
// Inline and exact without a call into the maths library: the fraction x - (int) x of a double is exact.
[[gnu::always_inline]] inline int nearestBlockSample (double samples, int numSamples) noexcept
{
    if (!(samples > 0.0))
        return 0;
    const int last = numSamples - 1;
    if (samples >= (double) last)
        return last;
    const int whole = (int) samples;
    return whole + (samples - (double) whole >= 0.5 ? 1 : 0);
}
