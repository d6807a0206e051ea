/*
 * Checks how StandaloneSampler stores its sound settings in StandalonePlayback.xml and reads them
 * back. The fixture redirects the user folder to a temporary home, so saveState and loadState work
 * on a file the tests can write and inspect. Most loading tests write XML first, then call
 * loadState on a sampler and compare its fields; the saving tests go the other way. Times are
 * milliseconds in the file and seconds in an Envelope. Values out of range are clamped, missing
 * ones leave the sampler as it was, and a file that can't be accepted as a whole changes nothing.
 */
#include "processor/StandaloneSampler.h"

#include "support/AudioFileFixtures.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using Envelope = StandaloneSampler::Envelope;
using Source = StandaloneSampler::Source;

// Compares field by field so that a failure names the field. The float comparison allows for the
// rounding that comes from converting milliseconds to seconds.
void expectEnvelope (const Envelope& actual, const Envelope& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ (actual.attack, expected.attack) << what;
    EXPECT_FLOAT_EQ (actual.decay, expected.decay) << what;
    EXPECT_FLOAT_EQ (actual.sustain, expected.sustain) << what;
    EXPECT_FLOAT_EQ (actual.release, expected.release) << what;
}

// The envelopes are compared with a default-built Envelope, so a change to that type's own
// defaults passes here and shows up in the test of the written XML instead.
void expectDefaults (const StandaloneSampler& sampler, const std::string& what)
{
    EXPECT_EQ (sampler.source.load(), Source::sine) << what;
    EXPECT_EQ (sampler.synthPolyphony.load(), 128) << what;
    EXPECT_EQ (sampler.samplePolyphony.load(), 32) << what;
    EXPECT_EQ (sampler.fundamental.load(), 60) << what;
    expectEnvelope (sampler.synthEnvelope.load(), Envelope{}, what + ", synth envelope");
    expectEnvelope (sampler.sampleEnvelope.load(), Envelope{}, what + ", sample envelope");
    EXPECT_FALSE (sampler.hasSample()) << what;
}

// Holds no sampler of its own: the tests decide whether one is built before or after the file is
// written, and which values it has before loadState.
struct SettingsFile : ::testing::Test
{
    velmo::test::TemporaryHome home;

    juce::File rootFolder() const { return home.documents().getChildFile ("Brenvalia").getChildFile ("Velmo"); }
    juce::File settingsFile() const { return rootFolder().getChildFile ("StandalonePlayback.xml"); }

    // May be called repeatedly in one test, as createDirectory also succeeds for an existing
    // folder and the text replaces the old file. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void writeSettings (const juce::String& text) const
    {
        ASSERT_TRUE (rootFolder().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    // Builds a new sampler on each call, so values from one case in a table can't leak into the
    // next.
    std::unique_ptr<StandaloneSampler> loadFrom (const juce::String& text) const
    {
        writeSettings (text);
        auto sampler = std::make_unique<StandaloneSampler>();
        sampler->loadState();
        return sampler;
    }

    // The tests here look at the path, the name and the pitch, not at the audio, so a constant
    // level is enough. The rate of 44100 Hz matters to the retuning test, which plays at the same
    // rate.
    juce::File writeSample (const juce::String& name) const
    {
        const auto file = home.folder().getChildFile (name);
        EXPECT_TRUE (velmo::test::writeAudioFile (file, velmo::test::AudioFileKind::wav, 2, 44100.0, 300,
                                                  [] (int, int) { return 0.25f; }));
        return file;
    }
};

TEST_F (SettingsFile, LivesInTheUserRootFolderWhichIsCreatedWhenMissing)
{
    // Has to come first: getSettingsFile creates the folder as a side effect, and the last check
    // proves that only if the folder was missing before.
    ASSERT_FALSE (rootFolder().exists());
    EXPECT_EQ (StandaloneSampler::getSettingsFile(), settingsFile());
    EXPECT_TRUE (rootFolder().isDirectory());
}

TEST_F (SettingsFile, TheDefaultsAreWrittenInMillisecondsInAFixedOrder)
{
    StandaloneSampler sampler;
    ASSERT_TRUE (sampler.saveState());

    // Parsed with JUCE directly instead of loadState, so that a mistake made alike in saving and
    // loading can't cancel itself out.
    const auto xml = juce::XmlDocument::parse (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("StandalonePlayback"));

    // The order of this table is the order required in the file. Seconds become plain milliseconds
    // without decimals, as with a release of 0.25 s written as 250.
    const std::pair<const char*, const char*> expected[] = {
        {"source", "sine"},       {"synthPolyphony", "128"}, {"samplePolyphony", "32"},  {"synthAttackMs", "5"},
        {"synthDecayMs", "100"},  {"synthSustain", "1"},     {"synthReleaseMs", "250"},  {"sampleAttackMs", "5"},
        {"sampleDecayMs", "100"}, {"sampleSustain", "1"},    {"sampleReleaseMs", "250"},
    };
    // Must stop the test on a mismatch, because the loop below uses the file's attribute count to
    // index the table and would run past its end.
    ASSERT_EQ (xml->getNumAttributes(), (int) std::size (expected));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i), expected[i].first) << "attribute " << i;
        EXPECT_EQ (xml->getAttributeValue (i), expected[i].second) << expected[i].first;
    }

    ASSERT_EQ (xml->getNumChildElements(), 1);
    const auto* slot = xml->getChildElement (0);
    EXPECT_TRUE (slot->hasTagName ("Slot"));
    EXPECT_EQ (slot->getAttributeName (0), "index");
    EXPECT_EQ (slot->getStringAttribute ("index"), "0");
    EXPECT_EQ (slot->getStringAttribute ("fundamental"), "60");
    EXPECT_TRUE (slot->hasAttribute ("file"));
    EXPECT_EQ (slot->getStringAttribute ("file"), "");

    // Hidden files that the system may put there are not counted, which leaves the settings file
    // as the one entry.
    EXPECT_EQ (
        rootFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
        1);
    // Hidden files are included this time, so a leftover that the count above skipped is still
    // found.
    EXPECT_EQ (rootFolder().getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0) << "no temporary file is left";
}

TEST_F (SettingsFile, EverySettingAndTheSampleSurviveASaveAndALoad)
{
    const auto sampleFile = writeSample ("kick.wav");
    // All values differ from the defaults of their fields and between the two envelopes, so a
    // field that is lost or swapped can't pass unnoticed.
    const Envelope synth{0.012f, 0.3f, 0.65f, 1.5f};
    const Envelope sample{0.25f, 2.0f, 0.0f, 7.5f};
    {
        // This sampler is destroyed at the end of the block, before the next one is built; the
        // settings file and the sample file are what links them.
        StandaloneSampler sampler;
        sampler.source = Source::sample;
        sampler.synthPolyphony = 17;
        sampler.samplePolyphony = 9;
        sampler.synthEnvelope = synth;
        sampler.sampleEnvelope = sample;
        sampler.fundamental = 57;
        ASSERT_TRUE (sampler.loadSampleIntoSlot (0, sampleFile));
        ASSERT_TRUE (sampler.saveState());
    }

    StandaloneSampler restored;
    restored.loadState();
    EXPECT_EQ (restored.source.load(), Source::sample);
    EXPECT_EQ (restored.synthPolyphony.load(), 17);
    EXPECT_EQ (restored.samplePolyphony.load(), 9);
    expectEnvelope (restored.synthEnvelope.load(), synth, "synth");
    expectEnvelope (restored.sampleEnvelope.load(), sample, "sample");
    EXPECT_EQ (restored.fundamental.load(), 57);
    ASSERT_TRUE (restored.hasSample());
    EXPECT_EQ (restored.getSampleData()->path, sampleFile.getFullPathName());
    EXPECT_EQ (restored.getSampleData()->displayName, "kick");

    // A second save replaces the first.
    restored.installSampleData (nullptr);
    restored.source = Source::sine;
    ASSERT_TRUE (restored.saveState());
    // Had the old file survived, this sampler would come up with the sample source and kick.wav
    // again.
    StandaloneSampler again;
    again.loadState();
    EXPECT_EQ (again.source.load(), Source::sine);
    EXPECT_FALSE (again.hasSample());
}

TEST_F (SettingsFile, ValuesOutsideTheirRangesAreClamped)
{
    // One set of attributes and slot values with the results expected after loading.
    struct Case
    {
        const char* what;
        const char* attributes;
        const char* slot;
        int synthPolyphony, samplePolyphony;
        Envelope envelope; // both envelopes carry the same values
        int fundamental;
    };
    // The limits are 1 to 128 sine voices, 1 to 32 sample voices, 5 s of attack and decay, 10 s of
    // release, a sustain of 0 to 1 and a fundamental of 0 to 127. A decay of 6000 ms thus becomes
    // 5 s. The fundamental 4294967356 is 2^32 + 60: cut to 32 bits it would pass as 60, but it has
    // to end at 127. 1e999 is too large even for a double.
    const Case cases[] = {
        {"too high",
         R"(synthPolyphony="500" samplePolyphony="99" synthAttackMs="99999" synthDecayMs="6000" synthSustain="2"
            synthReleaseMs="20000" sampleAttackMs="99999" sampleDecayMs="6000" sampleSustain="2" sampleReleaseMs="20000")",
         R"(index="0" fundamental="200")", 128, 32, Envelope{5.0f, 5.0f, 1.0f, 10.0f}, 127},
        {"too low",
         R"(synthPolyphony="0" samplePolyphony="-5" synthAttackMs="-1" synthDecayMs="-1" synthSustain="-0.5"
            synthReleaseMs="-3" sampleAttackMs="-1" sampleDecayMs="-1" sampleSustain="-0.5" sampleReleaseMs="-3")",
         R"(index="0" fundamental="-4")", 1, 1, Envelope{0.0f, 0.0f, 0.0f, 0.0f}, 0},
        {"beyond every integer",
         R"(synthPolyphony="-2147483648" samplePolyphony="99999999999999999999" synthAttackMs="1e999"
            synthDecayMs="1e999" synthSustain="1e999" synthReleaseMs="1e999" sampleAttackMs="1e999"
            sampleDecayMs="1e999" sampleSustain="1e999" sampleReleaseMs="1e999")",
         R"(index="0" fundamental="4294967356")", 1, 32, Envelope{5.0f, 5.0f, 1.0f, 10.0f}, 127},
        {"in range",
         R"(synthPolyphony="64" samplePolyphony="16" synthAttackMs="20" synthDecayMs="500" synthSustain="0.5"
            synthReleaseMs="1000" sampleAttackMs="20" sampleDecayMs="500" sampleSustain="0.5" sampleReleaseMs="1000")",
         R"(index="0" fundamental="48")", 64, 16, Envelope{0.02f, 0.5f, 0.5f, 1.0f}, 48},
    };

    for (const auto& c : cases)
    {
        // The line breaks inside the raw strings do no harm, since XML takes them as space between
        // attributes.
        const auto sampler = loadFrom (juce::String ("<StandalonePlayback ") + c.attributes + "><Slot " + c.slot +
                                       "/></StandalonePlayback>");
        EXPECT_EQ (sampler->synthPolyphony.load(), c.synthPolyphony) << c.what;
        EXPECT_EQ (sampler->samplePolyphony.load(), c.samplePolyphony) << c.what;
        expectEnvelope (sampler->synthEnvelope.load(), c.envelope, std::string (c.what) + ", synth");
        expectEnvelope (sampler->sampleEnvelope.load(), c.envelope, std::string (c.what) + ", sample");
        EXPECT_EQ (sampler->fundamental.load(), c.fundamental) << c.what;
    }
}

TEST_F (SettingsFile, WithoutAStoredFundamentalTheOctaveAndSemitoneOffsetsGiveIt)
{
    struct Case
    {
        const char* slot;
        int fundamental;
    };
    // The result is 60 + 12 * octaves + semitones, clamped to 0 to 127: 60 - 12 + 3 = 51, 60 + 60
    // = 120, and 60 + 108 - 1 = 167 becomes 127. The lowest 32-bit values would overflow if
    // multiplied as int, yet must end at 0. In the last case a stored fundamental wins over the
    // offset.
    const Case cases[] = {
        {R"(index="0" octaveOffset="-1" semitoneOffset="3")", 51},
        {R"(index="0" octaveOffset="5")", 120},
        {R"(index="0" octaveOffset="9" semitoneOffset="-1")", 127},
        {R"(index="0" octaveOffset="-2147483648" semitoneOffset="-2147483648")", 0},
        {R"(index="0")", 60},
        {R"(index="0" fundamental="70" octaveOffset="-1")", 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ (loadFrom (juce::String ("<StandalonePlayback><Slot ") + c.slot + "/></StandalonePlayback>")
                       ->fundamental.load(),
                   c.fundamental)
            << c.slot;
}

TEST_F (SettingsFile, OnlyTheFirstSlotWithIndexZeroCounts)
{
    // Each wrong choice has its own number: 40 for ignoring the index, 41 for reading a missing
    // index as 0, and 43 for letting the last match win.
    const auto sampler = loadFrom (R"(<StandalonePlayback>
        <Slot index="1" fundamental="40"/><Slot fundamental="41"/><Slot index="0" fundamental="42"/>
        <Slot index="0" fundamental="43"/></StandalonePlayback>)");
    EXPECT_EQ (sampler->fundamental.load(), 42);
}

TEST_F (SettingsFile, MissingValuesKeepTheCurrentOnes)
{
    // The file holds just two values. The sampler gets settings other than the defaults before
    // loadState, so a missing value that was reset to its default would be noticed.
    writeSettings (R"(<StandalonePlayback samplePolyphony="4" synthDecayMs="20"/>)");
    StandaloneSampler sampler;
    sampler.source = Source::sample;
    sampler.synthPolyphony = 50;
    sampler.synthEnvelope = Envelope{0.1f, 0.2f, 0.3f, 0.4f};
    sampler.fundamental = 50;
    sampler.loadState();

    EXPECT_EQ (sampler.source.load(), Source::sample);
    EXPECT_EQ (sampler.synthPolyphony.load(), 50);
    EXPECT_EQ (sampler.samplePolyphony.load(), 4);
    // Only the decay comes from the file, 20 ms or 0.02 s; the other three fields stay as set
    // above, so an envelope is merged field by field.
    expectEnvelope (sampler.synthEnvelope.load(), Envelope{0.1f, 0.02f, 0.3f, 0.4f}, "synth");
    EXPECT_EQ (sampler.fundamental.load(), 50) << "no slot";
}

TEST_F (SettingsFile, ABadFileKeepsEveryDefault)
{
    // A real, loadable sample: if a rejected file's slot were used after all, hasSample would turn
    // true and give it away.
    const auto sampleFile = writeSample ("snare.wav");
    // Well-formed, with the right root and valid values; the comment of 2 << 20 = 2,097,152
    // characters makes its size the only reason to refuse it.
    const auto validButHuge = "<StandalonePlayback source=\"sample\" synthPolyphony=\"3\"><!-- " +
                              juce::String::repeatedString ("x", 2 << 20) + " --></StandalonePlayback>";
    const auto path = sampleFile.getFullPathName();

    // Owns its text as a juce::String because several cases are put together at run time.
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // Where a case has text, it names the sample source and a polyphony, so settings applied
    // before the fault was noticed would differ from the defaults. In the cut-off file, for
    // instance, both attributes are complete before the text breaks off.
    const Case cases[] = {
        {"an empty file", ""},
        {"text that is not XML", "source=sample synthPolyphony=3"},
        {"another root element",
         "<VelmoPatternSettings source=\"sample\" synthPolyphony=\"3\"><Slot index=\"0\" file=\"" + path +
             "\"/></VelmoPatternSettings>"},
        {"a cut-off file",
         "<StandalonePlayback source=\"sample\" synthPolyphony=\"3\"><Slot index=\"0\" file=\"" + path},
        {"a file far larger than any settings file", validButHuge},
        {"nested deeper than any settings file",
         "<StandalonePlayback source=\"sample\" synthPolyphony=\"3\">" + juce::String::repeatedString ("<a>", 100000)},
        {"a self-referencing entity",
         "<!DOCTYPE x [<!ENTITY a \"&&a;\">]><StandalonePlayback source=\"sample\" synthPolyphony=\"&a;\"/>"},
    };

    {
        // Has to run before the loop, whose first case creates the settings file.
        StandaloneSampler sampler;
        sampler.loadState();
        expectDefaults (sampler, "no file");
    }

    for (const auto& c : cases)
        expectDefaults (*loadFrom (c.text), c.what);

    juce::Random random (3);
    for (int round = 0; round < 20; ++round)
    {
        // The upper end of the range is excluded, so the length is 1 to 399 bytes.
        juce::MemoryBlock bytes ((size_t) random.nextInt ({1, 400}));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (rootFolder().createDirectory());
        // Written as raw data, because writeSettings takes text and random bytes may contain zeros
        // or invalid characters.
        ASSERT_TRUE (settingsFile().replaceWithData (bytes.getData(), bytes.getSize()));
        StandaloneSampler sampler;
        sampler.loadState();
        expectDefaults (sampler, "random bytes");
    }
}

TEST_F (SettingsFile, ASampleThatCannotBeLoadedLeavesTheSlotEmptyAndTheRestLoads)
{
    for (const juce::String file : {"/nowhere/gone.wav", "relative/gone.wav"})
    {
        // 7 and 62 are not the defaults, so they prove that the rest was read. The fundamental
        // sits in the same slot as the bad path, so a failed sample must not discard the slot's
        // other values.
        const auto sampler =
            loadFrom ("<StandalonePlayback synthPolyphony=\"7\"><Slot index=\"0\" fundamental=\"62\" file=\"" + file +
                      "\"/></StandalonePlayback>");
        EXPECT_FALSE (sampler->hasSample()) << file;
        EXPECT_EQ (sampler->synthPolyphony.load(), 7) << file;
        EXPECT_EQ (sampler->fundamental.load(), 62) << file;
    }
}

TEST_F (SettingsFile, LoadingRetunesSoundingVoicesToTheStoredFundamental)
{
    StandaloneSampler sampler;
    sampler.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (sampler.loadSampleIntoSlot (0, writeSample ("pad.wav")));
    StandaloneSampler::Event on;
    on.note = 60;
    sampler.pushEvent (on);
    juce::AudioBuffer<float> buffer (2, 8);
    // This render starts the voice. File and output rate are equal and note 60 is the fundamental,
    // so it advances one frame per sample.
    sampler.renderNextBlock (buffer, 8);
    ASSERT_DOUBLE_EQ (sampler.getVoice (0).increment, 1.0);

    // Twelve semitones below the held note, so the voice must run at 2^(12/12) = 2 frames per
    // sample.
    writeSettings (R"(<StandalonePlayback><Slot index="0" fundamental="48"/></StandalonePlayback>)");
    sampler.loadState();
    // The voice is examined after one more block. It has then used about 8 + 16 of the 300 frames,
    // so it can't have reached the end of the sample.
    sampler.renderNextBlock (buffer, 8);
    EXPECT_EQ (sampler.getVoice (0).fundamental, 48);
    EXPECT_DOUBLE_EQ (sampler.getVoice (0).increment, 2.0);
    EXPECT_TRUE (sampler.hasSample()) << "a slot without a file leaves the loaded sample";
}
} // namespace
