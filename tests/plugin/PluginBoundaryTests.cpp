#include "persistence/PresetSerializer.h"
#include "support/FakePlayHead.h"
#include "support/InitPattern.h"
#include "support/InitPatternEvents.h"
#include "support/OfflineHost.h"
#include "support/vst3/HostedPlugin.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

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
        if (!name.startsWith ("MIDI CC ") && name != "Bypass")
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

class Vst3Playback : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

// The host's note reaches the plug-in's own message thread, which starts the default block; the pattern comes back
// through the VST3 boundary in the blocks after that, on the exact samples, and the note's release ends it.
TEST_P (Vst3Playback, ANoteSentIntoThePluginComesBackAsTheInitPattern)
{
    const auto [sampleRate, blockSize] = GetParam();
    constexpr int velocity = 90;
    const auto step = (std::int64_t) (sampleRate / 2.0); // a quarter note at 120 BPM

    juce::String error;
    auto plugin = loadVelmoVst3 (sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    velmo::test::HostedPlugin session (*plugin, sampleRate, blockSize, velmo::test::Rendering::offline);
    const auto& host = session.host;
    session.renderBlocks (2);
    session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity), blockSize / 3);
    session.renderBlock();
    EXPECT_TRUE (host.getEvents().empty()) << "the host's note never leaves the plug-in directly";

    const auto start = host.getSamplePosition();
    session.renderUntil (start + step * 7 / 2);

    session.send (juce::MidiMessage::noteOff (1, 60), 0);
    session.renderBlock();
    const auto stop = host.getSamplePosition();
    session.renderUntil (stop + step * 2);

    EXPECT_TRUE (velmo::test::sameEventsWithin (velmo::test::noteEvents (host.getEvents()),
                                                velmo::test::initPatternPlayed (60, velocity, 1, start, stop, step),
                                                0));
}

// A pattern with Pattern Sync Beat, started by a key 1000 samples after beat 2 in a host at 120 BPM with 512-sample
// blocks: the key counts as played on the beat, the first step comes at the block after the plug-in has handled it,
// and steps 2 to 6 fall exactly on beats 3 to 7.
TEST (Vst3PatternSync, ABeatSyncedPatternStartedJustAfterTheBeatGoesOnOnTheBeat)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr std::int64_t beat = 22050;
    juce::String error;
    auto plugin = loadVelmoVst3 (sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    DeviceState preset;
    preset.name = "Beat";
    auto block = velmo::test::initPatternState();
    block.blockId = 1;
    block.sequenceSettings.clockSyncMode = 1;
    block.resetStepFxBankSequenceLayersFromSequenceSettings();
    preset.blocks = {block};
    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (preset), bytes);
    velmo::test::setComponentState (*plugin, bytes);

    velmo::test::HostedPlugin session (*plugin, sampleRate, blockSize, velmo::test::Rendering::offline);
    const auto& host = session.host;
    constexpr std::int64_t key = beat + 1000;
    session.renderUntil (key - key % blockSize);
    session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), (int) (key % blockSize));
    session.renderBlock();
    const auto handled = host.getSamplePosition();
    session.renderUntil (7 * beat + 100);

    const auto noteOns = velmo::test::eventsOfKind (host.getEvents(), {velmo::test::HostEvent::Kind::noteOn});
    ASSERT_GE (noteOns.size(), 6u);
    EXPECT_EQ (noteOns[0], velmo::test::HostEvent::noteOn (handled, 60, 90));
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ (noteOns[(size_t) k], velmo::test::HostEvent::noteOn ((k + 1) * beat, 60 + k, 90))
            << "step " << k + 1;
}

// In real time the plug-in's own message thread routes the host's note, whenever that thread gets a core: blocks go
// on, with time for it, until three steps have played, and after the release until nothing sounds (half a minute at
// most each). However late the pattern started, it plays the "Init" steps a quarter note apart, every note ended.
TEST (Vst3Playback, InRealTimeTheMessageThreadStartsAndStopsTheHeldPattern)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 256;
    constexpr std::int64_t step = 22050;
    juce::String error;
    auto plugin = loadVelmoVst3 (sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    velmo::test::HostedPlugin session (*plugin, sampleRate, blockSize);
    const auto& host = session.host;
    const auto noteOns = [&host]
    { return velmo::test::eventsOfKind (host.getEvents(), {velmo::test::HostEvent::Kind::noteOn}); };

    session.renderBlocks (2);
    session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    velmo::test::renderPacedWhile (session, [&] { return noteOns().size() < 3; });
    session.send (juce::MidiMessage::noteOff (1, 60), 0);
    velmo::test::renderPacedWhile (session, [&] { return !velmo::test::soundingNotes (host.getEvents()).empty(); });

    const auto ons = noteOns();
    ASSERT_GE (ons.size(), 3u);
    for (size_t k = 0; k < ons.size(); ++k)
    {
        EXPECT_EQ (ons[k].data1, 60 + (int) k % 12) << "step " << k + 1;
        EXPECT_EQ (ons[k].data2, 90) << "step " << k + 1;
        if (k > 0)
        {
            EXPECT_EQ (ons[k].sample - ons[k - 1].sample, step) << "step " << k + 1;
        }
    }
    EXPECT_TRUE (velmo::test::soundingNotes (host.getEvents()).empty());
}

std::string rateAndBlockSize (const ::testing::TestParamInfo<std::tuple<double, int>>& info)
{
    return std::to_string ((int) std::get<0> (info.param)) + "Hz_Block" + std::to_string (std::get<1> (info.param));
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, Vst3Playback,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Values (64, 512)),
                          rateAndBlockSize);
} // namespace
