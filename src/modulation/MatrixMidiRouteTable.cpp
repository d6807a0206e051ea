#include "modulation/MatrixMidiRouteTable.h"

#include <cstddef>

const std::vector<MatrixMidiRoute>& MatrixMidiRouteTable::routesFor (int sourceBlock, int keyNote) const
{
    static const std::vector<MatrixMidiRoute> none;
    if (sourceBlock < 0 || sourceBlock >= kSourceBlockCount || keyNote < 0 || keyNote >= kKeyNoteCount)
        return none;
    return routes[(std::size_t) sourceBlock][(std::size_t) keyNote];
}

bool MatrixMidiRouteTable::feeds (int sourceBlock, int destinationBlock) const
{
    if (sourceBlock < 0 || sourceBlock >= kSourceBlockCount || destinationBlock < 0 ||
        destinationBlock >= kSourceBlockCount)
        return false;
    return (destinationMasks[(std::size_t) sourceBlock] >> destinationBlock & 1u) != 0;
}
