/*
 * Tests the XYLoader on its own, without an editor or processor. A Rig joins a loader, a recorder
 * that answers its route and pool queries and logs its callbacks as text, and a synthetic mouse. A
 * test usually changes the recorder's routes, makes the loader sync or clicks it, then compares
 * the controls and the log. The recorder never applies a choice to its routes, so a control that
 * reads them again must return to the old value. Bounds and pixels are checked against fixed
 * numbers, which hold only for the size each test sets.
 */
#include "controls/LitColours.h"
#include "controls/XYLoaderLookAndFeels.h"
#include "support/ArrangedPreset.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYKeyboardGeometry.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The MIDI routing views of the XY Loader at the window's size (903 x 140): the MIDI I/O rows, the bars' boxes, the
// view switching, and the two looks they wear. The routes come from a recorder standing in for the window.
namespace
{
using Route = XYLoader::PatternIoRoute;

// The window's side: the routes and pools it reports, and every choice handed to it.
struct RoutingRecorder
{
    // Handed out as they stand on each fetch. A test edits them in place, and the loader sees the
    // change at its next sync.
    std::vector<Route> routes;
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools = makeDefaultMidiPoolStates();
    // One short text per callback in the order fired, such as "in 1 1000 2" for block 1, code
    // 1000, source 2, or "out 0 5" for block 0, channel 5.
    std::vector<juce::String> events;
    int routeFetches = 0;

    // The callbacks capture this, so the recorder must not be copied or moved to another address
    // once attached.
    void attach (XYLoader& loader)
    {
        loader.getPatternIoRoutes = [this]
        {
            ++routeFetches;
            return routes;
        };
        loader.getMidiPoolStates = [this] { return pools; };
        loader.onSetPatternMidiIn = [this] (int block, int code, int source)
        { events.push_back ("in " + juce::String (block) + " " + juce::String (code) + " " + juce::String (source)); };
        loader.onSetPatternMidiOut = [this] (int block, int code)
        { events.push_back ("out " + juce::String (block) + " " + juce::String (code)); };
        // Both slots take the same kind of callback and log the same word, so a test can't tell
        // from the log which one fired.
        for (auto* slot : {&loader.onStateChanged, &loader.onZoneBehavioursChanged})
            *slot = [this] { events.push_back ("state"); };
        loader.onBlockRangeChanged = [this] (int, int, int) { events.push_back ("range"); };
        loader.onBlockDeleted = [this] (int) { events.push_back ("deleted"); };
    }
};

// Low, Lead and High as the window reports them: MIDI In all, MIDI Out 1, 2 and 3, in shuffled order.
std::vector<Route> arrangedRoutes()
{
    // The values in a route are block index, block id, name, MIDI In code, source index and MIDI
    // Out code. Because of the shuffle, routes[0] is High, routes[1] is Low and routes[2] is Lead;
    // the tests edit them by these positions.
    return {{2, 9201, "High", 0, -1, 3}, {0, 9001, "Low", 0, -1, 1}, {1, 9101, "Lead", 0, -1, 2}};
}

// The order of the members matters: the mouse is built from *loader, so the loader must be
// declared, and thus created, before it.
struct Rig
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    RoutingRecorder recorder;
    SyntheticMouse mouse{*loader};

    // The recorder is filled and attached before the preset is loaded, so queries made while
    // loading already get these routes. The second pool is fed by block id 9001, which is Low.
    // Events are cleared last, so a test's log starts empty whatever loading and sizing reported.
    explicit Rig (const DeviceState& preset, std::vector<Route> routes = arrangedRoutes())
    {
        recorder.routes = std::move (routes);
        recorder.pools[1].patternSourceBlockIds = {9001};
        recorder.attach (*loader);
        loader->rebuildFromPreset (preset);
        loader->setSize (903, 140);
        recorder.events.clear();
    }

    XYLoader& xy() { return *loader; }

    // The row showing a block, or null.
    XYLoader::IoRowControls* rowOf (int blockIndex)
    {
        for (auto& row : loader->ioRows)
            if (row.blockIndex == blockIndex)
                return &row;
        return nullptr;
    }

    void click (juce::Rectangle<int> button) { mouse.click (button.getCentre().toFloat()); }
};

// Makes blocks of one note each, side by side from note 21 and spread over four lanes. Block 12,
// for instance, has id 5012, note 33 and lane 0. No two share a note, so no zones of overlap
// arise.
std::unique_ptr<DeviceState> blocksOver (int count)
{
    auto preset = std::make_unique<DeviceState>();
    for (int i = 0; i < count; ++i)
    {
        PatternState block;
        block.blockId = 5000 + (std::uint64_t) i;
        block.noteMin = 21 + i;
        block.noteMax = 21 + i;
        block.laneIndex = i % 4;
        preset->blocks.push_back (block);
    }
    return preset;
}

// Names count from one, so the block at index 8 is "P9". The routes all have MIDI In 0 and MIDI
// Out 1, and they carry the preset's own block ids.
std::vector<Route> routesFor (const DeviceState& preset)
{
    std::vector<Route> routes;
    for (int i = 0; i < (int) preset.blocks.size(); ++i)
        routes.push_back ({i, preset.blocks[(size_t) i].blockId, "P" + juce::String (i + 1), 0, -1, 1});
    return routes;
}

std::vector<int> itemIds (const juce::ComboBox& box)
{
    std::vector<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));
    return ids;
}

bool offers (const juce::ComboBox& box, int id)
{
    const auto ids = itemIds (box);
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// Goes by the labels alone; a row whose label has not been made yet counts as hidden.
int visibleRowCount (XYLoader& loader)
{
    int count = 0;
    for (auto& row : loader.ioRows)
        count += row.rowLabel != nullptr && row.rowLabel->isVisible() ? 1 : 0;
    return count;
}

// Only the MIDI In box is checked for null: a pair is taken to have both boxes or neither.
bool anyBarBoxVisible (XYLoader& loader)
{
    for (auto& pair : loader.patternBubbleIo)
        if (pair.midiInBox != nullptr && (pair.midiInBox->isVisible() || pair.midiOutBox->isVisible()))
            return true;
    return false;
}
} // namespace

//======================================================================================================================
// The looks.

TEST (XYLoaderRoutingLooks, TheComboIsAPlainBoxInItsOwnColourAndTheHitButtonPaintsNothing)
{
    juce::ComboBox box;
    box.setLookAndFeel (&noArrowComboLF());
    box.addItem ("1", 1);
    // The font is 12 at heights 20 and 30, but 9.3 at 15, which is 0.62 of the height. The low box
    // is the size used in the I/O rows.
    for (const auto& [height, font] : std::vector<std::pair<int, float>>{{20, 12.0f}, {15, 9.3f}, {30, 12.0f}})
    {
        box.setSize (82, height);
        EXPECT_NEAR (noArrowComboLF().getComboBoxFont (box).getHeight(), font, 0.001f) << height;
    }

    box.setSize (82, 15);
    // Two different fills show that the colour comes from the box and not from the look.
    for (const auto fill : {juce::Colour (0xff252a2d), juce::Colour (0xff7a2030)})
    {
        box.setColour (juce::ComboBox::backgroundColourId, fill);
        const auto image = renderComponent (box);
        // The whole box but its rounded corners is the fill: no outline along the edges, no arrow at the right end.
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{1, 7}, {80, 7}, {72, 4}, {76, 11}, {41, 0}, {41, 14}})
            EXPECT_TRUE (coloursClose (pixelAt (image, x, y), fill)) << x << "," << y;
        // The corner pixel must be partly see-through, which tells a rounded corner from a square
        // one.
        EXPECT_LT (pixelAt (image, 0, 0).getAlpha(), 200);
    }

    juce::TextButton hit ("Menu");
    hit.setLookAndFeel (&matrixLaneMenuHitLF());
    hit.setTooltip ("Lane menu");
    hit.setSize (60, 18);
    // Not one pixel may have any alpha, so whatever lies beneath the button stays visible. The
    // checks after it show that it still takes clicks and has its tooltip.
    EXPECT_EQ (countPixelsMatching (renderComponent (hit), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
    int clicks = 0;
    hit.onClick = [&clicks] { ++clicks; };
    hit.triggerClick();
    pumpMessages (10);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (hit.getTooltip(), "Lane menu");
    EXPECT_TRUE (hit.hitTest (30, 9));

    // JUCE expects no component to refer to a LookAndFeel that is being destroyed, so both let go
    // of the shared looks here.
    box.setLookAndFeel (nullptr);
    hit.setLookAndFeel (nullptr);
}

//======================================================================================================================
// The MIDI I/O rows.

TEST (XYLoaderIoView, RowsSelectTheStoredRouteAndOfferEveryOtherPattern)
{
    // The code and source are what the route stores; the item and text are what the box must then
    // show.
    struct Case
    {
        int code, source, item;
        const char* text;
    };
    // The item ids fall into ranges. Channel 5 is 100 + 5 = 105, pool code 1103 is 2003, and a
    // pattern source is 1000 plus its index. Source 9 gives 1009 though no such block exists, and
    // source -1 gives 999; both read as missing. A code that fits no range, such as 42, shows as
    // "All".
    const Case cases[] = {{-1, -1, 1, "Off"},
                          {0, -1, 2, "All"},
                          {17, -1, 3, "Global Matrix"},
                          {5, -1, 105, "5"},
                          {1103, -1, 2003, "Pool 4"},
                          {1000, 1, 1001, "Lead"},
                          {1000, 9, 1009, "Missing Pattern"},
                          {1000, -1, 999, "Missing Pattern"},
                          {42, -1, 2, "All"}};
    auto preset = velmo::test::makeArrangedPreset();
    Rig rig (*preset);
    for (const auto& c : cases)
    {
        auto routes = arrangedRoutes();
        routes[0].midiInCode = c.code; // High
        routes[0].internalMidiSource = c.source;
        rig.recorder.routes = routes;
        // The view is never opened in this test: a sync fills the rows even while they are hidden.
        rig.xy().syncIoControls();
        auto* high = rig.rowOf (2);
        ASSERT_NE (high, nullptr);
        EXPECT_EQ (high->midiInBox->getSelectedId(), c.item) << c.code << " from " << c.source;
        EXPECT_EQ (high->midiInBox->getText(), c.text) << c.code << " from " << c.source;
        // "Missing Pattern" is appended only for a source no listed pattern has.
        const auto ids = itemIds (*high->midiInBox);
        // The same box is synced for case after case, so this also fails if items from an earlier
        // sync pile up.
        EXPECT_EQ (std::count (ids.begin(), ids.end(), c.item), 1);
    }
    EXPECT_TRUE (rig.recorder.events.empty()) << "a sync fires no callback";

    // Rows follow the block index, not the order reported; each lists the others but never itself.
    EXPECT_EQ (rig.xy().ioRows[0].blockIndex, 0);
    EXPECT_EQ (rig.xy().ioRows[1].blockIndex, 1);
    EXPECT_EQ (rig.xy().ioRows[2].blockIndex, 2);
    EXPECT_EQ (rig.xy().ioRows[3].blockIndex, -1);
    auto& low = *rig.rowOf (0);
    EXPECT_EQ (low.rowLabel->getText(), "Low");
    // Low has index 0, so its own item would be 1000 + 0.
    EXPECT_FALSE (offers (*low.midiInBox, 1000));
    EXPECT_TRUE (offers (*low.midiInBox, 1001));
    EXPECT_TRUE (offers (*low.midiInBox, 1002));

    // MIDI Out: 1..16 as stored, anything else "None".
    for (const auto& [code, item] : std::vector<std::pair<int, int>>{{7, 7}, {18, 18}, {0, 18}})
    {
        auto routes = arrangedRoutes();
        routes[1].midiOutCode = code; // Low
        rig.recorder.routes = routes;
        rig.xy().syncIoControls();
        EXPECT_EQ (rig.rowOf (0)->midiOutBox->getSelectedId(), item) << code;
    }
    // The last pass stored 0, which is no output channel, so the box shows item 18.
    EXPECT_EQ (rig.rowOf (0)->midiOutBox->getText(), "None");
}

TEST (XYLoaderIoView, NamesFallBackAndMadrigalMembersGetNoRowAndAreNotOffered)
{
    auto preset = velmo::test::makeArrangedPreset();
    // Members are named by block id, not by index: 9101 is the id that Lead has in the routes.
    MadrigalState madrigal;
    madrigal.madrigalId = 77;
    madrigal.memberBlockIds = {9101}; // Lead
    preset->madrigals.push_back (madrigal);
    auto routes = arrangedRoutes();
    routes[0].displayName = {}; // High
    Rig rig (*preset, routes);
    // An empty pool name must fall back to its number: index 2 is read as "Pool 3" further down.
    rig.recorder.pools[2].name = {};
    rig.xy().syncIoControls();

    // One madrigal: its row first, the patterns in the right column.
    auto& rows = rig.xy().ioRows;
    EXPECT_EQ (rows[0].madrigalIndex, 0);
    EXPECT_EQ (rows[0].rowLabel->getText(), "Madrigal 1");
    EXPECT_EQ (rows[0].rowLabel->getTooltip(), "Madrigal 1 shared MIDI routing");
    // Slots 0 to 3 are the left column and 4 to 7 the right. One madrigal takes slot 0, so the
    // patterns start at slot 4 rather than at slot 1.
    EXPECT_EQ (rows[4].blockIndex, 0);
    EXPECT_EQ (rows[5].blockIndex, 2);
    EXPECT_EQ (rows[6].blockIndex, -1);
    EXPECT_EQ (rig.rowOf (1), nullptr);
    // The fallback name counts from one by block index, not by slot or by position in the report:
    // High has index 2, hence "Pattern 3".
    EXPECT_EQ (rows[5].rowLabel->getText(), "Pattern 3");

    auto& low = *rows[4].midiInBox;
    EXPECT_FALSE (offers (low, 1001)) << "a madrigal member is not a source";
    EXPECT_TRUE (offers (low, 1002));
    EXPECT_EQ (low.getItemText (low.indexOfItemId (1002)), "Pattern 3");
    EXPECT_EQ (low.getItemText (low.indexOfItemId (2002)), "Pool 3");
    EXPECT_EQ (rows[4].midiInBox->getTooltip(), "MIDI In");
    EXPECT_EQ (rows[4].midiOutBox->getTooltip(), "MIDI Out");
}

TEST (XYLoaderIoView, ChoicesReachTheWindowAndTheRowsReadTheRoutesAgain)
{
    auto preset = velmo::test::makeArrangedPreset();
    auto routes = arrangedRoutes();
    routes[2].midiInCode = 7; // Lead hears channel 7, so every choice below is a change
    Rig rig (*preset, routes);
    rig.xy().toggleIoView();
    auto& lead = *rig.rowOf (1);

    struct Case
    {
        int item;
        const char* event;
    };
    // Choices are split back into code and source: 116 becomes channel 16, 2007 becomes pool code
    // 1107, and 1002 becomes code 1000 with source 2. Outside pattern sources the source is -1.
    // Item 1000 is a true choice of block 0, not an empty one.
    for (const auto& c : {Case{1, "in 1 -1 -1"}, Case{2, "in 1 0 -1"}, Case{3, "in 1 17 -1"}, Case{116, "in 1 16 -1"},
                          Case{2007, "in 1 1107 -1"}, Case{1002, "in 1 1000 2"}, Case{1000, "in 1 1000 0"}})
    {
        rig.recorder.events.clear();
        // Taken before the choice, so the later check sees only fetches the choice itself caused.
        const int fetches = rig.recorder.routeFetches;
        lead.midiInBox->setSelectedId (c.item, juce::sendNotificationSync);
        ASSERT_EQ (rig.recorder.events.size(), 1u) << c.item;
        EXPECT_EQ (rig.recorder.events[0], c.event);
        EXPECT_GT (rig.recorder.routeFetches, fetches) << "the rows read the routes again";
        // The window stored nothing, so the row shows the old route again.
        EXPECT_EQ (lead.midiInBox->getSelectedId(), 107);
    }

    rig.recorder.events.clear();
    // MIDI Out needs no translation: item 18, "None", is passed on as 18.
    lead.midiOutBox->setSelectedId (18, juce::sendNotificationSync);
    lead.midiOutBox->setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (rig.recorder.events, (std::vector<juce::String>{"out 1 18", "out 1 9"}));

    // Neither a sync nor a page turn nor a view switch reports anything.
    rig.recorder.events.clear();
    // Set behind the loader's back, as if the window had changed the route. The refresh must show
    // it as item 2001 without reporting it as a user's choice.
    rig.recorder.routes[2].midiInCode = 1101;
    rig.xy().refreshIoRoutingControls();
    rig.xy().toggleMidiPoolView();
    rig.xy().toggleIoView();
    EXPECT_EQ (lead.midiInBox->getSelectedId(), 2001);
    EXPECT_TRUE (rig.recorder.events.empty());
}

TEST (XYLoaderIoView, PagesTurnSurviveClosingAndFallBackWhenBlocksGo)
{
    // Thirteen blocks at eight rows a page give two pages, with eight rows and then five.
    auto preset = blocksOver (13);
    Rig rig (*preset, routesFor (*preset));
    auto& xy = rig.xy();
    rig.click (xy.getIoButtonBounds());
    ASSERT_TRUE (xy.ioViewShown);
    EXPECT_EQ (xy.getIoPageCount(), 2);
    EXPECT_EQ (xy.ioPageLabel->getText(), "Page 1");
    EXPECT_FALSE (xy.ioPrevPageButton->isEnabled());
    EXPECT_EQ (visibleRowCount (xy), 8);

    // The click is only posted, so the messages must be pumped before the page index is read.
    xy.ioNextPageButton->triggerClick();
    pumpMessages (10);
    EXPECT_EQ (xy.ioPageIndex, 1);
    EXPECT_EQ (xy.ioPageLabel->getText(), "Page 2");
    EXPECT_FALSE (xy.ioNextPageButton->isEnabled());
    EXPECT_EQ (visibleRowCount (xy), 5);
    EXPECT_EQ (xy.ioRows[0].rowLabel->getText(), "P9");

    // Closed and opened again, the view is still on page 2.
    rig.click (xy.getIoButtonBounds());
    EXPECT_FALSE (xy.ioPrevPageButton->isVisible());
    EXPECT_EQ (visibleRowCount (xy), 0);
    rig.click (xy.getIoButtonBounds());
    EXPECT_EQ (xy.ioPageIndex, 1);
    EXPECT_EQ (xy.ioRows[0].rowLabel->getText(), "P9");

    // Down to eight blocks: page 2 is gone and the view shows the last page.
    rig.recorder.routes = routesFor (*blocksOver (8));
    // Deleting index 8 moves the next block into its place, so five rounds remove indices 8 to 12
    // and leave eight. The routes are cut down beforehand, so the syncs during the deletes already
    // see the short list.
    for (int i = 0; i < 5; ++i)
        xy.deleteBlock (8, false);
    EXPECT_EQ (xy.ioPageIndex, 0);
    EXPECT_EQ (xy.ioPageLabel->getText(), "Page 1");
    EXPECT_EQ (visibleRowCount (xy), 8);

    // Page 1 is the lower end: even a triggered press must not take the index below 0.
    xy.ioPrevPageButton->triggerClick();
    pumpMessages (10);
    EXPECT_EQ (xy.ioPageIndex, 0);
}

TEST (XYLoaderIoView, TheRowsAndPageControlsSitOnTheirGrid)
{
    auto preset = blocksOver (8);
    Rig rig (*preset, routesFor (*preset));
    auto& xy = rig.xy();
    xy.toggleIoView();
    // The grid numbers below start from this area: a strip of 14 px on top, then the lanes down to
    // y 118.
    ASSERT_EQ (xy.getLaneAreaBounds(), juce::Rectangle<int> (0, 14, 903, 104));

    // The label ends at 14 + 253 = 267, and 4 px gaps put the boxes at 271 and 357. The last one
    // ends at 439, 5 px inside the card's right edge at 444.
    EXPECT_EQ (xy.ioRows[0].rowLabel->getBounds(), juce::Rectangle<int> (14, 21, 253, 15));
    EXPECT_EQ (xy.ioRows[0].midiInBox->getBounds(), juce::Rectangle<int> (271, 21, 82, 15));
    EXPECT_EQ (xy.ioRows[0].midiOutBox->getBounds(), juce::Rectangle<int> (357, 21, 82, 15));
    // Rows are 24 px apart, a 19 px card and a 5 px gap, so the fourth starts at 93.
    EXPECT_EQ (xy.ioRows[3].rowLabel->getY(), 21 + 3 * 24);
    EXPECT_EQ (xy.ioRows[4].rowLabel->getPosition(), juce::Point<int> (463, 21));
    // The page buttons take the strip's height less a pixel above and below, so they are big enough to hit.
    EXPECT_EQ (xy.ioPrevPageButton->getBounds(), juce::Rectangle<int> (8, 1, 24, 12));
    EXPECT_EQ (xy.ioNextPageButton->getBounds(), juce::Rectangle<int> (35, 1, 24, 12));
    EXPECT_EQ (xy.ioPageLabel->getX(), 65);
    EXPECT_GE (xy.ioPageLabel->getWidth(), 72) << "room for \"Page 8 (4/4)\" on a low view";

    // Card 0 covers (9, 19, 435, 19): its fill inside, the view's fill outside.
    OnScreen screen (xy, 903, 140);
    pumpMessages (20);
    const auto image = renderComponent (xy);
    const juce::Colour card (0xff202225), view (0xff161717);
    // The samples avoid the controls: x 11 is left of the label and x 441 right of the last box,
    // both inside the card's 9 to 444. The points at 7 and 446 fall just outside it. At y 41 the
    // sample lies between the first card's end at 38 and the next one's start at 43.
    EXPECT_TRUE (coloursClose (pixelAt (image, 11, 35), card));
    EXPECT_TRUE (coloursClose (pixelAt (image, 441, 35), card));
    EXPECT_TRUE (coloursClose (pixelAt (image, 7, 30), view));
    EXPECT_TRUE (coloursClose (pixelAt (image, 446, 30), view));
    EXPECT_TRUE (coloursClose (pixelAt (image, 20, 41), view)) << "a 5 px gap between cards";
}

//======================================================================================================================
// The bars' boxes.

TEST (XYLoaderBarBoxes, WideBarsWithARouteCarryThemDimmedWhenSwitchedOff)
{
    auto preset = velmo::test::makeArrangedPreset();
    preset->blocks[1].active = false; // Lead
    auto routes = arrangedRoutes();
    routes.erase (routes.begin()); // no route for High
    Rig rig (*preset, routes);
    auto& xy = rig.xy();
    ASSERT_EQ (xy.patternBubbleIo.size(), 3u);

    for (int i : {0, 1})
    {
        auto& pair = xy.patternBubbleIo[(size_t) i];
        juce::Rectangle<int> in, out;
        // The bounds call also answers whether the bar has room, so a bar too narrow here would
        // stop the test before its boxes are read.
        ASSERT_TRUE (xy.getPatternBubbleIoBounds (xy.blocks[(size_t) i], in, out));
        ASSERT_NE (pair.midiInBox, nullptr);
        EXPECT_TRUE (pair.midiInBox->isVisible() && pair.midiOutBox->isVisible()) << i;
        EXPECT_EQ (pair.midiInBox->getBounds(), in);
        EXPECT_EQ (pair.midiOutBox->getBounds(), out);
        EXPECT_EQ (pair.midiInBox->getTooltip(), "MIDI In");
        // Lead was switched off above, so its text is fainter. The tolerance of 0.01 allows for
        // alpha being kept in 8 bits.
        const float alpha = i == 1 ? 0.6f : 0.9f;
        EXPECT_NEAR (pair.midiInBox->findColour (juce::ComboBox::textColourId).getFloatAlpha(), alpha, 0.01f);
        EXPECT_NEAR (pair.midiOutBox->findColour (juce::ComboBox::textColourId).getFloatAlpha(), alpha, 0.01f);
        // A clear background lets the bar's own colour show through the box.
        EXPECT_EQ (pair.midiInBox->findColour (juce::ComboBox::backgroundColourId).getAlpha(), 0);
    }
    EXPECT_EQ (xy.patternBubbleIo[0].midiOutBox->getText(), "1");
    EXPECT_EQ (xy.patternBubbleIo[1].midiOutBox->getText(), "2");
    EXPECT_EQ (xy.patternBubbleIo[0].midiInBox->getText(), "All");
    EXPECT_FALSE (offers (*xy.patternBubbleIo[0].midiInBox, 1000));
    auto& high = xy.patternBubbleIo[2];
    EXPECT_TRUE (high.midiInBox == nullptr || !high.midiInBox->isVisible()) << "no route, no boxes";

    // Their choices reach the window like a row's.
    xy.patternBubbleIo[0].midiInBox->setSelectedId (2001, juce::sendNotificationSync);
    xy.patternBubbleIo[0].midiOutBox->setSelectedId (5, juce::sendNotificationSync);
    // In this Rig Low feeds the second pool, so this input would loop, yet the loader reports it
    // all the same. Refusing it is left to whoever receives the callback.
    EXPECT_EQ (rig.recorder.events, (std::vector<juce::String>{"in 0 1101 -1", "out 0 5"}));
}

TEST (XYLoaderBarBoxes, ABarNeeds136PixelsAndItsNamesRoomAndWideningShowsThemAtTheNextLayout)
{
    auto preset = std::make_unique<DeviceState>();
    PatternState block;
    block.blockId = 42;
    block.noteMin = 60;
    block.noteMax = 72;
    preset->blocks.push_back (block);
    Rig rig (*preset, {{0, 42, "Solo", 0, -1, 1}});
    auto& xy = rig.xy();

    // The loader widths at which the bar is 1 px short of and just wide enough for its boxes after its name: 136 px
    // and the room the name needs, for the name comes first.
    const int name = xy.barNameWidth (xy.blocks[0]);
    ASSERT_GT (name, 40) << "\"New Pattern 1\"";
    // Tries loader widths upwards and returns the first that gives exactly this bar width after
    // rounding, or -1 if none does. The loader is left at the last width tried, so callers set the
    // size again afterwards.
    const auto widthGiving = [&xy] (int barWidth)
    {
        for (int width = 300; width < 2000; ++width)
        {
            xy.setSize (width, 140);
            if (XYKeyboardGeometry::roundedBlockWidth (xy.blockToRect (xy.blocks[0])) == barWidth)
                return width;
        }
        return -1;
    };
    // One pixel decides: 135 plus the name's width is too narrow, 136 plus the name's width is
    // enough.
    const int narrow = widthGiving (135 + name);
    const int wide = widthGiving (136 + name);
    ASSERT_GT (narrow, 0);
    ASSERT_GT (wide, 0);

    xy.setSize (narrow, 140);
    auto& pair = xy.patternBubbleIo[0];
    EXPECT_TRUE (pair.midiInBox == nullptr || !pair.midiInBox->isVisible());
    xy.setSize (wide, 140);
    ASSERT_NE (pair.midiInBox, nullptr);
    EXPECT_TRUE (pair.midiInBox->isVisible());
    EXPECT_EQ (pair.midiInBox->getText(), "All");
    EXPECT_EQ (pair.midiOutBox->getText(), "1");

    // Narrowed by a drag of its high edge, the boxes go at once; widened again, they come back.
    xy.setSize (1400, 140);
    ASSERT_TRUE (pair.midiInBox->isVisible());
    const auto bar = xy.blockToRect (xy.blocks[0]);
    // The press lands 2 px inside the right edge to catch the edge and not the body. Dropping it
    // on the middle of key 62 cuts the range from 60 to 72 down to 60 to 62.
    rig.mouse.dragFromTo ({bar.getRight() - 2.0f, bar.getCentreY()},
                          {xy.keyBoundsForNote (62).getCentreX(), bar.getCentreY()});
    EXPECT_EQ (xy.blocks[0].highNote, 62);
    EXPECT_FALSE (pair.midiInBox->isVisible());
    // The bar has shrunk, so its edge has to be measured again before it can be grabbed.
    const auto shorter = xy.blockToRect (xy.blocks[0]);
    rig.mouse.dragFromTo ({shorter.getRight() - 2.0f, shorter.getCentreY()},
                          {xy.keyBoundsForNote (72).getCentreX(), shorter.getCentreY()});
    EXPECT_EQ (xy.blocks[0].highNote, 72);
    EXPECT_TRUE (pair.midiInBox->isVisible());
}

//======================================================================================================================
// Switching views.

TEST (XYLoaderViewSwitching, OneViewAtATimeAndToolsReturnToTheLanes)
{
    auto preset = velmo::test::makeArrangedPreset();
    Rig rig (*preset);
    auto& xy = rig.xy();
    OnScreen screen (xy, 903, 140);

    // The order is relied on twice: these values index the button array in press, and the first
    // three also index the flags array in the loop below.
    enum Click
    {
        io,
        pools,
        matrix,
        select,
        draw
    };
    const auto press = [&] (Click c)
    {
        const juce::Rectangle<int> buttons[] = {xy.getIoButtonBounds(), xy.getMidiPoolButtonBounds(),
                                                xy.getMultiPatternButtonBounds(), xy.getSelectButtonBounds(),
                                                xy.getDrawButtonBounds()};
        rig.click (buttons[c]);
    };
    struct Sequence
    {
        std::vector<Click> clicks;
        int shown; // -1 lanes, else io, pools or matrix
    };
    // Pressing an open view's own button closes it, pressing another view's button replaces it,
    // and a tool button closes any of them. In the last sequence the fourth press opens I/O again
    // and the fifth closes it, which leaves the lanes.
    const Sequence sequences[] = {
        {{io}, io},
        {{io, io}, -1},
        {{pools}, pools},
        {{pools, io}, io},
        {{io, pools}, pools},
        {{matrix}, matrix},
        {{matrix, matrix}, -1},
        {{matrix, io}, io},
        {{io, matrix}, matrix},
        {{pools, matrix, pools}, pools},
        {{io, select}, -1},
        {{pools, draw}, -1},
        {{matrix, select}, -1},
        {{io, pools, matrix, io, io}, -1},
    };

    const juce::Colour lit = LitColours::toolbarBlue;
    for (const auto& sequence : sequences)
    {
        // Choosing a tool returns to the lanes, so each sequence starts from the same state
        // whatever the one before left open.
        xy.setToolMode (XYLoader::ToolMode::Select);
        for (const auto c : sequence.clicks)
            press (c);
        const bool flags[] = {xy.ioViewShown, xy.poolViewShown, xy.modMatrixViewShown};
        // No button pressed here opens the madrigal view, but it is counted too, so it can't be
        // open unnoticed beside another.
        const int set = (int) flags[0] + (int) flags[1] + (int) flags[2] + (int) xy.madrigalViewShown;
        EXPECT_EQ (set, sequence.shown < 0 ? 0 : 1) << &sequence - sequences;
        for (int view = 0; view < 3; ++view)
            EXPECT_EQ (flags[view], view == sequence.shown) << &sequence - sequences << " view " << view;

        // The lit buttons say the same; no zone tab and no bar box shows over a view.
        const auto image = renderComponent (xy);
        // Samples 2 px in from the button's top left corner, with a tolerance of 10 for small
        // differences in the painted blue.
        const auto isLit = [&] (juce::Rectangle<int> button)
        { return coloursClose (pixelAt (image, button.getX() + 2, button.getY() + 2), lit, 10); };
        EXPECT_EQ (isLit (xy.getIoButtonBounds()), sequence.shown == io) << &sequence - sequences;
        EXPECT_EQ (isLit (xy.getMidiPoolButtonBounds()), sequence.shown == pools) << &sequence - sequences;
        EXPECT_EQ (isLit (xy.getMultiPatternButtonBounds()), sequence.shown == matrix) << &sequence - sequences;
        EXPECT_EQ (isLit (xy.getSelectButtonBounds()) || isLit (xy.getDrawButtonBounds()), sequence.shown < 0);
        EXPECT_EQ (visibleRowCount (xy), sequence.shown == io ? 3 : 0) << &sequence - sequences;
        EXPECT_EQ (anyBarBoxVisible (xy), sequence.shown < 0) << &sequence - sequences;
        ASSERT_EQ (xy.multiPatternTabs.size(), 1u) << "Lead and High share 72..84";
        EXPECT_EQ (xy.multiPatternTabs[0]->isVisible(), sequence.shown < 0) << &sequence - sequences;
        for (auto* child : xy.getChildren())
        {
            // These controls may lie over the header strip while a view is open. Any other visible
            // child there is taken for a leftover zone tab.
            const bool pageControl = child == xy.ioPrevPageButton.get() || child == xy.ioNextPageButton.get() ||
                                     child == xy.ioPageLabel.get() || child == &xy.getGlobalMatrixLanes();
            if (child->isVisible() && !pageControl && sequence.shown >= 0)
            {
                EXPECT_FALSE (child->getBounds().intersects (xy.getHeaderStripBounds()))
                    << "a zone tab over a view, sequence " << &sequence - sequences;
            }
        }
    }
}

TEST (XYLoaderViewSwitching, MatrixOpensThenClosesAndRebuildsTheZonesEachTime)
{
    auto preset = velmo::test::makeArrangedPreset();
    Rig rig (*preset);
    auto& xy = rig.xy();
    // The same button is pressed twice, first to open the matrix and then to close it. The regions
    // are emptied before each press, so one found afterwards must come from a rebuild in that
    // press.
    for (const bool opens : {true, false})
    {
        xy.multiPatternRegions.clear(); // stale: the next rebuild finds Lead and High's zone again
        rig.click (xy.getMultiPatternButtonBounds());
        EXPECT_EQ (xy.modMatrixViewShown, opens);
        EXPECT_EQ (xy.modMatrixSection, 0);
        ASSERT_EQ (xy.multiPatternRegions.size(), 1u) << opens;
        EXPECT_EQ (xy.multiPatternRegions[0].startNote, 72);
    }
    EXPECT_FALSE (xy.ioViewShown || xy.poolViewShown || xy.madrigalViewShown);
}

TEST (XYLoaderViewSwitching, APressOnTheLanesUnderAViewChangesNoBlock)
{
    auto preset = velmo::test::makeArrangedPreset();
    Rig rig (*preset);
    auto& xy = rig.xy();
    // A copy, not a reference, so that it keeps the ranges and lanes from before the presses.
    const auto before = xy.blocks;
    for (const auto open : {&XYLoader::toggleIoView, &XYLoader::toggleMidiPoolView, &XYLoader::toggleGlobalMatrixView})
    {
        (xy.*open)();
        // The bar's place is still worked out while a view covers it, so the drag starts exactly
        // where Low would be grabbed in the lanes. It goes far enough, 120 px across and 30 down,
        // to shift notes or lane if the press got through.
        const auto low = xy.blockToRect (xy.blocks[0]);
        rig.mouse.dragFromTo (low.getCentre(), low.getCentre().translated (120.0f, 30.0f));
        // Height 60 is inside the lane area, which runs from 14 to 118 at this size.
        rig.mouse.click (xy.keyBoundsForNote (100).getCentre().withY (60.0f));
        ASSERT_EQ (xy.blocks.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (xy.blocks[i].lowNote, before[i].lowNote);
            EXPECT_EQ (xy.blocks[i].highNote, before[i].highNote);
            EXPECT_EQ (xy.blocks[i].lane, before[i].lane);
        }
        EXPECT_TRUE (rig.recorder.events.empty());
        // Picking a tool closes the view, so the next toggle opens its own view from the lanes.
        // Clearing the log then drops whatever the switch reported.
        xy.setToolMode (XYLoader::ToolMode::Draw);
        rig.recorder.events.clear();
    }
}
