/*
 * Turns step timing given as unbounded doubles and ints into bounded whole numbers: milliseconds,
 * chord offsets and wheel values. Each function works from its arguments alone and keeps no state,
 * so calls need no order. The millisecond conversions share one range check, which runs before the
 * cast to int.
 */
#include "playback/StandaloneStepPlan.h"

#include "playback/DelayEchoDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace StandaloneStepPlan
{
namespace
{
// About twelve days: far beyond any step, far inside int.
constexpr double kLongestMs = 1.0e9;
constexpr int kLongestArpeggioMs = 1 << 24;

double heldInRange (double ms)
{
    // Finiteness is tested first because std::clamp lets NaN through, and casting NaN to int is
    // undefined.
    return std::isfinite (ms) ? std::clamp (ms, -kLongestMs, kLongestMs) : 0.0;
}
} // namespace

int truncatedMs (double ms)
{
    return (int) heldInRange (ms);
}

int roundedMs (double ms)
{
    return (int) std::round (heldInRange (ms));
}

int atLeastOneMs (double ms)
{
    return std::max (1, truncatedMs (ms));
}

Chord buildEntrances (int stepNote, const int* stackNotes, int stackCount, int arpMs)
{
    Chord chord;
    const int used = stackNotes != nullptr ? std::clamp (stackCount, 0, kMaxChordNotes - 1) : 0;

    if (arpMs == 0 || used == 0)
    {
        chord.entrances[0] = Entrance{stepNote, 0, true};
        for (int k = 0; k < used; ++k)
            chord.entrances[(size_t) k + 1] = Entrance{stackNotes[k], 0, false};
        chord.count = used + 1;
        return chord;
    }

    std::array<int, kMaxChordNotes> notes{};
    chord.count = ChordOrder::arpeggioOrder (stepNote, stackNotes, used, arpMs, notes);
    // Widened before std::abs, since the lowest int has no positive counterpart.
    const std::int64_t spacing = std::min<std::int64_t> (std::abs ((std::int64_t) arpMs), kLongestArpeggioMs);
    for (int j = 0; j < chord.count; ++j)
    {
        const int note = notes[(size_t) j];
        // A stack note equal to the step note is marked main as well.
        chord.entrances[(size_t) j] = Entrance{note, (int) (j * spacing), note == stepNote};
    }
    return chord;
}

int delayEchoDistanceMs (int syncValue, int delayMs, int tempo)
{
    if (syncValue >= 1)
    {
        const double bpm = std::max (tempo, 1);
        return std::max (1, (int) std::lrint (DelayEchoDistance::syncedQuarterNotes (syncValue) * 60000.0 / bpm));
    }

    return DelayEchoDistance::clampedMs (delayMs);
}

int glideBend (int update, int semitones)
{
    constexpr double kFullScale = 8191.0;
    const double fraction = (double) std::clamp (update, 0, kGlideUpdates) / kGlideUpdates;
    // Update 8 of 16 over 2 semitones gives 0.5 * 2 * 0.5 * 8191 = 4095.5, rounded to 4096.
    const double bend = std::round (fraction * semitones * 0.5 * kFullScale);
    return (int) std::clamp (bend, -8192.0, 8191.0);
}
} // namespace StandaloneStepPlan
