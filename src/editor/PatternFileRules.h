#pragma once

#include <juce_core/juce_core.h>

// The rules the window's file actions follow for folders, file names and pattern names. Pure functions: the longest
// file name a folder takes (in bytes of UTF-8, persistence/FileNameLimit.h) is passed in.
namespace PatternFileRules
{
// Inside the folder: anywhere below it, at any depth.
bool isInsideFolder (const juce::File& file, const juce::File& folder);

// The file name (without extension) that a pattern or preset name gives: the name is one file name, never a path. Its
// leading dots, blanks and slashes go (no hidden file, no folder above it or at the root), every other "/" or
// "\" becomes "-" (no folder), and trailing blanks go. A name too long for the file system, the extension added, is
// cut at a character so that it fits (`longestFileName` bytes of UTF-8 in all). Empty when nothing remains: a name
// of dots and blanks only.
juce::String fileBaseNameFor (const juce::String& name, const juce::String& extension, int longestFileName);

// The file a save chooser proposes for a pattern or preset name: the name made a file name (fileBaseNameFor) in the
// folder, "Untitled" when it makes none.
juce::File proposedFileFor (const juce::String& name, const juce::File& folder, const juce::String& extension,
                            int longestFileName);

// The file that is written for a file chosen in a save chooser: the chosen one when it lies inside the folder, else
// the file of the same name directly in the folder. Its name without the extension is made a file name as
// fileBaseNameFor makes one; either way the name gets the extension (".vlm") when it lacks it. The empty file when
// the chosen name holds nothing a file name keeps.
juce::File fileToWrite (const juce::File& chosen, const juce::File& folder, const juce::String& extension,
                        int longestFileName);

// A name that an older version gave every new pattern ("New Pattern " and digits only), in files of version 3 and
// below.
bool isLegacyAutomaticName (const juce::String& storedName, int version);

// The name a loaded pattern takes: the file's base name when the stored one is empty, "Init" or a legacy automatic
// name, else the stored name.
juce::String loadedPatternName (const juce::String& storedName, int version, const juce::String& fileBaseName);
} // namespace PatternFileRules
