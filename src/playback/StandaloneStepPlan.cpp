#include "playback/StandaloneStepPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace StandaloneStepPlan
{
namespace
{
// About twelve days: far beyond any step, far inside int.
constexpr double kLongestMs = 1.0e9;
constexpr int kLongestDelayMs = 5000;
constexpr int kLongestArpeggioMs = 1 << 24;

double heldInRange (double ms)
{
    return std::isfinite (ms) ? std::clamp (ms, -kLongestMs, kLongestMs) : 0.0;
}

int usableStackCount (int stackCount)
{
    return std::clamp (stackCount, 0, kMaxChordNotes - 1);
}

void orderByArpeggio (int* notes, int count, int arpMs)
{
    if (arpMs > 0)
        std::sort (notes, notes + count);
    else if (arpMs < 0)
        std::sort (notes, notes + count, std::greater<int>());
}

// The stack notes followed by the main note, in the arpeggio's order. Returns the count.
int arpeggioOrder (int stepNote, const int* stackNotes, int stackCount, int arpMs, std::array<int, kMaxChordNotes>& out)
{
    const int used = usableStackCount (stackCount);
    std::copy (stackNotes, stackNotes + used, out.begin());
    out[(size_t) used] = stepNote;
    orderByArpeggio (out.data(), used + 1, arpMs);
    return used + 1;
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
    const int used = stackNotes != nullptr ? usableStackCount (stackCount) : 0;

    if (arpMs == 0 || used == 0)
    {
        chord.entrances[0] = Entrance{stepNote, 0, true};
        for (int k = 0; k < used; ++k)
            chord.entrances[(size_t) k + 1] = Entrance{stackNotes[k], 0, false};
        chord.count = used + 1;
        return chord;
    }

    std::array<int, kMaxChordNotes> notes{};
    chord.count = arpeggioOrder (stepNote, stackNotes, used, arpMs, notes);
    const std::int64_t spacing = std::min<std::int64_t> (std::abs ((std::int64_t) arpMs), kLongestArpeggioMs);
    for (int j = 0; j < chord.count; ++j)
    {
        const int note = notes[(size_t) j];
        chord.entrances[(size_t) j] = Entrance{note, (int) (j * spacing), note == stepNote};
    }
    return chord;
}

int entrancesModeNotes (int stepNote, const int* stackNotes, int stackCount, int arpMs,
                        std::array<int, kMaxChordNotes>& out)
{
    const int used = stackNotes != nullptr ? usableStackCount (stackCount) : 0;
    if (arpMs != 0)
        return arpeggioOrder (stepNote, stackNotes, used, arpMs, out);

    out[0] = stepNote;
    std::copy (stackNotes, stackNotes + used, out.begin() + 1);
    return used + 1;
}

int echoChordNotes (const int* stackNotes, int stackCount, int arpMs, std::array<int, kMaxChordNotes>& out)
{
    const int used = stackNotes != nullptr ? std::clamp (stackCount, 0, kMaxChordNotes) : 0;
    std::copy (stackNotes, stackNotes + used, out.begin());
    orderByArpeggio (out.data(), used, arpMs);
    return used;
}

int delayEchoDistanceMs (int syncValue, int delayMs, int tempo)
{
    if (syncValue >= 1)
    {
        // Note values 1..8 in quarter notes, then the same as triplets.
        constexpr std::array<double, 8> noteValues{4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 8.0};
        const int value = std::min (syncValue, 16);
        const double quarterNotes =
            value <= 8 ? noteValues[(size_t) (value - 1)] : noteValues[(size_t) (value - 9)] * 2.0 / 3.0;
        const double bpm = std::max (tempo, 1);
        return std::max (1, (int) std::lrint (quarterNotes * 60000.0 / bpm));
    }

    return std::clamp (delayMs, 0, kLongestDelayMs);
}

int glideBend (int update, int semitones)
{
    constexpr double kFullScale = 8191.0;
    const double fraction = (double) std::clamp (update, 0, kGlideUpdates) / kGlideUpdates;
    const double bend = std::round (fraction * semitones * 0.5 * kFullScale);
    return (int) std::clamp (bend, -8192.0, 8191.0);
}
} // namespace StandaloneStepPlan
