#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Replaces a file's content all at once: the new content goes to a temporary file beside
// the target, is flushed to disk and then renamed over the target. A reader never sees a
// half-written file, and when anything fails the old file stays exactly as it was.
class AtomicFileWriter
{
public:
    // Writes the text as UTF-8 without a byte-order mark, with CR LF line ends.
    static bool writeText (const juce::File& target, const juce::String& text);

    static bool writeBytes (const juce::File& target, const void* data, size_t numBytes);
    static bool writeBytes (const juce::File& target, const juce::MemoryBlock& data);

    // Whatever the function writes into the stream (it returns false when it could not write it all): content made
    // piece by piece goes to the file without a copy of it all in memory first.
    static bool writeStream (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);
};
