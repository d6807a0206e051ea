/*
 * Reads the scrambled quote file in two depths: looksValid stops after the header, while load goes
 * on through the entries. Both go through openWithHeader, which hands back the stream placed right
 * behind the count, so that load can read the first entry's length at once.
 */
#include "header/ExternalQuoteFile.h"

#include "header/ExternalQuoteScrambling.h"

#include <cstring>

namespace ExternalQuoteFile
{
namespace
{
bool readInt (juce::InputStream& in, int& value)
{
    char bytes[4];
    if (in.read (bytes, 4) != 4)
        return false;
    value = (int) juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

// Opens the file and reads its header; null when any of it is wrong.
std::unique_ptr<juce::FileInputStream> openWithHeader (const juce::File& file, int& count)
{
    if (!file.existsAsFile() || file.getSize() > kMaxFileBytes)
        return nullptr;
    auto in = std::make_unique<juce::FileInputStream> (file);
    if (!in->openedOk())
        return nullptr;
    char magic[kMagicBytes];
    if (in->read (magic, kMagicBytes) != kMagicBytes || std::memcmp (magic, kMagic, kMagicBytes) != 0)
        return nullptr;
    // The count comes from the file, so it is held to its range before it drives the loop in load.
    if (!readInt (*in, count) || count < 1 || count > kMaxCount)
        return nullptr;
    return in;
}
} // namespace

bool looksValid (const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() < kMagicBytes + 4)
        return false;
    int count = 0;
    return openWithHeader (file, count) != nullptr;
}

bool load (const juce::File& file, juce::StringArray& quotes)
{
    quotes.clear();
    int count = 0;
    auto in = openWithHeader (file, count);
    if (in == nullptr)
        return false;

    // One buffer serves all entries; the length is checked against its size before the bytes are
    // read into it.
    juce::HeapBlock<char> bytes (kMaxEntryBytes);
    for (int entry = 0; entry < count; ++entry)
    {
        int length = 0;
        if (!readInt (*in, length) || length < 1 || length > kMaxEntryBytes || in->read (bytes, length) != length)
        {
            // Quotes read before the fault are dropped too, so a caller never gets half a list.
            quotes.clear();
            return false;
        }
        for (int i = 0; i < length; ++i)
            bytes[i] = (char) ((std::uint8_t) bytes[i] ^ ExternalQuoteScrambling::keyByte (entry, i));
        const auto text = juce::String::fromUTF8 (bytes, length).trim();
        if (text.isNotEmpty())
            quotes.add (text);
    }
    // An intact file whose texts are all blank after trimming counts as a failure too.
    return !quotes.isEmpty();
}
} // namespace ExternalQuoteFile
