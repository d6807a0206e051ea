/*
 * Drives a real XYLoader through its Global Matrix view and checks both what the controls show and
 * what the sync writes back. A test builds a DeviceState with presetOf and the row builders, and
 * Rig loads it into a loader and opens the view. From there the test reads the eight lanes, the
 * stored rows or a rendered image. The 64 rows are shown eight at a time, so lane L of bank B
 * stands for row B * 8 + L. Code that edits blocks, rows or bankIndex directly must call
 * syncModMatrixControls before it reads the lanes, and clicks made with triggerClick need
 * pumpMessages first.
 */
#include "controls/XYLoaderLookAndFeels.h"
#include "modulation/MatrixPort.h"
#include "persistence/PresetSerializer.h"
#include "support/MatrixPortsForBlocks.h"
#include "support/RandomMatrixRows.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/Screenshots.h"
#include "support/gui/ShownText.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Global Matrix view of the XY Loader: its eight lanes, the bank paging, the layout at the card sizes, the pattern
// references that follow their blocks, and the rendered page.
namespace
{
// Stands in for the owner of the loader: it answers requests for ports from the loader's current
// blocks and counts both callbacks. The tests use the counts to prove how often a sync asks for
// ports and announces a change.
struct PortsProvider
{
    int calls = 0;
    int changes = 0;

    void attach (XYLoader& loader)
    {
        // Both lambdas keep the address of this provider, and this one also keeps the loader's, so
        // neither object may move or go away while the loader can still call them. Reading
        // loader.blocks at call time means that later edits to the blocks reach the ports without
        // attaching again.
        loader.getMatrixPorts = [this, &loader]
        {
            ++calls;
            auto ports = matrixPortsForBlocks (loader.blocks);
            // Gives every block the same internal CC lane, at index 2, whatever its pattern holds.
            for (auto& port : ports)
                port.internalCcLanes[2] = true;
            return ports;
        };
        loader.onGlobalMatrixChanged = [this] { ++changes; };
    }
};

// A block's index is its place in the list, while its id is the number given. With {9, "Lead"}
// first and {5, "Bass"} second, Bass has index 1 and id 5. The ids differ from the indexes on
// purpose in most tests, so that mixing them up shows.
std::unique_ptr<DeviceState> presetOf (std::initializer_list<std::tuple<std::uint64_t, const char*, int, int>> blocks)
{
    auto preset = std::make_unique<DeviceState>();
    for (const auto& [id, name, low, high] : blocks)
    {
        PatternState block;
        block.blockId = id;
        block.blockName = name;
        block.name = name;
        block.noteMin = low;
        block.noteMax = high;
        preset->blocks.push_back (block);
    }
    return preset;
}

// Owns the loader and its provider together and leaves the constructor with the view open and
// synced. Keep a Rig where it was built: the provider's callbacks hold the address of its ports
// member.
struct Rig
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    PortsProvider ports;

    explicit Rig (const DeviceState& preset, int width = 900, int height = 126)
    {
        // The callbacks go in first so that the syncs set off below already find ports and are
        // counted. The rows are copied after the rebuild, and the view is opened last, when
        // blocks, rows and size are all in place.
        ports.attach (*loader);
        loader->rebuildFromPreset (preset);
        loader->globalMatrixRows = preset.globalMatrixRows;
        loader->setSize (width, height);
        loader->toggleGlobalMatrixView();
    }

    XYLoader& xy() { return *loader; }
    // Takes a lane from 0 to 7 on the current bank, whereas row() takes a stored row from 0 to 63.
    // The two numbers agree only on bank 0.
    GlobalMatrixLanes::LaneControls& lane (int index) { return loader->getGlobalMatrixLanes().lanes[(size_t) index]; }
    ModMatrixRow& row (int index) { return loader->globalMatrixRows[(size_t) index]; }
    juce::String shownText (juce::ComboBox& box) { return box.getText(); }
};

// The detail id is the controller number plus one, so CC 74 is stored as 75 and the lane shows
// "CC74".
ModMatrixRow midiCcRow (int cc, int destination)
{
    ModMatrixRow row;
    row.sourceId = 2;
    row.sourceDetailId = cc + 1;
    row.amount = 50;
    row.destinationId = destination;
    return row;
}

// Takes block indexes, not block ids. routeRow (1, 2) gives source 10001 and destination 30002,
// which is block 1 feeding the MIDI In of block 2.
ModMatrixRow routeRow (int sourceBlock, int destinationBlock)
{
    ModMatrixRow row;
    row.sourceId = 10000 + sourceBlock;
    row.destinationId = 30000 + destinationBlock;
    row.amount = 100;
    return row;
}
} // namespace

// Compares a control's address before and after extra syncs, then pages by real button clicks to
// both ends of the banks.
TEST (GlobalMatrixLanes, BuildsEightLanesOnceAndPagesThroughTheBanks)
{
    auto preset = presetOf ({{9, "Lead", 60, 72}, {5, "Bass", 36, 48}});
    Rig rig (*preset);
    auto& xy = rig.xy();
    ASSERT_EQ (xy.getGlobalMatrixLanes().lanes.size(), 8u);
    // Kept as a raw pointer only to compare identity: a sync that rebuilt the lanes would give
    // another address, even with eight lanes still there.
    const auto* firstSource = rig.lane (0).sourceBox.get();
    xy.syncModMatrixControls();
    xy.syncModMatrixControls();
    EXPECT_EQ (xy.getGlobalMatrixLanes().lanes.size(), 8u);
    EXPECT_EQ (rig.lane (0).sourceBox.get(), firstSource) << "a sync refills the same controls";

    EXPECT_FALSE (xy.getGlobalMatrixLanes().prevBankButton->isEnabled());
    EXPECT_EQ (xy.getGlobalMatrixLanes().bankLabel->getText(), "1-8 / 64");
    // Armed by hand so that the page clicks below have something to clear.
    xy.getGlobalMatrixLanes().learnLane = 3;
    xy.getGlobalMatrixLanes().nextBankButton->triggerClick();
    // triggerClick posts its click as a message, so the bank changes only once the message loop
    // has run.
    pumpMessages (3);
    xy.getGlobalMatrixLanes().nextBankButton->triggerClick();
    pumpMessages (3);
    EXPECT_EQ (xy.getGlobalMatrixLanes().bankIndex, 2);
    EXPECT_EQ (xy.getGlobalMatrixLanes().bankLabel->getText(), "17-24 / 64");
    EXPECT_EQ (xy.getGlobalMatrixLanes().learnLane, -1) << "paging disarms a learn";
    // Bank 2 starts at row 2 * 8 = 16, so lane 3 is row 19, counted from 0; the label counts from
    // 1 and reads 17-24.
    EXPECT_EQ (xy.getGlobalMatrixLanes().rowForLane (3), 19);
    // Eight clicks from bank 2 are more than the five needed to reach bank 7, so the last three
    // show that paging stops at the end and does not wrap.
    for (int i = 0; i < 8; ++i)
        xy.getGlobalMatrixLanes().nextBankButton->triggerClick();
    pumpMessages (5);
    EXPECT_EQ (xy.getGlobalMatrixLanes().bankIndex, 7);
    EXPECT_FALSE (xy.getGlobalMatrixLanes().nextBankButton->isEnabled());
    EXPECT_TRUE (xy.getGlobalMatrixLanes().prevBankButton->isEnabled());
    EXPECT_EQ (xy.getGlobalMatrixLanes().bankLabel->getText(), "57-64 / 64");
}

// Puts a controller lane, a note-event lane and a cadence lane on the first three rows, because
// each kind lays out different controls. The expected rectangles are exact pixels, so a change to
// the layout rules must be matched here.
TEST (GlobalMatrixLanes, LanesSitInTheirCardsAndFollowTheView)
{
    auto preset = presetOf ({{9, "Lead", 60, 72}, {5, "Bass", 36, 48}});
    preset->globalMatrixRows[0] = midiCcRow (74, 4);
    // routeRow supplies only the source here. The next two lines pick a detail and replace the
    // MIDI In destination, which turns the row into a note-event lane.
    preset->globalMatrixRows[1] = routeRow (0, 1);
    preset->globalMatrixRows[1].sourceDetailId = 1;
    preset->globalMatrixRows[1].destinationId = 4; // a note-event lane
    preset->globalMatrixRows[2].sourceId = 10;
    // The default loader's height: the page controls in the 14 px header strip, the lanes in the 104 px below it.
    Rig rig (*preset, 900, 140);
    ASSERT_EQ (rig.xy().getLaneAreaBounds(), juce::Rectangle<int> (0, 14, 900, 104));

    auto& cc = rig.lane (0);
    // Lanes follow one another down the column at a pitch of 24 px: the boxes of lanes 0, 1 and 2
    // start at y 19, 43 and 67. The knobs are inset by one pixel at top and bottom, which gives 20
    // and 17 for the 19 px boxes.
    EXPECT_EQ (cc.rowMenuButton->getBounds(), juce::Rectangle<int> (11, 19, 18, 19));
    EXPECT_EQ (cc.sourceBox->getBounds(), juce::Rectangle<int> (29, 19, 62, 19));
    EXPECT_EQ (cc.amountKnob->getBounds(), juce::Rectangle<int> (146, 20, 37, 17));
    EXPECT_EQ (cc.destinationBox->getBounds(), juce::Rectangle<int> (187, 19, 92, 19));
    EXPECT_EQ (cc.rangeMaxKnob->getBounds(), juce::Rectangle<int> (405, 20, 37, 17));
    EXPECT_FALSE (cc.chooseButton->isVisible());
    EXPECT_FALSE (cc.selectionMethodBox->isVisible());
    EXPECT_EQ (cc.sourceDetailBox->getText(), "CC74");

    auto& event = rig.lane (1);
    EXPECT_EQ (event.sourceBox->getBounds(), juce::Rectangle<int> (29, 43, 48, 19));
    EXPECT_EQ (event.sourceDetail2Box->getBounds(), juce::Rectangle<int> (103, 43, 62, 19));
    EXPECT_EQ (event.chooseButton->getBounds(), juce::Rectangle<int> (363, 43, 80, 19));
    EXPECT_FALSE (event.amountKnob->isVisible());
    EXPECT_FALSE (event.rangeMinKnob->isVisible());

    auto& cadence = rig.lane (2);
    EXPECT_EQ (cadence.sourceDetail1Box->getBounds(), juce::Rectangle<int> (94, 67, 54, 19));
    // The right edge stays at 279, as in the controller lane (187 + 92 and 226 + 53). The extra
    // cadence boxes take their room from the left of the destination box.
    EXPECT_EQ (cadence.destinationBox->getBounds(), juce::Rectangle<int> (226, 67, 53, 19));

    // Closing the view hides every lane control; a view too low for a list area below its page controls shows none
    // either, but keeps the page controls.
    rig.xy().toggleGlobalMatrixView();
    for (auto* child : rig.xy().getGlobalMatrixLanes().getChildren())
        for (auto& lane : rig.xy().getGlobalMatrixLanes().lanes)
            EXPECT_FALSE (child == lane.sourceBox.get() && child->isVisible());
    rig.xy().toggleGlobalMatrixView();
    rig.xy().setSize (900, 40);
    for (auto& lane : rig.xy().getGlobalMatrixLanes().lanes)
        EXPECT_FALSE (lane.sourceBox->isVisible() || lane.rowMenuButton->isVisible() || lane.amountKnob->isVisible());
    EXPECT_TRUE (rig.xy().getGlobalMatrixLanes().nextBankButton->isVisible());
    const auto belowPager = rig.xy().getGridBounds().withTrimmedTop (14);
    // Without this the clipped image could be empty, and a count of zero card pixels would prove
    // nothing.
    ASSERT_GT (belowPager.getHeight(), 0);
    const auto image = renderComponent (rig.xy()).getClippedImage (belowPager);
    // The colour is the fill of the cards. The Screenshots test counts the same colour to prove
    // that cards are there, with a tighter tolerance of 4.
    EXPECT_EQ (
        countPixelsMatching (image, [] (juce::Colour c) { return coloursClose (c, juce::Colour (0xff202326), 6); }), 0)
        << "no card is painted";
}

// Edits the loader's block list directly and syncs after each edit. The stored block id has to
// find the pattern again, while the index inside sourceId and destinationId is rewritten to match.
TEST (GlobalMatrixLanes, RowsFollowTheirPatternsById)
{
    auto preset = presetOf ({{9, "Lead", 60, 72}, {5, "Bass", 36, 48}, {12, "Pad", 40, 50}, {7, "Arp", 80, 90}});
    preset->globalMatrixRows[0] = routeRow (1, 2);
    Rig rig (*preset);
    auto& xy = rig.xy();
    // routeRow sets no block id, so this 5 was filled in by the sync from the pattern at index 1.
    // All the steps below depend on it.
    ASSERT_EQ (rig.row (0).sourceBlockId, 5u);
    EXPECT_EQ (rig.lane (0).sourceBox->getText(), "Bass");
    EXPECT_EQ (rig.lane (0).destinationBox->getText(), "Pad MIDI In");
    // Drops the calls made while the Rig was set up, so that only the next sync is counted.
    rig.ports.calls = 0;
    xy.syncModMatrixControls();
    EXPECT_EQ (rig.ports.calls, 1) << "once per sync";

    // Block 1 moves to index 3.
    auto moved = xy.blocks[1];
    // The order becomes Lead, Pad, Arp, Bass. Bass goes from index 1 to 3 and Pad from 2 to 1,
    // hence 10003 and 30001 below. Source and destination must each be followed, as one move
    // shifts both.
    xy.blocks.erase (xy.blocks.begin() + 1);
    xy.blocks.push_back (moved);
    xy.syncModMatrixControls();
    EXPECT_EQ (rig.row (0).sourceId, 10003);
    EXPECT_EQ (rig.row (0).destinationId, 30001);
    EXPECT_EQ (rig.lane (0).sourceBox->getText(), "Bass");

    // Removed: the row shows its missing pattern and keeps the id.
    xy.blocks.pop_back();
    xy.syncModMatrixControls();
    // 10064 is 10000 + 64, the source value for a missing pattern. The block id beside it still
    // says 5, which is what lets the row recover below.
    EXPECT_EQ (rig.row (0).sourceId, 10064);
    EXPECT_EQ (rig.row (0).sourceBlockId, 5u);
    EXPECT_EQ (rig.lane (0).sourceBox->getText(), "Missing Pattern Note");

    // Back at index 1.
    xy.blocks.insert (xy.blocks.begin() + 1, moved);
    xy.syncModMatrixControls();
    EXPECT_EQ (rig.row (0).sourceId, 10001);
    EXPECT_EQ (rig.lane (0).sourceBox->getText(), "Bass");
}

// Separates the rows a sync has to mend from those it only displays, then checks that a synced set
// of rows is stable, both under another sync and through saving and loading.
TEST (GlobalMatrixLanes, SyncWritesOnlyWhatItMustAndRoundTripsThroughAPreset)
{
    auto preset = presetOf ({{9, "Lead", 60, 72}, {5, "Bass", 36, 48}});
    preset->globalMatrixRows[0] = midiCcRow (74, 4);
    preset->globalMatrixRows[1] = routeRow (0, 0); // into its own MIDI In
    preset->globalMatrixRows[2].sourceId = 10;
    preset->globalMatrixRows[2].destinationId = 14;
    preset->globalMatrixRows[2].targetTypeId = 1;
    preset->globalMatrixRows[2].targetBlockId = 5;
    preset->globalMatrixRows[3] = midiCcRow (1, 15);
    preset->globalMatrixRows[3].enabled = false;
    Rig rig (*preset);
    auto& xy = rig.xy();
    // The Rig's constructor has already synced, so the count covers all of the setup.
    EXPECT_EQ (rig.ports.changes, 1) << "only the dropped self-route is announced";
    // The row asked for 30000, the input of block 0, from source 10000, which is block 0 as well.
    // The sync replaces that destination with 1, shown as "-".
    EXPECT_EQ (rig.row (1).destinationId, 1);
    EXPECT_EQ (rig.lane (1).destinationBox->getText(), "-");
    EXPECT_EQ (rig.row (1).scopeId, 2) << "the row the lane mended is stored as the lane shows it";
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ (rig.row (i), ModMatrixRow{}) << "a row only shown stays as stored: " << i;

    // A full copy of all 64 rows, held on the heap, so that writes to rows outside the visible
    // bank would be noticed too.
    const auto once = std::make_unique<std::array<ModMatrixRow, 64>> (xy.globalMatrixRows);
    xy.syncModMatrixControls();
    EXPECT_EQ (xy.globalMatrixRows, *once) << "a second sync changes nothing";
    EXPECT_EQ (rig.ports.changes, 1);

    // Saved, loaded and synced again: the same rows and faces, but for `enabled`, which presets do not keep.
    auto saved = presetOf ({{9, "Lead", 60, 72}, {5, "Bass", 36, 48}});
    saved->globalMatrixRows = xy.globalMatrixRows;
    auto loaded = std::make_unique<DeviceState>();
    ASSERT_TRUE (PresetSerializer::loadPreset (PresetSerializer::savePreset (*saved), *loaded));
    Rig again (*loaded);
    for (int i = 0; i < 64; ++i)
    {
        auto expected = rig.row (i);
        // Takes the loaded value so that this one field cannot fail the comparison; row 3 was
        // saved disabled to exercise it.
        expected.enabled = again.row (i).enabled;
        EXPECT_EQ (again.row (i), expected) << "row " << i;
    }
    for (int lane = 0; lane < 8; ++lane)
    {
        auto face = rig.lane (lane).face;
        // The row's enabled state also shows in the face, as rowEnabled and amount.active, so both
        // are taken from the loaded lane. selfRouteDropped is cleared because the saved row
        // already holds destination 1, which leaves the second Rig no self-route to drop.
        face.rowEnabled = again.lane (lane).face.rowEnabled;
        face.amount.active = again.lane (lane).face.amount.active;
        face.selfRouteDropped = false;
        EXPECT_EQ (again.lane (lane).face, face) << "lane " << lane;
    }
}

// Starts from a controller row with amount 50 and destination 4, so the values expected at the end
// can only come from the change of destination.
TEST (GlobalMatrixLanes, OctShiftChosenForAPatternFillsEverySemitone)
{
    auto preset = presetOf ({{9, "Lead", 60, 72}});
    auto& stored = preset->globalMatrixRows[0] = midiCcRow (1, 4);
    stored.targetTypeId = 1;
    stored.targetBlockId = 9;
    Rig rig (*preset);
    auto& lane = rig.lane (0);
    // Selects the item silently, then calls the update by hand on the next line, so the test runs
    // exactly one update at a known moment.
    lane.destinationBox->setSelectedId (15, juce::dontSendNotification);
    rig.xy().getGlobalMatrixLanes().updateRangeKnobsForDestination (0, true);
    const auto& row = rig.row (0);
    // Every semitone from -24 to 24 with zero included: 24 + 1 + 24 = 49, so the last choice sits
    // at index 48.
    EXPECT_EQ (row.eventChoiceCount, 49);
    EXPECT_EQ (row.eventChoices[0], -24);
    EXPECT_EQ (row.eventChoices[48], 24);
    EXPECT_EQ (row.amount, 100);
    EXPECT_EQ ((int) lane.amountKnob->slider.getValue(), 100);
    EXPECT_EQ (row.rangeMin, -24);
    EXPECT_EQ (row.rangeMax, 24);
}

// Feeds 100 sets of random rows through the real controls, along with bank indexes that are out of
// range.
TEST (GlobalMatrixLanes, HostileRowsAndBareLoadersSyncCleanly)
{
    // Without providers or blocks, and with hostile rows through the real widgets.
    {
        XYLoader bare;
        bare.blocks.clear();
        bare.setSize (903, 140);
        bare.toggleGlobalMatrixView();
        EXPECT_EQ (bare.getGlobalMatrixLanes().lanes.size(), 8u);
        EXPECT_EQ (bare.getGlobalMatrixLanes().lanes[0].sourceBox->getText(), "-");
    }
    auto preset = presetOf ({{1, "A", 60, 72}, {2, "B", 30, 40}});
    Rig rig (*preset, 903, 140);
    RandomMatrixRows random (62);
    for (int set = 0; set < 100; ++set)
    {
        for (auto& row : rig.xy().globalMatrixRows)
            row = random.next();
        // Runs from -3 to 8 while the valid banks are 0 to 7. Set 0 gives 0 - 3 = -3 and set 8
        // gives 8, so both ends are overrun.
        rig.xy().getGlobalMatrixLanes().bankIndex = set % 9 - (set % 5 == 0 ? 3 : 0);
        rig.xy().syncModMatrixControls();
        for (auto& lane : rig.xy().getGlobalMatrixLanes().lanes)
            for (auto* box :
                 {lane.sourceBox.get(), lane.sourceDetailBox.get(), lane.destinationBox.get(), lane.targetBox.get()})
                ASSERT_NE (box->getSelectedId(), 0) << "set " << set;
    }
}

// Fills page 1 with one row of nearly every look, saves images for viewing by eye, and checks only
// a few pixels and alphas itself.
TEST (GlobalMatrixLanes, Screenshots)
{
    auto preset = presetOf ({{9, "Lead", 60, 72}, {5, "Bass", 36, 48}, {12, "Pad", 40, 50}});
    preset->globalMatrixRows[0] = midiCcRow (74, 5);
    preset->globalMatrixRows[1].sourceId = 10;
    preset->globalMatrixRows[1].sourceDetailId = 2;
    preset->globalMatrixRows[1].sourceDetail2Id = 4;
    preset->globalMatrixRows[1].destinationId = 4;
    preset->globalMatrixRows[1].amount = 25;
    preset->globalMatrixRows[2] = routeRow (0, 1);
    preset->globalMatrixRows[2].sourceDetailId = 1060;
    preset->globalMatrixRows[2].destinationId = 15;
    preset->globalMatrixRows[3] = routeRow (1, 2);
    preset->globalMatrixRows[4] = routeRow (0, 1);
    preset->globalMatrixRows[4].sourceBlockId = 404; // its pattern was deleted
    // Matches what a sync writes for a missing source, and no block in this preset has the id 404.
    preset->globalMatrixRows[4].sourceId = 10064;
    preset->globalMatrixRows[5] = midiCcRow (1, 13);
    preset->globalMatrixRows[5].enabled = false;
    preset->globalMatrixRows[6].sourceId = 8;
    preset->globalMatrixRows[6].destinationId = 4;
    preset->globalMatrixRows[6].targetTypeId = 1;
    preset->globalMatrixRows[6].targetBlockId = 12;
    // The last row of all: bank 7, lane 7, since 7 * 8 + 7 = 63. It proves that the last page
    // shows its own rows.
    preset->globalMatrixRows[63] = midiCcRow (11, 7);

    const juce::Colour background{0xff161717};
    Rig rig (*preset, 903, 140);
    {
        // Lives in its own block so that it is gone before the narrow OnScreen below takes the
        // same loader.
        OnScreen screen (rig.xy(), 903, 140);
        pumpMessages (20);
        const auto page = renderComponent (rig.xy());
        saveScreenshot (page, "global-matrix/page-1.png");
        const auto list = GlobalMatrixLaneRules::listAreaFor (rig.xy().getLaneAreaBounds());
        const auto firstCard = GlobalMatrixLaneRules::layoutLane (list, 0, {}).card;
        EXPECT_TRUE (coloursClose (pixelAt (page, firstCard.getRight() + 3, firstCard.getCentreY()), background, 2))
            << "the view's background between the columns";
        EXPECT_GT (
            countPixelsMatching (page, [] (juce::Colour c) { return coloursClose (c, juce::Colour (0xff202326), 4); }),
            200)
            << "the cards";
        // Row 5 is disabled: its source box is dimmed, while its row menu stays at full strength.
        // Lane 0 is the enabled row to compare with.
        EXPECT_NEAR (rig.lane (5).sourceBox->getAlpha(), 0.42f, 0.005f);
        EXPECT_NEAR (rig.lane (5).rowMenuButton->getAlpha(), 1.0f, 0.005f);
        EXPECT_NEAR (rig.lane (0).sourceBox->getAlpha(), 1.0f, 0.005f);

        // Set directly instead of by clicks, so the lanes change only with the sync that follows.
        rig.xy().getGlobalMatrixLanes().bankIndex = 7;
        rig.xy().syncModMatrixControls();
        pumpMessages (5);
        saveScreenshot (renderComponent (rig.xy()), "global-matrix/page-8.png");
        EXPECT_EQ (rig.lane (7).sourceDetailBox->getText(), "CC11");
    }
    rig.xy().getGlobalMatrixLanes().bankIndex = 0;
    rig.xy().syncModMatrixControls();
    OnScreen narrow (rig.xy(), 400, 140);
    pumpMessages (20);
    const auto image = renderComponent (rig.xy());
    saveScreenshot (image, "global-matrix/narrow-400.png");
    EXPECT_FALSE (isUniform (image));
    // At 400 px the columns are less than half as wide as before, so this checks that the
    // destination and target boxes still end inside the view.
    for (auto& lane : rig.xy().getGlobalMatrixLanes().lanes)
        for (auto* child : {(juce::Component*) lane.destinationBox.get(), (juce::Component*) lane.targetBox.get()})
            EXPECT_LE (child->getRight(), 400);
}

// The bank page buttons keep a button's height whatever the loader's; a taller loader gives its height to the lanes,
// which are painted whole below the page strip (heights from the default window to its tallest top band).
TEST (GlobalMatrixLanes, PageButtonsKeepAButtonsHeightAndATallLoaderGrowsTheLanes)
{
    DeviceState preset;
    Rig rig (preset, 903, 140);
    int defaultLane = 0;
    // 140 has to come first, because its lane height is the baseline for the others.
    for (int height : {140, 200, 320, 389})
    {
        OnScreen screen (rig.xy(), 903, height);
        pumpMessages (20);
        const auto image = renderComponent (rig.xy());
        saveScreenshot (image, "global-matrix/page-buttons-" + juce::String (height) + ".png");
        // The union gives one bottom edge for both buttons, which every lane must clear below.
        const auto pageButtons = rig.xy().getGlobalMatrixLanes().prevBankButton->getBounds().getUnion (
            rig.xy().getGlobalMatrixLanes().nextBankButton->getBounds());
        for (auto* button : {rig.xy().getGlobalMatrixLanes().prevBankButton.get(),
                             rig.xy().getGlobalMatrixLanes().nextBankButton.get()})
        {
            EXPECT_GE (button->getHeight(), 11) << height;
            EXPECT_LE (button->getHeight(), 20) << height;
            EXPECT_GE (button->getWidth(), 20) << height;
        }

        const int lane = rig.lane (0).sourceBox->getHeight();
        if (height == 140)
            defaultLane = lane;
        else
            EXPECT_GT (lane, defaultLane) << height << ": the lanes take the room";
        // Lanes grow with the loader only up to this height, even at 389 px.
        EXPECT_LE (lane, 25) << height;

        for (int index = 0; index < GlobalMatrixLaneRules::kLaneCount; ++index)
        {
            auto& controls = rig.lane (index);
            EXPECT_GT (controls.sourceBox->getY(), pageButtons.getBottom()) << height << ", lane " << index + 1;
            EXPECT_LE (controls.sourceBox->getBottom(), rig.xy().getGridBounds().getBottom())
                << height << ", lane " << index + 1;
            // The card's outline along its top edge, above the controls: the page strip's paint must not cover it.
            const auto top =
                pixelAt (image, controls.destinationBox->getBounds().getCentreX(), controls.rowMenuButton->getY() - 1);
            // The limit lies above both darker colours that could be here instead of the outline.
            // The background 0xff161717 has a brightness of 23 / 255 = 0.09 and the card fill
            // 0xff202326 has 38 / 255 = 0.15.
            EXPECT_GT (top.getBrightness(), 0.16f) << height << ", lane " << index + 1 << ": " << top.toString();
        }
    }
}

// Loads two banks with rows chosen for long or wide texts, then collects every text the view draws
// and checks that none is cut off.
TEST (GlobalMatrixLanes, EveryControlShowsItsTextWhole)
{
    auto preset = presetOf ({{9, "Lead", 60, 72}, {5, "Bass", 36, 48}});
    auto& rows = preset->globalMatrixRows;
    // This helper and plain change only the fields they name, so the rest of a row keeps its
    // defaults. noteEvent replaces the whole row instead, and its amount of 100 comes from
    // routeRow.
    const auto cadence = [&] (int index, int source, int mode, int quantity, int destination, int amount)
    {
        rows[(size_t) index].sourceId = source;
        rows[(size_t) index].sourceDetailId = mode;
        rows[(size_t) index].sourceDetail2Id = quantity;
        rows[(size_t) index].destinationId = destination;
        rows[(size_t) index].amount = amount;
    };
    const auto plain = [&] (int index, int source, int destination, int amount)
    {
        rows[(size_t) index].sourceId = source;
        rows[(size_t) index].destinationId = destination;
        rows[(size_t) index].amount = amount;
    };
    const auto noteEvent = [&] (int index, int block, int detail, int destination, int behaviour)
    {
        // Only the source coding of routeRow is wanted; the destination it sets is overwritten two
        // lines down.
        rows[(size_t) index] = routeRow (block, 0);
        rows[(size_t) index].sourceDetailId = detail;
        rows[(size_t) index].destinationId = destination;
        rows[(size_t) index].eventBehaviorId = behaviour;
    };
    // Page 1: percentages and full-scale amounts in the 20 px knobs, long source names in the 62 px box, the 20 px
    // key box of note-event lanes, a missing pattern and a long cadence quantity.
    cadence (0, 10, 1, 4, 4, 25);
    cadence (1, 11, 1, 1, 5, -100);
    plain (2, 4, 16, 100);
    rows[2].rangeMin = -500;
    rows[2].rangeMax = 500;
    plain (3, 7, 4, -100);
    noteEvent (4, 0, 1, 9, 2);
    noteEvent (5, 1, 1037, 15, 3);
    plain (6, 10064, 4, 50);
    // Set after plain, which leaves the block id alone. No block has the id 404, so the lane has
    // to show its missing pattern.
    rows[6].sourceBlockId = 404;
    cadence (7, 3, 5, 4096, 4, 0);
    // Page 2: the other fixed sources, a pattern's controller lane and signed ranges.
    plain (8, 6, 4, 100);
    plain (9, 5, 13, -100);
    plain (10, 8, 15, 100);
    plain (11, 9, 52000, -100);
    plain (12, 20002, 4, 50);
    cadence (13, 11, 4, 16, 14, -8);
    plain (14, 2, 7, 100);
    // Controller 127 by the plus-one coding of midiCcRow, the highest number with three digits to
    // fit.
    rows[14].sourceDetailId = 128;
    noteEvent (15, 1, 2001, 16, 1);

    Rig rig (*preset, 903, 140);
    OnScreen screen (rig.xy(), 903, 140);
    // Page 0 shows rows 0 to 7 and page 1 shows rows 8 to 15, the two groups filled above.
    for (int page : {0, 1})
    {
        rig.xy().getGlobalMatrixLanes().bankIndex = page;
        rig.xy().syncModMatrixControls();
        pumpMessages (10);
        if (page == 0)
        {
            EXPECT_EQ (shownText (*rig.lane (0).amountKnob).asked, "+25%");
            EXPECT_EQ (rig.lane (4).sourceDetailBox->getText(), "All");
            EXPECT_EQ (rig.lane (3).sourceBox->getText(), "Expression Pedal");
        }
        const auto texts = shownTexts (rig.xy(), noArrowComboLF());
        // Guards the loops below, which would pass without checking anything if no texts were
        // found.
        EXPECT_GT (texts.size(), 50u) << "page " << page + 1;
        for (const auto& shown : texts)
            EXPECT_TRUE (shown.whole()) << "page " << page + 1 << ": \"" << shown.asked << "\" drawn as \""
                                        << shown.spelled << "\" at " << shown.glyphs.toString() << " in a "
                                        << shown.bounds.getWidth() << " px " << shown.what();
        // A lane's knob writes its value beside its circle, 8 px tall or more, squeezed a little at most; a value
        // shown short has its whole form in the tooltip.
        for (const auto& shown : texts)
            if (auto* knob = dynamic_cast<CircleKnob*> (shown.control))
            {
                EXPECT_EQ (knob->valuePlacement, CircleKnob::ValuePlacement::beside) << shown.asked;
                EXPECT_EQ (offFaceFault (*knob), "") << "page " << page + 1;
                // Only a value drawn in a shorter form needs the tooltip, which must then end with
                // the full value on a line of its own.
                if (shown.spelled != shown.asked.trim())
                {
                    EXPECT_TRUE (knob->getTooltip().endsWith ("\n" + shown.asked.trim())) << knob->getTooltip();
                }
            }

        const auto image = renderComponent (rig.xy());
        EXPECT_GT (countDistinctColours (image), 16);
        // Each column of cards enlarged on its own, to be judged at the size a musician reads it up close.
        const auto lanes = rig.xy().getLaneAreaBounds();
        // An odd width loses no pixels here: 903 splits into 451 on the left and 452 on the right,
        // as the right half is whatever remains after trimming.
        for (auto [column, area] : {std::pair{"left", lanes.withWidth (lanes.getWidth() / 2)},
                                    std::pair{"right", lanes.withTrimmedLeft (lanes.getWidth() / 2)}})
            saveScreenshot (enlarged (image.getClippedImage (area), 3),
                            "global-matrix/lane-text-page-" + juce::String (page + 1) + "-" + column + ".png");
    }
}
