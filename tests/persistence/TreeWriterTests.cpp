#include "persistence/BinaryTreeWriter.h"
#include "persistence/PresetSerializer.h"
#include "persistence/XmlTreeWriter.h"
#include "support/FuzzInputs.h"
#include "support/PersistenceFixtures.h"
#include "support/VisitedBanksPreset.h"

#include <gtest/gtest.h>

#include <limits>

// Velmo's own writers give the very bytes and text the framework's writers give for the same tree, so that files and
// states stay what they were, whichever writer made them.

namespace
{
using velmo::test::FuzzInputs;

// Every value type a property can take, texts that need escaping, attribute lists long enough to wrap, nesting and
// empty elements.
juce::ValueTree awkwardTree()
{
    juce::ValueTree root ("Root");
    root.setProperty ("int", -42, nullptr);
    root.setProperty ("lowest", std::numeric_limits<int>::min(), nullptr);
    root.setProperty ("int64", (juce::int64) -1 << 40, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    for (const double number : {0.0, -0.0, 1.0, -1.0, 0.1, 1.0e-7, 2.5e7, 123.456, 1.0 / 3.0})
        root.setProperty ("double" + juce::String (root.getNumProperties()), number, nullptr);
    root.setProperty ("text",
                      juce::String::fromUTF8 ("caf\xc3\xa9 <&> \"quoted\" 'single' tab\there\r\nline \xf0\x9f\x8e\xb9"),
                      nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    root.setProperty ("void", juce::var(), nullptr);

    juce::ValueTree child ("Child");
    for (int i = 0; i < 30; ++i)
        child.setProperty ("key" + juce::String (i), i * 1001, nullptr);
    child.appendChild (juce::ValueTree ("Empty"), nullptr);
    juce::ValueTree grandchild ("Grandchild");
    grandchild.setProperty ("list", "1.000000,0.500000,1.000000,1.000000", nullptr);
    child.appendChild (grandchild, nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("Sibling"), nullptr);
    return root;
}

juce::MemoryBlock binaryOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock bytes ("stale", 5);
    BinaryTreeWriter::write (tree, bytes);
    return bytes;
}

juce::String frameworkXmlOf (const juce::ValueTree& tree)
{
    const auto element = tree.createXml();
    return element != nullptr ? element->toString() : juce::String();
}

TEST (TreeWriters, GiveTheFrameworksBytesAndText)
{
    auto withBinary = awkwardTree();
    withBinary.setProperty ("binary", juce::var (juce::MemoryBlock ("\x00\x01\x02", 3)), nullptr);

    const std::vector<std::pair<const char*, juce::ValueTree>> trees{
        {"awkward", awkwardTree()},
        {"a binary value", withBinary},
        {"edited preset", PresetSerializer::savePreset (*velmo::test::makeEditedDeviceState())},
        {"lone element", juce::ValueTree ("Alone")},
    };
    for (const auto& [name, tree] : trees)
    {
        EXPECT_EQ (binaryOf (tree), FuzzInputs::streamOf (tree)) << name;
        EXPECT_EQ (XmlTreeWriter::toText (tree), frameworkXmlOf (tree)) << name;
    }

    EXPECT_EQ (binaryOf ({}), FuzzInputs::streamOf ({})) << "an invalid tree";
    EXPECT_TRUE (XmlTreeWriter::toText ({}).isEmpty());
}

// A preset file holds the bytes the framework's text, written out with CR LF line ends, always held: every bank of a
// block visited at 64 rows, its padded lanes and defaults included.
TEST (TreeWriters, APresetFileHoldsTheFrameworksTextByteForByte)
{
    const auto preset = velmo::test::presetWithEveryBankVisited (1);
    const auto file = juce::File::createTempFile (".vlmp");
    ASSERT_TRUE (PresetSerializer::savePresetToFile (*preset, file));

    juce::MemoryOutputStream expected;
    expected.writeText (frameworkXmlOf (PresetSerializer::savePreset (*preset)), false, false, "\r\n");
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    file.deleteFile();
    EXPECT_TRUE (written == expected.getMemoryBlock()) << written.getSize() << " bytes written";
}
} // namespace
