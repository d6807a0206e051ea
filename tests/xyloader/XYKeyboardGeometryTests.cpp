/*
 * Pins down the pixel layout of a keyboard view and the way back from an x position to a note.
 * Everything follows from one bounds rectangle: the height is cut into header strip, lanes and
 * toolbar, the width is shared among the keys, and bars, zone tabs and buttons are placed inside
 * those parts. What has no room comes back as an empty rectangle, which the tests read as not
 * shown. Most expected numbers rest on bounds 520 px wide and 140 px high, so changing kBounds
 * means working them out again.
 */
#include "support/gui/GuiTestPrinters.h"
#include "xyloader/XYKeyboardGeometry.h"

#include <gtest/gtest.h>

using namespace XYKeyboardGeometry;

namespace
{
// 520 px wide makes every white key 10 px.
const juce::Rectangle<int> kBounds (0, 0, 520, 140);

XYPatternBlock blockOver (int low, int high, int lane = 0)
{
    XYPatternBlock block;
    block.lowNote = low;
    block.highNote = high;
    block.lane = lane;
    return block;
}
} // namespace

TEST (XYKeyboardGeometry, SplitsTheHeightIntoHeaderLanesAndToolbar)
{
    struct Case
    {
        int height;
        int header, lanes, toolbar;
    };
    // The toolbar takes up to 22 px first, the lanes the next 104 and the header what is left. At
    // 140 that is 140 - 22 - 104 = 14; at 100 the lanes get 78 and the header nothing; at 10 the
    // toolbar takes it all.
    const Case cases[] = {{140, 14, 104, 22}, {126, 0, 104, 22}, {100, 0, 78, 22}, {10, 0, 0, 10}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        const auto regions = regionsFor ({0, 0, 520, c.height});
        EXPECT_EQ (regions.headerStrip.getHeight(), c.header) << c.height;
        EXPECT_EQ (regions.laneArea.getHeight(), c.lanes) << c.height;
        EXPECT_EQ (regions.toolbar.getHeight(), c.toolbar) << c.height;
        EXPECT_EQ (regions.toolbar.getBottom(), c.height) << c.height;
        EXPECT_EQ (regions.laneArea.getY(), c.header) << c.height;
        // The grid is everything above the toolbar, header strip included.
        EXPECT_EQ (regions.grid.getHeight(), c.height - c.toolbar) << c.height;
    }
}

TEST (XYKeyboardGeometry, LaysTheEightyEightKeysAcrossTheWidth)
{
    // 140 px less the 22 px toolbar.
    const float gridHeight = 118.0f;
    struct Case
    {
        int note;
        juce::Rectangle<float> key;
    };
    // The 52 white keys are 10 px each. C4 has 23 white keys before it and starts at 230. A black
    // key is 6 px wide and centred on the edge between its neighbours: C#4 lies around 240, from
    // 237 to 243.
    const Case cases[] = {
        {21, {0, 0, 10, gridHeight}},          // A0
        {22, {7, 0, 6, 0.62f * gridHeight}},   // A#0
        {60, {230, 0, 10, gridHeight}},        // C4
        {61, {237, 0, 6, 0.62f * gridHeight}}, // C#4
        {108, {510, 0, 10, gridHeight}},       // C8
    };
    for (const auto& c : cases)
    {
        const auto key = keyBoundsForNote (kBounds, c.note);
        // The key edges are floats, so they are compared with a small tolerance.
        EXPECT_NEAR (key.getX(), c.key.getX(), 1e-3) << c.note;
        EXPECT_NEAR (key.getWidth(), c.key.getWidth(), 1e-3) << c.note;
        EXPECT_NEAR (key.getHeight(), c.key.getHeight(), 1e-3) << c.note;
        EXPECT_EQ (key.getY(), 0.0f) << c.note;
    }
    // White keys are counted from note 0, seven to an octave, so the keyboard's first key has
    // index 12, not 0. An x position needs the difference: 63 - 12 = 51 puts C8 at 510.
    EXPECT_EQ (whiteKeyIndex (21), 12);
    EXPECT_EQ (whiteKeyIndex (108), 63);
    EXPECT_TRUE (keyBoundsForNote ({0, 0, 0, 140}, 60).isEmpty()) << "no width";
    EXPECT_TRUE (keyBoundsForNote ({0, 0, 520, 22}, 60).isEmpty()) << "no grid above the toolbar";
}

TEST (XYKeyboardGeometry, FindsTheKeyUnderAPoint)
{
    // Only x is given, so a black key wins over its whole width at any height. Its right edge no
    // longer belongs to it: 243 is D4. Positions off either end give the nearest end key, as 600
    // gives 108 and -5 gives 21.
    const std::vector<std::pair<int, int>> table{
        {240, 61}, // on C#4, over the edge between C4 and D4
        {236, 60}, // C4 beside the black key
        {243, 62}, // D4 just past C#4's right edge
        {0, 21},   {519, 108}, {600, 108}, {-5, 21},
    };
    for (const auto& [x, note] : table)
        EXPECT_EQ (noteAtX (kBounds, x), note) << x;

    // Offset bounds move the keyboard with them.
    EXPECT_EQ (noteAtX ({100, 30, 520, 140}, 340), 61);
}

TEST (XYKeyboardGeometry, ABarSpansItsKeysInItsLane)
{
    const auto bar = blockToRect (kBounds, blockOver (60, 71, 2));
    // Each lane is 104 / 4 = 26 px high and the bar keeps 2 px free above and below, so lane 2
    // starts at 14 + 52 and the bar is 22 px high. From C4 at 230 to the right edge of B4 at 300
    // is 70 px.
    EXPECT_EQ (bar, juce::Rectangle<float> (230, 14 + 52 + 2, 70, 22));

    EXPECT_EQ (blockToRect (kBounds, blockOver (21, 21)).getWidth(), 10.0f);
    EXPECT_EQ (blockToRect ({0, 0, 104, 140}, blockOver (21, 21)).getWidth(), 8.0f) << "a 2 px key gives 8 px";
    // From note 90 back to 40 the width would be negative; the 8 px minimum keeps the bar visible.
    EXPECT_EQ (blockToRect (kBounds, blockOver (90, 40)).getWidth(), 8.0f) << "a reversed range still shows";
    EXPECT_EQ (blockToRect (kBounds, blockOver (61, 61)).getWidth(), 8.0f) << "a black key is narrower than 8 px";
}

TEST (XYKeyboardGeometry, WideBarsCarryATypeButtonAndMidiBoxes)
{
    struct Case
    {
        float width;
        bool typeButton, combos;
    };
    // The width is rounded before it is compared: 91.4 counts as 91 and gets no type button, while
    // 91.5 counts as 92 and does. The MIDI boxes need 136 px.
    const Case cases[] = {{91, false, false}, {91.4f, false, false}, {91.5f, true, false}, {92, true, false},
                          {135, true, false}, {136, true, true},     {400, true, true}};
    for (const auto& c : cases)
    {
        const juce::Rectangle<float> bar (100, 16, c.width, 22);
        // Filled in by barComboBounds. Declared inside the loop, so a result from a wider bar
        // cannot be mistaken for this one's.
        juce::Rectangle<int> in, out;
        EXPECT_EQ (!typeButtonBounds (bar).isEmpty(), c.typeButton) << c.width;
        EXPECT_EQ (barComboBounds (bar, in, out), c.combos) << c.width;
        EXPECT_EQ (!in.isEmpty(), c.combos) << c.width;
        EXPECT_EQ (!out.isEmpty(), c.combos) << c.width;
    }

    // From the right end of a 136 px bar: 7 px, the type button, 7 px, Out, 2 px, In; the label stops 3 px before In.
    const juce::Rectangle<float> bar (100, 16, 136, 22);
    juce::Rectangle<int> in, out;
    ASSERT_TRUE (barComboBounds (bar, in, out));
    EXPECT_EQ (typeButtonBounds (bar), juce::Rectangle<int> (187, 17, 42, 20));
    // Out ends at 185, 2 px before the type button at 187; In ends at 153, 2 px before Out.
    EXPECT_EQ (out, juce::Rectangle<int> (155, 18, 30, 18));
    EXPECT_EQ (in, juce::Rectangle<int> (111, 18, 42, 18));
    // The label starts 8 px into the bar at 108 and would end 3 px before In, at 111 - 3 = 108, so
    // nothing is left for it.
    EXPECT_EQ (blockLabelBounds (bar), juce::Rectangle<int> (108, 17, 0, 20));

    EXPECT_EQ (blockLabelBounds ({100, 16, 120, 22}), juce::Rectangle<int> (108, 17, 60, 20)) << "before the type";
    // Without a type button the label keeps 8 px free at both ends: 60 - 16 = 44. In the 8 px bar
    // that would be negative, so it is held at 0.
    EXPECT_EQ (blockLabelBounds ({100, 16, 60, 22}), juce::Rectangle<int> (108, 17, 44, 20));
    EXPECT_EQ (blockLabelBounds ({100, 16, 8, 22}).getWidth(), 0);
}

TEST (XYKeyboardGeometry, TheBoxesGiveWayToTheName)
{
    // A 136 px bar: the label starts at 108, In at 111, the type button at 187.
    struct Case
    {
        int nameWidth;
        bool combos, typeButton;
        int labelWidth;
    };
    // Room is given up in steps. A 1 px name does not fit the empty label, so the boxes go and the
    // label runs to 187 - 3, which is 76 px. A 77 px name needs more, so the type button goes too
    // and the label gets 136 - 16 = 120.
    const Case cases[] = {{0, true, true, 0}, {1, false, true, 76}, {76, false, true, 76}, {77, false, false, 120}};
    const juce::Rectangle<float> bar (100, 16, 136, 22);
    for (const auto& c : cases)
    {
        juce::Rectangle<int> in, out;
        EXPECT_EQ (barComboBounds (bar, in, out, c.nameWidth), c.combos) << c.nameWidth;
        EXPECT_EQ (!typeButtonBounds (bar, c.nameWidth).isEmpty(), c.typeButton) << c.nameWidth;
        EXPECT_EQ (blockLabelBounds (bar, c.nameWidth).getWidth(), c.labelWidth) << c.nameWidth;
    }
}

TEST (XYKeyboardGeometry, ZoneTabsSitInTheHeaderStrip)
{
    // The last argument is the first note of the next zone, or -1 for none. The tab keeps 1 px
    // free above and below in the 14 px strip.
    EXPECT_EQ (zoneTabBounds (kBounds, 60, 71, -1), juce::Rectangle<int> (230, 1, 70, 12));
    // Note 65, F4, starts at 260, so 30 px remain from 230.
    EXPECT_EQ (zoneTabBounds (kBounds, 60, 71, 65), juce::Rectangle<int> (230, 1, 30, 12)) << "cut at the next zone";
    EXPECT_EQ (zoneTabBounds (kBounds, 61, 61, 62).getWidth(), 3) << "never thinner than 3 px";
    EXPECT_TRUE (zoneTabBounds ({0, 0, 520, 126}, 60, 71, -1).isEmpty()) << "no header strip";
    EXPECT_TRUE (zoneTabBounds ({0, 0, 520, 128}, 60, 71, -1).isEmpty()) << "a 2 px strip holds no tab";
}

TEST (XYKeyboardGeometry, TheToolbarMakesRoomForTheMadrigals)
{
    const juce::Rectangle<int> bounds (0, 0, 903, 140);
    const int row = 5;   // button row x
    const int top = 121; // 118 + 3
    EXPECT_EQ (toolbarButtonBounds (bounds, ToolbarButton::select, 0), juce::Rectangle<int> (row, top, 30, 16));
    // Each button starts 4 px after the one before it: 0 + 30 + 4 = 34, then 68, 148 and 228,
    // which leaves 280 for whatever follows the pools button.
    EXPECT_EQ (toolbarButtonBounds (bounds, ToolbarButton::draw, 0), juce::Rectangle<int> (row + 34, top, 30, 16));
    EXPECT_EQ (toolbarButtonBounds (bounds, ToolbarButton::matrix, 0), juce::Rectangle<int> (row + 68, top, 76, 16));
    EXPECT_EQ (toolbarButtonBounds (bounds, ToolbarButton::midiIo, 0), juce::Rectangle<int> (row + 148, top, 76, 16));
    EXPECT_EQ (toolbarButtonBounds (bounds, ToolbarButton::pools, 0), juce::Rectangle<int> (row + 228, top, 48, 16));

    struct Case
    {
        int madrigals;
        int minusOffset; // -1 absent
        int plusOffset;  // -1 absent
    };
    // With no madrigals, plus takes offset 280 and minus is absent. Otherwise minus stands there,
    // the tabs start at 280 + 24 + 4 = 308, and plus follows the last tab: 308 + 86 = 394 for one,
    // 308 + 3 * 86 = 566 for three. At four, the most there can be, plus disappears.
    const Case cases[] = {{0, -1, 280}, {1, 280, 394}, {3, 280, 566}, {4, 280, -1}};
    for (const auto& c : cases)
    {
        const auto minus = toolbarButtonBounds (bounds, ToolbarButton::madrigalMinus, c.madrigals);
        const auto plus = toolbarButtonBounds (bounds, ToolbarButton::madrigalPlus, c.madrigals);
        EXPECT_EQ (minus.isEmpty(), c.minusOffset < 0) << c.madrigals;
        EXPECT_EQ (plus.isEmpty(), c.plusOffset < 0) << c.madrigals;
        if (c.minusOffset >= 0)
        {
            EXPECT_EQ (minus, juce::Rectangle<int> (row + c.minusOffset, top, 24, 16)) << c.madrigals;
        }
        if (c.plusOffset >= 0)
        {
            EXPECT_EQ (plus, juce::Rectangle<int> (row + c.plusOffset, top, 24, 16)) << c.madrigals;
        }
        // Asks for all four tabs each time, so that tabs beyond the number of madrigals are seen
        // to be empty.
        for (int tab = 0; tab < 4; ++tab)
        {
            const auto bounds4 = madrigalTabBounds (bounds, tab, c.madrigals);
            EXPECT_EQ (bounds4.isEmpty(), tab >= c.madrigals) << c.madrigals << " tab " << tab;
            if (tab < c.madrigals)
            {
                // A step of 86 px is an 82 px tab and a 4 px gap.
                EXPECT_EQ (bounds4, juce::Rectangle<int> (row + 308 + 86 * tab, top, 82, 16));
            }
        }
    }

    // A narrow toolbar cuts the buttons at its end.
    const juce::Rectangle<int> narrow (0, 0, 200, 140);
    // The row ends 5 px before the edge, at 195. This button starts at 5 + 148 = 153, so 42 of its
    // 76 px remain; the pools button would start at 233 and gets none.
    EXPECT_EQ (toolbarButtonBounds (narrow, ToolbarButton::midiIo, 0).getWidth(), 42);
    EXPECT_EQ (toolbarButtonBounds (narrow, ToolbarButton::pools, 0).getWidth(), 0);
    EXPECT_TRUE (toolbarButtonBounds (narrow, ToolbarButton::madrigalPlus, 0).isEmpty());
}
