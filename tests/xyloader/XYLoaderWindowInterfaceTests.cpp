/*
 * Checks the part of XYLoader that can be read from outside: the block list, the ids, and the
 * texts and lookups derived from them. A loader is filled by rebuildFromPreset or by writing its
 * public blocks directly, and its answers are compared at once, with no size, window or callback.
 * The block id counter is shared by the whole process, so expected ids are taken from its present
 * value.
 */
#include "model/IdCounters.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

TEST (XYLoaderWindowInterface, StartsWithOneSelectedInitBlockOverTheWholeKeyboard)
{
    // The counter holds the next id to be given out, so it is read before the loader takes one for
    // its Init block.
    const auto before = blockIdCounter().load();
    XYLoader loader;
    ASSERT_EQ (loader.blocks.size(), 1u);
    const auto& block = loader.blocks.front();
    EXPECT_EQ (block.lowNote, 21);
    EXPECT_EQ (block.highNote, 108);
    EXPECT_TRUE (block.selected);
    EXPECT_EQ (block.name, "Init");
    EXPECT_EQ (block.id, before);
    EXPECT_EQ (loader.selectedBlockIndex, 0);
    EXPECT_EQ (loader.getSelectedPatternName(), "Init");
    EXPECT_EQ (loader.getSelectedRangeText(), "A0 - C8");
}

TEST (XYLoaderWindowInterface, RebuildsItsBlocksFromAPresetKeepingTheirIds)
{
    XYLoader loader;
    auto preset = std::make_unique<DeviceState>();
    preset->blocks.resize (3);
    preset->blocks[0].blockId = 0;
    preset->blocks[1].blockId = blockIdCounter().load() + 1000;
    preset->blocks[1].blockName = "Bass";
    preset->blocks[1].noteMin = 36;
    preset->blocks[1].noteMax = 59;
    preset->blocks[2].name = "Lead";
    preset->blocks[2].patchFile = "/patterns/Lead line.vlm";
    preset->focusedBlock = 7;
    loader.rebuildFromPreset (*preset);

    ASSERT_EQ (loader.blocks.size(), 3u);
    EXPECT_NE (loader.blocks[0].id, kInvalidBlockId);
    EXPECT_EQ (loader.blocks[1].id, preset->blocks[1].blockId);
    EXPECT_GT (blockIdCounter().load(), preset->blocks[1].blockId) << "new ids come after a stored one";
    EXPECT_EQ (loader.getPatternNameForIndex (1), "Bass");
    EXPECT_EQ (loader.getPatternNameForIndex (2), "Lead");
    EXPECT_EQ (loader.blocks[2].patternFile.getFileName(), "Lead line.vlm");
    EXPECT_EQ (loader.selectedBlockIndex, 2) << "a focus beyond the list selects the last block";
    EXPECT_EQ (loader.getRangeTextForBlock (loader.blocks[1]), "C2 - B3");

    loader.rebuildFromPreset (DeviceState{});
    EXPECT_TRUE (loader.blocks.empty());
    EXPECT_EQ (loader.selectedBlockIndex, -1);
    EXPECT_EQ (loader.getSelectedPatternName(), "No Pattern Selected");
}

TEST (XYLoaderWindowInterface, NotesFindTheActiveBlocksThatCoverThemByLane)
{
    XYLoader loader;
    loader.blocks.resize (4);
    const std::array<std::array<int, 3>, 4> blocks{{{21, 108, 2}, {40, 70, 0}, {60, 72, 1}, {60, 60, 3}}};
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        loader.blocks[i].lowNote = blocks[i][0];
        loader.blocks[i].highNote = blocks[i][1];
        loader.blocks[i].lane = blocks[i][2];
        loader.blocks[i].id = 100 + i;
    }
    loader.blocks[3].active = false;

    // All four blocks cover note 60, but block 3 is inactive. The others lie in lanes 2, 0 and 1,
    // and sorted by lane that makes indices 1, 2, 0.
    EXPECT_EQ (loader.getBlockIndicesForNoteByLane (60), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ (loader.getBlockIndicesForNoteByLane (30), (std::vector<int>{0}));
    EXPECT_TRUE (loader.getBlockIndicesForNoteByLane (120).empty());

    // A madrigal member is left to its madrigal.
    MadrigalState madrigal;
    // Ids were set to 100 plus the index, so 101 is block 1.
    madrigal.memberBlockIds = {101};
    loader.madrigals = {madrigal};
    EXPECT_EQ (loader.getBlockIndicesForNoteByLane (60), (std::vector<int>{2, 0}));
}

TEST (XYLoaderWindowInterface, NoteNamesCarryTheirOctave)
{
    // The octave is note / 12 - 1: 60 gives C4, and 0 gives C-1.
    const std::vector<std::pair<int, juce::String>> table{{21, "A0"}, {60, "C4"}, {61, "C#4"}, {108, "C8"}, {0, "C-1"}};
    for (const auto& [note, name] : table)
        EXPECT_EQ (XYLoader::noteNameForMidi (note), name) << note;
}
