#include "persistence/BinaryTreeReader.h"
#include "persistence/FileText.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "persistence/XmlTreeReader.h"
#include "persistence/XmlTreeWriter.h"
#include "support/FuzzInputs.h"
#include "support/PersistenceFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using velmo::test::FuzzInputs;

juce::ValueTree treeWithEveryValueType()
{
    juce::ValueTree root ("Root");
    root.setProperty ("int", -42, nullptr);
    root.setProperty ("int64", (juce::int64) -1 << 40, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("double", 0.1, nullptr);
    root.setProperty ("text", juce::String::fromUTF8 ("caf\xc3\xa9 <&>"), nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    root.setProperty ("binary", juce::var (juce::MemoryBlock ("\x00\x01\x02", 3)), nullptr);
    juce::Array<juce::var> nested{1, "two", juce::var (juce::Array<juce::var>{3.5})};
    root.setProperty ("array", nested, nullptr);

    juce::ValueTree child ("Child");
    child.setProperty ("index", 3, nullptr);
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("Sibling"), nullptr);
    return root;
}

// Bytes of a chain of trees "N", each holding the next as its only child.
std::vector<char> nestedStream (int depth)
{
    std::vector<char> bytes;
    for (int level = 0; level < depth; ++level)
    {
        bytes.insert (bytes.end(), {'N', 0, 0}); // type, no properties
        if (level + 1 < depth)
            bytes.insert (bytes.end(), {1, 1}); // one child
        else
            bytes.push_back (0);
    }
    return bytes;
}

TEST (BinaryTreeReader, WellFormedStreamsReadAsTheFrameworkReadsThem)
{
    const auto tree = treeWithEveryValueType();
    const auto bytes = FuzzInputs::streamOf (tree);
    const auto read = BinaryTreeReader::read (bytes.getData(), bytes.getSize());
    const auto framework = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (read.isEquivalentTo (framework));
    EXPECT_TRUE (read.isEquivalentTo (tree));
    EXPECT_TRUE (read["int64"].isInt64());
    EXPECT_TRUE (read["double"].isDouble());
    EXPECT_TRUE (read["binary"].isBinaryData());

    juce::MemoryBlock padded (bytes);
    padded.append ("trailing", 8);
    EXPECT_TRUE (BinaryTreeReader::read (padded.getData(), padded.getSize()).isEquivalentTo (tree))
        << "bytes after the tree are ignored";
}

TEST (BinaryTreeReader, EveryTruncationIsRefused)
{
    const auto bytes = FuzzInputs::streamOf (treeWithEveryValueType());
    for (size_t size = 0; size < bytes.getSize(); ++size)
        EXPECT_FALSE (BinaryTreeReader::read (bytes.getData(), size).isValid()) << size;
}

TEST (BinaryTreeReader, CountsNoDataCouldHoldAreRefusedWithoutAllocating)
{
    const std::vector<std::vector<unsigned char>> streams = {
        {'A', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f},                  // two billion children
        {'A', 0, 4, 0xff, 0xff, 0xff, 0x7f},                     // two billion properties
        {'A', 0, 0x84, 0, 0, 0, 0x80, 0},                        // a count of minus 2^31
        {'A', 0, 0x81, 1, 0},                                    // minus one property
        {'A', 0, 5, 1, 2, 3, 4, 5},                              // a five-byte count
        {'A', 0, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 5},       // a string value longer than the data
        {'A', 0, 1, 'p', 0, 1, 2, 7, 4, 0xff, 0xff, 0xff, 0x7f}, // an array longer than the data
        {0, 0, 0},                                               // the stream of an invalid tree
        {'A', 0, 1, 0, 1, 2, 0},                                 // a property without a name
    };
    for (const auto& stream : streams)
        EXPECT_FALSE (BinaryTreeReader::read (stream.data(), stream.size()).isValid());
}

TEST (BinaryTreeReader, NestingIsLimited)
{
    const auto allowed = nestedStream (BinaryTreeReader::kMaxDepth);
    EXPECT_TRUE (BinaryTreeReader::read (allowed.data(), allowed.size()).isValid());
    const auto tooDeep = nestedStream (BinaryTreeReader::kMaxDepth + 1);
    EXPECT_FALSE (BinaryTreeReader::read (tooDeep.data(), tooDeep.size()).isValid());
    const auto hostile = nestedStream (200000);
    EXPECT_FALSE (BinaryTreeReader::read (hostile.data(), hostile.size()).isValid());

    // Arrays nested in a value count towards the same limit.
    std::vector<unsigned char> arrays = {'A', 0, 1, 'p', 0};
    for (int i = 0; i < 100000; ++i)
        arrays.insert (arrays.end(), {1, 2, 7, 1, 1}); // a value of two bytes: an array of one element
    arrays.insert (arrays.end(), {0, 0});
    EXPECT_FALSE (BinaryTreeReader::read (arrays.data(), arrays.size()).isValid());
}

TEST (XmlTreeReader, AcceptsWhatTheFormatAllows)
{
    const char* texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<A x=\"1\"/>",
        "  <!-- note --> <?pi stuff?> <A x='1'\r\n   y = \"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\"><B/>text &amp; "
        "more<![CDATA[<not>]]><!-- <c> --></A>",
        "<A><B></B ></A> trailing text after the root is ignored <",
        "<A\tx=\"a>b/c\"\n/>",
    };
    for (const char* text : texts)
    {
        EXPECT_TRUE (XmlTreeReader::isSafeToParse (text)) << text;
        EXPECT_TRUE (XmlTreeReader::read (text).hasType ("A")) << text;
    }
    EXPECT_EQ (XmlTreeReader::read (texts[1])["y"].toString(), "&<>\"'AB");
}

TEST (XmlTreeReader, RefusesWhatItCannotFollowWithCertainty)
{
    const char* texts[] = {
        "",
        "plain text",
        "<!DOCTYPE A [<!ENTITY e \"&e;&e;\">]><A x=\"&e;\"/>",
        "<A x=\"&e;\"/>",
        "<A x=\"&#0;\"/>",
        "<A x=\"&#x110000;\"/>",
        "<A x=\"&#12\"/>",
        "<A x=1/>",
        "<A x/>",
        "< A/>",
        "<A><B></A>",
        "<A><!-- unterminated </A>",
        "<A x=\"unterminated/>",
        "<A><!DOCTYPE B></A>",
        "<A><B/></",
    };
    for (const char* text : texts)
        EXPECT_FALSE (XmlTreeReader::read (text).isValid()) << text;
}

TEST (XmlTreeReader, NestingIsLimited)
{
    const auto nested = [] (int depth)
    {
        juce::String text;
        for (int i = 0; i < depth; ++i)
            text << "<N>";
        for (int i = 0; i < depth; ++i)
            text << "</N>";
        return text;
    };
    EXPECT_TRUE (XmlTreeReader::read (nested (XmlTreeReader::kMaxDepth)).isValid());
    EXPECT_FALSE (XmlTreeReader::read (nested (XmlTreeReader::kMaxDepth + 1)).isValid());

    std::string hostile;
    for (int i = 0; i < 300000; ++i)
        hostile += "<N a='1'>";
    EXPECT_FALSE (XmlTreeReader::read (juce::String (hostile)).isValid());
}

// The framework's parser behind the check alone, which the reader answers with whenever the text is not in the plain
// form it builds trees from itself.
juce::ValueTree checkedFrameworkRead (const juce::String& text)
{
    if (!XmlTreeReader::isSafeToParse (text))
        return {};
    const auto element = juce::parseXML (text);
    return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
}

// Same types, keys, order and value texts (the reader may hold an int's text as the int).
void expectSameTree (const juce::ValueTree& read, const juce::ValueTree& expected, const juce::String& text)
{
    EXPECT_EQ (read.isValid(), expected.isValid()) << text;
    EXPECT_EQ (XmlTreeWriter::toText (read), XmlTreeWriter::toText (expected)) << text;
}

TEST (XmlTreeReader, ReadsWhatTheCheckedFrameworkParserReads)
{
    const char* texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<A x=\"1\" y='two'>\r\n  <B/>\r\n</A>\r\n",
        "<A v=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x41;&#233;&#128121;\" w='say \"hi\"' z=\"caf\xc3\xa9 "
        "\xf0\x9f\x8e\xb9\"/>",
        "<A x=\"1\" x=\"2\"/>",                             // repeated attribute: kept twice
        "<A base64:data=\"AAEC\" plain=\"1\"/>",            // decoded to binary data
        "<A><!-- note --><B/>text<![CDATA[<c/>]]><C/></A>", // comment, text and CDATA in the content
        "<A><B></C></A>",                                   // a closing tag's name is not compared
        "<A x=\"&AMP;&#0065;\"/>",
        "<A\tx = \"1\"\n/>",
        "<A x=\"1\"y=\"2\"/>",
        "<A x=\"1\"><B></A>",
        "<A x=\"unterminated/>",
        "<\xc3\xa9l\xc3\xa9ment/>",
        "<A x=\"\xc0\"/>",
        "<A a=\"007\" b=\"-0\" c=\"2147483648\" d=\"-2147483648\" e=\"12x\" f=\" 5\" g=\"+5\" h=\"0\" i=\"-17\"/>",
        "<A a=\"1.0\" b=\"-12.0\" c=\"0.0\" d=\"999999.0\" e=\"1000000.0\" f=\"01.0\" g=\"1.00\" h=\"-0.0\" "
        "i=\"0.5\"/>",
        "",
    };
    for (const char* text : texts)
    {
        const auto string = juce::String::fromUTF8 (text);
        expectSameTree (XmlTreeReader::read (string), checkedFrameworkRead (string), string);
    }
}

// Mutated files (values replaced, elements copied, bytes flipped and spliced, nesting deepened), each read as text:
// the reader gives exactly the tree of the checked framework parser, or none when that gives none.
TEST (XmlTreeReader, MutatedFilesReadAsTheCheckedFrameworkParserReadsThem)
{
    const auto preset =
        PresetSerializer::presetToXml (PresetSerializer::savePreset (*velmo::test::makeGoldenDeviceState()));
    const auto pattern =
        PatternSerializer::patternToXml (velmo::test::savePatternFixture (velmo::test::makeGoldenPattern()));
    FuzzInputs inputs (0x3c5e, {FuzzInputs::bytesOf (preset), FuzzInputs::bytesOf (pattern)}, {});

    int trees = 0;
    for (int i = 0; i < 600 && !::testing::Test::HasFailure(); ++i)
    {
        const auto bytes = inputs.next();
        const auto text = FileText::fromBytes (bytes.getData(), bytes.getSize());
        const auto expected = checkedFrameworkRead (text);
        expectSameTree (XmlTreeReader::read (text), expected, "input " + juce::String (i));
        trees += expected.isValid() ? 1 : 0;
    }
    EXPECT_GT (trees, 60) << "the mutations must still give trees";
}
} // namespace
