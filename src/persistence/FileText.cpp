/*
 * Loading has two steps: readBytes takes the file whole into one block with a NUL behind it, and
 * fromBytes chooses a decoder for the bytes. It tries strict UTF-8 first, through utf8Text, which
 * turns away data with a UTF-16 mark; then UTF-16 if that mark is there; and last Windows-1252,
 * which needs no validation. The choice depends on isValidUtf8 being strict, since what it refuses
 * goes on to another decoder. The view utf8Text returns points into the caller's bytes and must
 * not outlive them.
 */
#include "persistence/FileText.h"

#include "persistence/LargePages.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr juce::juce_wchar kReplacement = 0xfffd;

juce::String fromCodePoints (std::vector<juce::juce_wchar>& codePoints)
{
    // The pointer handed to String carries no length, so this zero is what ends the text. Callers
    // reserve one element extra for it.
    codePoints.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
}

juce::String fromUtf16 (const std::uint8_t* bytes, size_t numBytes, bool bigEndian)
{
    const auto unitAt = [bytes, bigEndian] (size_t index) -> std::uint32_t
    {
        // The bytes 41 00 are 0x0041 in little-endian order, and 00 41 is the same unit in
        // big-endian order.
        const std::uint32_t first = bytes[2 * index];
        const std::uint32_t second = bytes[2 * index + 1];
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };

    const size_t units = numBytes / 2; // an odd last byte is no character
    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve (units + 1);

    for (size_t index = 0; index < units; ++index)
    {
        const auto unit = unitAt (index);
        if (unit == 0)
            break;

        // A high surrogate takes the next unit with it only if that is a low one. Otherwise it
        // alone is replaced, and the next unit is decoded on its own in the following round.
        if (unit >= 0xd800 && unit <= 0xdbff && index + 1 < units)
        {
            const auto low = unitAt (index + 1);
            if (low >= 0xdc00 && low <= 0xdfff)
            {
                // Each half carries ten bits: d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600.
                codePoints.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
                ++index;
                continue;
            }
        }

        // A surrogate without its partner is no character.
        codePoints.push_back (unit >= 0xd800 && unit <= 0xdfff ? kReplacement : (juce::juce_wchar) unit);
    }

    return fromCodePoints (codePoints);
}

// Strict UTF-8 up to the first NUL: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut short.
bool isValidUtf8 (const std::uint8_t* bytes, size_t numBytes, size_t& textBytes)
{
    size_t position = 0;
    while (position < numBytes && bytes[position] != 0)
    {
        // Files are almost all ASCII: eight bytes at a time while none has its top bit set or is zero.
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t tops = 0x8080808080808080ull;
        for (std::uint64_t word = 0; position + 8 <= numBytes; position += 8)
        {
            std::memcpy (&word, bytes + position, sizeof (word));
            // The second test finds a zero byte: subtracting 1 from 00 borrows and sets its top
            // bit, while 41 becomes 40 and leaves it clear. Stopping here only hands the word to
            // the byte-by-byte code below, which decides what it holds.
            if ((word & tops) != 0 || ((word - ones) & ~word & tops) != 0)
                break;
        }

        // The fast loop may have moved up to the end or to a NUL since the outer condition was
        // tested, so both are checked again before the byte is read.
        if (position >= numBytes || bytes[position] == 0)
            break;
        const auto lead = bytes[position];
        if (lead < 0x80)
        {
            ++position;
            continue;
        }

        int extra = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t smallest = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            // The least value that needs this many bytes, kept to catch overlong forms: c0 af
            // decodes to 0x2f, below 0x80, and is refused.
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            // A continuation byte with no lead before it (80 to bf), or f8 and above, which start
            // no sequence.
            return false;
        }

        // The lead and its continuation bytes must all lie inside the data: a three-byte lead with
        // two bytes left gives 2 <= 2 and fails.
        if (numBytes - position <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto continuation = bytes[position + (size_t) k];
            // A NUL inside a sequence fails here too, so it counts as damage and not as the end of
            // the text.
            if ((continuation & 0xc0) != 0x80)
                return false;
            // Six bits come from each continuation byte: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
            codePoint = (codePoint << 6) | (continuation & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        position += (size_t) extra + 1;
    }

    // Set only on success, and without the NUL that ended the scan.
    textBytes = position;
    return true;
}

bool hasUtf16Mark (const std::uint8_t* bytes, size_t numBytes)
{
    return numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

juce::String fromWindows1252 (const std::uint8_t* bytes, size_t numBytes)
{
    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve (numBytes + 1);
    for (size_t index = 0; index < numBytes && bytes[index] != 0; ++index)
        codePoints.push_back (juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage (bytes[index]));
    return fromCodePoints (codePoints);
}
} // namespace

const char* FileText::utf8Start (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (bytes == nullptr || hasUtf16Mark (bytes, numBytes))
        return nullptr;
    const bool marked = numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf;
    return reinterpret_cast<const char*> (marked ? bytes + 3 : bytes);
}

std::optional<std::string_view> FileText::utf8Text (const void* data, size_t numBytes)
{
    const auto* start = utf8Start (data, numBytes);
    if (start == nullptr)
        return std::nullopt;

    const auto* bytes = reinterpret_cast<const std::uint8_t*> (start);
    // A skipped mark shortens the data by its three bytes; without this the scan would run past
    // the end.
    numBytes -= (size_t) (bytes - static_cast<const std::uint8_t*> (data));
    size_t textBytes = 0;
    if (!isValidUtf8 (bytes, numBytes, textBytes))
        return std::nullopt;
    return std::string_view (reinterpret_cast<const char*> (bytes), textBytes);
}

juce::String FileText::fromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    // Both ends are passed because the view need not be followed by a NUL.
    if (const auto text = utf8Text (data, numBytes))
        return juce::String (juce::CharPointer_UTF8 (text->data()),
                             juce::CharPointer_UTF8 (text->data() + text->size()));

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (hasUtf16Mark (bytes, numBytes))
        return fromUtf16 (bytes + 2, numBytes - 2, bytes[0] == 0xfe);

    return fromWindows1252 (bytes, numBytes);
}

bool FileText::readBytes (const juce::File& file, Bytes& bytes)
{
    // Read in one go into a block of the file's size: no growing buffer and no copy through a stream's.
    if (!file.existsAsFile())
        return false;
    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return false;

    // The largest size_t is refused as well, since adding one for the NUL would wrap to zero.
    const auto length = stream.getTotalLength();
    if (length < 0 || (juce::uint64) length >= (juce::uint64) std::numeric_limits<size_t>::max())
        return false;

    bytes.size = (size_t) length;
    bytes.data.malloc (bytes.size + 1);
    LargePages::prefer (bytes.data.get(), bytes.size + 1);
    size_t done = 0;
    while (done < bytes.size)
    {
        // The stream takes its count as an int, so a bigger file is read in pieces of at most 1
        // GiB.
        const auto wanted = (int) std::min<size_t> (bytes.size - done, 1u << 30);
        const auto got = stream.read (bytes.data.get() + done, wanted);
        if (got <= 0)
            break;
        done += (size_t) got;
    }
    // Placed after the bytes that really arrived, so the block ends properly even when the read
    // fell short.
    bytes.data[done] = 0;

    // A file that changed its length while it was read did not read whole.
    return done == bytes.size && stream.isExhausted();
}

bool FileText::read (const juce::File& file, juce::String& text)
{
    Bytes bytes;
    if (!readBytes (file, bytes))
        return false;

    // The caller's text is left untouched when the read fails.
    text = fromBytes (bytes.data.get(), bytes.size);
    return true;
}
