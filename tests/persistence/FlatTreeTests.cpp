#include "persistence/BinaryTreeWriter.h"
#include "persistence/CompressedTreeStream.h"
#include "persistence/FlatTree.h"
#include "persistence/PresetSerializer.h"
#include "persistence/TreeSavers.h"
#include "persistence/XmlTreeWriter.h"
#include "support/FuzzInputs.h"
#include "support/PersistenceFixtures.h"
#include "support/VisitedBanksPreset.h"

#include <gtest/gtest.h>

#include <memory>

// The preset file and the host state are written from a FlatTree that the same savers fill; they must hold exactly
// the bytes the value tree of the same state gives, which the framework's own writers give too (TreeWriterTests).

namespace
{
juce::MemoryBlock binaryOf (const FlatTree& tree)
{
    juce::MemoryBlock bytes ("stale", 5);
    BinaryTreeWriter::write (tree, bytes);
    return bytes;
}

juce::MemoryBlock xmlOf (const FlatTree& tree)
{
    juce::MemoryOutputStream text;
    EXPECT_TRUE (XmlTreeWriter::write (tree, text));
    return text.getMemoryBlock();
}

juce::MemoryBlock xmlOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream text;
    EXPECT_TRUE (XmlTreeWriter::write (tree, text));
    return text.getMemoryBlock();
}

// The same calls on either kind of tree: every value type, a key set twice (replaced in place), a text to escape,
// a list long enough to wrap, nesting, an empty child, a child built before it is hung and a child hung twice.
template <typename Tree>
Tree awkwardTree()
{
    Tree root ("Root");
    root.setProperty ("int", -42, nullptr);
    root.setProperty ("int64", (juce::int64) -1 << 40, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("double", 1.0 / 3.0, nullptr);
    root.setProperty ("text", juce::String::fromUTF8 ("caf\xc3\xa9 <&> \"quoted\"\r\n"), nullptr);
    root.setProperty ("void", juce::var(), nullptr);
    root.setProperty ("binary", juce::var (juce::MemoryBlock ("\x00\x01\x02", 3)), nullptr);
    root.setProperty ("int", 7, nullptr);

    Tree hungFirst ("HungFirst");
    root.appendChild (hungFirst, nullptr);
    for (int i = 0; i < 20; ++i)
        hungFirst.setProperty ("key" + juce::String (i), i * 1001, nullptr);
    hungFirst.appendChild (Tree ("Empty"), nullptr);

    Tree builtFirst ("BuiltFirst");
    builtFirst.setProperty ("deep", 0.5, nullptr);
    builtFirst.appendChild (Tree ("Leaf"), nullptr);
    root.appendChild (builtFirst, nullptr);
    return root;
}

TEST (FlatTree, WritesWhatTheValueTreeOfTheSameCallsWrites)
{
    const auto valueTree = awkwardTree<juce::ValueTree>();
    FlatTree flat;
    {
        const FlatTree::Scope scope (flat);
        auto root = awkwardTree<FlatTree::Node>();
        // Hanging a node twice, the root anywhere, or a node from itself or its own descendant leaves the tree as
        // it was (as the value tree refuses it).
        FlatTree::Node again ("Again");
        root.appendChild (again, nullptr);
        FlatTree::Node other ("Other");
        other.appendChild (again, nullptr);
        other.appendChild (root, nullptr);
        FlatTree::Node loose ("Loose");
        FlatTree::Node looseChild ("LooseChild");
        loose.appendChild (looseChild, nullptr);
        looseChild.appendChild (loose, nullptr);
        loose.appendChild (loose, nullptr);
        again.appendChild (loose, nullptr);
    }

    auto expected = valueTree.createCopy();
    juce::ValueTree again ("Again");
    expected.appendChild (again, nullptr);
    juce::ValueTree loose ("Loose");
    loose.appendChild (juce::ValueTree ("LooseChild"), nullptr);
    again.appendChild (loose, nullptr);
    EXPECT_EQ (binaryOf (flat), velmo::test::FuzzInputs::streamOf (expected));
    EXPECT_EQ (xmlOf (flat), xmlOf (expected));

    EXPECT_FALSE (FlatTree::Node ("NoScope").isValid());
    juce::MemoryOutputStream nothing;
    EXPECT_FALSE (XmlTreeWriter::write (FlatTree(), nothing));
    EXPECT_EQ (binaryOf (FlatTree()), velmo::test::FuzzInputs::streamOf ({}));
}

std::unique_ptr<DeviceState> initPreset()
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Init";
    PatternState block;
    block.blockId = 1;
    block.name = block.blockName = "Init";
    preset->blocks.push_back (std::move (block));
    return preset;
}

// Six blocks with routes, pools, madrigals and Global Matrix rows: the edited preset's three blocks twice over.
std::unique_ptr<DeviceState> sixBlockPreset()
{
    auto preset = velmo::test::makeEditedDeviceState();
    const auto blocks = preset->blocks;
    for (auto block : blocks)
    {
        block.blockId += 100;
        preset->blocks.push_back (std::move (block));
    }
    return preset;
}

TEST (FlatTree, ThePresetFileAndTheHostStateKeepTheirBytes)
{
    std::vector<std::pair<const char*, std::unique_ptr<DeviceState>>> presets;
    presets.emplace_back ("Init", initPreset());
    presets.emplace_back ("golden", velmo::test::makeGoldenDeviceState());
    presets.emplace_back ("six blocks", sixBlockPreset());
    presets.emplace_back ("every bank visited at 64 rows", velmo::test::presetWithEveryBankVisited (1));

    for (const auto& [name, preset] : presets)
    {
        const auto valueTree = PresetSerializer::savePreset (*preset);
        FlatTree flat;
        {
            const FlatTree::Scope scope (flat);
            TreeSavers::savePreset<FlatTree::Node> (*preset);
        }
        EXPECT_EQ (binaryOf (flat), velmo::test::FuzzInputs::streamOf (valueTree)) << name;

        const auto file = juce::File::createTempFile (".vlmp");
        ASSERT_TRUE (PresetSerializer::savePresetToFile (*preset, file)) << name;
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        file.deleteFile();
        EXPECT_TRUE (written == xmlOf (valueTree)) << name << ": " << written.getSize() << " bytes written";

        juce::MemoryBlock state, expectedState;
        PresetSerializer::saveCompressedState (*preset, state);
        PresetSerializer::presetToCompressedMemoryBlock (valueTree, expectedState);
        EXPECT_TRUE (state == expectedState) << name;
    }
}
} // namespace
