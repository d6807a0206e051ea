/*
 * Turns the block list into the port descriptions the matrix editors show. Each occupied slot is
 * read once into a plain copy of its identity, label, cycle length and Global Matrix connections,
 * so a port holds no reference to its block. The cycle length comes from the interval rows, with
 * the current pattern length as the fallback.
 */
#include "modulation/MatrixPort.h"

#include "model/IntervalEntryBuilder.h"
#include "model/MidiCodes.h"
#include "modulation/MatrixMidiRouteTable.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace
{
constexpr int kInternalMatrixController = 128;

MatrixPort makeMatrixPort (const BlockEngine& block, int blockIndex)
{
    const auto& state = block.state;
    MatrixPort port;
    port.blockIndex = blockIndex;
    port.blockId = state.blockId;
    port.label = state.blockName.isNotEmpty() ? state.blockName
                 : state.name.isNotEmpty()    ? state.name
                                              : "Pattern " + juce::String (blockIndex + 1);
    port.cycleLength =
        block.isVoidPattern() ? 1 : matrixPortCycleLength (state.intervalPattern, state.runtimeState.patternLength);
    port.exists = true;
    port.acceptsGlobalMatrixMidi = block.takesGlobalMatrixRoute();
    port.feedsGlobalMatrixRoute = state.stepFx.midiOutChannel == MidiCodes::globalMatrixRoute;
    // A bank's channel counts only while the bank has its own output switched on; a void pattern's
    // banks are not asked.
    if (!block.isVoidPattern())
        for (const auto& bank : state.stepFx.banks)
            if (bank.separateMidiOutput && bank.midiOutChannel == MidiCodes::globalMatrixRoute)
                port.feedsGlobalMatrixRoute = true;

    for (const auto& bank : state.stepFx.banks)
    {
        // The stored lane count is limited to the array size before it bounds the index. A lane is
        // marked as soon as one bank uses it.
        const int laneCount = std::clamp (bank.midiCcLaneCount, 0, StepFxBankData::kMidiCcLaneCount);
        for (int lane = 0; lane < laneCount; ++lane)
            if (bank.midiCcLanes[(std::size_t) lane].ccNumber == kInternalMatrixController)
                port.internalCcLanes[(std::size_t) lane] = true;
    }
    return port;
}
} // namespace

int matrixPortCycleLength (const IntervalPattern& pattern, int currentPatternLength)
{
    const auto entries = buildIntervalEntries (pattern);
    // The first entry is the starting point and not a step, so it is left out of the count and the
    // sum. The signed cast makes an empty list give -1 rather than wrap round.
    const auto rows = (std::int64_t) entries.size() - 1;
    if (rows < 1)
        return std::max (currentPatternLength, 1);

    std::int64_t sum = 0;
    for (std::size_t index = 1; index < entries.size(); ++index)
        sum += entries[index].semitones;
    // The added 12 brings a falling sum into 0 to 11: -5 becomes 7. Three rows with that sum need
    // 12 / gcd (12, 7) = 12 turns, 36 steps; with a sum of 8 they need 3 turns, 9 steps.
    const auto pitchClassStep = (int) (((sum % 12) + 12) % 12);
    const auto length = pitchClassStep == 0 ? rows : rows * 12 / std::gcd (12, pitchClassStep);
    return (int) std::clamp<std::int64_t> (length, 1, std::numeric_limits<int>::max());
}

std::vector<MatrixPort> buildMatrixPorts (const std::vector<std::unique_ptr<BlockEngine>>& blocks)
{
    std::vector<MatrixPort> ports;
    const int count = std::min ((int) blocks.size(), MatrixMidiRouteTable::kSourceBlockCount);
    // The index counts empty slots too, so a port's blockIndex can differ from its place in the
    // returned list.
    for (int index = 0; index < count; ++index)
        if (const auto* block = blocks[(size_t) index].get())
            ports.push_back (makeMatrixPort (*block, index));
    return ports;
}
