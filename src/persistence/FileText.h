#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string_view>

// The text of a pattern or preset file, decoded the way the framework reads a text file: UTF-16 (either byte order)
// when the bytes start with its byte-order mark, UTF-8 with or without a mark when they are valid UTF-8, and
// Windows-1252 otherwise, so that a file written by another program loads whichever of these it chose. The text ends
// at a NUL character. Any bytes are accepted; nothing is read past them.
namespace FileText
{
juce::String fromBytes (const void* data, size_t numBytes);

// The whole file as text; false when the file cannot be read.
bool read (const juce::File& file, juce::String& text);

// A file's bytes as they are, followed by a NUL (not counted in `size`), so that text taken from them always ends.
struct Bytes
{
    juce::HeapBlock<char> data;
    size_t size = 0;
};

// The whole file read straight into `bytes`; false when the file cannot be read.
bool readBytes (const juce::File& file, Bytes& bytes);

// The UTF-8 text the bytes hold (after a UTF-8 byte-order mark, up to the first NUL or their end), when fromBytes
// would decode them as UTF-8: the same characters as fromBytes gives, without building the String.
std::optional<std::string_view> utf8Text (const void* data, size_t numBytes);

// Where that text would start (after a UTF-8 byte-order mark), without checking it; null when the bytes start with
// a UTF-16 mark, which fromBytes never decodes as UTF-8.
const char* utf8Start (const void* data, size_t numBytes);
} // namespace FileText
