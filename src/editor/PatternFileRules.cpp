#include "editor/PatternFileRules.h"

namespace PatternFileRules
{
bool isInsideFolder (const juce::File& file, const juce::File& folder)
{
    return folder != juce::File() && file.isAChildOf (folder);
}

juce::File fileToWrite (const juce::File& chosen, const juce::File& folder, const juce::String& extension)
{
    const auto placed = isInsideFolder (chosen, folder) ? chosen : folder.getChildFile (chosen.getFileName());
    // Native dialogs on Linux return the name as typed.
    return placed.hasFileExtension (extension) ? placed : placed.getSiblingFile (placed.getFileName() + extension);
}

juce::String fileBaseNameFor (const juce::String& name)
{
    const auto leading = [] (juce::juce_wchar c)
    { return c == '.' || c == '/' || c == '\\' || juce::CharacterFunctions::isWhitespace (c); };
    auto start = name.getCharPointer();
    while (!start.isEmpty() && leading (*start))
        ++start;
    return juce::String (start).replaceCharacter ('/', '-').replaceCharacter ('\\', '-').trimEnd();
}

bool isLegacyAutomaticName (const juce::String& storedName, int version)
{
    static const juce::String prefix ("New Pattern ");
    if (version > 3 || !storedName.startsWith (prefix))
        return false;
    const auto rest = storedName.substring (prefix.length());
    return rest.isNotEmpty() && rest.containsOnly ("0123456789");
}

juce::String loadedPatternName (const juce::String& storedName, int version, const juce::String& fileBaseName)
{
    const bool replaceable =
        storedName.isEmpty() || storedName == "Init" || isLegacyAutomaticName (storedName, version);
    return fileBaseName.isNotEmpty() && replaceable ? fileBaseName : storedName;
}
} // namespace PatternFileRules
