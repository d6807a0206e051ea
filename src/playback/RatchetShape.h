#pragma once

#include <algorithm>
#include <array>

// When each ratchet hit of a step starts and how long it lasts, in the step's own unit (quarter notes in audio
// blocks, milliseconds on the standalone timer), measured from the step start.
struct RatchetShape
{
    static constexpr int kMaxHits = 8;

    enum Timing
    {
        even = 1,
        ruff = 2,
        swing = 3,
        fr = 4, // even onsets, lengths varied at random
        delay = 5
    };

    std::array<double, kMaxHits> offsets{};
    std::array<double, kMaxHits> lengths{};
    int count = 1;
};

// The hits of `ratchetCount` ratchets over a step of `length`, their lengths times `gate`. A single hit gets zero
// onset and length (callers play it without a shape). Fr draws one unit value in [0, 1) per hit from `drawUnit`,
// in hit order; the other timings draw nothing. Timings outside 1..5 and the delay timing are even.
template <typename DrawUnit>
RatchetShape makeRatchetShape (int ratchetCount, int ratchetTiming, double length, float gate, DrawUnit&& drawUnit)
{
    RatchetShape shape;
    const int n = std::clamp (ratchetCount, 1, RatchetShape::kMaxHits);
    shape.count = n;
    if (n == 1)
        return shape;

    const double g = gate;
    switch (ratchetTiming)
    {
    case RatchetShape::ruff:
    {
        // One long hit over two thirds of the step, then the rest packed into the last third.
        const double first = 2.0 / 3.0 * length;
        const double rest = (length - first) / (n - 1);
        shape.offsets[0] = 0.0;
        shape.lengths[0] = first * g;
        for (int k = 1; k < n; ++k)
        {
            shape.offsets[(size_t) k] = first + (k - 1) * rest;
            shape.lengths[(size_t) k] = rest * g;
        }
        break;
    }
    case RatchetShape::swing:
    {
        // Long, short, long ... in a two-to-one ratio.
        const double unit = length / ((n + 1) / 2);
        double onset = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const double duration = (k % 2 == 0 ? 2.0 / 3.0 : 1.0 / 3.0) * unit;
            shape.offsets[(size_t) k] = onset;
            shape.lengths[(size_t) k] = duration * g;
            onset += duration;
        }
        break;
    }
    case RatchetShape::fr:
    {
        const double spacing = length / n;
        for (int k = 0; k < n; ++k)
        {
            const double r = drawUnit();
            shape.offsets[(size_t) k] = k * spacing;
            shape.lengths[(size_t) k] = std::max (spacing + (2.0 * r - 1.0) * 0.15 * spacing, 0.2 * spacing) * g;
        }
        break;
    }
    default:
    {
        const double spacing = length / n;
        for (int k = 0; k < n; ++k)
        {
            shape.offsets[(size_t) k] = k * spacing;
            shape.lengths[(size_t) k] = spacing * g;
        }
        break;
    }
    }

    return shape;
}
