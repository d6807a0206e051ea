#pragma once

#include "persistence/FlatTree.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

// The host keeps Velmo's plug-in state in its project, and often in its undo history too: the framework's binary
// value-tree stream of the state, deflated (zlib) behind a header of its own. The header cannot start an
// uncompressed stream (a tree's type never begins with it), so readers tell the two apart by its first bytes and
// still take every uncompressed state written before.
//
// Layout: the four bytes "VLMZ", a format byte (1), the length of the inflated stream, the length of the zlib data
// and a checksum of the inflated stream (4 bytes each, little-endian), then the zlib data. Bytes after it are ignored,
// as after a plain stream.
struct CompressedTreeStream
{
    static constexpr std::uint8_t kFormat = 1;
    static constexpr size_t kHeaderBytes = 17;

    // A state never inflates to more than this: a header promising more, or data inflating past what its header
    // promised, is damaged. States whose stream would be larger are written uncompressed.
    static constexpr size_t kMaxInflatedBytes = size_t{1} << 30;

    // The tree's binary stream, deflated behind the header (or, beyond kMaxInflatedBytes, the plain stream). The
    // block's content is replaced.
    static void write (const juce::ValueTree& tree, juce::MemoryBlock& destination);
    static void write (const FlatTree& tree, juce::MemoryBlock& destination);

    // The same for a stream already written (or any bytes).
    static void compress (const juce::MemoryBlock& stream, juce::MemoryBlock& destination);

    // Whether the bytes start with the header (whatever follows it).
    static bool hasHeader (const void* data, size_t numBytes);

    // The tree behind the header; an invalid tree when the header is missing or damaged, the zlib data is cut short or
    // damaged, or inflates to another length or checksum than the header says, or the stream it holds is no whole
    // value tree. Inflates at most what the header says, never more than kMaxInflatedBytes.
    static juce::ValueTree read (const void* data, size_t numBytes);
};
