/*
 * Reads and writes the component part of a hosted plug-in's state, which JUCE's VST3 hosting wraps
 * as base64 text inside XML. Reading also cuts off the private block JUCE appends, while writing
 * passes the bytes on as given.
 */
#include "support/vst3/Vst3ComponentState.h"

#include <cstring>

namespace velmo::test
{
namespace
{
const char* const kPrivateDataMagic = "JUCEPrivateData";
const char* const kComponentElement = "IComponent";

} // namespace

// The end is read backwards: 15 magic bytes, before them an 8-byte little-endian size, and 8 more
// bytes counted in the trailer, 31 in all. A 200-byte state with a private size of 20 shrinks to
// 149.
juce::MemoryBlock withoutPrivateTrailer (juce::MemoryBlock state)
{
    const auto magicSize = std::strlen (kPrivateDataMagic);
    const auto trailerSize = magicSize + 2 * sizeof (juce::uint64);
    const auto size = state.getSize();
    if (size < trailerSize)
        return state;

    const auto* bytes = static_cast<const char*> (state.getData());
    if (std::memcmp (bytes + size - magicSize, kPrivateDataMagic, magicSize) != 0)
        return state;

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - magicSize - sizeof (juce::uint64), sizeof (juce::uint64));
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
    // The sizes are unsigned, so a larger private size would wrap the subtraction; such a state is
    // returned whole.
    if (privateSize <= size - trailerSize)
        state.setSize (size - (size_t) privateSize - trailerSize);
    return state;
}

juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock blob;
    plugin.getStateInformation (blob);

    juce::MemoryBlock state;
    // Stays empty when the blob is not JUCE's XML or has no component element.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        if (const auto* component = xml->getChildByName (kComponentElement))
            state.fromBase64Encoding (component->getAllSubText());
    return withoutPrivateTrailer (std::move (state));
}

void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement (kComponentElement)->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    plugin.setStateInformation (blob.getData(), (int) blob.getSize());
}
} // namespace velmo::test
