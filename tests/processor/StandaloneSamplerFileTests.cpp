/*
 * Checks how StandaloneSampler reads audio files, using real files on disk. The fixture gives a
 * test its own folder and an empty sampler; a file is written there, in some tests cut or
 * overwritten afterwards, and then read through loadSampleIntoSlot. Most written frames come from
 * channelValue, so the loaded buffer can be compared with the same function. The sampler lives for
 * the whole test, so a sample from an earlier load is still present when a later file is refused.
 * The last test also plays a loaded file through pushEvent and renderNextBlock.
 */
#include "processor/StandaloneSampler.h"

#include "support/AudioFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
using velmo::test::AudioFileKind;
using velmo::test::writeAudioFile;

// A distinct level per channel, alternating in sign from frame to frame.
float channelValue (int channel, int frame)
{
    // Channel 1 at frame 1 gives -0.2, for example; a swapped channel or a frame read one place
    // off therefore changes the value.
    return (frame % 2 == 0 ? 1.0f : -1.0f) * 0.1f * (float) (channel + 1);
}

// GoogleTest builds a new fixture for each test, so neither files nor a loaded sample carry over
// from one test to the next.
struct SampleFiles : ::testing::Test
{
    // The random part of the name keeps test runs that go on at the same time out of each other's
    // folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmo-samples-" + juce::String::toHexString (juce::Random().nextInt64()));
    StandaloneSampler sampler;

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Uses EXPECT because ASSERT macros only work in functions that return void; after a failed
    // write the test goes on with the file it got.
    juce::File write (const juce::String& name, AudioFileKind kind, int channels, double rate, int frames)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeAudioFile (file, kind, channels, rate, frames, channelValue)) << name;
        return file;
    }
};

TEST_F (SampleFiles, WavAndAiffLoadTheirFirstTwoChannels)
{
    struct Case
    {
        const char* name;
        AudioFileKind kind;
        int fileChannels;
        int loadedChannels;
    };
    // The four-channel files must come out with two channels, and both spellings of the AIFF
    // extension are covered.
    const Case cases[] = {
        {"mono.wav", AudioFileKind::wav, 1, 1},    {"stereo.wav", AudioFileKind::wav, 2, 2},
        {"quad.wav", AudioFileKind::wav, 4, 2},    {"mono.aiff", AudioFileKind::aiff, 1, 1},
        {"stereo.aif", AudioFileKind::aiff, 2, 2}, {"quad.aiff", AudioFileKind::aiff, 4, 2},
    };

    for (const auto& c : cases)
    {
        // Slot 0 is reused for all cases, so the mono file that follows a four-channel one also
        // shows that the channel count goes down again.
        const auto file = write (c.name, c.kind, c.fileChannels, 48000.0, 1000);
        ASSERT_TRUE (sampler.loadSampleIntoSlot (0, file)) << c.name;

        const auto data = sampler.getSampleData();
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data->buffer.getNumChannels(), c.loadedChannels) << c.name;
        EXPECT_EQ (data->buffer.getNumSamples(), 1000) << c.name;
        EXPECT_EQ (data->sampleRate, 48000.0) << c.name;
        EXPECT_EQ (data->path, file.getFullPathName());
        EXPECT_EQ (data->displayName, file.getFileNameWithoutExtension());
        // Frames 0, 1 and 999 cover both signs and the end of the file: channel 1 must read 0.2,
        // -0.2 and -0.2.
        for (int channel = 0; channel < c.loadedChannels; ++channel)
            for (const int frame : {0, 1, 999})
                EXPECT_NEAR (data->buffer.getSample (channel, frame), channelValue (channel, frame), 1.0e-5)
                    << c.name << " channel " << channel << " frame " << frame;
        EXPECT_TRUE (sampler.hasSample());
    }
}

TEST_F (SampleFiles, ALongFileLoadsOnlyItsFirst240Seconds)
{
    constexpr double rate = 8000.0;
    // 300 s at 8000 Hz are 2,400,000 frames, of which 240 s or 1,920,000 may load. The low rate
    // keeps the file small.
    const auto longFile = write ("long.wav", AudioFileKind::wav, 1, rate, (int) (300 * rate));
    ASSERT_TRUE (sampler.loadSampleIntoSlot (0, longFile));
    EXPECT_EQ (sampler.getSampleData()->buffer.getNumSamples(), (int) (240 * rate));

    // The three extra frames show that a file below the limit is not rounded to whole seconds:
    // 80,003 frames must load.
    const auto shortFile = write ("short.aiff", AudioFileKind::aiff, 2, rate, (int) (10 * rate) + 3);
    ASSERT_TRUE (sampler.loadSampleIntoSlot (0, shortFile));
    EXPECT_EQ (sampler.getSampleData()->buffer.getNumSamples(), (int) (10 * rate) + 3);
}

TEST_F (SampleFiles, AFailedLoadKeepsThePreviousSample)
{
    const auto good = write ("good.wav", AudioFileKind::wav, 2, 44100.0, 500);
    ASSERT_TRUE (sampler.loadSampleIntoSlot (0, good));
    // Kept to compare identity later: a refused load must leave this very object in place, not an
    // equal copy.
    const auto loaded = sampler.getSampleData();

    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is not audio");
    const auto flac = folder.getChildFile ("sound.flac");
    ASSERT_TRUE (velmo::test::writeFlacHeaderFile (flac));
    const auto empty = write ("empty.wav", AudioFileKind::wav, 1, 44100.0, 0);
    const auto nothing = folder.getChildFile ("empty.aiff");
    nothing.create();

    struct Case
    {
        const char* what;
        int slot;
        juce::File file;
    };
    // The two slot cases use the valid file, so the slot number is the only reason left to refuse
    // them.
    const Case cases[] = {
        {"a FLAC file", 0, flac},
        {"a missing file", 0, folder.getChildFile ("missing.wav")},
        {"a folder", 0, folder},
        {"a text file named .wav", 0, text},
        {"a WAV without frames", 0, empty},
        {"an empty file", 0, nothing},
        {"a slot other than 0", 1, good},
        {"a negative slot", -1, good},
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (sampler.loadSampleIntoSlot (c.slot, c.file)) << c.what;
        EXPECT_EQ (sampler.getSampleData(), loaded) << c.what;
        EXPECT_TRUE (sampler.hasSample()) << c.what;
    }
}

TEST_F (SampleFiles, DamagedFilesNeverCrashTheLoader)
{
    const auto good = write ("whole.wav", AudioFileKind::wav, 2, 44100.0, 2000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));

    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    juce::Random random (17);
    const auto damaged = folder.getChildFile ("damaged.wav");
    for (const size_t length : {(size_t) 4, (size_t) 12, (size_t) 40, (size_t) 44, (size_t) 45, (size_t) 1000})
    {
        // Either outcome is accepted for a cut file. If it loads, it needs at least one frame and
        // at most as many as it has bytes, since a frame takes at least one byte.
        ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), length));
        if (sampler.loadSampleIntoSlot (0, damaged))
        {
            // A cut-off file that still has a whole header loads what it holds; the rest reads as silence.
            const auto data = sampler.getSampleData();
            EXPECT_GE (data->buffer.getNumSamples(), 1);
            EXPECT_LE ((size_t) data->buffer.getNumSamples(), length) << "never more frames than the file's bytes";
        }
    }

    // Random bytes after a real header, and a header whose sizes and rate are scrambled.
    for (int round = 0; round < 20; ++round)
    {
        // Starts from the intact bytes in each round, so damage does not add up.
        juce::MemoryBlock scrambled (bytes);
        // Rounds 0 to 9 change bytes from 44 to the end, rounds 10 to 19 bytes 4 to 43. The first
        // four bytes stay as they are, and about one byte in four is replaced.
        const auto from = round < 10 ? 44 : 4;
        const auto to = round < 10 ? (int) scrambled.getSize() : 44;
        for (int i = from; i < to; ++i)
            if (random.nextInt (4) == 0)
                scrambled[(size_t) i] = (char) random.nextInt (256);

        ASSERT_TRUE (damaged.replaceWithData (scrambled.getData(), scrambled.getSize()));
        // The result is ignored because refusing the file is as good as loading it. After a
        // refusal the data below is that of an earlier load, or null if nothing has loaded yet.
        sampler.loadSampleIntoSlot (0, damaged);
        if (const auto data = sampler.getSampleData())
        {
            for (int channel = 0; channel < data->buffer.getNumChannels(); ++channel)
                for (int i = 0; i < data->buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (data->buffer.getSample (channel, i)));
        }
    }
}

TEST_F (SampleFiles, AHeaderThatClaimsFarMoreAudioThanTheFileHoldsReadsOnlyWhatIsThere)
{
    const auto file = write ("liar.wav", AudioFileKind::wav, 2, 44100.0, 100);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* text = static_cast<const char*> (bytes.getData());
    // Searches from byte 12, behind the RIFF header, and stops while the four-byte id and the
    // four-byte size after it still fit. A match can't be at 0, so 0 means not found.
    const auto find = [&] (const char* id)
    {
        for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
            if (std::memcmp (text + i, id, 4) == 0)
                return i;
        return (size_t) 0;
    };
    const auto format = find ("fmt "), data = find ("data");
    ASSERT_GT (format, 0u);
    ASSERT_GT (data, 0u);

    // The highest rate a WAV header can state, and a data chunk of nearly 4 GB.
    const juce::uint32 hugeRate = 0xffffffffu, hugeSize = 0xfffffff0u;
    // Counted from the chunk's id, the sample rate follows 4 bytes of id, 4 of size, 2 of format
    // tag and 2 of channel count, hence 12. The size of the data chunk comes right after its id,
    // hence 4.
    bytes.copyFrom (&hugeRate, format + 12, 4);
    bytes.copyFrom (&hugeSize, data + 4, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // The 240-second limit can't help here, as at this rate it allows about 10^12 frames; the
    // file's real length has to bound the read.
    if (sampler.loadSampleIntoSlot (0, file))
    {
        EXPECT_LE ((juce::int64) sampler.getSampleData()->buffer.getNumSamples(), file.getSize());
    }
}

TEST_F (SampleFiles, ValuesThatAreNotNumbersLoadAsSilence)
{
    const auto file = folder.getChildFile ("float.wav");
    // Frames 1 and 2 are the bad values; the 0.75 on both sides shows that only those two are
    // replaced.
    const auto valueAt = [] (int, int frame)
    {
        switch (frame)
        {
        case 1:
            return std::numeric_limits<float>::quiet_NaN();
        case 2:
            return std::numeric_limits<float>::infinity();
        default:
            return 0.75f;
        }
    };
    // JUCE writes 32-bit WAV samples as floats, which can hold NaN and infinity; integer samples
    // could not.
    ASSERT_TRUE (writeAudioFile (file, AudioFileKind::wav, 1, 44100.0, 4, valueAt, 32));
    ASSERT_TRUE (sampler.loadSampleIntoSlot (0, file));

    const auto& buffer = sampler.getSampleData()->buffer;
    EXPECT_EQ (buffer.getSample (0, 0), 0.75f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 2), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 3), 0.75f);
}

TEST_F (SampleFiles, ALoadedFilePlaysAtItsOwnPitchAtTheFundamental)
{
    const auto file = write ("tone.aiff", AudioFileKind::aiff, 1, 22050.0, 4000);
    ASSERT_TRUE (sampler.loadSampleIntoSlot (0, file));
    sampler.prepareToPlay (44100.0, 64);
    // Without attack and with full sustain the envelope leaves the level alone from the first
    // sample on.
    sampler.sampleEnvelope = StandaloneSampler::Envelope{0.0f, 0.0f, 1.0f, 0.0f};

    StandaloneSampler::Event on;
    // Note 60 is the default fundamental, so only the rates set the step: 22050 / 44100 = 0.5 file
    // frames per output sample.
    on.note = 60;
    on.velocity = 127;
    sampler.pushEvent (on);
    juce::AudioBuffer<float> buffer (2, 64);
    // A new AudioBuffer has undefined contents, so it is cleared before the voice is rendered into
    // it.
    buffer.clear();
    sampler.renderNextBlock (buffer, 64);

    EXPECT_DOUBLE_EQ (sampler.getVoice (0).increment, 0.5);
    // Full velocity plays at half level, so the first frame of 0.1 comes out as 0.05. The next
    // output sample lies at position 0.5, where 0.1 and -0.1 average to 0.
    EXPECT_NEAR (buffer.getSample (0, 0), channelValue (0, 0) * 0.5f, 1.0e-5);
    EXPECT_NEAR (buffer.getSample (0, 1), 0.0f, 1.0e-5) << "halfway between two frames of opposite sign";
}
} // namespace
