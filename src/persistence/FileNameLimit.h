#pragma once

#include <juce_core/juce_core.h>

// How long a file name the file system of a folder takes.
namespace FileNameLimit
{
// The longest file name, in bytes of UTF-8, that a file in the folder may have: 255 on most file systems, fewer on
// some (an encrypted home folder takes 143). A folder not made yet is answered by its nearest existing parent.
int longestIn (const juce::File& folder);
} // namespace FileNameLimit
