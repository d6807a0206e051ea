/*
 * Checks the rules that arrange pattern blocks over a keyboard: their labels, their lanes, the
 * blocks and the behaviour found for a note, and the conversion from stored patterns.
 * canAssignLanes writes the lanes into the blocks themselves, and laneCount and
 * blockIndicesForNoteByLane are asked about them afterwards, so a test first assigns lanes or sets
 * them by hand. All three skip madrigal members, which they recognise by a predicate passed in:
 * noMembers, or the one memberOfAnyMadrigal makes from a list.
 */
#include "support/ArrangedPreset.h"
#include "xyloader/XYArrangement.h"

#include <gtest/gtest.h>

using namespace XYArrangement;

namespace
{
// Both ends belong to the range, and nothing puts them in order. The default id 0 names no block,
// so tests that look blocks up by id need a real one.
XYPatternBlock blockOver (int low, int high, std::uint64_t id = 0)
{
    XYPatternBlock block;
    block.lowNote = low;
    block.highNote = high;
    block.id = id;
    return block;
}

// Ids count up from 1 in list order, which keeps them clear of 0.
std::vector<XYPatternBlock> blocksOver (std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<XYPatternBlock> blocks;
    std::uint64_t id = 1;
    for (const auto& [low, high] : ranges)
        blocks.push_back (blockOver (low, high, id++));
    return blocks;
}

std::vector<int> lanesOf (const std::vector<XYPatternBlock>& blocks)
{
    std::vector<int> lanes;
    for (const auto& block : blocks)
        lanes.push_back (block.lane);
    return lanes;
}

const MadrigalMemberTest noMembers = [] (const XYPatternBlock&) { return false; };
} // namespace

TEST (XYArrangement, NamesABlockByItsNameItsFileOrItsPosition)
{
    // The third block gets neither name nor file, so only its position is left to name it: index 2
    // reads as 3. An index past the end or below 0 gives the "No Pattern Selected" text instead of
    // reading outside the list.
    std::vector<XYPatternBlock> blocks (3);
    blocks[0].name = "Lead";
    blocks[1].setPatternFile (juce::File ("/patterns/Bass.vlm"));
    const std::vector<std::pair<int, juce::String>> table{
        {0, "Lead"}, {1, "Bass"}, {2, "New Pattern 3"}, {9, "No Pattern Selected"}, {-1, "No Pattern Selected"}};
    for (const auto& [index, name] : table)
        EXPECT_EQ (patternNameForIndex (blocks, index), name) << index;

    // The octave is note / 12 - 1: 21 / 12 = 1 with 9 left over gives A0, 108 / 12 = 9 gives C8
    // and 60 gives C4.
    EXPECT_EQ (rangeText (blockOver (21, 108)), "A0 - C8");
    EXPECT_EQ (rangeText (blockOver (60, 72)), "C4 - C5");
}

TEST (XYArrangement, TheBarLabelSaysOffUnsavedAndTheRange)
{
    std::vector<XYPatternBlock> blocks{blockOver (60, 72), blockOver (48, 59), blockOver (21, 21)};
    blocks[0].name = "Lead";
    // A block with a file is not marked unsaved. The third block has none, so its label gets both
    // marks, and its one-note range is still written with two ends.
    blocks[0].setPatternFile (juce::File ("/patterns/Lead.vlm"));
    blocks[1].name = "Pad";
    blocks[1].active = false;
    blocks[1].setPatternFile (juce::File ("/patterns/Pad.vlm"));
    blocks[2].active = false;

    EXPECT_EQ (blockLabelText (blocks, 0), "Lead  C4 - C5");
    EXPECT_EQ (blockLabelText (blocks, 1), "[Off] Pad  C3 - B3");
    EXPECT_EQ (blockLabelText (blocks, 2), "[Off] New Pattern 3 (unsaved)  A0 - A0");
}

TEST (XYArrangement, OverlappingBlocksTakeTheFirstFreeLaneInListOrder)
{
    struct Case
    {
        const char* what;
        std::vector<XYPatternBlock> blocks;
        std::vector<int> lanes;
    };
    // First fit, traced on the second row: 40-50 takes lane 0, 45-55 overlaps it and takes lane 1,
    // and 52-60 overlaps only the block in lane 1, so it takes lane 0 again. In the first row
    // 21-60 and 61-108 share no note and can both use lane 1.
    const Case cases[] = {
        {"whole keyboard, then its two halves", blocksOver ({{21, 108}, {21, 60}, {61, 108}}), {0, 1, 1}},
        {"a later block drops back to a lane freed by distance",
         blocksOver ({{40, 50}, {45, 55}, {52, 60}}),
         {0, 1, 0}},
        {"a single shared note is an overlap", blocksOver ({{40, 50}, {50, 60}}), {0, 1}},
        {"four over one note fill the four lanes", blocksOver ({{60, 60}, {60, 60}, {60, 60}, {60, 60}}), {0, 1, 2, 3}},
    };
    // A copy, because the table is const and canAssignLanes writes into the blocks.
    for (auto c : cases)
    {
        for (auto& block : c.blocks)
            block.lane = 3; // whatever was there before
        EXPECT_TRUE (canAssignLanes (c.blocks, noMembers)) << c.what;
        EXPECT_EQ (lanesOf (c.blocks), c.lanes) << c.what;
    }
}

TEST (XYArrangement, TheArrangedPresetFitsInTwoLanes)
{
    const auto preset = velmo::test::makeArrangedPreset();
    std::vector<XYPatternBlock> blocks;
    for (const auto& state : preset->blocks)
        blocks.push_back (blockFromStoredPattern (state));
    // The stored lanes differ from the first-fit ones, so the check after canAssignLanes can only
    // pass if it rewrites them.
    ASSERT_EQ (lanesOf (blocks), (std::vector<int>{0, 1, 2})) << "as stored";

    ASSERT_TRUE (canAssignLanes (blocks, noMembers));
    // Low and Lead share no note and both fit in lane 0; High overlaps at least one of them and
    // moves to lane 1.
    EXPECT_EQ (lanesOf (blocks), (std::vector<int>{0, 0, 1})) << "Low, Lead and High, first fit";
    EXPECT_EQ (laneCount (blocks, noMembers), 2);
}

TEST (XYArrangement, AFifthBlockOverANoteFindsNoLane)
{
    // All five hold note 60. The first four take lanes 0 to 3, which leaves none for the last.
    auto blocks = blocksOver ({{60, 60}, {59, 61}, {48, 72}, {21, 108}, {60, 64}});
    EXPECT_FALSE (canAssignLanes (blocks, noMembers));
    // The blocks are changed even when the answer is false, so a caller must look at the result:
    // the final 0 is not a lane that was granted.
    EXPECT_EQ (lanesOf (blocks), (std::vector<int>{0, 1, 2, 3, 0})) << "the lanes written before the refusal stay";

    // Out of the way, the fifth block fits.
    blocks[4] = blockOver (100, 108, 5);
    // Notes 100-108 meet only the 21-108 block in lane 3, so lane 0 is free for them.
    EXPECT_TRUE (canAssignLanes (blocks, noMembers));
    EXPECT_EQ (blocks[4].lane, 0);
}

TEST (XYArrangement, MadrigalMembersTakeNoLaneAndAreNotLookedUp)
{
    auto blocks = blocksOver ({{21, 108}, {60, 72}, {48, 59}});
    // A lane that first fit would not give the first block, so the test can see that the member is
    // passed over rather than assigned.
    blocks[0].lane = 2;
    std::vector<MadrigalState> madrigals (1);
    madrigals[0].memberBlockIds = {blocks[0].id};
    const auto isMember = memberOfAnyMadrigal (madrigals);

    ASSERT_TRUE (canAssignLanes (blocks, isMember));
    EXPECT_EQ (lanesOf (blocks), (std::vector<int>{2, 0, 0})) << "the member keeps its lane and leaves lane 0 free";
    EXPECT_EQ (laneCount (blocks, isMember), 1);
    // The member at index 0 holds note 64 too but is left out, and the third block ends at 59.
    EXPECT_EQ (blockIndicesForNoteByLane (blocks, 64, isMember), (std::vector<int>{1}));

    EXPECT_EQ (madrigalIndexForBlockId (madrigals, blocks[0].id), 0);
    EXPECT_EQ (madrigalIndexForBlockId (madrigals, blocks[1].id), -1);
    EXPECT_EQ (madrigalIndexForBlockId (madrigals, 0), -1) << "id 0 names no block";
}

TEST (XYArrangement, ANoteFindsTheActiveBlocksThatHoldItByLane)
{
    auto blocks = blocksOver ({{21, 108}, {40, 70}, {60, 72}, {60, 60}, {55, 65}});
    // Set by hand so that lane order differs from list order: the blocks at indices 0, 1 and 2 lie
    // in lanes 2, 0 and 1, and note 60 must return them as 1, 2, 0.
    const int lanes[] = {2, 0, 1, 3, 3};
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i].lane = lanes[i];
    // The last two blocks both hold note 60, so each would show up in the result if its exclusion
    // failed: this one for being inactive, the other for being a member.
    blocks[3].active = false;
    std::vector<MadrigalState> madrigals (1);
    madrigals[0].memberBlockIds = {blocks[4].id};
    const auto isMember = memberOfAnyMadrigal (madrigals);

    EXPECT_EQ (blockIndicesForNoteByLane (blocks, 60, isMember), (std::vector<int>{1, 2, 0}))
        << "lanes 0, 1, 2; the inactive block and the member are left out";
    EXPECT_EQ (blockIndicesForNoteByLane (blocks, 30, isMember), (std::vector<int>{0}));
    EXPECT_TRUE (blockIndicesForNoteByLane (blocks, 120, isMember).empty());
    EXPECT_TRUE (blockIndicesForNoteByLane ({}, 60, isMember).empty());
}

TEST (XYArrangement, ANoteOutsideEveryZoneCombines)
{
    std::vector<XYMultiPatternRegion> zones (2);
    zones[0].startNote = 40;
    zones[0].endNote = 50;
    zones[0].behaviourId = 3;
    zones[1].startNote = 60;
    zones[1].endNote = 60;
    zones[1].behaviourId = 6;
    // Both ends of a zone count, so 40 and 50 give 3 and the one-note zone at 60 works. Note 55
    // lies between the zones and gets the default, 1.
    EXPECT_EQ (behaviourIdForNote (zones, 40), 3);
    EXPECT_EQ (behaviourIdForNote (zones, 50), 3);
    EXPECT_EQ (behaviourIdForNote (zones, 60), 6);
    EXPECT_EQ (behaviourIdForNote (zones, 55), 1);
    EXPECT_EQ (behaviourIdForNote ({}, 55), 1);
}

TEST (XYArrangement, AStoredPatternBecomesABlockWithItsStoredValues)
{
    PatternState state;
    state.noteMin = 90; // reversed and kept so
    state.noteMax = 40;
    state.laneIndex = 1;
    state.active = false;
    state.patternType = 1;
    state.name = "Pattern's own name";
    state.blockName = "Block name";
    state.patchFile = "/patterns/Riff.vlm";

    const auto block = blockFromStoredPattern (state);
    EXPECT_EQ (block.lowNote, 90);
    EXPECT_EQ (block.highNote, 40);
    EXPECT_EQ (block.lane, 1);
    EXPECT_FALSE (block.active);
    EXPECT_EQ (block.type, 1);
    EXPECT_EQ (block.name, "Block name") << "the block name wins";
    EXPECT_EQ (block.patternFile, juce::File ("/patterns/Riff.vlm"));
    EXPECT_FALSE (block.selected);
    EXPECT_EQ (block.id, 0u) << "ids come from the counter";

    // Once the block name is cleared, the pattern's own name takes its place.
    state.blockName = {};
    EXPECT_EQ (blockFromStoredPattern (state).name, "Pattern's own name");

    // Lanes out of range are clamped so that the block is drawn in a lane that exists.
    for (const auto& [stored, drawn] : std::vector<std::pair<int, int>>{{7, 3}, {-2, 0}, {3, 3}})
    {
        // Lanes run from 0 to 3, so 7 becomes 3 and -2 becomes 0.
        state.laneIndex = stored;
        EXPECT_EQ (blockFromStoredPattern (state).lane, drawn) << stored;
    }
}

// A path from another system names no file here, but its text is what the preset gets back.
TEST (XYArrangement, AStoredPathIsKeptAsTextEvenWhereItNamesNoFile)
{
    struct Case
    {
        juce::String stored;
        juce::File file;
    };
    // On Linux and macOS only a path starting with / or ~ is absolute. A drive letter or a bare
    // file name gives an empty File, and just the text is kept.
    const Case cases[] = {
        {"C:\\Patterns\\Bass.vlm", {}},
        {"Bass.vlm", {}},
        {"", {}},
        {"/home/someone/Patterns/Bass.vlm", juce::File ("/home/someone/Patterns/Bass.vlm")},
        {"~/Patterns/Bass.vlm", juce::File ("~/Patterns/Bass.vlm")},
    };
    for (const auto& c : cases)
    {
        XYPatternBlock block;
        block.setStoredPatchPath (c.stored);
        EXPECT_EQ (block.patternFile, c.file) << c.stored;
        // The text comes back exactly as stored: the ~ path keeps its tilde, although juce::File
        // expands it to the home folder.
        EXPECT_EQ (block.patchFilePath(), c.stored) << c.stored;
        EXPECT_EQ (block.displayName(), c.file.getFileNameWithoutExtension()) << c.stored;
    }

    // A file chosen later replaces the stored text; clearing it clears both.
    XYPatternBlock block;
    block.setStoredPatchPath ("C:\\Patterns\\Bass.vlm");
    block.setPatternFile (juce::File ("/patterns/Lead.vlm"));
    EXPECT_EQ (block.patchFilePath(), "/patterns/Lead.vlm");
    block.setPatternFile (juce::File());
    EXPECT_EQ (block.patchFilePath(), "");

    // A file assigned directly still counts over a stale stored text.
    block.setStoredPatchPath ("/patterns/Old.vlm");
    // Writing the field goes round setPatternFile, so the old text is still stored. patchFilePath
    // must notice that it no longer matches the file.
    block.patternFile = juce::File ("/patterns/New.vlm");
    EXPECT_EQ (block.patchFilePath(), "/patterns/New.vlm");
}
