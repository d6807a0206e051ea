/*
 * Fills a caller's fixed 16-slot array with chord notes and returns how many slots are valid;
 * slots past that count keep their old contents. The stack count is limited before copying, and
 * sorting happens in place.
 */
#include "playback/ChordOrder.h"

#include <algorithm>
#include <functional>

namespace ChordOrder
{
namespace
{
int usableStackCount (const int* stackNotes, int stackCount)
{
    // Keeps one slot for the main note: a count of 20 becomes 15, so callers fill at most 16. A
    // null stack counts as empty.
    return stackNotes != nullptr ? std::clamp (stackCount, 0, kMaxChordNotes - 1) : 0;
}
} // namespace

void orderByArpeggio (int* notes, int count, int arpMs)
{
    if (arpMs > 0)
        std::sort (notes, notes + count);
    else if (arpMs < 0)
        std::sort (notes, notes + count, std::greater<int>());
}

int arpeggioOrder (int stepNote, const int* stackNotes, int stackCount, int arpMs, std::array<int, kMaxChordNotes>& out)
{
    const int used = usableStackCount (stackNotes, stackCount);
    std::copy (stackNotes, stackNotes + used, out.begin());
    out[(size_t) used] = stepNote;
    orderByArpeggio (out.data(), used + 1, arpMs);
    return used + 1;
}

int entrancesModeNotes (int stepNote, const int* stackNotes, int stackCount, int arpMs,
                        std::array<int, kMaxChordNotes>& out)
{
    // Zero must not reach arpeggioOrder, which would leave the main note last.
    if (arpMs != 0)
        return arpeggioOrder (stepNote, stackNotes, stackCount, arpMs, out);

    const int used = usableStackCount (stackNotes, stackCount);
    out[0] = stepNote;
    std::copy (stackNotes, stackNotes + used, out.begin() + 1);
    return used + 1;
}

int echoChordNotes (const int* stackNotes, int stackCount, int arpMs, std::array<int, kMaxChordNotes>& out)
{
    // No main note joins here, so stack notes may take all 16 slots.
    const int used = stackNotes != nullptr ? std::clamp (stackCount, 0, kMaxChordNotes) : 0;
    std::copy (stackNotes, stackNotes + used, out.begin());
    orderByArpeggio (out.data(), used, arpMs);
    return used;
}
} // namespace ChordOrder
