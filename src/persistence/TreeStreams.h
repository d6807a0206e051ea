#pragma once

#include "persistence/BinaryTreeReader.h"
#include "persistence/BinaryTreeWriter.h"
#include "persistence/XmlTreeWriter.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The containers the pattern and preset trees travel in: XML text in the framework's default format (the files)
// and the framework's binary value-tree stream (the plug-in state).
namespace TreeStreams
{
// Declaration, two-space indents, wrapped attribute lists, CR LF line ends; empty for an invalid tree.
inline juce::String toXmlText (const juce::ValueTree& tree)
{
    return XmlTreeWriter::toText (tree);
}

// The framework's binary value-tree stream; the block's content is replaced.
inline void toBinary (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    BinaryTreeWriter::write (tree, destination);
}

// An invalid tree when the bytes are not one whole value-tree stream, or there are none.
inline juce::ValueTree fromBinary (const void* data, int size)
{
    if (size <= 0)
        return {};
    return BinaryTreeReader::read (data, (size_t) size);
}
} // namespace TreeStreams
