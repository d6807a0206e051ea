/*
 * Checks how preset and pattern file bytes become text and then trees. Small helpers build byte
 * sequences in a chosen encoding; the first tests hand these to FileText directly, and the later
 * ones write them to temporary files and load them through the preset, pattern and XML tree
 * readers. Most expectations compare two routes to one result, such as a file's tree against the
 * tree of its decoded text, so a change to decoding has to keep both routes in step.
 */
#include "persistence/FileText.h"

#include "model/DeviceState.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "persistence/XmlTreeReader.h"
#include "persistence/XmlTreeWriter.h"
#include "support/FuzzInputs.h"
#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Pattern and preset files as other programs write them: UTF-16 with a byte-order mark, UTF-8 with or without one,
// and single-byte Windows-1252 text.

namespace
{
using Bytes = std::vector<unsigned char>;

// Writes the mark first, then each 16-bit unit in the asked byte order. The loop ends at the
// string's terminator, so text holding a NUL cannot be built here and such cases spell out their
// bytes.
Bytes utf16 (const juce::String& text, bool bigEndian)
{
    Bytes bytes = bigEndian ? Bytes{0xfe, 0xff} : Bytes{0xff, 0xfe};
    // The pointer leads into memory held by the string, so text must outlive the loop.
    const auto wide = text.toUTF16();
    for (auto* unit = wide.getAddress(); *unit != 0; ++unit)
    {
        // The cast keeps just eight bits, so a unit of 0x8000 or more gives the right high byte
        // even where the unit type is signed.
        const auto high = (unsigned char) (*unit >> 8);
        const auto low = (unsigned char) (*unit & 0xff);
        bytes.push_back (bigEndian ? high : low);
        bytes.push_back (bigEndian ? low : high);
    }
    return bytes;
}

// A literal passed here ends at its first NUL while it becomes a std::string; inputs with a NUL
// inside are written as Bytes lists instead.
Bytes bytesOf (const std::string& text)
{
    return Bytes (text.begin(), text.end());
}

juce::String decode (const Bytes& bytes)
{
    return FileText::fromBytes (bytes.data(), bytes.size());
}

juce::String fromCodePoint (juce::juce_wchar codePoint)
{
    return juce::String::charToString (codePoint);
}

TEST (FileText, DecodesByByteOrderMarkThenAsUtf8ThenAsWindows1252)
{
    const juce::String cafe = "caf" + fromCodePoint (0xe9);
    struct Case
    {
        const char* name;
        Bytes bytes;
        juce::String expected;
    };
    // Each row pins one decoding rule. The surrogate pair row holds the units D83D and DE00:
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. In the lone surrogate row D83D is followed by
    // 0041, so the half pair becomes U+FFFD and the A after it survives. Where UTF-8 is refused,
    // each byte turns into a character of its own: ED A0 80 gives three, the last being the euro
    // sign.
    const Case cases[] = {
        {"plain ASCII", bytesOf ("<A/>"), "<A/>"},
        {"UTF-8 with its mark", bytesOf ("\xef\xbb\xbf<A/>"), "<A/>"},
        {"UTF-8 e acute", bytesOf ("caf\xc3\xa9"), cafe},
        {"a lone E9 byte is Windows-1252", bytesOf ("caf\xe9"), cafe},
        {"0x80 is the euro sign", bytesOf ("\x80"), fromCodePoint (0x20ac)},
        {"an overlong slash is not UTF-8", bytesOf ("\xc0\xaf"), fromCodePoint (0xc0) + fromCodePoint (0xaf)},
        {"an encoded surrogate is not UTF-8", bytesOf ("\xed\xa0\x80"),
         fromCodePoint (0xed) + fromCodePoint (0xa0) + fromCodePoint (0x20ac)},
        {"UTF-16 little-endian", utf16 ("<A b=\"" + cafe + "\"/>", false), "<A b=\"" + cafe + "\"/>"},
        {"UTF-16 big-endian", utf16 (cafe, true), cafe},
        {"UTF-16 surrogate pair", Bytes{0xff, 0xfe, 0x3d, 0xd8, 0x00, 0xde}, fromCodePoint (0x1f600)},
        {"UTF-16 lone surrogate", Bytes{0xff, 0xfe, 0x3d, 0xd8, 0x41, 0x00}, fromCodePoint (0xfffd) + "A"},
        {"UTF-16 odd last byte", Bytes{0xff, 0xfe, 0x41, 0x00, 0x42}, "A"},
        {"text ends at NUL", Bytes{'<', 'A', '/', '>', 0, 'x'}, "<A/>"},
        {"nothing", Bytes{}, ""},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ (decode (testCase.bytes), testCase.expected) << testCase.name;
}

TEST (FileText, NeverReadsPastTheBytes)
{
    // A multi-byte sequence cut off at the very end of a heap block must not be completed from beyond it.
    for (const Bytes& broken : {Bytes{'<', 'A', '/', '>', 0xf0}, Bytes{0xff, 0xfe, 0x3d, 0xd8}, Bytes{0xe2, 0x82}})
    {
        // The block is exactly as long as the input, so a memory checker such as AddressSanitizer
        // can report even one byte read beyond it. The expectation itself asks only that something
        // was decoded.
        auto heap = std::make_unique<unsigned char[]> (broken.size());
        std::copy (broken.begin(), broken.end(), heap.get());
        EXPECT_FALSE (FileText::fromBytes (heap.get(), broken.size()).isEmpty());
    }
    EXPECT_EQ (FileText::fromBytes (nullptr, 0), "");
}

TEST (FileText, ReadsABigFileWholeAndEndsItWithANul)
{
    // Several megabytes, odd in length, so that the block spans large pages and ends inside one.
    juce::MemoryBlock content ((size_t) (9 << 20) + 3);
    // The first term repeats every 256 bytes; the second shifts the pattern every 4096, so
    // neighbouring pages differ and a page read twice or out of order shows up.
    for (size_t i = 0; i < content.getSize(); ++i)
        content[i] = (char) ((i * 131u + (i >> 12)) & 0xff);
    const juce::TemporaryFile file (".vlmp");
    ASSERT_TRUE (file.getFile().replaceWithData (content.getData(), content.getSize()));

    FileText::Bytes bytes;
    ASSERT_TRUE (FileText::readBytes (file.getFile(), bytes));
    ASSERT_EQ (bytes.size, content.getSize());
    // Compared with memcmp so that a failure does not print megabytes.
    EXPECT_EQ (std::memcmp (bytes.data.get(), content.getData(), bytes.size), 0);
    // The NUL lies one past the counted size, so the buffer holds size + 1 bytes.
    EXPECT_EQ (bytes.data[bytes.size], 0);
}

class PresetFileText : public ::testing::Test
{
protected:
    // Returns the state whether or not the load succeeded, so callers check loaded first. The file
    // is deleted on return. A failed write is reported with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    std::unique_ptr<DeviceState> loadFileHolding (const Bytes& bytes)
    {
        const juce::TemporaryFile file (".vlmp");
        EXPECT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));
        auto state = std::make_unique<DeviceState>();
        loaded = PresetSerializer::loadPresetFromFile (file.getFile(), *state);
        return state;
    }

    juce::String goldenText() const
    {
        return PresetSerializer::presetToXml (PresetSerializer::savePreset (*velmo::test::makeGoldenDeviceState()));
    }

    // Overwritten by each loadFileHolding call, so it tells of the latest load only.
    bool loaded = false;
};

TEST_F (PresetFileText, APresetSavedAsUtf16LoadsAsTheSamePreset)
{
    const auto expected = velmo::test::makeGoldenDeviceState();
    for (const bool bigEndian : {false, true})
    {
        const auto state = loadFileHolding (utf16 (goldenText(), bigEndian));
        ASSERT_TRUE (loaded) << (bigEndian ? "big-endian" : "little-endian");
        EXPECT_EQ (PresetSerializer::presetToXml (PresetSerializer::savePreset (*state)), goldenText());
    }
}

TEST_F (PresetFileText, ASingleByteAccentInANameLoadsAsWindows1252)
{
    auto text = goldenText().toStdString();
    const std::string name = "name=\"" + velmo::test::makeGoldenDeviceState()->name.toStdString() + "\"";
    const auto at = text.find (name);
    // Stops here if the name is not found, since replacing at npos would throw.
    ASSERT_NE (at, std::string::npos);
    // E9 opens a three-byte UTF-8 sequence, but a quote follows it, so the whole file fails as
    // UTF-8 and is decoded as Windows-1252.
    text.replace (at, name.size(), "name=\"Caf\xe9\"");

    const auto state = loadFileHolding (bytesOf (text));
    ASSERT_TRUE (loaded);
    EXPECT_EQ (state->name, "Caf" + fromCodePoint (0xe9));
}

TEST_F (PresetFileText, TheSafetyChecksStillRefuseADocumentTypeInAnyEncoding)
{
    // The entity is declared but never referenced, so the refusal cannot depend on expanding it.
    // The text is pure ASCII, which makes the second load plain UTF-8.
    const juce::String hostile = "<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY e \"x\">]><Preset version=\"13\">"
                                 "<Block blockId=\"1\"/></Preset>";
    loadFileHolding (utf16 (hostile, false));
    EXPECT_FALSE (loaded);
    loadFileHolding (bytesOf (hostile.toStdString()));
    EXPECT_FALSE (loaded);
}

// Reading a file's tree straight from its bytes gives the tree of its decoded text, whatever the bytes.
TEST (XmlTreeFile, ReadsTheTreeOfTheFilesDecodedText)
{
    const auto golden =
        PresetSerializer::presetToXml (PresetSerializer::savePreset (*velmo::test::makeGoldenDeviceState()));
    std::vector<std::pair<std::string, juce::MemoryBlock>> files;
    const auto add = [&files] (const std::string& name, const Bytes& bytes)
    { files.emplace_back (name, juce::MemoryBlock (bytes.data(), bytes.size())); };
    add ("Velmo's own text", bytesOf (golden.toStdString()));
    add ("UTF-8 with its mark", bytesOf ("\xef\xbb\xbf<A x=\"caf\xc3\xa9\"><B/></A>"));
    add ("text ends at NUL", Bytes{'<', 'A', '/', '>', 0, '<', 'B', '/', '>'});
    add ("cut short in a tag", bytesOf ("<A x=\"1\"><B"));
    add ("a comment takes the framework's parser", bytesOf ("<A><!-- c --><B/></A>"));
    add ("Windows-1252", bytesOf ("<A x=\"caf\xe9\"/>"));
    add ("UTF-16", utf16 ("<A x=\"1\"><B/></A>", false));
    add ("nothing", Bytes{});
    // Bytes that are no UTF-8 where the plain reader passes them: the file is Windows-1252 text.
    add ("an overlong sequence in a value", bytesOf ("<A x=\"\xc0\xaf\"/>"));
    add ("a code point past U+10FFFF", bytesOf ("<A x=\"\xf4\x90\x80\x80\"/>"));
    add ("a sequence cut short by a NUL", Bytes{'<', 'A', ' ', 'x', '=', '"', 0xe2, 0x82, 0, '"', '/', '>'});
    add ("a surrogate in a closing tag", bytesOf ("<A><B/></A\xed\xa0\x80>"));
    add ("a stray byte in the declaration", bytesOf ("<?xml version=\"1.0\" \xff?><A x=\"1\"/>"));
    add ("a stray byte after the root", bytesOf ("<A x=\"1\"/>\r\n\x80"));
    velmo::test::FuzzInputs inputs (0x51e7, {velmo::test::FuzzInputs::bytesOf (golden)}, {});
    for (int i = 0; i < 60; ++i)
        files.emplace_back ("mutated " + std::to_string (i), inputs.next());

    const juce::TemporaryFile file (".vlmp");
    for (const auto& [name, bytes] : files)
    {
        // The framework deletes a file replaced with no bytes: an empty file is made on its own.
        ASSERT_TRUE (bytes.isEmpty() ? file.getFile().deleteFile() && file.getFile().create().wasOk()
                                     : file.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
        juce::ValueTree read;
        // True means the file could be read, not that it held a tree: the empty file must pass
        // here too, and validity is compared separately below.
        ASSERT_TRUE (XmlTreeReader::readFile (file.getFile(), read)) << name;
        const auto expected = XmlTreeReader::read (FileText::fromBytes (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (read.isValid(), expected.isValid()) << name;
        // Comparing the written text covers names, values and order at once, and prints a readable
        // difference.
        EXPECT_EQ (XmlTreeWriter::toText (read), XmlTreeWriter::toText (expected)) << name;
    }

    juce::ValueTree none;
    EXPECT_FALSE (XmlTreeReader::readFile (file.getFile().getSiblingFile ("missing.vlmp"), none));
    // A directory is refused just as a missing file is.
    EXPECT_FALSE (XmlTreeReader::readFile (file.getFile().getParentDirectory(), none));
}

TEST (PatternFileText, APatternSavedAsUtf16ReadsAsTheSameTree)
{
    const auto tree = velmo::test::savePatternFixture (velmo::test::makeGoldenPattern());
    const auto text = PatternSerializer::patternToXml (tree);
    const auto bytes = utf16 (text, false);
    const auto read = PatternSerializer::patternFromXml (FileText::fromBytes (bytes.data(), bytes.size()));
    ASSERT_TRUE (read.isValid());
    // The reference is parsed from the same XML text, so only the trip through UTF-16 can make the
    // trees differ.
    EXPECT_TRUE (read.isEquivalentTo (PatternSerializer::patternFromXml (text)));
}
} // namespace
