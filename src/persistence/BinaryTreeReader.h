#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Reads a value tree from the framework's binary value-tree stream (ValueTree::writeToStream) with every count,
// length and nesting level checked against the bytes there are. Well-formed data gives the tree the framework's
// reader would give (bytes after the tree are ignored); anything else (truncated or corrupted data, counts no
// data could hold, nesting deeper than kMaxDepth) gives an invalid tree.
struct BinaryTreeReader
{
    static constexpr int kMaxDepth = 64;

    static juce::ValueTree read (const void* data, size_t numBytes);
};
