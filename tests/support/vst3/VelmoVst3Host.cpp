#include "support/vst3/VelmoVst3Host.h"

#include <thread>

namespace velmo::test
{
juce::File velmoVst3Bundle()
{
    // The binary sits in Velmo.vst3/Contents/<architecture>/.
    return juce::File (VELMO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadVelmoVst3 (double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, velmoVst3Bundle().getFullPathName());
    if (descriptions.isEmpty())
    {
        error = "no plug-in found in " + velmoVst3Bundle().getFullPathName();
        return {};
    }
    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
}

void waitForPluginMessageThread (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
} // namespace velmo::test
