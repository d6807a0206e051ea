/*
 * Encodes a tree depth first: each node gives its type, its property count, the properties, its
 * child count and then the children in the same form. One templated walk serves both ValueTree and
 * FlatTree through the TreeWalk adapters, so both come out in the same layout. All bytes pass
 * through ByteSink into a BufferedSink. Without a stream they stay in its buffer and are copied
 * into the block at the end; with one they leave in pieces, and finish() has to follow the walk to
 * hand on the rest and report a refused write.
 */
#include "persistence/BinaryTreeWriter.h"

#include "persistence/BufferedSink.h"
#include "persistence/TreeWalk.h"
#include "persistence/VarStreamMarkers.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using namespace VarStreamMarkers;

class ByteSink
{
public:
    explicit ByteSink (juce::OutputStream* destination) : sink (destination) {}

    void byte (std::uint8_t value) { sink.append ((char) value); }

    void raw (const void* data, size_t numBytes) { sink.append (static_cast<const char*> (data), numBytes); }

    template <typename Integer>
    void littleEndian (Integer value)
    {
        // Shifting, not copying, makes the order independent of the machine's own: 0x01020304 is
        // written as 04 03 02 01.
        char data[sizeof (Integer)];
        auto bits = (std::uint64_t) value;
        for (size_t i = 0; i < sizeof (Integer); ++i, bits >>= 8)
            data[i] = (char) (std::uint8_t) bits;
        raw (data, sizeof (data));
    }

    // OutputStream::writeCompressedInt: a size byte (sign in bit 7) and the magnitude's non-zero low bytes.
    void compressedInt (int value)
    {
        // Negated in 64 bits because the smallest int has no positive counterpart in 32:
        // -2147483648 gives the magnitude 0x80000000.
        auto magnitude = value < 0 ? (unsigned int) -(std::int64_t) value : (unsigned int) value;
        // One size byte and at most four magnitude bytes.
        std::uint8_t data[5];
        int count = 0;
        while (magnitude > 0)
        {
            data[++count] = (std::uint8_t) magnitude;
            magnitude >>= 8;
        }
        // The loop filled the bytes from index 1, leaving this one for the count: 300 gives 02 2c
        // 01, -300 gives 82 2c 01, and 0 is the single byte 00.
        data[0] = (std::uint8_t) count;
        if (value < 0)
            data[0] |= 0x80;
        raw (data, (size_t) count + 1);
    }

    // OutputStream::writeString: the UTF-8 bytes and a terminating zero.
    void terminatedString (const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();
        raw (bytes, std::strlen (bytes) + 1);
    }

    BufferedSink sink;
};

void writeValue (ByteSink& sink, const juce::var& value)
{
    if (value.isInt())
    {
        // The length in front of a value counts its marker as well: one byte for it and four for
        // the int.
        sink.compressedInt (5);
        sink.byte (kMarkerInt);
        sink.littleEndian ((std::uint32_t) (int) value);
    }
    else if (value.isBool())
    {
        sink.compressedInt (1);
        sink.byte ((bool) value ? kMarkerBoolTrue : kMarkerBoolFalse);
    }
    else if (value.isDouble())
    {
        const double number = value;
        std::uint64_t bits = 0;
        // The double's bit pattern is taken unchanged, so that littleEndian can put it in the
        // stream's byte order.
        std::memcpy (&bits, &number, sizeof (bits));
        sink.compressedInt (9);
        sink.byte (kMarkerDouble);
        sink.littleEndian (bits);
    }
    else if (value.isString())
    {
        const auto text = value.toString();
        const auto* bytes = text.toRawUTF8();
        const auto length = std::strlen (bytes) + 1;
        // `length` already includes the terminating zero, and one more is added for the marker:
        // "ab" has length 3 and is announced as 4.
        sink.compressedInt ((int) length + 1);
        sink.byte (kMarkerString);
        sink.raw (bytes, length);
    }
    else if (value.isInt64())
    {
        sink.compressedInt (9);
        sink.byte (kMarkerInt64);
        sink.littleEndian ((std::uint64_t) (juce::int64) value);
    }
    else
    {
        // Values no Velmo writer makes (void, arrays, binary data, ...) take the framework's own encoding.
        juce::MemoryOutputStream stream;
        // writeToStream puts down its own length and marker, so none is written here.
        value.writeToStream (stream);
        sink.raw (stream.getData(), stream.getDataSize());
    }
}

template <typename Node>
void writeTree (ByteSink& sink, const Node& tree)
{
    sink.terminatedString (tree.type().toString());
    // The counts go ahead of the entries, so each must match the number of calls the walk below it
    // makes.
    sink.compressedInt (tree.numProperties());
    tree.forEachProperty (
        [&sink] (const juce::Identifier& name, const juce::var& value)
        {
            sink.terminatedString (name.toString());
            writeValue (sink, value);
        });

    sink.compressedInt (tree.numChildren());
    tree.forEachChild ([&sink] (const Node& child) { writeTree (sink, child); });
}

void writeStream (ByteSink& sink, const juce::ValueTree& tree)
{
    if (tree.isValid())
    {
        writeTree (sink, TreeWalk::ValueTreeNode{tree});
    }
    else
    {
        // An invalid tree still needs a type and both counts, the same fields as a node without
        // properties or children.
        sink.terminatedString ({});
        sink.compressedInt (0);
        sink.compressedInt (0);
    }
}
} // namespace

void BinaryTreeWriter::write (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    ByteSink sink (nullptr);
    writeStream (sink, tree);
    const auto& bytes = sink.sink.bytes();
    destination.replaceAll (bytes.data(), bytes.size());
}

bool BinaryTreeWriter::write (const juce::ValueTree& tree, juce::OutputStream& destination)
{
    ByteSink sink (&destination);
    writeStream (sink, tree);
    return sink.sink.finish();
}

namespace
{
void writeStream (ByteSink& sink, const FlatTree& tree)
{
    // A FlatTree without a root goes through the ValueTree overload above, so both kinds of tree
    // share one encoding of "no tree".
    if (tree.root() == FlatTree::kNone)
        writeStream (sink, juce::ValueTree());
    else
        writeTree (sink, TreeWalk::FlatTreeNode{tree, tree.root()});
}
} // namespace

void BinaryTreeWriter::write (const FlatTree& tree, juce::MemoryBlock& destination)
{
    ByteSink sink (nullptr);
    writeStream (sink, tree);
    const auto& bytes = sink.sink.bytes();
    destination.replaceAll (bytes.data(), bytes.size());
}

bool BinaryTreeWriter::write (const FlatTree& tree, juce::OutputStream& destination)
{
    ByteSink sink (&destination);
    writeStream (sink, tree);
    return sink.sink.finish();
}
