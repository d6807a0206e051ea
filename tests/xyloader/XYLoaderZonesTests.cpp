/*
 * Checks the zones of the arrangement, the stretches of keys that two or more blocks share, and
 * the tab and menu each zone gets. A Rig fills a loader from a preset and records both its
 * callbacks and its menus; a test opens a menu, takes the recorded answer function and calls it
 * with a menu id, at once or after the zones have changed. Behaviours are kept in a map under a
 * key made of the block ids in list order, apart from the regions and tabs, which are rebuilt from
 * the blocks. Clicks through the display need an OnScreen object alive.
 */
#include "support/ArrangedPreset.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The zone tabs of the arrangement: where they sit, what they say, and the behaviour menu they open.
namespace
{
const juce::Colour kTabFill{0xff252a2d};

// Blocks with stored ids 1, 2, 3 ... over the ranges, in list order.
std::unique_ptr<DeviceState> presetOf (std::initializer_list<std::pair<int, int>> ranges)
{
    auto preset = std::make_unique<DeviceState>();
    for (const auto& [low, high] : ranges)
    {
        PatternState block;
        // The size is taken before the block is added, so ids start at 1. Id 0 would be replaced
        // by a new one from the counter, and keys such as 1,2 could no longer be written into the
        // tests.
        block.blockId = preset->blocks.size() + 1;
        block.noteMin = low;
        block.noteMax = high;
        preset->blocks.push_back (block);
    }
    return preset;
}

// The overlaps give three zones: blocks 1 and 2 share 40 to 49, all three share 50 to 55, and 1
// and 2 alone share 56 to 60. Zones 1 and 3 thus have the same key 1,2, with zone 2 and its key
// 1,2,3 between them.
std::unique_ptr<DeviceState> threeZones()
{
    return presetOf ({{21, 60}, {40, 80}, {50, 55}});
}

// The menus as the loader shows them, kept to be answered later.
struct Menus
{
    struct Shown
    {
        std::vector<std::tuple<int, juce::String, bool>> items; // id (0 separator), text, ticked
        juce::Rectangle<int> screenArea;
        // Called with the chosen menu id, or with 0 for a menu closed without a choice. It is kept
        // so a test can call it late, when the zone or even the loader is gone.
        std::function<void (int)> answer;
    };
    std::vector<Shown> shown;

    void attach (XYLoader& loader)
    {
        loader.menuPresenter = [this] (const juce::PopupMenu& menu, juce::Rectangle<int> area, auto answer)
        {
            Shown s;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                s.items.emplace_back (it.getItem().isSeparator ? 0 : it.getItem().itemID, it.getItem().text,
                                      it.getItem().isTicked);
            s.screenArea = area;
            s.answer = std::move (answer);
            shown.push_back (std::move (s));
        };
    }

    // Returns -1 when no item is ticked. At least one menu must have been shown, since back() on
    // an empty vector is undefined.
    int tickedId() const
    {
        int ticked = -1;
        for (const auto& [id, text, isTicked] : shown.back().items)
            if (isTicked)
                ticked = id;
        return ticked;
    }
};

struct Rig
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    Menus menus;
    std::vector<juce::String> events;

    explicit Rig (const DeviceState& preset, int width = 903, int height = 140)
    {
        loader->setSize (width, height);
        // As the window opens a preset: its zone behaviours come with it.
        loader->multiPatternBehaviours = preset.multiPatternBehaviours;
        loader->rebuildFromPreset (preset);
        // Attached after the rebuild, so the events of filling the loader are not recorded. The
        // lambdas hold this rig's address, so it must not be moved afterwards.
        menus.attach (*loader);
        loader->onZoneBehavioursChanged = [this] { events.push_back ("zones"); };
        loader->onStateChanged = [this] { events.push_back ("state"); };
        loader->onSelectedPatternChanged = [this] (auto&&...) { events.push_back ("selection"); };
        loader->onBlockDeleted = [this] (int) { events.push_back ("deleted"); };
        loader->onBlockRangeChanged = [this] (int, int, int) { events.push_back ("range"); };
    }

    XYLoader& xy() { return *loader; }
    XYLoader::HoverTextButton& tab (int i) { return *loader->multiPatternTabs[(size_t) i]; }

    std::vector<juce::String> tooltips() const
    {
        std::vector<juce::String> texts;
        for (const auto& tab : loader->multiPatternTabs)
            texts.push_back (tab->getTooltip());
        return texts;
    }
};

// A left click on a tab as the display delivers it, so the button presses and releases as it would by hand.
void clickTab (XYLoader& loader, int i)
{
    clickOnScreen (*loader.getTopLevelComponent(), loader.multiPatternTabs[(size_t) i]->getScreenBounds().getCentre());
}
} // namespace

//======================================================================================================================
// Tabs.

TEST (XYLoaderZones, TabsSitOverTheirKeysAndSayWhatRoomAllows)
{
    struct Case
    {
        int width;
        std::vector<std::pair<juce::Rectangle<int>, juce::String>> tabs;
    };
    // Tabs touch, each starting where the one before ends: 110 + 60 = 170 and 170 + 37 = 207. The
    // wording follows the width, so 58 px still hold Zone 3 in full while 37 px take the short Z2.
    const Case cases[] = {
        {520, {{{110, 1, 60, 12}, "Zone 1"}, {{170, 1, 37, 12}, "Z2"}, {{207, 1, 33, 12}, "Z3"}}},
        {903, {{{191, 1, 104, 12}, "Zone 1"}, {{295, 1, 64, 12}, "Zone 2"}, {{359, 1, 58, 12}, "Zone 3"}}},
    };
    for (const auto& c : cases)
    {
        Rig rig (*threeZones(), c.width);
        ASSERT_EQ (rig.xy().multiPatternTabs.size(), c.tabs.size()) << c.width;
        for (int i = 0; i < (int) c.tabs.size(); ++i)
        {
            EXPECT_EQ (rig.tab (i).getBounds(), c.tabs[(size_t) i].first) << c.width << " tab " << i;
            EXPECT_EQ (rig.xy().getZoneTabBounds (i), c.tabs[(size_t) i].first) << c.width << " tab " << i;
            EXPECT_EQ (rig.tab (i).getButtonText(), c.tabs[(size_t) i].second) << c.width << " tab " << i;
            EXPECT_TRUE (rig.tab (i).isVisible()) << c.width << " tab " << i;
        }
    }

    // C#4 alone, cut by the next zone at D4: a 3 px sliver with only its number.
    Rig narrow (*presetOf ({{21, 61}, {61, 61}, {62, 70}, {62, 70}}), 520);
    // Blocks 1 and 2 share just note 61 and blocks 3 and 4 share 62 to 70, which makes two zones
    // side by side and leaves the first a single black key.
    ASSERT_EQ (narrow.xy().multiPatternTabs.size(), 2u);
    EXPECT_EQ (narrow.tab (0).getWidth(), 3);
    EXPECT_EQ (narrow.tab (0).getButtonText(), "1");

    // The tabs follow the strip: 2 px high holds none; grown back, they return.
    Rig low (*threeZones(), 903, 128);
    // Of 140 px the strip has 14, so 128 px leave it 2. The zones and their tab objects are still
    // there; they are merely hidden, which is why the count stays at 3.
    ASSERT_EQ (low.xy().multiPatternTabs.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (low.tab (i).isVisible()) << i;
    low.xy().setSize (903, 140);
    EXPECT_TRUE (low.tab (2).isVisible());
    EXPECT_EQ (low.tab (2).getBounds(), juce::Rectangle<int> (359, 1, 58, 12));
}

TEST (XYLoaderZones, TooltipsNameTheKeysAndTheHandling)
{
    Rig rig (*threeZones());
    EXPECT_EQ (rig.tooltips(), (std::vector<juce::String>{
                                   "Zone 1 - E2 to C#3 - Combine (click to change handling)",
                                   "Zone 2 - D3 to G3 - Combine (click to change handling)",
                                   "Zone 3 - G#3 to C4 - Combine (click to change handling)",
                               }));

    Rig arranged (*makeArrangedPreset());
    ASSERT_EQ (arranged.xy().multiPatternTabs.size(), 1u);
    EXPECT_EQ (arranged.tab (0).getBounds(), juce::Rectangle<int> (521, 1, 139, 12));
    EXPECT_EQ (arranged.tab (0).getTooltip(), "Zone 1 - C5 to C6 - Round Robin (click to change handling)");

    // One block, or blocks that only meet end to end, give no tab.
    Rig none (*presetOf ({{21, 59}, {60, 108}}));
    EXPECT_TRUE (none.xy().multiPatternTabs.empty());
}

//======================================================================================================================
// The menu.

TEST (XYLoaderZones, TheMenuTicksTheBehaviourAndAChoiceIsStoredUnderTheKey)
{
    Rig rig (*threeZones());
    auto& xy = rig.xy();
    OnScreen screen (xy, 903, 140);
    xy.multiPatternBehaviours["1,2,3"] = 2;
    xy.rebuildMultiPatternRegions();
    rig.events.clear();

    clickTab (xy, 1);
    ASSERT_EQ (rig.menus.shown.size(), 1u);
    EXPECT_EQ (rig.menus.shown[0].items, (std::vector<std::tuple<int, juce::String, bool>>{
                                             {1, "Combine", false},
                                             {2, "Ignore", true},
                                             {3, "Round Robin", false},
                                             {6, "Random", false},
                                             {0, "", false},
                                             {1000, "Extrapolate", false},
                                         }));
    const auto tab = rig.tab (1).getScreenBounds();
    EXPECT_EQ (rig.menus.shown[0].screenArea, juce::Rectangle<int> (tab.getCentreX(), tab.getBottom(), 1, 1))
        << "below the middle of the tab";
    EXPECT_EQ (xy.openZoneMenuIndex, 1);
    rig.menus.shown[0].answer (0);
    EXPECT_EQ (xy.openZoneMenuIndex, -1);
    EXPECT_TRUE (rig.events.empty()) << "dismissed: nothing";

    // Round Robin in zone 1 goes under "1,2", which zone 3 shares.
    clickTab (xy, 0);
    EXPECT_EQ (rig.menus.tickedId(), 1) << "no entry: Combine";
    rig.menus.shown.back().answer (3);
    // The choice is stored per key, not per zone. Zones 1 and 3 both have 1,2, so one answer
    // changes both and note 58, in zone 3, follows; zone 2 keeps its own entry.
    EXPECT_EQ (xy.multiPatternBehaviours, (std::map<std::string, int>{{"1,2,3", 2}, {"1,2", 3}}));
    EXPECT_EQ (rig.events, std::vector<juce::String>{"zones"});
    EXPECT_EQ (xy.multiPatternRegions[0].behaviourId, 3);
    EXPECT_EQ (xy.multiPatternRegions[2].behaviourId, 3);
    EXPECT_EQ (rig.tooltips()[0], "Zone 1 - E2 to C#3 - Round Robin (click to change handling)");
    EXPECT_EQ (rig.tooltips()[2], "Zone 3 - G#3 to C4 - Round Robin (click to change handling)");
    EXPECT_EQ (xy.getBehaviourIdForNote (58), 3);
    clickTab (xy, 2);
    EXPECT_EQ (rig.menus.tickedId(), 3);
}

TEST (XYLoaderZones, ASecondClickClosesTheMenuAndAnotherTabOpensItsOwn)
{
    Rig rig (*threeZones());
    auto& xy = rig.xy();
    OnScreen screen (xy, 903, 140);

    clickTab (xy, 0);
    clickTab (xy, 0);
    EXPECT_EQ (rig.menus.shown.size(), 1u) << "the second click opens nothing";
    EXPECT_EQ (xy.openZoneMenuIndex, -1);

    clickTab (xy, 0);
    clickTab (xy, 2);
    ASSERT_EQ (rig.menus.shown.size(), 3u);
    EXPECT_EQ (xy.openZoneMenuIndex, 2);
    // The first menu closing late leaves the second one's index alone.
    rig.menus.shown[1].answer (0);
    EXPECT_EQ (xy.openZoneMenuIndex, 2);

    // A popup click, by the right button or by Ctrl with the left, does nothing at all.
    for (const auto mods : {rightButton(), leftButton (juce::ModifierKeys::ctrlModifier)})
    {
        SyntheticMouse mouse (rig.tab (1));
        mouse.click (rig.tab (1).getLocalBounds().getCentre().toFloat(), mods);
        pumpMessages (10);
    }
    EXPECT_EQ (rig.menus.shown.size(), 3u);
    EXPECT_TRUE (rig.events.empty());
}

TEST (XYLoaderZones, AnAnswerActsOnTheZoneItOpenedForOrOnNothing)
{
    Rig rig (*threeZones());
    auto& xy = rig.xy();
    OnScreen screen (xy, 903, 140);

    // The zone is gone: block 3 deleted, zones 1..3 become one "1,2" zone; the "1,2,3" answer finds nothing.
    clickTab (xy, 1);
    xy.deleteBlock (2, true);
    rig.events.clear();
    rig.menus.shown.back().answer (6);
    EXPECT_TRUE (xy.multiPatternBehaviours.empty());
    EXPECT_TRUE (rig.events.empty());

    // The zone moved: a block drawn below it adds a zone in front; the answer still reaches "1,2".
    clickTab (xy, 0);
    xy.setToolMode (XYLoader::ToolMode::Draw);
    SyntheticMouse mouse (xy);
    // The y value is the middle of lane 1: 14 for the strip, 26 for lane 0 and 13 for half a lane.
    // Block 1 covers note 30 in lane 0, while block 2 in lane 1 starts at 40, so the click finds a
    // free place and the new block overlaps block 1.
    mouse.click ({xy.keyBoundsForNote (30).getCentreX(), 14.0f + 26 + 13});
    // The new zone lies below note 40 and takes index 0, so 1,2 moves to index 1. An answer that
    // remembered the index would now store its choice under the wrong key.
    ASSERT_EQ (xy.multiPatternRegions.size(), 2u);
    rig.events.clear();
    rig.menus.shown.back().answer (2);
    EXPECT_EQ (xy.multiPatternBehaviours, (std::map<std::string, int>{{"1,2", 2}}));
    EXPECT_EQ (xy.multiPatternRegions[1].behaviourId, 2);
    EXPECT_EQ (rig.events, std::vector<juce::String>{"zones"});

    // Extrapolate is a command, never a stored behaviour: the zone's blocks become a madrigal and its key goes.
    clickTab (xy, 1);
    rig.events.clear();
    rig.menus.shown.back().answer (1000);
    ASSERT_EQ (xy.madrigals.size(), 1u);
    EXPECT_EQ (xy.madrigals[0].memberBlockIds, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_TRUE (xy.multiPatternBehaviours.empty());
    EXPECT_EQ (rig.events, (std::vector<juce::String>{"zones", "selection"}));
}

TEST (XYLoaderZones, AnAnswerAfterTheLoaderIsGoneDoesNothing)
{
    Rig rig (*threeZones());
    rig.xy().showZoneBehaviourMenu (0);
    // A copy, because the loader is destroyed next and the answer is then called on its own, as by
    // a popup that closes late. It has to find out that the loader is gone before it uses it.
    auto answer = rig.menus.shown.back().answer;
    rig.loader.reset();
    answer (3); // clean under the sanitizers
}

//======================================================================================================================
// Behaviours outlive their zones.

TEST (XYLoaderZones, AChosenBehaviourComesBackWithItsBlocksAndFollowsTheirOrder)
{
    Rig rig (*presetOf ({{21, 60}, {50, 80}}));
    auto& xy = rig.xy();
    OnScreen screen (xy, 903, 140);
    clickTab (xy, 0);
    rig.menus.shown.back().answer (3);
    ASSERT_EQ (xy.multiPatternRegions[0].behaviourId, 3);

    xy.deleteBlock (1, true);
    EXPECT_TRUE (xy.multiPatternRegions.empty());
    EXPECT_TRUE (xy.multiPatternTabs.empty());
    EXPECT_EQ (xy.multiPatternBehaviours.count ("1,2"), 1u) << "the entry outlives its zone";

    // Undo brings block 2 back with its old id, so the rebuilt key is again 1,2 and finds the
    // entry that the deletion left in the map. A new id would give another key and the zone would
    // fall back to Combine.
    xy.undoLastBlockAction();
    ASSERT_EQ (xy.multiPatternRegions.size(), 1u);
    EXPECT_EQ (xy.multiPatternRegions[0].combinationKey, "1,2");
    EXPECT_TRUE (rig.tab (0).getTooltip().contains ("Round Robin"));

    // The lower bar dragged above the other: the list order, and so the key, turns round.
    SyntheticMouse mouse (xy);
    // Lanes are 26 px apart, so this drag lifts the bar by one lane. The key lists ids in list
    // order, and 2,1 has no entry of its own, so the zone shows the default.
    const auto bar = xy.blockToRect (xy.blocks[1]);
    mouse.dragFromTo ({bar.getCentreX(), bar.getCentreY()}, {bar.getCentreX(), bar.getCentreY() - 26});
    ASSERT_EQ (xy.blocks[0].id, 2u);
    EXPECT_EQ (xy.multiPatternRegions[0].combinationKey, "2,1");
    EXPECT_TRUE (rig.tab (0).getTooltip().contains ("Combine"));
}

//======================================================================================================================
// When the zones are rebuilt.

TEST (XYLoaderZones, EveryChangeThatCanMoveAZoneRebuildsThemWithoutACallback)
{
    // Each operation runs over three overlapping blocks; a stale zone planted before it must be gone after.
    struct Case
    {
        const char* operation;
        std::function<void (XYLoader&, SyntheticMouse&)> run;
    };
    // Middle of a lane: 14 px of strip, 26 px for each lane above, and half a lane. Lane 3 gives
    // 14 + 78 + 13 = 105.
    const auto lane = [] (int l) { return 14.0f + 26.0f * (float) l + 13.0f; };
    const Case cases[] = {
        {"draw",
         [&] (XYLoader& xy, SyntheticMouse& m)
         {
             xy.setToolMode (XYLoader::ToolMode::Draw);
             // Pressed but not released: the zones have to be right while the gesture is still
             // going on, and so too in the move, resize and reorder cases below.
             m.press ({xy.keyBoundsForNote (90).getCentreX(), lane (3)});
         }},
        {"delete", [] (XYLoader& xy, SyntheticMouse&) { xy.deleteBlock (2, true); }},
        {"undo",
         [] (XYLoader& xy, SyntheticMouse&)
         {
             xy.deleteBlock (2, true);
             // The deletion already rebuilds the zones and so removes the planted one. Emptying
             // the list again leaves the undo as the only step that can fill it.
             xy.multiPatternRegions.clear();
             xy.undoLastBlockAction();
         }},
        {"move",
         [] (XYLoader& xy, SyntheticMouse& m)
         {
             const auto bar = xy.blockToRect (xy.blocks[2]);
             m.press (bar.getCentre());
             m.drag (bar.getCentre() + juce::Point<float> (40, 0));
         }},
        {"resize",
         [] (XYLoader& xy, SyntheticMouse& m)
         {
             const auto bar = xy.blockToRect (xy.blocks[1]);
             m.press ({bar.getRight() - 2, bar.getCentreY()});
             m.drag ({bar.getRight() + 60, bar.getCentreY()});
         }},
        {"reorder",
         [] (XYLoader& xy, SyntheticMouse& m)
         {
             const auto bar = xy.blockToRect (xy.blocks[2]);
             m.press (bar.getCentre());
             m.drag (bar.getCentre() - juce::Point<float> (0, 26));
         }},
        {"switch off", [] (XYLoader& xy, SyntheticMouse&) { xy.setBlockActive (1, false); }},
        {"rename", [] (XYLoader& xy, SyntheticMouse&) { xy.setSelectedBlockPatternName ("Keys", false); }},
        {"pattern file",
         [] (XYLoader& xy, SyntheticMouse&) { xy.setSelectedBlockPatternFile (juce::File ("/p/a.vlm"), false); }},
        {"madrigals",
         [] (XYLoader& xy, SyntheticMouse&)
         {
             MadrigalState madrigal;
             madrigal.memberBlockIds = {3};
             // Writing the list rebuilds nothing by itself; the setter after it is the operation
             // under test. With block 3 a member, blocks 1 and 2 leave a single zone over 40 to
             // 60.
             xy.madrigals = {madrigal};
             xy.setMadrigalMemberMidiOutRoute (2, false);
         }},
        {"preset", [] (XYLoader& xy, SyntheticMouse&) { xy.rebuildFromPreset (*threeZones()); }},
        {"resize the component", [] (XYLoader& xy, SyntheticMouse&) { xy.setSize (700, 140); }},
    };
    for (const auto& c : cases)
    {
        Rig rig (*threeZones());
        auto& xy = rig.xy();
        XYLoader::MultiPatternRegion stale;
        // Planted last and without a tab, so a rebuild that did not happen shows in more than one
        // way: the counts of regions and tabs differ, and the last region still starts at 100.
        stale.startNote = stale.endNote = 100;
        stale.blockIds = {99, 98};
        xy.multiPatternRegions.push_back (stale);
        SyntheticMouse mouse (xy);
        c.run (xy, mouse);

        EXPECT_EQ (xy.multiPatternRegions.size(), xy.multiPatternTabs.size()) << c.operation;
        ASSERT_FALSE (xy.multiPatternRegions.empty()) << c.operation;
        const auto fresh = XYArrangement::computeZones (xy.blocks, XYArrangement::memberOfAnyMadrigal (xy.madrigals),
                                                        xy.multiPatternBehaviours);
        ASSERT_EQ (xy.multiPatternRegions.size(), fresh.size()) << c.operation;
        for (std::size_t i = 0; i < fresh.size(); ++i)
            EXPECT_EQ (xy.multiPatternRegions[i].combinationKey, fresh[i].combinationKey) << c.operation;
        EXPECT_NE (xy.multiPatternRegions.back().startNote, 100) << c.operation << ": the stale zone stayed";
    }

    Rig rig (*threeZones());
    rig.events.clear();
    rig.xy().rebuildMultiPatternRegions();
    EXPECT_TRUE (rig.events.empty()) << "a rebuild fires no callback";
}

//======================================================================================================================
// Screens.

TEST (XYLoaderZonesScreenshots, TabsInTheStripAndHiddenInEveryView)
{
    // Rendered as they rest, whatever the pointer did in earlier tests.
    const auto renderAtRest = [] (XYLoader& xy)
    {
        // A tab under the pointer may be drawn in a hover colour, and the pixel check allows a
        // difference of only 1 from the resting fill.
        for (auto& tab : xy.multiPatternTabs)
            tab->setState (juce::Button::buttonNormal);
        return renderComponent (xy);
    };
    const auto tabPixelsAt = [] (const juce::Image& image, const XYLoader& xy)
    {
        int filled = 0;
        for (int i = 0; i < (int) xy.multiPatternRegions.size(); ++i)
        {
            // Bounds are asked of the loader and not of the tab components, so a hidden tab is
            // still looked for where it would be. The count can then fall to 0 when a view is
            // open.
            const auto bounds = xy.getZoneTabBounds (i);
            filled += coloursClose (pixelAt (image, bounds.getX() + 1, bounds.getCentreY()), kTabFill, 1) ? 1 : 0;
        }
        return filled;
    };

    for (const auto& [width, file] : {std::pair<int, const char*> (903, "three-zones-903.png"),
                                      std::pair<int, const char*> (520, "narrow-tabs-520.png")})
    {
        Rig rig (*threeZones(), width);
        OnScreen screen (rig.xy(), width, 140);
        pumpMessages (20);
        const auto image = renderAtRest (rig.xy());
        saveScreenshot (image, juce::String ("xyloader-zones/") + file);
        EXPECT_EQ (tabPixelsAt (image, rig.xy()), 3) << file;
        EXPECT_EQ (rig.tab (1).getButtonText(), width == 520 ? "Z2" : "Zone 2");
    }

    Rig arranged (*makeArrangedPreset());
    {
        OnScreen screen (arranged.xy(), 903, 140);
        pumpMessages (20);
        const auto image = renderAtRest (arranged.xy());
        saveScreenshot (image, "xyloader-zones/arranged-round-robin.png");
        EXPECT_EQ (tabPixelsAt (image, arranged.xy()), 1);
    }

    Rig rig (*threeZones());
    OnScreen screen (rig.xy(), 903, 140);
    for (auto view : {&XYLoader::ioViewShown, &XYLoader::poolViewShown, &XYLoader::modMatrixViewShown,
                      &XYLoader::madrigalViewShown})
    {
        // Choosing a tool closes every view, so each turn opens exactly one. The flag is then
        // written directly, which lays nothing out, and resized() has to be called to hide the
        // tabs.
        rig.xy().setToolMode (XYLoader::ToolMode::Select);
        rig.xy().*view = true;
        rig.xy().resized();
        pumpMessages (10);
        const auto image = renderAtRest (rig.xy());
        if (view == &XYLoader::ioViewShown)
            saveScreenshot (image, "xyloader-zones/views-hide-tabs.png");
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE (rig.tab (i).isVisible());
        EXPECT_EQ (tabPixelsAt (image, rig.xy()), 0);
    }
    rig.xy().setToolMode (XYLoader::ToolMode::Select);
    EXPECT_TRUE (rig.tab (0).isVisible()) << "back to the lanes, the tabs return";
}
