/*
 * Looks embedded files up by a linear walk over two generated tables, in which the same index
 * means the same file.
 */
#include "resources/EmbeddedResources.h"

#include <VelmoBinaryData.h>

EmbeddedResource EmbeddedResources::find (const juce::String& fileName)
{
    for (int i = 0; i < VelmoBinaryData::namedResourceListSize; ++i)
    {
        if (fileName != VelmoBinaryData::originalFilenames[i])
            continue;
        int size = 0;
        // The generated getter takes the resource name, not the file name, and fills in the size.
        auto* data = VelmoBinaryData::getNamedResource (VelmoBinaryData::namedResourceList[i], size);
        return {data, size};
    }
    return {};
}

juce::StringArray EmbeddedResources::fileNames()
{
    juce::StringArray names;
    for (int i = 0; i < VelmoBinaryData::namedResourceListSize; ++i)
        names.add (VelmoBinaryData::originalFilenames[i]);
    return names;
}
