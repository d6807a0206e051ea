/*
 * Fixes what a newly built processor reports to a host before any audio is prepared: its name and
 * MIDI abilities, its two buses, and the channel layouts it agrees to.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (ProcessorIdentity, ReportsTheInstrumentFacingTheHost)
{
    VelmoAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Velmo");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // No parameters are offered to the host, so it has nothing to automate by that route.
    EXPECT_EQ (processor.getParameters().size(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_TRUE (processor.hasEditor());
}

// The first argument of getBusCount and getBus selects the direction, true for input. Both buses
// exist but start switched off.
TEST (ProcessorIdentity, DefaultBusesAreInactiveStereo)
{
    VelmoAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_FALSE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_FALSE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (ProcessorIdentity, AcceptsDisabledMonoOrStereoMainOutputOnly)
{
    VelmoAudioProcessor processor;
    struct Case
    {
        juce::AudioChannelSet output;
        bool supported;
    };
    // Disabled counts as supported, so a host may run the processor without audio output; anything
    // wider than stereo is turned down.
    const Case cases[] = {
        {juce::AudioChannelSet::disabled(), true},       {juce::AudioChannelSet::mono(), true},
        {juce::AudioChannelSet::stereo(), true},         {juce::AudioChannelSet::quadraphonic(), false},
        {juce::AudioChannelSet::create5point1(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The same wide input goes with each output, so the supported cases would fail if inputs
        // were judged.
        layout.inputBuses.add (juce::AudioChannelSet::create7point1()); // inputs play no part
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
}
} // namespace
