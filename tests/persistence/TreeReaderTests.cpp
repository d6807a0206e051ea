#include "persistence/BinaryTreeReader.h"
#include "persistence/XmlTreeReader.h"
#include "support/FuzzInputs.h"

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

} // namespace
