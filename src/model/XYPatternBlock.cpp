#include "model/XYPatternBlock.h"

namespace
{
// A stored path names a file here only when it is absolute on this system; asking first keeps the framework's
// relative-path assertion quiet for a preset written elsewhere.
juce::File fileFromStoredPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

} // namespace

juce::String XYPatternBlock::displayName() const
{
    if (name.isNotEmpty())
        return name;
    if (patternFile != juce::File())
        return patternFile.getFileNameWithoutExtension();
    return {};
}

void XYPatternBlock::setPatternFile (const juce::File& file)
{
    patternFile = file;
    storedPatchPath = file == juce::File() ? juce::String() : file.getFullPathName();
}

void XYPatternBlock::setStoredPatchPath (const juce::String& path)
{
    storedPatchPath = path;
    patternFile = fileFromStoredPath (path);
}

juce::String XYPatternBlock::patchFilePath() const
{
    if (fileFromStoredPath (storedPatchPath) == patternFile)
        return storedPatchPath;
    return patternFile == juce::File() ? juce::String() : patternFile.getFullPathName();
}

namespace XYArrangement
{
juce::String patternNameForIndex (const std::vector<XYPatternBlock>& blocks, int index)
{
    if (index < 0 || index >= (int) blocks.size())
        return "No Pattern Selected";
    const auto name = blocks[(std::size_t) index].displayName();
    return name.isNotEmpty() ? name : "New Pattern " + juce::String (index + 1);
}
} // namespace XYArrangement
