#pragma once

#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "model/ModMatrixRow.h"
#include "model/PatternState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <string>
#include <vector>

// One whole preset in memory. It is large (the Global Matrix alone is about half a megabyte): hold it through
// std::unique_ptr and pass it by reference, never on the stack.
struct DeviceState
{
    static constexpr int kGlobalMatrixRowCount = 64;

    juce::String name;
    juce::String uuid;
    double tempo = 120.0;
    int focusedBlock = 0; // -1 only when captured without pattern blocks
    std::vector<PatternState> blocks;
    std::array<ModMatrixRow, kGlobalMatrixRowCount> globalMatrixRows{};
    std::map<std::string, int> multiPatternBehaviours; // zone key text to behaviour id
    std::array<MidiPoolState, MidiPoolState::kPoolCount> midiPools = makeDefaultMidiPoolStates();
    std::vector<MadrigalState> madrigals; // at most four

    bool operator== (const DeviceState&) const = default;
};
