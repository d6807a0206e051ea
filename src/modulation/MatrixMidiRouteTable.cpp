/*
 * Stores MIDI routes as consecutive lists in one array, looks them up by source block and note,
 * and maps a note through a route. A lookup takes two neighbouring list starts as the bounds of
 * its span, while the destination masks answer whether a block feeds another without reading the
 * lists. An added route must therefore update the array, the later starts and the mask together.
 */
#include "modulation/MatrixMidiRouteTable.h"

#include "model/KeyboardRange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace
{
bool isTableBlock (int block)
{
    return block >= 0 && block < MatrixMidiRouteTable::kSourceBlockCount;
}
} // namespace

void MatrixMidiRouteTable::addRoute (int sourceBlock, int note, const MatrixMidiRoute& route)
{
    if (!isTableBlock (sourceBlock) || !isTableBlock (route.destinationBlockIndex) || note < 0 || note >= kKeyNoteCount)
        return;

    const auto list = (std::size_t) listIndex (sourceBlock, note);
    // The list's end is the next list's start, so the route joins behind those already there. The
    // insert has to read that start before the loop below moves it.
    routeList.insert (routeList.begin() + (std::ptrdiff_t) listStarts[list + 1], route);
    for (auto later = list + 1; later < listStarts.size(); ++later)
        ++listStarts[later];
    destinationMasks[(std::size_t) sourceBlock] |= std::uint64_t{1} << route.destinationBlockIndex;
}

std::span<const MatrixMidiRoute> MatrixMidiRouteTable::routesFor (int sourceBlock, int keyNote) const
{
    if (!isTableBlock (sourceBlock) || keyNote < 0 || keyNote >= kKeyNoteCount)
        return {};
    const auto list = (std::size_t) listIndex (sourceBlock, keyNote);
    // Both bounds are held inside routeList, so starts that run past its end give a shorter or
    // empty span, not a read beyond the array.
    const auto begin = std::min ((std::size_t) listStarts[list], routeList.size());
    const auto end = std::clamp ((std::size_t) listStarts[list + 1], begin, routeList.size());
    return {routeList.data() + begin, end - begin};
}

bool MatrixMidiRouteTable::feeds (int sourceBlock, int destinationBlock) const
{
    if (!isTableBlock (sourceBlock) || !isTableBlock (destinationBlock))
        return false;
    return (destinationMasks[(std::size_t) sourceBlock] >> destinationBlock & 1u) != 0;
}

int mapMatrixMidiRouteNote (int note, const MatrixMidiRoute& route)
{
    const int source = std::clamp (note, 0, 127);
    const int low = clampToKeyboard (route.noteLow);
    const int high = clampToKeyboard (route.noteHigh);

    // Notes below the keyboard count as its lowest key and notes above it as its highest.
    double position = source >= kLowestKeyboardNote
                          ? (double) (std::min (source, kHighestKeyboardNote) - kLowestKeyboardNote) /
                                (kHighestKeyboardNote - kLowestKeyboardNote)
                          : 0.0;
    if (route.amount < 0)
        position = 1.0 - position;

    // std::round rounds halves away from zero.
    const double target = std::round (std::min (low, high) + std::abs (high - low) * position);
    const double blend = std::clamp (std::abs ((double) route.amount) / 100.0, 0.0, 1.0);
    // With range 60 to 72 and amount 50, note 21 has target 60, and 21 + 39 * 0.5 = 40.5 gives 41.
    // With amount -50 the target is 72, and 46.5 gives 47.
    const double mapped = std::round (source + (target - source) * blend);
    return std::clamp ((int) mapped, 0, 127);
}
