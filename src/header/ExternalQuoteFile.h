#pragma once

#include <juce_core/juce_core.h>

// The optional quote file kept beside the user settings: the magic "VLMXQ001", a count, then each entry as a
// length and its scrambled UTF-8 bytes (32-bit little-endian integers). The program ships none; a missing or
// damaged file is never reported, it only keeps the hidden quote icon away.
namespace ExternalQuoteFile
{
inline constexpr const char* kFileName = "VelmoExtras.bin";
inline constexpr const char* kMagic = "VLMXQ001";
inline constexpr int kMagicBytes = 8;
inline constexpr juce::int64 kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxCount = 5000;
inline constexpr int kMaxEntryBytes = 8192;

// The quick test: size from 12 bytes to the maximum, readable, the magic, a count in range. Entries are not read.
bool looksValid (const juce::File& file);

// Reads every entry, unscrambled, decoded and trimmed; empty texts are skipped but keep their index in the key.
// On any fault (header, a length out of range, a short read) the list is left empty. True when it holds a text.
bool load (const juce::File& file, juce::StringArray& quotes);
} // namespace ExternalQuoteFile
