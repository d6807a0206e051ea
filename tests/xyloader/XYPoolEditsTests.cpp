/*
 * Feeds small hand-built pools through edit functions that return a changed copy and compares the
 * result with literal values. A control change passes a one-based value, while a menu choice
 * passes a numeric result that has to be resolved against the listed routes, because the pool
 * stores block ids and the menu speaks in block indices. Both paths must leave the toggle index on
 * an existing source. The layout tests then pin exact pixel rectangles for the cards, so a change
 * of spacing or column width shows up here as a failure.
 */
#include "support/gui/GuiTestPrinters.h"
#include "xyloader/XYPoolCardLayout.h"
#include "xyloader/XYPoolEdits.h"

#include <gtest/gtest.h>

// The Pools view's edits of one pool, its sources menu and its card layout, without a window.
namespace
{
using namespace XYPoolEdits;

// Low (id 9001), Lead (9101) and High (9201) at block indices 0..2, as the views list them.
std::vector<XYPatternIoRoute> listedRoutes()
{
    // The first number is the block index that menu results refer to, the second the block id that
    // a pool stores. The two differ on purpose, so code that mixes them up cannot pass by chance.
    return {{0, 9001, "Low", 0, -1, 1}, {1, 9101, "Lead", 0, -1, 2}, {2, 9201, "High", 0, -1, 3}};
}

// Bit n of the mask stands for external channel n + 1, so 0b101 means channels 1 and 3. Pattern
// sources and channels together make up the sources that the toggle index counts from 0.
MidiPoolState poolOf (std::vector<std::uint64_t> ids, std::uint16_t mask, int toggleIndex = 0)
{
    MidiPoolState pool;
    pool.name = "Pool 1";
    pool.patternSourceBlockIds = std::move (ids);
    pool.sourceExternalChannelMask = mask;
    pool.toggleSourceIndex = toggleIndex;
    return pool;
}
} // namespace

// The incoming value is one-based and the stored field zero-based, so input rule 4 is stored as 3,
// and a value outside the range lands on the nearest end: 9 gives 3 and 0 gives 0. MIDI out is the
// exception. It is stored as it comes, and 17 and 0, which are neither a channel nor 18, both
// become 18.
TEST (XYPoolEdits, EachControlWritesItsOneField)
{
    struct Case
    {
        PoolControl control;
        int value;
        // A pointer to member lets one loop read and restore whichever field the case is about.
        int MidiPoolState::*field;
        int expected;
    };
    const Case cases[] = {
        {PoolControl::inputRule, 4, &MidiPoolState::inputRule, 3},
        {PoolControl::inputRule, 1, &MidiPoolState::inputRule, 0},
        {PoolControl::inputRule, 0, &MidiPoolState::inputRule, 0},
        {PoolControl::inputRule, 9, &MidiPoolState::inputRule, 3},
        {PoolControl::outputBehaviour, 3, &MidiPoolState::outputBehaviour, 2},
        {PoolControl::outputBehaviour, 7, &MidiPoolState::outputBehaviour, 3},
        {PoolControl::evaluation, 2, &MidiPoolState::evaluation, 1},
        {PoolControl::evaluation, 5, &MidiPoolState::evaluation, 1},
        {PoolControl::midiOut, 18, &MidiPoolState::midiOutChannel, 18},
        {PoolControl::midiOut, 9, &MidiPoolState::midiOutChannel, 9},
        {PoolControl::midiOut, 17, &MidiPoolState::midiOutChannel, 18},
        {PoolControl::midiOut, 0, &MidiPoolState::midiOutChannel, 18},
        {PoolControl::toggleKnob, 1, &MidiPoolState::toggleSourceIndex, 0},
        {PoolControl::toggleKnob, 3, &MidiPoolState::toggleSourceIndex, 2},
        {PoolControl::toggleKnob, 0, &MidiPoolState::toggleSourceIndex, 0},
    };
    for (const auto& c : cases)
    {
        // One pattern and two channels make three sources, so knob value 3 may become index 2. The
        // starting toggle index, MIDI out and input rule differ from the values expected below, so
        // an edit that did nothing would fail those cases.
        auto before = poolOf ({9001}, 0b101, 1);
        before.midiOutChannel = 4;
        before.inputRule = 2;
        const auto after = applyPoolControl (before, c.control, c.value);
        EXPECT_EQ (after.*c.field, c.expected) << (int) c.control << " " << c.value;
        auto rest = after;
        // Putting the old value back into the edited field must give the original pool again,
        // which catches a side effect on any field the comparison covers.
        rest.*c.field = before.*c.field;
        EXPECT_EQ (rest, before) << "only one field changes: " << (int) c.control << " " << c.value;
    }
}

// Result 1 clears, 100 + block index toggles a pattern, 900 toggles all channels and 1000 +
// channel toggles one channel. The toggle index is brought into range after every result, even one
// that changes no source, so a pool that arrives with a bad index leaves with a valid one.
TEST (XYPoolEdits, TheSourcesMenuAddsRemovesAndClearsAndKeepsTheToggleOnASource)
{
    struct Case
    {
        const char* name;
        MidiPoolState before;
        int result;
        std::vector<std::uint64_t> ids;
        std::uint16_t mask;
        int toggleIndex;
    };
    // Some cases traced: 900 fills a partly set mask and clears only a full one. Result 1001 takes
    // channel 1 from three sources, so toggle index 2 drops to 1. One pattern plus mask 0b11 is
    // three sources, so index 7 comes back to 2. Result 105 names block index 5, which no route
    // has.
    const Case cases[] = {
        {"pattern appended at the end", poolOf ({9201}, 0), 100, {9201, 9001}, 0, 0},
        {"pattern removed, order kept", poolOf ({9001, 9101, 9201}, 0), 101, {9001, 9201}, 0, 0},
        {"all channels from two", poolOf ({}, 0b11), 900, {}, 0xffff, 0},
        {"all channels again clears", poolOf ({}, 0xffff), 900, {}, 0, 0},
        {"channel 3 on", poolOf ({9001}, 0b1), 1003, {9001}, 0b101, 0},
        {"channel 3 off", poolOf ({9001}, 0b101), 1003, {9001}, 0b1, 0},
        {"channel 16", poolOf ({}, 0), 1016, {}, 0x8000, 0},
        {"clear empties both kinds", poolOf ({9001, 9101}, 0b1010, 2), 1, {}, 0, 0},
        {"toggle at 2 of 3 loses one", poolOf ({9001, 9101}, 0b1, 2), 1001, {9001, 9101}, 0, 1},
        {"an unlisted block changes nothing", poolOf ({9001}, 0), 105, {9001}, 0, 0},
        {"an unknown result changes nothing", poolOf ({9001}, 0b1, 1), 5, {9001}, 0b1, 1},
        {"a negative toggle index becomes 0", poolOf ({9001}, 0, -3), 5, {9001}, 0, 0},
        {"a toggle past the end comes back", poolOf ({9001}, 0b11, 7), 5, {9001}, 0b11, 2},
    };
    for (const auto& c : cases)
    {
        const auto after = applyPoolSourceMenuResult (c.before, c.result, listedRoutes());
        EXPECT_EQ (after.patternSourceBlockIds, c.ids) << c.name;
        EXPECT_EQ (after.sourceExternalChannelMask, c.mask) << c.name;
        EXPECT_EQ (after.toggleSourceIndex, c.toggleIndex) << c.name;
        EXPECT_EQ (after.name, c.before.name) << c.name;
    }

    // A listed route without an id names no block to add.
    auto noId = listedRoutes();
    // Id 0 means that no block is there. Storing it would give the pool a source that matches
    // nothing.
    noId[0].blockId = 0;
    EXPECT_TRUE (applyPoolSourceMenuResult (poolOf ({}, 0), 100, noId).patternSourceBlockIds.empty());
}

TEST (XYPoolEdits, OnlyListedPatternsCountAndAnUnlistedOneStaysUntilCleared)
{
    // Lead (9101) has joined a madrigal: the views no longer list it.
    auto listed = listedRoutes();
    // Block indices travel with the routes: High keeps index 2 although it is now second in the
    // list.
    listed.erase (listed.begin() + 1);
    // The mask holds channels 1 and 10. Id 4242 is in neither list, so it never adds to a count.
    const auto pool = poolOf ({9101, 9001, 4242}, 0b1000000001);

    EXPECT_EQ (poolSourceCount (pool, listed), 3) << "Low and two channels";
    EXPECT_EQ (poolSourceCount (pool, listedRoutes()), 4);
    EXPECT_EQ (poolSourceCount (poolOf ({}, 0), listed), 0);

    // An edit of a channel must not drop the unlisted ids or reorder them, or a pattern would lose
    // its place in the pool merely by being out of the list for a while.
    const auto afterChannel = applyPoolSourceMenuResult (pool, 1005, listed);
    EXPECT_EQ (afterChannel.patternSourceBlockIds, (std::vector<std::uint64_t>{9101, 9001, 4242}));
    EXPECT_TRUE (applyPoolSourceMenuResult (pool, 1, listed).patternSourceBlockIds.empty());

    for (const auto& item : poolSourceMenuItems (pool, listed))
        EXPECT_NE (item.text, "Lead") << "a madrigal member is not offered";
}

TEST (XYPoolEdits, TheMenuListsPatternsAndChannelsWithTheirTicks)
{
    auto listed = listedRoutes();
    // Without a name the item falls back to the block index plus one, so index 2 reads "Pattern
    // 3".
    listed[2].displayName = {};
    listed.push_back ({64, 7777, "Beyond", 0, -1, 1}); // only block indices 0..63 have an item

    // The pool holds High before Low, yet the items below follow the listed order; the pool
    // decides only the ticks.
    const auto items = poolSourceMenuItems (poolOf ({9201, 9001}, 0b101), listed);
    // Clear, separator, three patterns, separator, select all and sixteen channels. This is an
    // ASSERT because the fixed indices below would read past the end of a shorter list. Separators
    // have id 0.
    ASSERT_EQ (items.size(), 1u + 1u + 3u + 1u + 1u + 16u);
    EXPECT_EQ (items[0], (SourceMenuItem{1, "Clear Sources", true, false}));
    EXPECT_EQ (items[1].id, 0);
    EXPECT_EQ (items[2], (SourceMenuItem{100, "Low", true, true}));
    EXPECT_EQ (items[3], (SourceMenuItem{101, "Lead", true, false}));
    EXPECT_EQ (items[4], (SourceMenuItem{102, "Pattern 3", true, true}));
    EXPECT_EQ (items[5].id, 0);
    // Ticked only with the full mask: two channels of sixteen leave it unticked, 0xffff ticks it.
    EXPECT_EQ (items[6], (SourceMenuItem{900, "Select All External Channels", true, false}));
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ (items[(size_t) (7 + c)],
                   (SourceMenuItem{1001 + c, "External: " + juce::String (c + 1), true, c == 0 || c == 2}))
            << c;

    EXPECT_FALSE (poolSourceMenuItems (poolOf ({}, 0), listed)[0].enabled) << "nothing to clear";
    EXPECT_TRUE (poolSourceMenuItems (poolOf ({4242}, 0), listed)[0].enabled) << "an unlisted source is clearable";
    EXPECT_TRUE (poolSourceMenuItems (poolOf ({}, 0xffff), listed)[6].ticked);
}

TEST (XYPoolEdits, TheTitleCountsAndTheKnobPositionStaysInRange)
{
    auto pool = poolOf ({}, 0);
    EXPECT_EQ (poolCardTitle (pool, 0, 2), "Pool 1  [2]");
    pool.name = {};
    // An unnamed pool is titled by its zero-based index plus one.
    EXPECT_EQ (poolCardTitle (pool, 2, 0), "Pool 3  [0]");

    struct Case
    {
        int index, count, position;
    };
    // The position is the index held within 0 to count - 1, plus one: index 5 of 2 sources gives
    // 2. With no sources it is still 1, so the knob always has a valid position. The count comes
    // from the caller; the pool here has no sources of its own.
    for (const auto& c : {Case{-1, 3, 1}, Case{0, 0, 1}, Case{2, 3, 3}, Case{5, 2, 2}, Case{4, 0, 1}})
        EXPECT_EQ (toggleKnobPosition (poolOf ({}, 0, c.index), c.count), c.position) << c.index << " " << c.count;
}

TEST (XYPoolCardLayout, CardsSitOnTheRoutingGridAndAToggleMakesRoomForTheKnob)
{
    const juce::Rectangle<int> lanes (0, 14, 903, 104); // the lane area of a 903 x 140 XY Loader

    // Controls are placed from the right edge leftwards with 3 px between them: MIDI out starts at
    // 386, so evaluation ends at 383. The sources box takes the width that is left.
    const auto plain = poolCardLayout (lanes, 0, false);
    EXPECT_EQ (plain.midiOut, juce::Rectangle<int> (386, 21, 54, 15));
    EXPECT_EQ (plain.evaluation, juce::Rectangle<int> (321, 21, 62, 15));
    EXPECT_EQ (plain.outputBehaviour, juce::Rectangle<int> (230, 21, 88, 15));
    EXPECT_EQ (plain.inputRule, juce::Rectangle<int> (165, 21, 62, 15));
    EXPECT_EQ (plain.sources, juce::Rectangle<int> (13, 21, 149, 15));
    EXPECT_TRUE (plain.toggleKnob.isEmpty());

    // The knob needs 28 px and a 3 px gap. The input rule gives up 1 px and the sources box 30,
    // and everything to the right of the knob stays put.
    const auto toggle = poolCardLayout (lanes, 0, true);
    EXPECT_EQ (toggle.toggleKnob, juce::Rectangle<int> (199, 21, 28, 15));
    EXPECT_EQ (toggle.inputRule, juce::Rectangle<int> (135, 21, 61, 15));
    EXPECT_EQ (toggle.sources, juce::Rectangle<int> (13, 21, 119, 15));
    EXPECT_EQ (toggle.midiOut, plain.midiOut);

    // Cards run down the left column and then down the right: 0 to 3, then 4 to 7. The right
    // column lies 449 px further on and lines are 24 px apart.
    EXPECT_EQ (poolCardLayout (lanes, 4, false).sources.getPosition(), juce::Point<int> (462, 21));
    EXPECT_EQ (poolCardLayout (lanes, 3, false).midiOut.getY(), 21 + 3 * 24);
    EXPECT_EQ (poolCardLayout (lanes, 7, true).midiOut, juce::Rectangle<int> (835, 93, 54, 15));

    // Too small to hold anything: every size stays at 0 or above.
    for (const auto& area : {juce::Rectangle<int> (0, 0, 20, 6), juce::Rectangle<int> (0, 0, 120, 40)})
        for (int k = 0; k < 8; ++k)
        {
            const auto l = poolCardLayout (area, k, true);
            for (const auto& r : {l.sources, l.inputRule, l.toggleKnob, l.outputBehaviour, l.evaluation, l.midiOut})
                EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << k;
        }
}

TEST (XYPoolCardLayout, AScreenOfFewerLinesPlacesItsCardsFromItsFirstLineNoTallerThanInTheLaneArea)
{
    // The cards' area of a low loader, under the page strip: one line of 23 px (controls 14 px), or two of 24 at most.
    const juce::Rectangle<int> oneLine (0, 14, 903, 31);
    EXPECT_EQ (poolCardLayout (oneLine, 7, false, 1, 3).midiOut, juce::Rectangle<int> (835, 21, 54, 14));
    EXPECT_EQ (poolCardLayout (oneLine, 3, false, 1, 3).sources.getY(), 21) << "both columns' line";

    // Two lines could be taller in 70 px, but the pitch stays at 24 and the controls at 15, as in
    // the full lane area.
    const juce::Rectangle<int> twoLines (0, 14, 903, 70);
    EXPECT_EQ (poolCardLayout (twoLines, 2, false, 2, 2).sources, juce::Rectangle<int> (13, 21, 149, 15));
    EXPECT_EQ (poolCardLayout (twoLines, 3, false, 2, 2).sources.getY(), 21 + 24);
    EXPECT_EQ (poolCardLayout (twoLines, 0, false, 0, 0).sources.getHeight(), 15)
        << "a screen of no line places its cards as one of one line";
}
