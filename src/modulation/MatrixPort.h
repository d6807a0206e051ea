#pragma once

#include "model/IntervalPattern.h"
#include "playback/BlockEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One pattern block as the matrix editors offer it, as a source of notes and lanes and as a MIDI In destination.
struct MatrixPort
{
    int blockIndex = -1;
    std::uint64_t blockId = 0;
    juce::String label;  // the block's name, else its pattern's, else "Pattern " and its number
    int cycleLength = 1; // steps in one cycle of the pattern, at least 1
    bool exists = false;
    bool acceptsGlobalMatrixMidi = false; // its MIDI In is the Global Matrix route
    bool feedsGlobalMatrixRoute = false;  // its MIDI Out (the pattern's or a bank's own) is the Global Matrix route
    std::array<bool, StepFxBankData::kMidiCcLaneCount> internalCcLanes{}; // lane j sends to the matrix in some bank

    bool operator== (const MatrixPort&) const = default;
};

// Steps until an interval pattern comes back to its starting pitch class: the rows' count times the turns of the
// interval sum round the twelve pitch classes. A pattern of no interval rows takes its current length.
int matrixPortCycleLength (const IntervalPattern& pattern, int currentPatternLength);

// The ports of the first 64 blocks, in list order; an empty slot is skipped.
std::vector<MatrixPort> buildMatrixPorts (const std::vector<std::unique_ptr<BlockEngine>>& blocks);
