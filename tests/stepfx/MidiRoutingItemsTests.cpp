/*
 * Checks how MIDI input, MIDI output and play mode choices become menu items and how a picked item
 * becomes stored values again. The builders return the items together with the id to select, and
 * the decoders turn an id into a code and a source index. Ids lie in ranges: 101 to 116 for
 * channels, 300 to 307 for pools, from 10000 for source patterns and from 20000 for Madrigal
 * together with a source. The remaining tests cover which input the cue bank uses and how stray
 * stored values end on a valid choice.
 */
#include "stepfx/MidiRoutingItems.h"

#include <gtest/gtest.h>

using namespace stepfx;

namespace
{
// The marker for a missing id differs from an empty text, so an absent item can't pass for an
// unnamed one.
juce::String textOf (const RoutingItems& items, int id)
{
    for (const auto& item : items.items)
        if (item.id == id)
            return item.text;
    return "<absent>";
}

// Each source tries one naming rule. An empty name becomes "Pattern" with the index plus one, a
// leading "MIDI In: " is replaced by "In: ", a name that already starts with "in: " stays as it
// is, and a negative index is left out.
const SourcePatternList kSources{{0, "Bass"}, {3, ""}, {5, "MIDI In: Keys"}, {6, "in: Pads"}, {-1, "ignored"}};
} // namespace

TEST (MidiRoutingItems, MidiInOffersEveryRouteAndNamesEachSourcePattern)
{
    const auto items = midiInItems (kSources, {2, -1});
    // Off and All, sixteen channels, the global matrix, eight pools and the four sources with a
    // valid index.
    ASSERT_EQ (items.items.size(), 2u + 16u + 1u + 8u + 4u);
    EXPECT_EQ (items.items[0], (RoutingItem{1, "In: Off"}));
    EXPECT_EQ (items.items[1], (RoutingItem{2, "In: All"}));
    EXPECT_EQ (textOf (items, 101), "In: 1");
    EXPECT_EQ (textOf (items, 116), "In: 16");
    EXPECT_EQ (textOf (items, 200), "In: Global Matrix");
    EXPECT_EQ (textOf (items, 300), "In: Pool 1");
    EXPECT_EQ (textOf (items, 307), "In: Pool 8");
    EXPECT_EQ (textOf (items, 10000), "In: Bass");
    EXPECT_EQ (textOf (items, 10003), "In: Pattern 4");
    EXPECT_EQ (textOf (items, 10005), "In: Keys");
    EXPECT_EQ (textOf (items, 10006), "in: Pads");
    EXPECT_EQ (items.selectedId, 102);

    // A source that is no longer listed stays visible and selected.
    const auto missing = midiInItems (kSources, {1000, 9});
    // The id is still 10000 plus the source index, so the lost source keeps its identity in the
    // menu.
    EXPECT_EQ (textOf (missing, 10009), "In: Missing Pattern");
    EXPECT_EQ (missing.selectedId, 10009);
    // A pattern input that lost its source index is shown as missing rather than as channel 16.
    const auto lost = midiInItems (kSources, {1000, -1});
    EXPECT_EQ (textOf (lost, kMissingSourceItemId), "In: Missing Pattern");
    EXPECT_EQ (lost.selectedId, kMissingSourceItemId);
    // A listed source is selected under its own name, with no extra item.
    const auto listed = midiInItems (kSources, {1000, 3});
    EXPECT_EQ (listed.selectedId, 10003);
    EXPECT_EQ (listed.items.size(), items.items.size());
}

TEST (MidiRoutingItems, ItemsAndCodesMapBothWays)
{
    // Channels are 100 plus the code, and pools 300 and up stand for codes 1100 and up. A source
    // pattern is code 1000 with the index kept apart: item 10004 gives code 1000 and source 4.
    struct Case
    {
        int id;
        int code;
        int source;
    };
    for (const auto& c : {Case{1, -1, -1}, Case{2, 0, -1}, Case{101, 1, -1}, Case{116, 16, -1}, Case{200, 17, -1},
                          Case{300, 1100, -1}, Case{307, 1107, -1}, Case{10004, 1000, 4}})
    {
        const auto choice = decodeMidiInItem (c.id);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE (choice.has_value()) << c.id;
        EXPECT_EQ (*choice, (MidiInChoice{c.code, c.source})) << c.id;
        EXPECT_EQ (midiInItemIdFor ({c.code, c.source}), c.id) << c.id;
    }
    // The placeholder for a missing source decodes to nothing, so picking it yields no route to
    // store.
    EXPECT_FALSE (decodeMidiInItem (kMissingSourceItemId).has_value());
    // An id between the ranges falls back to All. Stray codes go to the nearest channel instead:
    // 42 selects channel 16 and -7 selects channel 1, not Off.
    EXPECT_EQ (*decodeMidiInItem (150), (MidiInChoice{0, -1}));
    EXPECT_EQ (midiInItemIdFor ({42, -1}), 116);
    EXPECT_EQ (midiInItemIdFor ({-7, -1}), 101);
}

TEST (MidiRoutingItems, AMadrigalMemberPicksMadrigalRoutes)
{
    const SourcePatternList members{{2, "Lead"}};
    const auto items = madrigalMidiInItems (members, true, {0, -1});
    ASSERT_EQ (items.items.size(), 4u);
    EXPECT_EQ (items.items[0], (RoutingItem{5000, "In: Madrigal"}));
    EXPECT_EQ (items.items[1], (RoutingItem{10002, "In: Lead"}));
    // The entry with id 0 stands between the plain members and the routes that combine Madrigal
    // with a member.
    EXPECT_EQ (items.items[2].id, 0);
    EXPECT_EQ (items.items[3], (RoutingItem{20002, "In: Madrigal + Lead"}));
    EXPECT_EQ (items.selectedId, 5000);
    // The flag decides between the two routes for the same source: 20000 + 2 with Madrigal, 10000
    // + 2 without.
    EXPECT_EQ (madrigalMidiInItems (members, true, {1000, 2}).selectedId, 20002);
    EXPECT_EQ (madrigalMidiInItems (members, false, {1000, 2}).selectedId, 10002);
    // Without members the divider goes too, and only Madrigal itself is left.
    EXPECT_EQ (madrigalMidiInItems ({}, true, {0, -1}).items.size(), 1u);

    EXPECT_EQ (*decodeMadrigalInItem (5000), (MadrigalInChoice{true, -1}));
    EXPECT_EQ (*decodeMadrigalInItem (10002), (MadrigalInChoice{false, 2}));
    EXPECT_EQ (*decodeMadrigalInItem (20002), (MadrigalInChoice{true, 2}));
    EXPECT_FALSE (decodeMadrigalInItem (101).has_value());

    // The first flag picks the short Madrigal list and the second selects its route. The stored
    // channel 5 isn't offered here, so None is selected.
    const auto out = midiOutItems (true, false, 5);
    ASSERT_EQ (out.items.size(), 2u);
    EXPECT_EQ (out.items[0], (RoutingItem{18, "Out: None"}));
    EXPECT_EQ (out.items[1], (RoutingItem{1000, "Out: Madrigal"}));
    EXPECT_EQ (out.selectedId, 18);
    EXPECT_EQ (midiOutItems (true, true, 5).selectedId, 1000);
}

TEST (MidiRoutingItems, MidiOutOffersNoneTheChannelsAndTheMatrix)
{
    // Outside a Madrigal the second flag has no effect, and the stored code is the selected id.
    const auto out = midiOutItems (false, true, 17);
    ASSERT_EQ (out.items.size(), 18u);
    EXPECT_EQ (out.items[0], (RoutingItem{18, "Out: None"}));
    EXPECT_EQ (out.items[4], (RoutingItem{4, "Out: 4"}));
    EXPECT_EQ (out.items[17], (RoutingItem{17, "Out: Matrix"})) << "after channel 16";
    EXPECT_EQ (out.selectedId, 17);
    EXPECT_EQ (midiOutItems (false, true, 18).selectedId, 18);
    // Codes 1 to 18 are kept; anything outside becomes channel 1.
    const std::pair<int, int> codes[] = {{17, 17}, {18, 18}, {1, 1}, {16, 16}, {0, 1}, {19, 1}, {-1, 1}};
    for (auto [in, stored] : codes)
        EXPECT_EQ (midiOutCodeFor (in), stored) << in;
}

TEST (MidiRoutingItems, TheCueBanksOwnInputWinsExceptInVoidMode)
{
    StepFxPattern pattern;
    pattern.midiInChannel = 4;
    pattern.cueBank = 2;
    auto& cue = pattern.banks[2];
    // Code 1000 is a pattern input. These values are filled in before separateMidiInput is set, so
    // the first check shows that they are ignored without it.
    cue.midiInOverrideChannel = 1000;
    cue.internalMidiSourceBlock = 1;
    cue.internalMidiClockMultiplier = 4;
    EXPECT_EQ (effectiveMidiInput (pattern, false).code, 4);
    cue.separateMidiInput = true;
    const auto own = effectiveMidiInput (pattern, false);
    EXPECT_TRUE (own.isFromPattern());
    EXPECT_EQ (own.multiplier, 4);
    EXPECT_EQ (effectiveMidiInput (pattern, true).code, 4);
    pattern.cueBank = 9; // clamped to bank D, which has no own input
    EXPECT_EQ (effectiveMidiInput (pattern, false).code, 4);
}

TEST (MidiRoutingItems, PlayModeOffersTrigCycleOnlyForAPatternInput)
{
    const auto fromPattern = playModeItems (3, true);
    ASSERT_EQ (fromPattern.items.size(), 5u);
    EXPECT_EQ (fromPattern.items[3], (RoutingItem{4, "Trig Cycle"}));
    EXPECT_EQ (fromPattern.selectedId, 4);

    // An item's id is the stored mode plus one. Mode 3 would be Trig Cycle, which a plain input
    // doesn't offer, so Trig Free is selected instead and keeps its id 5.
    const auto plain = playModeItems (3, false);
    ASSERT_EQ (plain.items.size(), 4u);
    EXPECT_EQ (plain.items[0], (RoutingItem{1, "Loop On"}));
    EXPECT_EQ (plain.items[1], (RoutingItem{2, "Loop Off"}));
    EXPECT_EQ (plain.items[2], (RoutingItem{3, "Trig Refresh"}));
    EXPECT_EQ (plain.items[3], (RoutingItem{5, "Trig Free"}));
    EXPECT_EQ (plain.selectedId, 5);
    EXPECT_EQ (playModeItems (-2, false).selectedId, 1);
    EXPECT_EQ (playModeItems (9, false).selectedId, 5);

    // Ids are the mode plus one, with the mode held to 0..2.
    const std::pair<int, int> sync[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {7, 3}};
    for (auto [mode, id] : sync)
        EXPECT_EQ (patternSyncItemId (mode), id) << mode;
    // A stored multiplier goes down to the nearest of 1, 2, 4 and 8, so 7 gives 4; below 1 it
    // becomes 1.
    const std::pair<int, int> multipliers[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {99, 8}};
    for (auto [stored, shown] : multipliers)
        EXPECT_EQ (normalisedClockMultiplier (stored), shown) << stored;
}
