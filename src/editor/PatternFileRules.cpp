/*
 * Turns pattern names into file names and picks the name a loaded pattern shows. Proposing a file
 * and settling the one to write both go through fileBaseNameFor, so they share the same cleaning
 * and length limit. Loading goes the other way and lets the file's name replace a stored name that
 * is only a placeholder.
 */
#include "editor/PatternFileRules.h"

namespace PatternFileRules
{
bool isInsideFolder (const juce::File& file, const juce::File& folder)
{
    // Files in subfolders count as inside; the folder itself does not.
    return folder != juce::File() && file.isAChildOf (folder);
}

namespace
{
// The longest start of the text whose UTF-8 takes at most `bytes` bytes: whole characters only.
juce::String cutToBytes (const juce::String& text, int bytes)
{
    auto end = text.getCharPointer();
    for (int used = 0; !end.isEmpty(); ++end)
    {
        // Added before the test, so end stops ahead of the character that does not fit: "aé" cut
        // to 2 bytes gives "a".
        used += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*end);
        if (used > bytes)
            break;
    }
    return juce::String (text.getCharPointer(), end);
}
} // namespace

// Strips leading dots, slashes and spaces, then turns the remaining slashes into dashes: "../a/b"
// becomes "a-b". The result can be empty.
juce::String fileBaseNameFor (const juce::String& name, const juce::String& extension, int longestFileName)
{
    const auto leading = [] (juce::juce_wchar c)
    { return c == '.' || c == '/' || c == '\\' || juce::CharacterFunctions::isWhitespace (c); };
    auto start = name.getCharPointer();
    while (!start.isEmpty() && leading (*start))
        ++start;
    const auto oneName = juce::String (start).replaceCharacter ('/', '-').replaceCharacter ('\\', '-').trimEnd();
    // The extension's bytes come off the limit: 255 with a 4-byte extension leaves 251. The cut
    // can expose a space at the end, hence the second trim.
    return cutToBytes (oneName, longestFileName - (int) extension.getNumBytesAsUTF8()).trimEnd();
}

juce::File proposedFileFor (const juce::String& name, const juce::File& folder, const juce::String& extension,
                            int longestFileName)
{
    const auto base = fileBaseNameFor (name, extension, longestFileName);
    return folder.getChildFile ((base.isNotEmpty() ? base : juce::String ("Untitled")) + extension);
}

juce::File fileToWrite (const juce::File& chosen, const juce::File& folder, const juce::String& extension,
                        int longestFileName)
{
    // A choice outside the folder keeps only its file name and lands directly in the folder.
    const auto placed = isInsideFolder (chosen, folder) ? chosen : folder.getChildFile (chosen.getFileName());
    // Native dialogs on Linux return the name as typed, with or without the extension.
    const bool hasExtension = placed.hasFileExtension (extension);
    const auto given = hasExtension ? placed.getFileNameWithoutExtension() : placed.getFileName();
    const auto base = fileBaseNameFor (given, extension, longestFileName);
    // No usable name is left; callers must check for this empty File.
    if (base.isEmpty())
        return {};
    if (base == given)
        return hasExtension ? placed : placed.getSiblingFile (given + extension);
    return placed.getSiblingFile (base + extension);
}

bool isLegacyAutomaticName (const juce::String& storedName, int version)
{
    static const juce::String prefix ("New Pattern ");
    if (version > 3 || !storedName.startsWith (prefix))
        return false;
    const auto rest = storedName.substring (prefix.length());
    // "New Pattern 12" passes up to version 3; "New Pattern 2b" does not.
    return rest.isNotEmpty() && rest.containsOnly ("0123456789");
}

juce::String loadedPatternName (const juce::String& storedName, int version, const juce::String& fileBaseName)
{
    const bool replaceable =
        storedName.isEmpty() || storedName == "Init" || isLegacyAutomaticName (storedName, version);
    // "New Pattern 7" from version 2 in a file called "Groove" loads as "Groove", but from version
    // 4 it keeps its name.
    return fileBaseName.isNotEmpty() && replaceable ? fileBaseName : storedName;
}
} // namespace PatternFileRules
