/*
 * Checks the translation between stored routing codes and the item ids of the boxes that show
 * them, in both directions, and the arithmetic that maps a page and row to a pattern or madrigal.
 * Patterns, madrigals and members of a madrigal each have their own item builder, selector and
 * decoder, and their id ranges and fallbacks differ. An id is therefore meaningful only together
 * with the kind of box it came from. Id 0 marks a separator in the item lists.
 */
#include "xyloader/XYRoutingItems.h"

#include <gtest/gtest.h>

// The routing boxes' vocabulary and the MIDI I/O paging, without a window.
namespace
{
namespace Items = XYRoutingItems;

std::vector<int> idsOf (const std::vector<Items::Item>& items)
{
    std::vector<int> ids;
    for (const auto& item : items)
        ids.push_back (item.id);
    return ids;
}
} // namespace

// Without madrigals a page holds eight patterns. With at least one, page 1 has room for four and
// later pages for eight, so 13 patterns need 4 + 8 + 1, which is three pages, while 12 fit on two.
// An empty list still has one page.
TEST (XYRoutingItems, PagesHoldEightRowsAndMadrigalsTakeTheFirstPagesLeftColumn)
{
    struct Case
    {
        int madrigals, patterns, pages;
    };
    for (const auto& c : {Case{0, 0, 1}, Case{0, 8, 1}, Case{0, 9, 2}, Case{1, 4, 1}, Case{1, 5, 2}, Case{2, 13, 3},
                          Case{1, 12, 2}, Case{4, 0, 1}})
        EXPECT_EQ (Items::getIoPageCount (c.madrigals, c.patterns), c.pages) << c.madrigals << " " << c.patterns;

    // No madrigal: rows 1-8 of page 1 are patterns 0-7, and page 2's first row the ninth.
    for (int row = 0; row < 8; ++row)
    {
        // The arguments are row, page and number of madrigals, the first two zero-based. No
        // pattern count is passed, so the index can lie past the end of the list and the caller
        // has to compare it with its own size.
        EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (row, 0, 0), row);
        EXPECT_EQ (Items::getIoMadrigalIndexForRow (row, 0, 0), -1);
    }
    EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (0, 1, 0), 8);

    // One madrigal: row 1 is the madrigal, rows 2-4 stay empty, patterns fill rows 5-8; page 2 starts at the fifth.
    EXPECT_EQ (Items::getIoMadrigalIndexForRow (0, 0, 1), 0);
    for (int row = 1; row < 8; ++row)
        EXPECT_EQ (Items::getIoMadrigalIndexForRow (row, 0, 1), -1) << row;
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (row, 0, 1), -1) << row;
    // The four rows given up on page 1 shift everything after them: row 4 shows pattern 0, and
    // page 2 starts at pattern 4 instead of 8.
    for (int row = 4; row < 8; ++row)
        EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (row, 0, 1), row - 4) << row;
    EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (0, 1, 1), 4);
    EXPECT_EQ (Items::getIoMadrigalIndexForRow (0, 1, 1), -1);

    // Two madrigals, thirteen patterns: the third page starts at the thirteenth.
    EXPECT_EQ (Items::getIoMadrigalIndexForRow (1, 0, 2), 1);
    EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (0, 2, 2), 12);
    // Rows outside 0 to 7 give -1 rather than running on into the neighbouring page.
    EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (8, 0, 0), -1);
    EXPECT_EQ (Items::getIoPatternSnapshotIndexForRow (-1, 0, 0), -1);
}

TEST (XYRoutingItems, EveryCodeSelectsItsItemAndEveryItemGivesItsRoute)
{
    struct Case
    {
        int code, source, item;
    };
    // Channels 1 to 16 become items 101 to 116, pool codes 1100 to 1107 become 2000 to 2007, and
    // code 1000 with a source index becomes 1000 + index. Code 1000 without a source gives 999,
    // the missing item. Any code outside these ranges, such as 42 or 1108, falls back to item 2,
    // the one for code 0.
    for (const auto& c :
         {Case{-1, -1, 1}, Case{0, -1, 2}, Case{17, -1, 3}, Case{1, -1, 101}, Case{5, -1, 105}, Case{16, -1, 116},
          Case{1100, -1, 2000}, Case{1103, -1, 2003}, Case{1107, -1, 2007}, Case{1000, 2, 1002}, Case{1000, 9, 1009},
          Case{1000, -1, 999}, Case{42, -1, 2}, Case{1108, -1, 2}, Case{-7, -1, 2}})
        EXPECT_EQ (Items::patternMidiInItemForRoute (c.code, c.source), c.item) << c.code << " " << c.source;

    using Choice = Items::MidiInChoice;
    struct Back
    {
        int item;
        Choice choice;
    };
    // The way back has the same ranges. Ids just past one, 117 and 2008, give code 0 as 77 does.
    // Here 1999 is an ordinary pattern item with source index 999, unlike in a madrigal's box,
    // where it stands for a missing pattern.
    for (const auto& c : {Back{1, {-1, -1}}, Back{2, {0, -1}}, Back{3, {17, -1}}, Back{101, {1, -1}},
                          Back{116, {16, -1}}, Back{117, {0, -1}}, Back{2000, {1100, -1}}, Back{2007, {1107, -1}},
                          Back{2008, {0, -1}}, Back{1004, {1000, 4}}, Back{1999, {1000, 999}}, Back{77, {0, -1}}})
        EXPECT_EQ (Items::patternMidiInChoiceForItem (c.item), c.choice) << c.item;

    // Codes and items share their numbers for MIDI out. An unknown code selects 18, "None", so a
    // bad value shows as no output instead of a channel.
    for (const auto& [code, item] :
         std::vector<std::pair<int, int>>{{7, 7}, {1, 1}, {16, 16}, {18, 18}, {17, 17}, {0, 18}, {-1, 18}})
        EXPECT_EQ (Items::midiOutItemForCode (code), item) << code;
    // An item above 18 is held to channel 16, so the two directions treat unknown values
    // differently.
    for (const auto& [item, code] :
         std::vector<std::pair<int, int>>{{18, 18}, {17, 17}, {9, 9}, {1, 1}, {16, 16}, {40, 16}})
        EXPECT_EQ (Items::midiOutCodeForItem (item), code) << item;
}

TEST (XYRoutingItems, APatternsMidiInListsEverythingButItselfAndNamesWhatIsMissing)
{
    // The empty name tests the fallback to block index plus one, "Pattern 2".
    const std::vector<Items::PatternChoice> patterns{{0, "Low"}, {1, ""}, {2, "High"}};
    juce::StringArray pools{"Pool 1", "", "Drums", "Pool 4", "Pool 5", "Pool 6", "Pool 7", "Pool 8"};

    // The second argument is the pattern's own block index, which is left out of the sources. The
    // last is the selected item; it is already in the list here, so nothing is appended.
    const auto items = Items::patternMidiInItems (patterns, 2, pools, Items::kAllItem);
    std::vector<int> expected{1, 2};
    for (int id = 101; id <= 116; ++id)
        expected.push_back (id);
    expected.insert (expected.end(), {3, 0, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 0, 1000, 1001});
    EXPECT_EQ (idsOf (items), expected);
    // Positions count separators too: two fixed items and sixteen channels come first, so the
    // matrix is at 18, a separator at 19 and the first pool at 20.
    EXPECT_EQ (items[18].text, "Global Matrix");
    EXPECT_EQ (items[21].text, "Pool 2");
    EXPECT_EQ (items[22].text, "Drums");
    EXPECT_EQ (items.back().text, "Pattern 2");

    // A source not listed (deleted, or now in a madrigal) is appended as "Missing Pattern" under its own id.
    const auto missing = Items::patternMidiInItems (patterns, 2, pools, 1009);
    EXPECT_EQ (missing.back(), (Items::Item{1009, "Missing Pattern"}));
    const auto gone = Items::patternMidiInItems (patterns, 2, pools, Items::kMissingSourceItem);
    EXPECT_EQ (gone.back(), (Items::Item{999, "Missing Pattern"}));
    // Its own block as a source is not offered either, so it is missing too.
    EXPECT_EQ (Items::patternMidiInItems (patterns, 2, pools, 1002).back(), (Items::Item{1002, "Missing Pattern"}));
    // A listed source must not be appended a second time, so the last item is still the pattern
    // itself.
    EXPECT_EQ (Items::patternMidiInItems (patterns, 2, pools, 1001).back().text, "Pattern 2");

    EXPECT_EQ (idsOf (Items::midiOutItems()),
               (std::vector<int>{18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ (Items::midiOutItems().front().text, "None");
    // A pattern's Out offers the Global Matrix route after channel 16; a madrigal's does not.
    EXPECT_EQ (idsOf (Items::patternMidiOutItems()),
               (std::vector<int>{18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ (Items::patternMidiOutItems().back().text, "Matrix");
}

// A madrigal stores its source as a block id, so the selector needs the listed pairs of block
// index and id to find the item: id 9301 sits at index 3 and gives 1003. An id that is not listed,
// or 0, gives 1999. Code 17 has no item in this box and falls back to 1, as unknown codes do,
// whereas a pattern's box falls back to 2.
TEST (XYRoutingItems, AMadrigalsSharedInputSelectsItsItemAndOffersNoGlobalMatrix)
{
    const std::vector<std::pair<int, std::uint64_t>> listed{{0, 9001}, {3, 9301}};
    struct Case
    {
        int code;
        std::uint64_t source;
        int item;
    };
    for (const auto& c :
         {Case{0, 0, 2}, Case{7, 0, 107}, Case{1101, 0, 2001}, Case{1000, 9301, 1003}, Case{1000, 9101, 1999},
          Case{1000, 0, 1999}, Case{-1, 0, 1}, Case{17, 0, 1}, Case{1108, 0, 1}})
        EXPECT_EQ (Items::madrigalMidiInItemForState (c.code, c.source, listed), c.item) << c.code << " " << c.source;

    std::vector<int> expected{1, 2};
    for (int channel = 1; channel <= 16; ++channel)
        expected.push_back (100 + channel);
    // Patterns come before pools here, the reverse of a pattern's own box, so positions cannot be
    // carried over from one to the other.
    expected.insert (expected.end(), {0, 1000, 1003, 0});
    for (int pool = 0; pool < 8; ++pool)
        expected.push_back (2000 + pool);
    const auto poolNames = juce::StringArray ("", "Keys", "", "", "", "", "", "");
    const auto items = Items::madrigalMidiInItems ({{0, "Low"}, {3, ""}}, poolNames, 2);
    EXPECT_EQ (idsOf (items), expected);
    EXPECT_EQ (items[19].text, "Low");
    EXPECT_EQ (items[20].text, "Pattern 4");
    EXPECT_EQ (items[23].text, "Keys");
    const auto missing = Items::madrigalMidiInItems ({{0, "Low"}}, poolNames, 1999);
    EXPECT_EQ (missing.back(), (Items::Item{1999, "Missing Pattern"}));

    // Every item asks for its code; "Missing Pattern" and separators ask for nothing.
    using Choice = Items::MidiInChoice;
    EXPECT_EQ (Items::madrigalMidiInChoiceForItem (1), (Choice{-1, -1}));
    EXPECT_EQ (Items::madrigalMidiInChoiceForItem (2), (Choice{0, -1}));
    EXPECT_EQ (Items::madrigalMidiInChoiceForItem (116), (Choice{16, -1}));
    EXPECT_EQ (Items::madrigalMidiInChoiceForItem (2007), (Choice{1107, -1}));
    EXPECT_EQ (Items::madrigalMidiInChoiceForItem (1003), (Choice{1000, 3}));
    // An empty result differs from code 0, which is a real choice. Callers have to test for a
    // value before they apply one.
    for (const int none : {0, 3, 1999, 999})
        EXPECT_FALSE (Items::madrigalMidiInChoiceForItem (none).has_value()) << none;
}

TEST (XYRoutingItems, AMembersBoxesTakeTheSharedInputAFellowMemberOrBoth)
{
    // In each pair the first number is the block index that goes into the id and the second the
    // number shown in the text, so {5, 3} gives 4005 labelled "Pattern 3".
    const auto items = Items::memberMidiInItems ({{0, 1}, {5, 3}});
    EXPECT_EQ (idsOf (items), (std::vector<int>{3000, 4000, 4005, 0, 8000, 8005}));
    EXPECT_EQ (items[2].text, "Pattern 3");
    EXPECT_EQ (items[5].text, "Madrigal + Pattern 3");
    EXPECT_EQ (Items::memberMidiOutItems(), (std::vector<Items::Item>{{18, "None"}, {1, "Madrigal"}}));

    // Fed by member b and not receiving -> 4000 + b; receiving -> 8000 + b; no fellow source -> 3000. Each item asks
    // for what it shows.
    struct Case
    {
        int fellowSource;
        bool receives;
        int item;
    };
    for (const auto& c : {Case{5, false, 4005}, Case{5, true, 8005}, Case{-1, true, 3000}, Case{-1, false, 3000}})
    {
        const int item = Items::memberMidiInItemFor (c.fellowSource, c.receives);
        EXPECT_EQ (item, c.item);
        const auto choice = Items::memberMidiInChoiceForItem (item);
        // The choice is dereferenced below, so the test has to stop here if it is empty.
        ASSERT_TRUE (choice.has_value());
        EXPECT_EQ (choice->source, c.fellowSource);
        // Item 3000 means the shared input alone, so it decodes as receiving even when the state
        // it was selected for had the flag off. The flag survives the round trip only when there
        // is a fellow source.
        EXPECT_EQ (choice->receivesMadrigalInput, c.fellowSource < 0 || c.receives);
    }
    EXPECT_FALSE (Items::memberMidiInChoiceForItem (0).has_value());
}
