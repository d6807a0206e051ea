#include "persistence/CompressedTreeStream.h"

#include "persistence/BinaryTreeReader.h"
#include "persistence/BinaryTreeWriter.h"
#include "persistence/LargePages.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint8_t kMagic[4] = {'V', 'L', 'M', 'Z'};

// The state is written on the host's thread while it waits: the fastest level still takes a host project's state to
// a few percent of its size, the stream being mostly repeated defaults.
constexpr int kCompressionLevel = 1;

constexpr size_t kInflateChunk = 256 * 1024;

// No zlib data inflates to more than this many bytes per byte (deflate's longest match in its shortest code), plus a
// little for the stream's own header and an empty last block.
constexpr size_t kMostInflatedPerByte = 1032;
constexpr size_t kInflateSlack = 1024;

void writeLittleEndian32 (std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (std::uint8_t) (value >> (8 * i));
}

std::uint32_t readLittleEndian32 (const std::uint8_t* at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= (std::uint32_t) at[i] << (8 * i);
    return value;
}

// Fletcher's checksum over 64-bit little-endian words (the last one padded with zeros), folded to 32 bits: what
// inflates is checked whole, whichever part of the zlib data a damage left undetected, at a small fraction of the
// inflate's cost. Taken piece by piece, whatever the pieces' lengths.
class StreamChecksum
{
public:
    void add (const void* data, size_t numBytes)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (data);
        total += numBytes;
        while (numBytes > 0 && pendingBytes > 0)
        {
            pending[pendingBytes++] = *bytes++;
            --numBytes;
            if (pendingBytes == sizeof (pending))
                addWord (pending);
        }
        for (; numBytes >= 8; numBytes -= 8, bytes += 8)
            addWord (bytes);
        for (; numBytes > 0; --numBytes)
            pending[pendingBytes++] = *bytes++;
    }

    std::uint32_t value() const
    {
        auto finalSum = sum;
        auto finalSumOfSums = sumOfSums;
        if (pendingBytes > 0)
        {
            std::uint8_t last[8] = {};
            std::memcpy (last, pending, pendingBytes);
            finalSum += wordAt (last);
            finalSumOfSums += finalSum;
        }
        const auto folded = finalSumOfSums ^ (finalSum * 0x9e3779b97f4a7c15ull) ^ total;
        return (std::uint32_t) (folded ^ (folded >> 32));
    }

    size_t size() const { return total; }

private:
    std::uint64_t sum = 0;
    std::uint64_t sumOfSums = 0;
    std::uint8_t pending[8] = {};
    size_t pendingBytes = 0;
    size_t total = 0;

    static std::uint64_t wordAt (const std::uint8_t* bytes)
    {
        std::uint64_t word = 0;
        std::memcpy (&word, bytes, sizeof (word));
        return juce::ByteOrder::swapIfBigEndian (word);
    }

    void addWord (const std::uint8_t* bytes)
    {
        sum += wordAt (bytes);
        sumOfSums += sum;
        pendingBytes = 0;
    }
};

std::uint32_t checksumOf (const void* data, size_t numBytes)
{
    StreamChecksum checksum;
    checksum.add (data, numBytes);
    return checksum.value();
}

// The plain stream on its way into the compressor, measured and summed as it goes.
class ChecksummingStream : public juce::OutputStream
{
public:
    explicit ChecksummingStream (juce::OutputStream& destinationStream) : destination (destinationStream) {}

    bool write (const void* data, size_t numBytes) override
    {
        checksum.add (data, numBytes);
        return destination.write (data, numBytes);
    }

    void flush() override { destination.flush(); }
    juce::int64 getPosition() override { return (juce::int64) checksum.size(); }
    bool setPosition (juce::int64) override { return false; }

    StreamChecksum checksum;

private:
    juce::OutputStream& destination;
};

void writeHeader (juce::MemoryBlock& state, size_t plainBytes, std::uint32_t checksum)
{
    auto* header = static_cast<std::uint8_t*> (state.getData());
    std::memcpy (header, kMagic, sizeof (kMagic));
    header[4] = CompressedTreeStream::kFormat;
    writeLittleEndian32 (header + 5, (std::uint32_t) plainBytes);
    writeLittleEndian32 (header + 9, (std::uint32_t) (state.getSize() - CompressedTreeStream::kHeaderBytes));
    writeLittleEndian32 (header + 13, checksum);
}

// Deflates what `writePlain` writes behind a header; false when the plain stream passed kMaxInflatedBytes.
template <typename WritePlain>
bool deflateBehindHeader (juce::MemoryBlock& destination, WritePlain&& writePlain)
{
    destination.reset();
    std::uint32_t checksum = 0;
    size_t plainBytes = 0;
    {
        juce::MemoryOutputStream stream (destination, false);
        const std::uint8_t placeholder[CompressedTreeStream::kHeaderBytes] = {};
        stream.write (placeholder, sizeof (placeholder));
        juce::GZIPCompressorOutputStream deflated (stream, kCompressionLevel);
        ChecksummingStream plain (deflated);
        writePlain (plain);
        checksum = plain.checksum.value();
        plainBytes = plain.checksum.size();
    }
    if (plainBytes > CompressedTreeStream::kMaxInflatedBytes)
        return false;
    writeHeader (destination, plainBytes, checksum);
    return true;
}
} // namespace

bool CompressedTreeStream::hasHeader (const void* data, size_t numBytes)
{
    return data != nullptr && numBytes >= kHeaderBytes && std::memcmp (data, kMagic, sizeof (kMagic)) == 0;
}

void CompressedTreeStream::write (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    // Straight from the tree into the compressor: the plain stream of a big preset is never held whole.
    if (!deflateBehindHeader (destination,
                              [&tree] (juce::OutputStream& plain) { BinaryTreeWriter::write (tree, plain); }))
        BinaryTreeWriter::write (tree, destination);
}

void CompressedTreeStream::write (const FlatTree& tree, juce::MemoryBlock& destination)
{
    if (!deflateBehindHeader (destination,
                              [&tree] (juce::OutputStream& plain) { BinaryTreeWriter::write (tree, plain); }))
        BinaryTreeWriter::write (tree, destination);
}

void CompressedTreeStream::compress (const juce::MemoryBlock& stream, juce::MemoryBlock& destination)
{
    if (!deflateBehindHeader (destination, [&stream] (juce::OutputStream& plain)
                              { plain.write (stream.getData(), stream.getSize()); }))
        destination = stream;
}

juce::ValueTree CompressedTreeStream::read (const void* data, size_t numBytes)
{
    if (!hasHeader (data, numBytes))
        return {};

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const size_t expected = readLittleEndian32 (bytes + 5);
    const size_t deflatedBytes = readLittleEndian32 (bytes + 9);
    if (bytes[4] != kFormat || expected == 0 || expected > kMaxInflatedBytes || deflatedBytes > numBytes - kHeaderBytes)
        return {};

    juce::MemoryInputStream source (bytes + kHeaderBytes, deflatedBytes, false);
    juce::GZIPDecompressorInputStream inflating (source);

    // Made as large as the header promises (plus one byte to notice more) at once, when the zlib data can inflate to
    // that much, and grown only as the data really inflates beyond what it can: a header that lies costs no more
    // memory than its zlib data could inflate to.
    juce::MemoryBlock plain;
    plain.ensureSize (std::min (expected + 1, deflatedBytes * kMostInflatedPerByte + kInflateSlack));
    LargePages::prefer (plain.getData(), plain.getSize());
    size_t inflated = 0;
    while (inflated <= expected)
    {
        // The last request always asks for one byte more than is left, so that the same read reaches the zlib
        // checksum: a read that meets a damaged checksum gives nothing at all, and the length then falls short.
        const size_t left = expected + 1 - inflated;
        const size_t wanted = left <= 2 * kInflateChunk ? left : kInflateChunk;
        if (plain.getSize() < inflated + wanted)
        {
            plain.ensureSize (std::max (inflated + wanted, std::min (expected + 1, plain.getSize() * 2)));
            LargePages::prefer (plain.getData(), plain.getSize());
        }

        const int read = inflating.read (static_cast<char*> (plain.getData()) + inflated, (int) wanted);
        if (read <= 0)
            break;
        inflated += (size_t) read;
    }

    if (inflated != expected || checksumOf (plain.getData(), inflated) != readLittleEndian32 (bytes + 13))
        return {};
    return BinaryTreeReader::read (plain.getData(), inflated);
}
