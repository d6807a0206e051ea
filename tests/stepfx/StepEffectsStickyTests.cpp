/*
 * Drives the step page without a window and checks how cells carry values down a column, how the
 * two menus change the model and how rows switch between alternate lanes. StickyRig owns a pattern
 * and a page on it, sends clicks and turns to the knobs, counts onChange calls and catches each
 * menu with its callback so that a test can answer it. The tests compare what the knobs show with
 * what the entries store, as the two must agree after an edit. Following playback or a compile
 * moves the display without counting as an edit, so it must leave the change count alone.
 */
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxAlternates.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace stepfx;
using velmo::test::SyntheticMouse;

namespace
{
constexpr int authoredMode = 1; // as entries store it
// Mode 0 is a follower. A knob's ringStyle uses another numbering: 0 is authored, 1 an anchor and
// 2 a follower.
constexpr int anchorMode = 2;

// A page in the Steps view on a pattern of `rows` steps whose entries the test sets first. Menus are read and
// answered through the page's presenter instead of being shown.
struct StickyRig
{
    // The lists are sized before setUp, which writes by row index, and the page loads only after
    // it. onChange is hooked up last, so the count starts at zero whatever loading the page does.
    explicit StickyRig (int rows, std::function<void (StepFxBankData&)> setUp = {})
    {
        auto& bank = pattern.banks[0];
        for (auto* list :
             {&bank.patternEntries, &bank.patternAlt2Entries, &bank.patternAlt3Entries, &bank.patternAlt4Entries})
            list->resize ((size_t) rows);
        if (setUp)
            setUp (bank);
        page.setBounds (0, 0, 561, 355);
        page.setStaticPatternNotesProvider ([rows] { return std::vector<int> ((size_t) rows, 60); });
        page.reloadFromModel (false);
        page.switchView (StepEffects::stepsView);
        page.onChange = [this] { ++changes; };
        // Nothing is shown and nothing is answered here: the callback is kept until choose() runs
        // it. A second menu replaces an answer that was never given.
        page.menuPresenter = [this] (const MenuSpec& spec, juce::Component&, std::function<void (int)> result)
        {
            ++menusShown;
            lastMenu = spec;
            answer = std::move (result);
        };
    }

    // Rows count from 0 and lanes from 1. The reference leads into the stored pattern, so a test
    // can change an entry through it as well as read it.
    IntervalEntry& entry (int row, int lane = 1) { return laneList (pattern.banks[0], lane).write()[(size_t) row]; }
    CircleKnob& knob (int column, int row) { return page.getKnob (column, row); }
    // Reads the knob and not the entry, which lets a test catch a display that has drifted from
    // the model.
    int shown (int column, int row) { return (int) knob (column, row).slider.getValue(); }
    std::vector<int> shownColumn (int column)
    {
        std::vector<int> values;
        for (int r = 0; r < page.getRowCount(); ++r)
            values.push_back (shown (column, r));
        return values;
    }
    // Pressing and releasing at one point without a drag is what cycles a cell's sticky state.
    void click (int column, int row) { SyntheticMouse (knob (column, row)).click ({13.0f, 13.0f}); }
    void popupClick (int column, int row)
    {
        SyntheticMouse (knob (column, row)).click ({13.0f, 13.0f}, velmo::test::rightButton());
    }
    void turn (int column, int row, int value)
    {
        // The synchronous notification runs the page's handler before setValue returns, so a test
        // can check the model on its next line.
        knob (column, row).slider.setValue (value, juce::sendNotificationSync);
    }
    void choose (int id)
    {
        // A failed ASSERT leaves only this function; the calling test goes on, marked as failed.
        ASSERT_TRUE (answer != nullptr);
        // Each answer can be given once. It is taken out before it runs, so a callback that opened
        // another menu could store a new answer without losing it.
        auto result = std::exchange (answer, nullptr);
        result (id);
    }

    StepFxPattern pattern;
    StepEffects page{pattern};
    // Counts onChange calls. Tests set it to zero after their preparations, since those may
    // announce edits too.
    int changes = 0;
    int menusShown = 0;
    MenuSpec lastMenu;
    std::function<void (int)> answer;
};

// Entries of another kind are passed over even if their id matches. Null means the menu has no
// such item, so check it before reading the tick.
const MenuItemSpec* findItem (const MenuSpec& spec, int id)
{
    for (const auto& item : spec)
        if (item.kind == MenuItemSpec::item && item.id == id)
            return &item;
    return nullptr;
}

// The worked example: an anchor of 40, three followers, an authored 120.
void workedExample (StepFxBankData& bank)
{
    bank.patternEntries.write()[0].velocity = 40;
    bank.patternEntries.write()[0].velocityMode = anchorMode;
    bank.patternEntries.write()[0].velocityInterp = 1;
    bank.patternEntries.write()[4].velocity = 120;
    bank.patternEntries.write()[4].velocityMode = authoredMode;
}
} // namespace

// Takes one cell through the whole cycle: authored, anchor, follower and back to authored. Stored
// modes go 1, 2, 0, 1 while the ring goes 0, 1, 2, 0.
TEST (StepEffectsSticky, ClicksCycleACellAndEveryCycleIsWrittenAndAnnounced)
{
    StickyRig rig (3, [] (StepFxBankData& bank) { bank.patternEntries.write()[1].velocityMode = authoredMode; });
    // Gives the cell a value that differs from the default 100, so a carried 70 can be told from
    // an untouched follower. The turn is itself an edit, hence the reset after it.
    rig.turn (velocityColumn, 1, 70);
    rig.changes = 0;

    rig.click (velocityColumn, 1);
    EXPECT_EQ (rig.knob (velocityColumn, 1).ringStyle, 1);
    EXPECT_EQ (rig.entry (1).velocityMode, 2);
    EXPECT_EQ (rig.shown (velocityColumn, 2), 70) << "the anchor carries at once";
    // The carried value is written into the follower's entry as well as shown on its knob.
    EXPECT_EQ (rig.entry (2).velocity, 70);
    rig.click (velocityColumn, 1);
    EXPECT_EQ (rig.knob (velocityColumn, 1).ringStyle, 2);
    EXPECT_EQ (rig.entry (1).velocityMode, 0);
    EXPECT_EQ (rig.shown (velocityColumn, 1), 100) << "nothing above: the carry start";
    rig.click (velocityColumn, 1);
    EXPECT_EQ (rig.knob (velocityColumn, 1).ringStyle, 0);
    EXPECT_EQ (rig.entry (1).velocityMode, 1);
    EXPECT_EQ (rig.changes, 3);
}

// An authored cell stands out of the carry without ending it: rows 3 and 4 still take their value
// from row 0, not from the 90 above them.
TEST (StepEffectsSticky, MovingAFollowerMakesItAuthoredAndTheRowsBelowKeepFollowingTheAnchor)
{
    StickyRig rig (5,
                   [] (StepFxBankData& bank)
                   {
                       bank.patternEntries.write()[0].velocity = 40;
                       bank.patternEntries.write()[0].velocityMode = anchorMode;
                   });
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{40, 40, 40, 40, 40}));

    rig.turn (velocityColumn, 2, 90);
    EXPECT_EQ (rig.knob (velocityColumn, 2).ringStyle, 0);
    EXPECT_EQ (rig.entry (2).velocityMode, 1);
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{40, 40, 90, 40, 40}));

    // Turning the anchor must reach the followers on both sides of the authored row and leave its
    // 90 alone.
    rig.turn (velocityColumn, 0, 30);
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{30, 30, 90, 30, 30}));
    for (int r : {1, 3, 4})
    {
        EXPECT_EQ (rig.entry (r).velocity, 30) << r;
        // Carried values are stored with the mode still 0. If the page marked them authored, the
        // next turn of the anchor would no longer move them.
        EXPECT_EQ (rig.entry (r).velocityMode, 0) << r;
    }
}

TEST (StepEffectsSticky, TheInterpolationMenuOpensOnAnchorsOnlyAndBendsTheFollowers)
{
    StickyRig rig (5, workedExample);
    // Linear over four steps: 80 / 4 = 20 for each row between 40 and 120.
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{40, 60, 80, 100, 120}));

    rig.popupClick (velocityColumn, 1); // a follower
    rig.popupClick (velocityColumn, 4); // an authored cell
    EXPECT_EQ (rig.menusShown, 0);

    rig.popupClick (velocityColumn, 0);
    ASSERT_EQ (rig.menusShown, 1);
    // Item ids are the stored interpolation plus one, since 0 stands for a dismissed menu:
    // interpolation 1 is item 2, and choosing item 3 stores 2.
    ASSERT_NE (findItem (rig.lastMenu, 2), nullptr);
    EXPECT_TRUE (findItem (rig.lastMenu, 2)->ticked) << "Linear is the anchor's";
    EXPECT_FALSE (findItem (rig.lastMenu, 3)->ticked);
    rig.choose (2);
    EXPECT_EQ (rig.changes, 0) << "the ticked item changes nothing";

    rig.popupClick (velocityColumn, 0);
    rig.choose (3);
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.entry (0).velocityInterp, 2);
    // The ends stay at 40 and 120 and only the followers bend. The steps shrink on the way, 41,
    // 18, 12 and 9, where linear had 20 each time.
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{40, 81, 99, 111, 120}));
    EXPECT_EQ (rig.entry (2).velocity, 99);

    // 0 is a dismissal; 5 and -1 are not ids of the menu. The interpolation must survive them,
    // with no change announced.
    for (int ignored : {0, 5, -1})
    {
        rig.popupClick (velocityColumn, 0);
        rig.choose (ignored);
    }
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.entry (0).velocityInterp, 2);

    // The Gate column has the same menu; Rest has none. Two clicks make a follower an anchor.
    for (int column : {gateColumn, restColumn})
    {
        rig.click (column, 0);
        rig.click (column, 0);
        ASSERT_EQ (rig.knob (column, 0).ringStyle, 1);
    }
    // Earlier clicks have already opened menus, so the next checks count from here.
    const int before = rig.menusShown;
    rig.popupClick (gateColumn, 0);
    EXPECT_EQ (rig.menusShown, before + 1);
    rig.popupClick (restColumn, 0);
    EXPECT_EQ (rig.menusShown, before + 1);
}

// Ids from 101 to 104 choose lanes and 202 a playback mode. Choosing an inactive lane switches on
// the lanes up to it; choosing an active one above lane 1 switches it off with those above it.
TEST (StepEffectsSticky, TheAlternateMenuSwitchesLanesAndModes)
{
    StickyRig rig (3,
                   [] (StepFxBankData& bank)
                   {
                       bank.patternEntries.write()[0].alternateActiveMask = 0b0011;
                       bank.patternEntries.write()[0].alternatePlaybackMode = 2;
                       bank.patternAlt3Entries.write()[1].velocity = 33;
                       bank.patternAlt3Entries.write()[1].velocityMode = authoredMode;
                   });
    EXPECT_EQ (rig.page.alternateMenuForRow (0), alternateMenu (0b0011, 2));

    // Lane 1 only, then "4": lanes 2 to 4 switch on with fresh snapshots; their entries keep their values.
    rig.entry (1).altSnapshots[2].velocity = 12;
    rig.popupClick (alternativeColumn, 1);
    ASSERT_EQ (rig.menusShown, 1);
    EXPECT_TRUE (findItem (rig.lastMenu, 101)->ticked);
    EXPECT_FALSE (findItem (rig.lastMenu, 102)->ticked);
    rig.changes = 0;
    rig.choose (104);
    EXPECT_EQ (rig.changes, 1);
    // Item 104 turns the mask from 1 into 0b1111, which is 15.
    EXPECT_EQ (rig.entry (1).alternateActiveMask, 15);
    // The 12 planted above is gone: switching the lanes on has replaced the old snapshot with a
    // fresh one at 100.
    EXPECT_EQ (rig.entry (1).altSnapshots[2].velocity, 100);
    EXPECT_EQ (rig.entry (1, 3).velocity, 33);
    EXPECT_EQ (rig.knob (alternativeColumn, 1).slider.getMaximum(), 4.0);

    rig.popupClick (alternativeColumn, 1);
    rig.choose (102);
    // Lane 2 was active, so item 102 drops lanes 2 to 4 and leaves mask 1. The knob's range
    // shrinks with it.
    EXPECT_EQ (rig.entry (1).alternateActiveMask, 1);
    EXPECT_EQ (rig.entry (1, 3).velocity, 33) << "a lane switched off keeps its entry";
    EXPECT_EQ (rig.knob (alternativeColumn, 1).slider.getMaximum(), 1.0);
    rig.popupClick (alternativeColumn, 1);
    rig.choose (202);
    EXPECT_EQ (rig.entry (1).alternatePlaybackMode, 1);
    rig.popupClick (alternativeColumn, 1);
    rig.choose (101);
    EXPECT_EQ (rig.changes, 4) << "every handled result, even the fixed lane 1, announces once";

    // Results that must do nothing: dismissed, a row no longer there, a page re-bound or gone.
    const auto before = rig.pattern;
    auto dismissed = rig.page.guardedMenuResult ([] (StepEffects& p, int r) { p.handleAlternateMenuResult (1, r); });
    dismissed (0);
    // The pattern has rows 0 to 2, so row 3 stands for one removed while its menu was open.
    rig.page.handleAlternateMenuResult (3, 104);
    auto stale = rig.page.guardedMenuResult ([] (StepEffects& p, int r) { p.handleAlternateMenuResult (1, r); });
    // Binding the same pattern again is enough to make an earlier callback stale: the guard goes
    // by the binding, not by which pattern is bound.
    rig.page.setModel (rig.pattern);
    stale (104);
    EXPECT_EQ (rig.pattern, before);
    EXPECT_EQ (rig.changes, 4);

    // Declared outside the block so that the callback outlives both the page and its pattern.
    std::function<void (int)> orphan;
    {
        StepFxPattern other;
        StepEffects gone (other);
        orphan = gone.guardedMenuResult ([] (StepEffects& p, int r) { p.handleAlternateMenuResult (0, r); });
    }
    orphan (104); // must not touch a page that is gone
}

TEST (StepEffectsSticky, RandomAndRoundRobinRowsShowTheLanePlaybackFired)
{
    auto roundRobin = [] (StepFxBankData& bank)
    {
        for (int r = 0; r < 3; ++r)
        {
            bank.patternEntries.write()[(size_t) r].alternateActiveMask = 0b0111;
            bank.patternEntries.write()[(size_t) r].alternatePlaybackMode = 2;
            bank.patternAlt3Entries.write()[(size_t) r].velocity = 33;
            bank.patternAlt3Entries.write()[(size_t) r].velocityMode = authoredMode;
        }
        bank.patternEntries.write()[2].alternatePlaybackMode = 0; // Off
    };
    StickyRig rig (3, roundRobin);
    // The row starts on lane 1, so the move to lane 3 below is a real change.
    ASSERT_EQ (rig.page.getGrid().visibleAlternate[0], 1);

    rig.page.followPlaybackAlternate (0, 3);
    EXPECT_EQ (rig.page.getGrid().visibleAlternate[0], 3);
    EXPECT_EQ (rig.shown (alternativeColumn, 0), 3);
    EXPECT_EQ (rig.shown (velocityColumn, 0), 33);

    struct Case
    {
        const char* what;
        int row, lane;
    };
    // These run after row 0 has moved to lane 3, which makes the last case a repeat. The lanes of
    // all rows are compared, so a call aimed at one row may not move another.
    const Case nothing[] = {{"an Off row", 2, 2},
                            {"lane 4 is not active", 1, 4},
                            {"beyond the rows", 3, 2},
                            {"a negative row", -1, 2},
                            {"the lane shown", 0, 3}};
    for (const auto& c : nothing)
    {
        const auto visible = rig.page.getGrid().visibleAlternate;
        rig.page.followPlaybackAlternate (c.row, c.lane);
        EXPECT_EQ (rig.page.getGrid().visibleAlternate, visible) << c.what;
    }

    // A popup click opens the menu, which takes the mouse: its release never reaches the knob, yet it holds nothing.
    SyntheticMouse (rig.knob (alternativeColumn, 1)).press ({13.0f, 13.0f}, velmo::test::rightButton());
    rig.page.followPlaybackAlternate (1, 2);
    EXPECT_EQ (rig.page.getGrid().visibleAlternate[1], 2);
    rig.answer = nullptr;

    // Kept in a variable because the button must stay down while playback tries to change the row.
    SyntheticMouse hand (rig.knob (alternativeColumn, 1));
    hand.press ({13.0f, 13.0f});
    rig.page.followPlaybackAlternate (1, 3);
    EXPECT_EQ (rig.page.getGrid().visibleAlternate[1], 2) << "a knob in the hand is left alone";
    hand.releaseHere(); // a click: the cell's sticky state cycles, an edit of its own
    // The release cycled the cell and announced it; zero the count so that only following can
    // raise it from here on.
    rig.changes = 0;
    rig.page.followPlaybackAlternate (1, 3);
    EXPECT_EQ (rig.page.getGrid().visibleAlternate[1], 3);

    // With no model bound, a late report from playback must be ignored.
    rig.page.clearModel();
    rig.page.followPlaybackAlternate (1, 2);
    EXPECT_EQ (rig.changes, 0) << "following is never an edit";
}

TEST (StepEffectsSticky, AnOffRowShowsTheLaneTheCompileChose)
{
    StickyRig rig (3,
                   [] (StepFxBankData& bank)
                   {
                       for (int r = 0; r < 3; ++r)
                           bank.patternEntries.write()[(size_t) r].alternateIndexMode = authoredMode;
                       bank.patternEntries.write()[0].alternateActiveMask = 0b0011;
                       bank.patternAlt2Entries.write()[0].velocity = 22;
                       bank.patternAlt2Entries.write()[0].velocityMode = authoredMode;
                   });
    const auto before = rig.pattern;
    // An empty result changes nothing. The next one asks rows 1 and 2 for lanes they don't have
    // active, and the pattern must again stay equal to the copy.
    rig.page.followCompiledAlternateSelections ({});
    std::vector<IntervalEntry> compiled (3);
    compiled[1].alternateIndex = 2; // row 1 has lane 1 only
    compiled[2].alternateIndex = 4;
    rig.page.followCompiledAlternateSelections (compiled);
    EXPECT_EQ (rig.pattern, before);

    compiled[0].alternateIndex = 2;
    rig.page.followCompiledAlternateSelections (compiled);
    EXPECT_EQ (rig.page.getGrid().visibleAlternate[0], 2);
    // The chosen lane is written into the entry too, yet no change is announced, unlike a turn of
    // the knob by hand.
    EXPECT_EQ (rig.entry (0).alternateIndex, 2);
    EXPECT_EQ (rig.shown (alternativeColumn, 0), 2);
    EXPECT_EQ (rig.shown (velocityColumn, 0), 22);
    EXPECT_EQ (rig.changes, 0);
}

// A row's knobs must always show the lane the row writes into: followers that switch lane with their anchor take
// that lane's values, and a commit leaves every lane with its own.
TEST (StepEffectsSticky, FollowersSwitchingLaneShowAndKeepThatLanesValues)
{
    StickyRig rig (4,
                   [] (StepFxBankData& bank)
                   {
                       for (int r = 0; r < 4; ++r)
                       {
                           auto& one = bank.patternEntries.write()[(size_t) r];
                           one.alternateActiveMask = 0b0011;
                           // Only row 0 anchors the Alternative column; rows 1 to 3 follow it.
                           // Velocities of 10 + r in lane 1 and 90 + r in lane 2 tell both the
                           // lane and the row of a value.
                           one.alternateIndexMode = r == 0 ? anchorMode : 0;
                           one.velocity = 10 + r;
                           one.velocityMode = authoredMode;
                           auto& two = bank.patternAlt2Entries.write()[(size_t) r];
                           two.velocity = 90 + r;
                           two.velocityMode = authoredMode;
                       }
                   });
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{10, 11, 12, 13}));

    rig.turn (alternativeColumn, 0, 2);
    EXPECT_EQ (rig.shownColumn (alternativeColumn), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{90, 91, 92, 93}));

    // The commit writes the shown knobs into each row's current lane. Had a follower switched lane
    // but kept its old knobs, row 1's 11 would now overwrite the 91 in lane 2.
    rig.page.commitCurrentStateToModel();
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ (rig.entry (r, 1).velocity, 10 + r) << r;
        EXPECT_EQ (rig.entry (r, 2).velocity, 90 + r) << r;
    }

    // Going back must bring up lane 1's own values, which shows that the switch works in both
    // directions.
    rig.turn (alternativeColumn, 0, 1);
    EXPECT_EQ (rig.shownColumn (velocityColumn), (std::vector<int>{10, 11, 12, 13}));
}
