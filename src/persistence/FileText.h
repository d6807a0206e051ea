#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The text of a pattern or preset file, decoded the way the framework reads a text file: UTF-16 (either byte order)
// when the bytes start with its byte-order mark, UTF-8 with or without a mark when they are valid UTF-8, and
// Windows-1252 otherwise, so that a file written by another program loads whichever of these it chose. The text ends
// at a NUL character. Any bytes are accepted; nothing is read past them.
namespace FileText
{
juce::String fromBytes (const void* data, size_t numBytes);

// The whole file as text; false when the file cannot be read.
bool read (const juce::File& file, juce::String& text);
} // namespace FileText
