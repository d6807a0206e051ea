#pragma once

#include "persistence/FlatTree.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Writes a value tree as the framework's binary value-tree stream (the bytes ValueTree::writeToStream gives, byte for
// byte), straight into memory: the framework's writer makes several virtual stream calls per property, which for a
// big preset costs more than everything else its save does.
struct BinaryTreeWriter
{
    // The block's content is replaced; an invalid tree gives the stream of an invalid tree, as the framework's does.
    static void write (const juce::ValueTree& tree, juce::MemoryBlock& destination);

    // The same bytes into a stream, in large pieces; false when the stream refused any of them.
    static bool write (const juce::ValueTree& tree, juce::OutputStream& destination);

    // The same bytes for the tree the same savers made as a FlatTree (an empty one as an invalid tree).
    static void write (const FlatTree& tree, juce::MemoryBlock& destination);
    static bool write (const FlatTree& tree, juce::OutputStream& destination);
};
