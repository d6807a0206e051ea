#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The four general switches of the settings pane as "PatternSettings.xml" keeps them, and the pure reading and
// writing of that file's text.
namespace GeneralSettingsFile
{
struct States
{
    bool manualOn = true;
    bool tooltipsOn = true;
    bool warnDeleteMadrigals = true;
    bool polyphonicOverlapHighlighting = false;

    bool operator== (const States&) const = default;
};

// The four states the bytes describe, a missing attribute taking its default; nothing when the bytes are too large,
// not XML the reader can parse safely, or of another root element.
std::optional<States> read (const juce::MemoryBlock& bytes);

// The whole file's text: the XML declaration, an empty line and the element on one line, with CR LF line ends.
juce::String write (const States& states);

// "PatternSettings.xml" in the user root folder, which is created when missing.
juce::File getPatternSettingsFile();

// Reads the file; nothing when it is missing or unreadable.
std::optional<States> load (const juce::File& file);

// Replaces the file atomically: a failed write leaves the old file whole and returns false.
bool save (const juce::File& file, const States& states);
} // namespace GeneralSettingsFile
