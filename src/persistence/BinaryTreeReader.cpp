#include "persistence/BinaryTreeReader.h"

#include "persistence/IdentifierCache.h"
#include "persistence/TreeAssembly.h"
#include "persistence/VarStreamMarkers.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace
{
using namespace VarStreamMarkers;

// The fewest bytes a property (name, terminator, empty value) and a child tree (type, terminator and two counts)
// can take: a count above what the remaining bytes could hold is corrupted data, not a reason to allocate.
constexpr size_t kMinPropertyBytes = 3;
constexpr size_t kMinChildBytes = 4;

class StreamCursor
{
public:
    StreamCursor (const void* data, size_t size) : bytes (static_cast<const std::uint8_t*> (data)), remaining (size) {}

    size_t bytesLeft() const { return remaining; }

    bool readByte (std::uint8_t& value)
    {
        if (remaining < 1)
            return false;
        value = *bytes++;
        --remaining;
        return true;
    }

    bool readLittleEndian (std::uint64_t& value, size_t numBytes)
    {
        if (remaining < numBytes)
            return false;
        value = 0;
        for (size_t i = 0; i < numBytes; ++i)
            value |= (std::uint64_t) bytes[i] << (8 * i);
        skip (numBytes);
        return true;
    }

    // OutputStream::writeCompressedInt: a size byte (sign in bit 7) and up to four little-endian bytes.
    bool readCompressedInt (int& value)
    {
        std::uint8_t sizeByte = 0;
        if (!readByte (sizeByte))
            return false;

        const size_t numBytes = sizeByte & 0x7fu;
        std::uint64_t magnitude = 0;
        if (numBytes > 4 || !readLittleEndian (magnitude, numBytes))
            return false;
        if (magnitude > (std::uint64_t) std::numeric_limits<int>::max())
            return false;

        value = (sizeByte & 0x80u) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    // The bytes of a zero-terminated string, without the terminator; data that ends before it is corrupted.
    bool readTerminatedBytes (std::string_view& text)
    {
        const void* terminator = std::memchr (bytes, 0, remaining);
        if (terminator == nullptr)
            return false;

        const auto length = (size_t) (static_cast<const std::uint8_t*> (terminator) - bytes);
        text = std::string_view (reinterpret_cast<const char*> (bytes), length);
        skip (length + 1);
        return true;
    }

    // A string of a given byte length, which need not end in a terminator: it is copied first so that decoding
    // a broken UTF-8 sequence at its end can never read past the data.
    bool readSizedString (juce::String& text, size_t numBytes)
    {
        if (remaining < numBytes || numBytes > (size_t) std::numeric_limits<int>::max())
            return false;

        std::vector<char> copy (bytes, bytes + numBytes);
        copy.push_back (0);
        text = juce::String::fromUTF8 (copy.data(), (int) numBytes);
        skip (numBytes);
        return true;
    }

    bool readBlock (juce::MemoryBlock& block, size_t numBytes)
    {
        if (remaining < numBytes)
            return false;
        block.replaceAll (bytes, numBytes);
        skip (numBytes);
        return true;
    }

    bool skip (size_t numBytes)
    {
        if (remaining < numBytes)
            return false;
        bytes += numBytes;
        remaining -= numBytes;
        return true;
    }

private:
    const std::uint8_t* bytes;
    size_t remaining;
};

bool readVar (StreamCursor& cursor, juce::var& value, int depth)
{
    int numBytes = 0;
    if (!cursor.readCompressedInt (numBytes))
        return false;

    value = juce::var();
    if (numBytes <= 0)
        return true;

    std::uint8_t marker = 0;
    if (!cursor.readByte (marker))
        return false;

    const auto payloadBytes = (size_t) numBytes - 1;
    std::uint64_t raw = 0;
    switch (marker)
    {
    case kMarkerInt:
        if (!cursor.readLittleEndian (raw, 4))
            return false;
        value = (int) (std::int32_t) (std::uint32_t) raw;
        return true;

    case kMarkerInt64:
        if (!cursor.readLittleEndian (raw, 8))
            return false;
        value = (juce::int64) raw;
        return true;

    case kMarkerBoolTrue:
        value = true;
        return true;

    case kMarkerBoolFalse:
        value = false;
        return true;

    case kMarkerDouble:
    {
        if (!cursor.readLittleEndian (raw, 8))
            return false;
        double number = 0.0;
        std::memcpy (&number, &raw, sizeof (number));
        value = number;
        return true;
    }

    case kMarkerString:
    {
        juce::String text;
        if (!cursor.readSizedString (text, payloadBytes))
            return false;
        value = text;
        return true;
    }

    case kMarkerBinary:
    {
        juce::MemoryBlock block;
        if (!cursor.readBlock (block, payloadBytes))
            return false;
        value = std::move (block);
        return true;
    }

    case kMarkerArray:
    {
        int count = 0;
        if (depth >= BinaryTreeReader::kMaxDepth || !cursor.readCompressedInt (count) || count < 0 ||
            (size_t) count > cursor.bytesLeft())
            return false;

        juce::Array<juce::var> elements;
        elements.ensureStorageAllocated (count);
        for (int i = 0; i < count; ++i)
        {
            juce::var element;
            if (!readVar (cursor, element, depth + 1))
                return false;
            elements.add (std::move (element));
        }
        value = std::move (elements);
        return true;
    }

    default:
        // An unknown type (the "undefined" marker among them) reads as no value, as the framework skips it.
        return cursor.skip (payloadBytes);
    }
}

// The tree hangs from its parent before its children are read, so that appending it walks no grandchildren.
bool readTree (StreamCursor& cursor, IdentifierCache& names, juce::ValueTree* parent, juce::ValueTree& tree, int depth)
{
    if (depth > BinaryTreeReader::kMaxDepth)
        return false;

    std::string_view typeName;
    if (!cursor.readTerminatedBytes (typeName))
        return false;
    const auto& type = names.get (typeName);
    if (type.isNull())
        return false;

    tree = juce::ValueTree (type);
    auto& keys = names.keysOf (type);

    int numProperties = 0;
    if (!cursor.readCompressedInt (numProperties) || numProperties < 0 ||
        (size_t) numProperties > cursor.bytesLeft() / kMinPropertyBytes)
        return false;

    for (int i = 0; i < numProperties; ++i)
    {
        std::string_view name;
        juce::var value;
        if (!cursor.readTerminatedBytes (name) || !readVar (cursor, value, depth))
            return false;
        const auto& key = names.key (keys, (size_t) i, name);
        if (key.isNull())
            return false;
        tree.setProperty (key, value, nullptr);
    }
    TreeAssembly::attach (parent, tree);

    int numChildren = 0;
    if (!cursor.readCompressedInt (numChildren) || numChildren < 0 ||
        (size_t) numChildren > cursor.bytesLeft() / kMinChildBytes)
        return false;

    for (int i = 0; i < numChildren; ++i)
    {
        juce::ValueTree child;
        if (!readTree (cursor, names, &tree, child, depth + 1))
            return false;
    }
    return true;
}
} // namespace

juce::ValueTree BinaryTreeReader::read (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    StreamCursor cursor (data, numBytes);
    IdentifierCache names;
    juce::ValueTree tree;
    if (!readTree (cursor, names, nullptr, tree, 1))
        return {};
    return tree;
}
