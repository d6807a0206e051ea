#include "support/gui/GuiTestPrinters.h"
#include "xyloader/MadrigalEdits.h"

#include <gtest/gtest.h>

// The madrigal editor's rules without a window: the list as it is published, the Global Matrix after a deletion,
// the shared-input items and the view's geometry at the window's size.

TEST (MadrigalEdits, PublishingNamesCutsAndClampsEveryMadrigal)
{
    struct Case
    {
        const char* name;
        int members;
        int toggle;
        const char* expectedName;
        int expectedMembers;
        int expectedToggle;
    };
    const Case cases[] = {
        {"", 2, 0, "Madrigal 1", 2, 0},  // an empty name takes its place in the list
        {"Choir", 5, 3, "Choir", 4, 3},  // a fifth member is cut
        {"", 3, -3, "Madrigal 3", 3, 0}, // a negative toggle is the first member
        {"Pair", 2, 9, "Pair", 2, 1},    // past the members: the last member
        {"Empty", 0, 5, "Empty", 0, 0},  // no members: 0
    };

    std::vector<MadrigalState> list;
    for (const auto& c : cases)
    {
        MadrigalState madrigal;
        madrigal.name = c.name;
        for (int m = 0; m < c.members; ++m)
            madrigal.memberBlockIds.push_back (100 + (std::uint64_t) m);
        madrigal.toggleMemberIndex = c.toggle;
        list.push_back (madrigal);
    }
    MadrigalEdits::normaliseForPublishing (list);

    for (size_t k = 0; k < list.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (list[k].name, juce::String (cases[k].expectedName));
        ASSERT_EQ ((int) list[k].memberBlockIds.size(), cases[k].expectedMembers);
        EXPECT_EQ (list[k].toggleMemberIndex, cases[k].expectedToggle);
        for (int m = 0; m < cases[k].expectedMembers; ++m)
            EXPECT_EQ (list[k].memberBlockIds[(size_t) m], 100u + (std::uint64_t) m) << "members keep their order";
    }
}

TEST (MadrigalEdits, TheGlobalMatrixFollowsADeletedMadrigal)
{
    // Deleting madrigal 2 of 4 (index 1).
    std::array<ModMatrixRow, 8> rows{};
    const int destinations[] = {51000, 51001, 51002, 51003, 50001, 1, 51004, 30002};
    for (size_t r = 0; r < rows.size(); ++r)
    {
        rows[r].destinationId = destinations[r];
        rows[r].rangeMin = 2;
        rows[r].rangeMax = 3;
        rows[r].destinationBlockId = 77;
    }

    EXPECT_TRUE (MadrigalEdits::remapGlobalMatrixAfterDeletion (rows, 1));

    const int expected[] = {51000, 1, 51001, 51002, 50001, 1, 51004, 30002};
    for (size_t r = 0; r < rows.size(); ++r)
    {
        SCOPED_TRACE (r);
        EXPECT_EQ (rows[r].destinationId, expected[r]);
        const bool reset = r == 1;
        EXPECT_EQ (rows[r].rangeMin, reset ? 0 : 2);
        EXPECT_EQ (rows[r].rangeMax, reset ? 127 : 3);
        EXPECT_EQ (rows[r].destinationBlockId, reset ? 0u : 77u);
    }

    // Rows aimed at earlier madrigals or elsewhere change nothing, and say so.
    std::array<ModMatrixRow, 3> untouched{};
    untouched[0].destinationId = 51000;
    untouched[1].destinationId = 51001;
    EXPECT_FALSE (MadrigalEdits::remapGlobalMatrixAfterDeletion (untouched, 2));
    EXPECT_EQ (untouched[1].destinationId, 51001);
    EXPECT_FALSE (MadrigalEdits::remapGlobalMatrixAfterDeletion (untouched, -1));
    EXPECT_FALSE (MadrigalEdits::remapGlobalMatrixAfterDeletion (untouched, 4));
}

TEST (MadrigalEdits, TheSharedInputBoxShowsEveryCodeAndAsksForWhatItShows)
{
    struct Case
    {
        int code;
        int sourceIndex;
        int item;
    };
    const Case cases[] = {
        {0, -1, 2},    {5, -1, 105},     {1, -1, 101},     {16, -1, 116},    {1000, 3, 1003},
        {1000, -1, 1}, {1102, -1, 2002}, {1100, -1, 2000}, {1107, -1, 2007}, {17, -1, 1},
        {-1, -1, 1},   {1108, -1, 1},    {999, -1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (MadrigalEdits::inputItemForCode (c.code, c.sourceIndex), c.item) << c.code;

    // Back from the item: the code, the source and the pool.
    struct Choice
    {
        int item;
        int code;
        int source;
        int pool;
    };
    const Choice choices[] = {
        {1, -1, -1, -1},     {2, 0, -1, -1},      {101, 1, -1, -1},    {116, 16, -1, -1},
        {1000, 1000, 0, -1}, {1003, 1000, 3, -1}, {2000, 1100, -1, 0}, {2007, 1107, -1, 7},
    };
    for (const auto& c : choices)
    {
        const auto choice = MadrigalEdits::inputChoiceForItem (c.item);
        EXPECT_EQ (choice.midiInChannel, c.code) << c.item;
        EXPECT_EQ (choice.sourceBlockIndex, c.source) << c.item;
        EXPECT_EQ (choice.pool, c.pool) << c.item;
    }
}

TEST (MadrigalEdits, TheViewAtTheWindowsSize)
{
    // 903 x 140 less the 22 px toolbar.
    const juce::Rectangle<int> grid{0, 0, 903, 118};
    const auto layout = MadrigalEdits::layoutView (grid, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (layout.slots[(size_t) i], juce::Rectangle<int> (12, 8 + 26 * i, 492, 22)) << i;
    EXPECT_TRUE (layout.widgetsShown);
    EXPECT_EQ (layout.label, juce::Rectangle<int> (516, 8, 375, 14));
    EXPECT_EQ (layout.input, juce::Rectangle<int> (574, 24, 317, 18));
    EXPECT_EQ (layout.mode, juce::Rectangle<int> (574, 50, 317, 18));
    EXPECT_EQ (layout.output, juce::Rectangle<int> (574, 76, 317, 18));
    EXPECT_TRUE (layout.knob.isEmpty());

    const auto toggle = MadrigalEdits::layoutView (grid, true);
    EXPECT_EQ (toggle.mode, juce::Rectangle<int> (574, 50, 285, 18));
    EXPECT_EQ (toggle.knob, juce::Rectangle<int> (863, 45, 28, 28));

    const auto captions = MadrigalEdits::captionBounds (grid);
    EXPECT_EQ (captions[0], juce::Rectangle<int> (516, 24, 54, 18));
    EXPECT_EQ (captions[1], juce::Rectangle<int> (516, 45, 54, 28));
    EXPECT_EQ (captions[2], juce::Rectangle<int> (516, 76, 54, 18));

    // A member's slot: chip, then from the right the type text, the MIDI Out and In boxes, the name.
    const auto parts = MadrigalEdits::slotParts (layout.slots[0]);
    EXPECT_EQ (parts.chip, juce::Rectangle<int> (12, 8, 44, 22));
    EXPECT_EQ (parts.chipFill, juce::Rectangle<int> (15, 10, 38, 18));
    EXPECT_EQ (parts.typeText, juce::Rectangle<int> (60 + 440 - 62, 10, 62, 18));
    EXPECT_EQ (parts.midiOutBox, juce::Rectangle<int> (438 - 3 - 54, 10, 54, 18));
    EXPECT_EQ (parts.midiInBox, juce::Rectangle<int> (381 - 3 - 124, 10, 124, 18));
    EXPECT_EQ (parts.name, juce::Rectangle<int> (60, 10, 254 - 60, 18));
}

TEST (MadrigalEdits, ShortAndNarrowGridsKeepWhatFits)
{
    // 903 x 123: a 101 px grid keeps its four slots and captions but has no room for the widgets.
    const auto shortGrid = MadrigalEdits::layoutView ({0, 0, 903, 101}, true);
    EXPECT_FALSE (shortGrid.widgetsShown);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (shortGrid.slots[(size_t) i], juce::Rectangle<int> (12, 8 + 22 * i, 492, 18)) << i;
    EXPECT_TRUE (shortGrid.input.isEmpty() && shortGrid.knob.isEmpty() && shortGrid.label.isEmpty());
    EXPECT_FALSE (MadrigalEdits::captionBounds ({0, 0, 903, 101})[2].isEmpty());

    // 102 px is enough.
    EXPECT_TRUE (MadrigalEdits::layoutView ({0, 0, 903, 102}, false).widgetsShown);

    // A very short grid drops the slots that would cross its bottom margin; 16 px or less shows none.
    const auto tiny = MadrigalEdits::layoutView ({0, 0, 903, 50}, false);
    EXPECT_FALSE (tiny.slots[0].isEmpty());
    EXPECT_TRUE (tiny.slots[2].isEmpty());
    for (const auto& slot : MadrigalEdits::layoutView ({0, 0, 903, 16}, false).slots)
        EXPECT_TRUE (slot.isEmpty());

    // No width: nothing placed, nothing negative.
    const auto narrow = MadrigalEdits::layoutView ({0, 0, 10, 118}, true);
    EXPECT_FALSE (narrow.widgetsShown);
    for (const auto& slot : narrow.slots)
        EXPECT_GE (slot.getWidth(), 0);
    const auto parts = MadrigalEdits::slotParts ({0, 0, 30, 12});
    EXPECT_GE (parts.chipFill.getWidth(), 0);
    EXPECT_TRUE (parts.typeText.isEmpty() && parts.name.isEmpty());
}
