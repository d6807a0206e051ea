#pragma once

#include "modulation/MatrixPort.h"
#include "xyloader/XYArrangement.h"

#include <vector>

namespace velmo::test
{
// The port the processor would list for an ordinary pattern block that takes Global Matrix MIDI.
inline MatrixPort matrixPortForBlock (int index, const XYPatternBlock& block)
{
    MatrixPort port;
    port.blockIndex = index;
    port.blockId = block.id;
    port.label = block.name;
    port.cycleLength = 16;
    port.exists = true;
    port.acceptsGlobalMatrixMidi = true;
    return port;
}

inline std::vector<MatrixPort> matrixPortsForBlocks (const std::vector<XYPatternBlock>& blocks)
{
    std::vector<MatrixPort> ports;
    for (int i = 0; i < (int) blocks.size(); ++i)
        ports.push_back (matrixPortForBlock (i, blocks[(size_t) i]));
    return ports;
}
} // namespace velmo::test
