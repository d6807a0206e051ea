#pragma once

#include "persistence/BinaryTreeReader.h"
#include "persistence/BinaryTreeWriter.h"
#include "persistence/CompressedTreeStream.h"
#include "persistence/XmlTreeWriter.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The containers the pattern and preset trees travel in: XML text in the framework's default format (the files)
// and the framework's binary value-tree stream (the plug-in state), plain or compressed.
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

// An invalid tree when the bytes are neither one whole value-tree stream nor an undamaged compressed one, or there
// are none.
inline juce::ValueTree fromBinary (const void* data, int size)
{
    if (size <= 0)
        return {};
    if (CompressedTreeStream::hasHeader (data, (size_t) size))
        return CompressedTreeStream::read (data, (size_t) size);
    return BinaryTreeReader::read (data, (size_t) size);
}
} // namespace TreeStreams
