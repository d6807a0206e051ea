#include "support/FakePlayHead.h"
#include "support/vst3/VelmoVst3Host.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::loadVelmoVst3;

TEST (Vst3Boundary, HostSeesVelmoIdentity)
{
    juce::String error;
    auto plugin = loadVelmoVst3 (44100.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (plugin->getName(), "Velmo");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.manufacturerName, "Brenvalia");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    // The program has no parameters of its own; the VST3 wrapper adds a bypass switch
    // and hidden proxies through which hosts deliver MIDI controllers, pressure and
    // pitch bend (16 channels x 130).
    int ownParameters = 0;
    for (auto* parameter : plugin->getParameters())
    {
        const auto name = parameter->getName (64);
        if (! name.startsWith ("MIDI CC ") && name != "Bypass")
            ++ownParameters;
    }
    EXPECT_EQ (ownParameters, 0);
    EXPECT_EQ (plugin->getParameters().size(), 16 * 130 + 1);
    EXPECT_EQ (velmo::test::vst3ProgramNames (*plugin), juce::StringArray ("Default"));
}

TEST (Vst3Boundary, RendersSilenceWithANoteOnInTheBlock)
{
    juce::String error;
    auto plugin = loadVelmoVst3 (44100.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    velmo::test::FakePlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->enableAllBuses();
    plugin->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumOutputChannels()), 512);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, 512);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
    plugin->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    plugin->releaseResources();
}
} // namespace
