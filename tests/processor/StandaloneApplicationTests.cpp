#include "processor/PluginProcessor.h"

#include "support/AudioFileFixtures.h"
#include "support/ProcessorHost.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The whole processor as the standalone application: a played note travels from the device's MIDI through the
// message thread to the default block's engine, which steps on its own timers and sounds the note with the sine
// synthesiser or with the sample named in "StandalonePlayback.xml"; the audio goes silent again once the note is
// released. The blocks are rendered at the pace of a device while the message thread runs its timers in between.

namespace
{
using namespace velmo::test;
using RunMode = VelmoAudioProcessor::RunMode;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 512;
constexpr int kVelocity = 100;
constexpr int kNote = 60;

// Longer than any delayed action of the Init pattern at 120 BPM (a step lasts 500 ms), so that every action an
// engine scheduled has come due before the test ends.
constexpr int kLongestDelayedActionMs = 700;

float peakOf (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));
    return peak;
}

// The frequency of a sine from the positive-going zero crossings between its first and its last one.
double frequencyOf (const std::vector<float>& samples, double sampleRate)
{
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (size_t index = 1; index < samples.size(); ++index)
    {
        if (samples[index - 1] < 0.0f && samples[index] >= 0.0f)
        {
            if (first < 0)
                first = (int) index;
            last = (int) index;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

juce::String settingsXml (const juce::String& source, const juce::File& sample, float synthReleaseMs = 250.0f)
{
    return "<StandalonePlayback source=\"" + source +
           "\" synthPolyphony=\"128\" samplePolyphony=\"32\""
           " synthAttackMs=\"5\" synthDecayMs=\"100\" synthSustain=\"1\" synthReleaseMs=\"" +
           juce::String (synthReleaseMs) +
           "\" sampleAttackMs=\"0\" sampleDecayMs=\"0\" sampleSustain=\"1\" sampleReleaseMs=\"250\">"
           "<Slot index=\"0\" fundamental=\"60\" file=\"" +
           sample.getFullPathName() + "\"/></StandalonePlayback>";
}

class StandaloneApplication : public ::testing::Test
{
protected:
    // Before the processor, which reads its sound settings from the user folder when it is built.
    TemporaryHome home;
    std::unique_ptr<ProcessorHost> rig;

    juce::File settingsFile() const
    {
        return home.documents()
            .getChildFile ("Brenvalia")
            .getChildFile ("Velmo")
            .getChildFile ("StandalonePlayback.xml");
    }

    void writeSettings (const juce::String& xml) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (xml));
    }

    // A two-second stereo WAV holding a constant level on each side.
    juce::File writeConstantSample (float left, float right) const
    {
        const auto file = home.folder().getChildFile ("constant.wav");
        EXPECT_TRUE (writeAudioFile (file, AudioFileKind::wav, 2, kSampleRate, (int) kSampleRate * 2,
                                     [left, right] (int channel, int) { return channel == 0 ? left : right; }));
        return file;
    }

    void start (RunMode mode = RunMode::standalone)
    {
        rig = std::make_unique<ProcessorHost> (kSampleRate, kBlockSize, mode);
        // The standalone wrapper's play head knows no transport.
        rig->host.playHead.isPlaying = false;
    }

    VelmoAudioProcessor& processor() { return *rig->processor; }
    StandaloneSampler& sampler() { return processor().standaloneSampler; }
    juce::AudioBuffer<float>& lastBlock() { return rig->host.getAudio(); }

    float renderPeak()
    {
        rig->renderBlock();
        return peakOf (lastBlock());
    }

    // A device note: the block that brings it queues it, and the message thread routes it at once.
    void playNote (bool isNoteOn)
    {
        rig->send (isNoteOn ? juce::MidiMessage::noteOn (1, kNote, (juce::uint8) kVelocity)
                            : juce::MidiMessage::noteOff (1, kNote));
        rig->renderBlock();
        ASSERT_GE (rig->runAsyncWork(), 1);
    }

    // Renders `ms` of audio at a device's pace, the message thread running its timers between the blocks as it
    // does in the application. Returns the peak of each block.
    std::vector<float> playInRealTime (int ms)
    {
        const double blockMs = kBlockSize * 1000.0 / kSampleRate;
        std::vector<float> peaks;
        for (double played = 0.0; played < ms; played += blockMs)
        {
            peaks.push_back (renderPeak());
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) blockMs);
        }
        return peaks;
    }

    // Releases the note and plays on until every delayed action has come due; returns the peaks of those blocks.
    std::vector<float> releaseAndPlayOut()
    {
        playNote (false);
        return playInRealTime (kLongestDelayedActionMs);
    }
};

TEST_F (StandaloneApplication, APlayedNoteSoundsAsASineAtItsPitchUntilItsReleaseHasFadedOut)
{
    start();
    EXPECT_EQ (renderPeak(), 0.0f) << "silence before any note";

    playNote (true);
    std::vector<float> firstBlocks;
    for (int block = 0; block < 9; ++block)
    {
        rig->renderBlock();
        firstBlocks.insert (firstBlocks.end(), lastBlock().getReadPointer (0),
                            lastBlock().getReadPointer (0) + kBlockSize);
        EXPECT_EQ (lastBlock().getMagnitude (0, 0, kBlockSize), lastBlock().getMagnitude (1, 0, kBlockSize))
            << "both channels";
    }
    EXPECT_NEAR (frequencyOf (firstBlocks, kSampleRate), 440.0 * std::pow (2.0, (kNote - 69) / 12.0), 0.5);
    const float fullLevel = kVelocity / 127.0f * 0.25f;
    EXPECT_NEAR (*std::max_element (firstBlocks.begin(), firstBlocks.end()), fullLevel, 0.005f);
    EXPECT_EQ (sampler().activeVoiceCount(), 0) << "the sine source plays no sample";

    const auto held = playInRealTime (300);
    EXPECT_GT (*std::min_element (held.begin(), held.end()), fullLevel * 0.5f) << "the held pattern keeps sounding";

    const auto released = releaseAndPlayOut();
    EXPECT_GT (released.front(), 0.0f) << "the default release of 0.25 s fades the note rather than cutting it";
    const int blocksOfRelease = (int) std::ceil (0.25 * kSampleRate / kBlockSize);
    ASSERT_GT ((int) released.size(), blocksOfRelease + 2);
    for (size_t block = (size_t) blocksOfRelease + 2; block < released.size(); ++block)
        EXPECT_EQ (released[block], 0.0f) << "block " << block << " after the release";
    EXPECT_TRUE (rig->events().empty()) << "the standalone application sends no MIDI";
}

TEST_F (StandaloneApplication, TheSineVoicesTakeTheEnvelopeOfTheSoundSettings)
{
    // A release of 0 silences a note at once, where the default 0.25 s would still sound in the next block.
    writeSettings (settingsXml ("sine", juce::File(), 0.0f));
    start();
    ASSERT_FLOAT_EQ (sampler().synthEnvelope.load().release, 0.0f);

    playNote (true);
    EXPECT_GT (renderPeak(), 0.0f);

    const auto released = releaseAndPlayOut();
    for (size_t block = 0; block < released.size(); ++block)
        EXPECT_EQ (released[block], 0.0f) << "block " << block << " after the release";
}

TEST_F (StandaloneApplication, APlayedNoteSoundsTheSampleOfTheSoundSettingsUntilItsReleaseHasFadedOut)
{
    const float left = 0.5f;
    const float right = -0.25f;
    writeSettings (settingsXml ("sample", writeConstantSample (left, right)));
    start();
    ASSERT_TRUE (sampler().hasSample()) << "the settings file's sample is loaded when the application starts";

    EXPECT_EQ (renderPeak(), 0.0f) << "silence before any note";
    playNote (true);
    rig->renderBlock();

    // The sample without attack, at its own pitch and at the velocity's level: its constant value on every sample.
    const float level = kVelocity / 127.0f * 0.5f;
    for (int sample : {0, kBlockSize / 2, kBlockSize - 1})
    {
        EXPECT_NEAR (lastBlock().getSample (0, sample), left * level, 1.0e-4f) << "left, sample " << sample;
        EXPECT_NEAR (lastBlock().getSample (1, sample), right * level, 1.0e-4f) << "right, sample " << sample;
    }
    EXPECT_EQ (sampler().activeVoiceCount(), 1);
    EXPECT_EQ (rig->mainEngine (0).getSynth().activeVoiceCount(), 0) << "the sample source leaves the sine silent";

    const auto held = playInRealTime (300);
    EXPECT_GT (*std::min_element (held.begin(), held.end()), left * level * 0.5f);

    const auto released = releaseAndPlayOut();
    EXPECT_GT (released.front(), 0.0f) << "the sample's release of 0.25 s fades the note rather than cutting it";
    const int blocksOfRelease = (int) std::ceil (0.25 * kSampleRate / kBlockSize);
    ASSERT_GT ((int) released.size(), blocksOfRelease + 2);
    for (size_t block = (size_t) blocksOfRelease + 2; block < released.size(); ++block)
        EXPECT_EQ (released[block], 0.0f) << "block " << block << " after the release";
    EXPECT_EQ (sampler().activeVoiceCount(), 0);
    EXPECT_TRUE (rig->events().empty()) << "the standalone application sends no MIDI";
}

// A preset loaded while a held note sounds: the old preset's sine stops in the first block of the new one, and its
// sample is released there. The key, still held, plays in the new preset from then on, and its release ends that.
TEST_F (StandaloneApplication, APresetLoadedWhileANoteSoundsStopsTheOldSineAtOnceAndReleasesTheOldSample)
{
    writeSettings (settingsXml ("sample", writeConstantSample (0.5f, 0.5f)));
    for (const auto source : {StandaloneSampler::Source::sine, StandaloneSampler::Source::sample})
    {
        start();
        sampler().source.store (source);
        playNote (true);
        const auto held = playInRealTime (300);
        ASSERT_GT (*std::min_element (held.begin(), held.end()), 0.0f);

        DeviceState preset;
        processor().captureDeviceState (preset);
        processor().applyPresetData (preset);
        const auto after = playInRealTime (kLongestDelayedActionMs);
        if (source == StandaloneSampler::Source::sine)
            EXPECT_EQ (after.front(), 0.0f) << "the sine stops at once";
        else
            EXPECT_GT (after.front(), 0.0f) << "the sample fades out over its release";
        EXPECT_GT (after.back(), 0.0f) << "the new preset plays the key still held";

        const auto released = releaseAndPlayOut();
        const int blocksOfRelease = (int) std::ceil (0.25 * kSampleRate / kBlockSize);
        for (size_t block = (size_t) blocksOfRelease + 2; block < released.size(); ++block)
            EXPECT_EQ (released[block], 0.0f) << "block " << block << " after the key's release";
        EXPECT_EQ (sampler().activeVoiceCount(), 0);
    }
}

TEST_F (StandaloneApplication, ThePlugInIgnoresTheSoundSettingsAndSendsItsNotesAsMidiInSilence)
{
    writeSettings (settingsXml ("sample", writeConstantSample (0.5f, 0.5f)));
    start (RunMode::plugin);
    EXPECT_FALSE (sampler().hasSample());
    EXPECT_EQ (sampler().source.load(), StandaloneSampler::Source::sine);

    rig->host.playHead.isPlaying = true;
    playNote (true);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
        peak = std::max (peak, renderPeak());
    EXPECT_EQ (peak, 0.0f);
    EXPECT_FALSE (noteEvents (rig->events()).empty());
    playNote (false);
}

// Every engine of every block, the bank engines included and a block added after the first, plays through the
// processor's sampler and takes its sine settings; in the plug-in none does.
class EngineSoundWiring : public ::testing::TestWithParam<RunMode>
{
protected:
    TemporaryHome home;
    ProcessorHost rig{kSampleRate, kBlockSize, GetParam()};
};

TEST_P (EngineSoundWiring, EveryEngineSoundsThroughTheSamplerOnlyInTheStandaloneApplication)
{
    const bool standalone = GetParam() == RunMode::standalone;
    ASSERT_EQ (rig.processor->runsStandalone(), standalone);
    rig.appendBlock (60, 72);

    auto& sampler = rig.processor->standaloneSampler;
    sampler.synthPolyphony = 5;
    auto envelope = sampler.synthEnvelope.load();
    envelope.release = 1.5f;
    sampler.synthEnvelope.store (envelope);

    int engines = 0;
    for (int block = 0; block < 2; ++block)
    {
        std::vector<PlaybackEngine*> all{rig.block (block).engine.get()};
        for (auto& bankEngine : rig.block (block).bankEngines)
            all.push_back (bankEngine.get());

        for (auto* engine : all)
        {
            ASSERT_NE (engine, nullptr);
            ++engines;
            auto& synth = engine->getSynth();
            if (!standalone)
            {
                EXPECT_EQ (engine->sampler, nullptr) << "block " << block;
                EXPECT_FALSE (synth.settings) << "block " << block;
                continue;
            }
            EXPECT_EQ (engine->sampler, &sampler) << "block " << block;
            ASSERT_TRUE (synth.settings) << "block " << block;
            EXPECT_EQ (synth.settings().polyphony, 5) << "block " << block;
            EXPECT_FLOAT_EQ (synth.getEnvelopeParameters().release, 1.5f) << "block " << block;
        }
    }
    EXPECT_EQ (engines, 10);
}

INSTANTIATE_TEST_SUITE_P (RunModes, EngineSoundWiring, ::testing::Values (RunMode::plugin, RunMode::standalone),
                          [] (const ::testing::TestParamInfo<RunMode>& mode)
                          { return mode.param == RunMode::standalone ? "Standalone" : "PlugIn"; });
} // namespace
