/*
 * Bridges the embedded resource table and JUCE's image cache, which can spare repeated calls a
 * second decode.
 */
#include "controls/EmbeddedImages.h"

#include "resources/EmbeddedResources.h"

juce::Image loadEmbeddedImage (const juce::String& fileName)
{
    auto resource = EmbeddedResources::find (fileName);
    if (!resource.isValid())
        return {};
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}
