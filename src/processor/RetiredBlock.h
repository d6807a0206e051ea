#pragma once

#include "model/PatternState.h"

#include <juce_core/juce_core.h>

#include <cstddef>

// A deleted block as its undo keeps it: its state as a preset keeps it, compressed (a few kilobytes), not its engines
// or the state in memory. Written and read without the processor lock.
class RetiredBlock
{
public:
    explicit RetiredBlock (const PatternState& state);

    // The state as a preset load makes it live. Its links to other blocks are not kept here: the processor keeps
    // them by id beside it.
    PatternState restore() const;

    std::size_t bytes() const { return data.getSize(); }

private:
    std::uint64_t blockId = 0;
    juce::MemoryBlock data;
};
