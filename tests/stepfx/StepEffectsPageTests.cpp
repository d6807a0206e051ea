/*
 * Exercises the step effects page as a user and the host would: its tabs, knobs, layout, playback
 * highlight and the pattern it writes. PageRig owns a pattern and a page bound to it, supplies the
 * note rows, reloads, picks a view and then counts onChange calls. Edits enter through slider
 * notifications or synthetic mouse gestures, and results are read back from the bank entries, the
 * knobs and the component bounds. The page writes to a model once it has been both bound and
 * reloaded, so tests that swap the pattern call setModel and then reloadFromModel before editing.
 */
#include "controls/LitColours.h"
#include "persistence/PatternSerializer.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxAlternates.h"
#include "support/PersistenceFixtures.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace stepfx;
using Rect = juce::Rectangle<int>;

namespace
{
// A page on a pattern of `rows` steps, laid out at the window's default size.
struct PageRig
{
    // The rows must be provided before the reload that fills the knobs, and the view is chosen
    // after it.
    explicit PageRig (int rows, StepEffects::View view = StepEffects::stepsView)
    {
        page.setBounds (17, 287, 561, 355);
        setRows (rows);
        page.reloadFromModel (false);
        page.switchView (view);
        // Installed last, so that the reload and the view switch above are not counted and a test
        // starts with changes at 0.
        page.onChange = [this] { ++changes; };
    }

    void setRows (int rows)
    {
        // The count is captured by value because the page keeps the provider after this call
        // returns. Each row gets note 61, which the label tests expect to read as "C#". Calling
        // this again changes the page's row count at once, with no reload.
        page.setStaticPatternNotesProvider ([rows] { return std::vector<int> ((size_t) rows, 61); });
    }

    IntervalEntry& entry (int row)
    {
        // Gives the first lane's entry in the rig's own pattern, even when the row shows another
        // lane or the page has been bound to a different pattern. The index is not checked, so the
        // list must already hold that row.
        return pattern.banks[(size_t) pattern.cueBank].patternEntries.write()[(size_t) row];
    }
    CircleKnob& knob (int column, int row) { return page.getKnob (column, row); }

    // The knob turned to a value, as a finished drag leaves it.
    void turn (int column, int row, int value)
    {
        // The synchronous notification runs the page's handler before this returns, so the entry
        // can be read on the next line. JUCE sends nothing when the slider already holds the
        // value, so a turn to the current value is no gesture.
        knob (column, row).slider.setValue (value, juce::sendNotificationSync);
    }

    // An Alt-drag on the knob sets its percentage: one point per pixel.
    void dragPercent (int column, int row, int percent)
    {
        auto& k = knob (column, row);
        velmo::test::SyntheticMouse mouse (k);
        const juce::Point<float> centre (13.0f, 13.0f);
        mouse.press (centre, velmo::test::leftButton (juce::ModifierKeys::altModifier));
        // Screen y grows downwards, so lowering the percentage is a downward drag. From 100 to 40
        // the offset is 100 - 40 = +60 pixels; a target above the current percentage gives a
        // negative offset, an upward drag.
        mouse.drag (centre.translated (0.0f, (float) (k.percent - percent)));
        mouse.releaseHere();
    }

    // The point is the centre of a laid-out 26 x 26 knob. A knob parked off-screen is 10 x 10 and
    // would not contain it, so the column must belong to the current view and the row must lie
    // within the count.
    void click (int column, int row) { velmo::test::SyntheticMouse (knob (column, row)).click ({13.0f, 13.0f}); }

    int visibleKnobs (int column)
    {
        int n = 0;
        // Scans up to the maximum and not the current count, so a knob left visible past the last
        // row shows up as a number that is too high.
        for (int r = 0; r < kMaxRows; ++r)
            n += knob (column, r).isVisible() ? 1 : 0;
        return n;
    }

    // Adds the direct children of the page and of the row area. Controls nested deeper are not
    // counted.
    int childCount() { return page.getNumChildComponents() + page.getRowArea().getNumChildComponents(); }

    // Declared before the page, whose initialiser takes it by reference. Members are destroyed in
    // reverse order, so the page also goes before the pattern it is bound to.
    StepFxPattern pattern;
    StepEffects page{pattern};
    int changes = 0;
};

// The view tabs mark their selection through this colour: cornflower for the current view, dark
// grey for another.
juce::Colour buttonColour (juce::Button& b)
{
    return b.findColour (juce::TextButton::buttonColourId);
}
} // namespace

TEST (StepEffectsPage, ANewPageShowsTheIntervalsViewAndNeverTheClockView)
{
    StepFxPattern pattern;
    // Three banks store something other than 1 and the last already holds 1. Building the page
    // must leave all four at 1, with no reload in between.
    const int storedModes[] = {0, 2, 3, 1};
    for (size_t b = 0; b < 4; ++b)
        pattern.banks[b].mode = storedModes[b];
    StepEffects page (pattern);
    page.setBounds (17, 287, 561, 355);

    for (const auto& bank : pattern.banks)
        EXPECT_EQ (bank.mode, 1);
    EXPECT_EQ (page.getView(), StepEffects::intervalsView);
    EXPECT_EQ (buttonColour (page.getViewTab (StepEffects::intervalsView)), LitColours::cornflower);
    EXPECT_EQ (buttonColour (page.getViewTab (StepEffects::stepsView)), juce::Colours::darkgrey);
    // The scrolling rows do not belong to the intervals view, so their viewport is hidden.
    EXPECT_FALSE (page.getViewport().isVisible());
    EXPECT_FALSE (page.getViewTab (StepEffects::clockView).isVisible());

    // No control of the page brings the Clock view up; the tabs select their views.
    page.switchView (StepEffects::clockView);
    // The request is refused outright and the page stays on the view it had, with no fallback to
    // another one.
    EXPECT_EQ (page.getView(), StepEffects::intervalsView);
    page.getViewTab (StepEffects::clockView).triggerClick();
    EXPECT_EQ (page.getView(), StepEffects::intervalsView);
    EXPECT_FALSE (page.getViewTab (StepEffects::clockView).isVisible());
    page.getViewTab (StepEffects::stacksView).triggerClick();
    // JUCE's triggerClick posts the click and returns, so the tab takes effect once the queue has
    // run.
    velmo::test::runPostedMessages();
    EXPECT_EQ (page.getView(), StepEffects::stacksView);
    // The hidden tab is given no place in the layout either, so it leaves no gap in the tab row.
    EXPECT_EQ (page.getViewTab (StepEffects::clockView).getBounds(), Rect());

    // 61 % 12 is 1, the second semitone of the octave. The label carries no octave number.
    EXPECT_EQ (StepEffects::midiNoteLabel (61), "C#");
}

TEST (StepEffectsPage, TheStackGateSizeCacheResetsOneBankOrAll)
{
    StepFxPattern pattern;
    StepEffects page (pattern);
    // The arguments are a bank inside 0..3, one past the last bank, and -1. After each call all 4
    // x 12 slots must read -1, the value that stands for no cached size.
    for (int bank : {2, 4, -1})
    {
        page.resetStackGateSizeCache (bank);
        for (int b = 0; b < 4; ++b)
            for (int s = 0; s < 12; ++s)
                EXPECT_EQ (page.getStackGateSizeCache (b, s), -1);
    }
}

TEST (StepEffectsPage, RowsShowAndHideWithoutBuildingAnyControl)
{
    PageRig rig (5);
    // Taken before any change of rows, view or model. The same sum is compared at the end, so a
    // control built or dropped on the way shows up.
    const int children = rig.childCount();
    EXPECT_EQ (rig.page.getRowCount(), 5);
    EXPECT_EQ (rig.visibleKnobs (velocityColumn), 5);
    // The label joins the row number, counted from 1, and the note name.
    EXPECT_EQ (rig.page.getPatternFollowLabelForVisibleRow (0), "1. C#");

    rig.setRows (64);
    EXPECT_EQ (rig.page.getRowCount(), 64);
    EXPECT_EQ (rig.visibleKnobs (velocityColumn), 64);
    EXPECT_EQ (rig.page.getRowArea().getHeight(), 1987);
    rig.setRows (100);
    // The provider offers 100 notes, but the page stops at 64 rows.
    EXPECT_EQ (rig.page.getRowCount(), 64);

    // Goes through the other views and back to the steps view, then binds a second pattern, since
    // each of these could tempt a page into building controls on demand.
    for (auto view : {StepEffects::stacksView, StepEffects::midiView, StepEffects::patternMatrixView,
                      StepEffects::intervalsView, StepEffects::stepsView})
        rig.page.switchView (view);
    StepFxPattern other;
    rig.page.setModel (other);
    rig.page.reloadFromModel (true);
    EXPECT_EQ (rig.childCount(), children);

    // Rows beyond the count go off-screen and keep their values for when they return.
    rig.setRows (3);
    // A knob out of use is parked far outside the page at a fixed small size, and is hidden as
    // well.
    EXPECT_EQ (rig.knob (velocityColumn, 10).getBounds(), Rect (-10000, -10000, 10, 10));
    EXPECT_FALSE (rig.knob (velocityColumn, 10).isVisible());
}

TEST (StepEffectsPage, DefaultLayoutOfTabsBankBarAndRows)
{
    PageRig rig (12);
    auto& page = rig.page;
    // Expected left edges at the default width. The tabs differ in width, so the edges are listed
    // and not computed.
    const std::vector<std::pair<StepEffects::View, int>> tabs{{StepEffects::intervalsView, 4},
                                                              {StepEffects::stepsView, 92},
                                                              {StepEffects::stacksView, 146},
                                                              {StepEffects::midiView, 196},
                                                              {StepEffects::patternMatrixView, 240}};
    for (auto [view, x] : tabs)
    {
        EXPECT_EQ (page.getViewTab (view).getX(), x) << view;
        EXPECT_EQ (page.getViewTab (view).getY(), 48);
        EXPECT_EQ (page.getViewTab (view).getHeight(), 22);
    }
    EXPECT_EQ (page.getCutKnob().getBounds(), Rect (346, 48, 22, 22));
    EXPECT_EQ (page.getFoldKnob().getBounds(), Rect (369, 48, 22, 22));
    EXPECT_EQ (page.getMonoPolyCombo().getBounds(), Rect (393, 49, 82, 20));
    // The bar is flush right: button 3 starts at 477 + 60 = 537 and ends at 557, which is 4 pixels
    // inside the page width of 561.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (page.getBankButton (b).getBounds(), Rect (477 + 20 * b, 48, 20, 22)) << b;
    // The bottom edge is 92 + 259 = 351, leaving the same 4 pixel margin below in a page 355 high.
    EXPECT_EQ (page.getViewport().getBounds(), Rect (4, 92, 379, 259));
    EXPECT_EQ (rig.knob (velocityColumn, 2).getBounds(), Rect (84, getRowY (2) + 1, 26, 26));
    EXPECT_EQ (rig.knob (alternativeColumn, 2).getX(), 270);
    // The stack bank column is not part of the steps view, so its knob is parked although row 2 is
    // in use.
    EXPECT_EQ (rig.knob (stackBankColumn, 2).getBounds(), Rect (-10000, -10000, 10, 10));

    page.switchView (StepEffects::midiView);
    EXPECT_EQ (page.getViewport().getWidth(), 379);
    EXPECT_EQ (page.getEmbeddedControlsBoundsInParent(), Rect());
    page.switchView (StepEffects::patternMatrixView);
    EXPECT_FALSE (page.getViewport().isVisible());
    EXPECT_TRUE (page.patternMatrixVisible);
    // Closing the matrix leads to the steps view, not back to the MIDI view that was showing
    // before it.
    page.togglePatternMatrixOverlay();
    EXPECT_EQ (page.getView(), StepEffects::stepsView);
    EXPECT_FALSE (page.patternMatrixVisible);

    // A page too small for its rows lays out without negative sizes.
    page.setBounds (0, 0, 120, 60);
    EXPECT_GE (page.getViewport().getWidth(), 0);
    EXPECT_GE (page.getViewport().getHeight(), 0);
}

// A page too narrow for the tabs and the bank bar side by side (a wide right column) sets the bar on a row of its own
// below the tabs, where every control keeps its size; the rows start below it.
TEST (StepEffectsPage, ANarrowPageSetsTheBankBarBelowTheTabs)
{
    PageRig rig (12);
    auto& page = rig.page;
    for (int width : {303, 400, 507})
    {
        page.setBounds (0, 0, width, 355);
        // The 8 is the 4 pixel margin on both sides. The expectation is worked out from the
        // layout's own constants, so it follows them if a tab or the bar changes width.
        const bool below = width - 8 < kTabsWidth + kBankBarWidth;
        const auto matrixTab = page.getViewTab (StepEffects::patternMatrixView).getBounds();
        // The tabs keep their place at each width; it is the bar that moves.
        EXPECT_EQ (matrixTab, Rect (240, 48, 56, 22)) << width;
        std::vector<juce::Rectangle<int>> bar{page.getCutKnob().getBounds(), page.getFoldKnob().getBounds(),
                                              page.getMonoPolyCombo().getBounds()};
        for (int b = 0; b < 4; ++b)
            bar.push_back (page.getBankButton (b).getBounds());
        for (const auto& control : bar)
        {
            EXPECT_GE (control.getWidth(), 20) << width;
            EXPECT_GE (control.getHeight(), 20) << width;
            // Compares two truth values, so it fails both when the bar stays up without room and
            // when it drops although it would have fitted.
            EXPECT_EQ (control.getY() >= matrixTab.getBottom(), below) << width;
            EXPECT_FALSE (control.intersects (matrixTab)) << width;
            EXPECT_LE (control.getRight(), width - 4) << width;
        }
        // On either row the bar stays aligned to the right margin.
        EXPECT_EQ (page.getBankButton (3).getRight(), width - 4) << width;
        EXPECT_GT (page.getViewport().getY(), page.getBankButton (0).getBottom()) << width;
    }
}

// Every knob gesture writes its row into the cue bank's entry at once and raises one onChange.
TEST (StepEffectsPage, KnobGesturesWriteTheirStep)
{
    PageRig rig (12);
    // The knob counts hundredths of a step: 99 is stored as 0.99, while the full 100 is stored as
    // -1, meaning no override.
    rig.turn (gateColumn, 0, 99);
    EXPECT_FLOAT_EQ (rig.entry (0).noteLengthOverride, 0.99f);
    rig.turn (gateColumn, 0, 100);
    EXPECT_EQ (rig.entry (0).noteLengthOverride, -1.0f);
    EXPECT_EQ (rig.entry (0).gateMode, 1) << "a touched follower becomes authored";

    // Knob positions and the beats they store. These fractions are exact in binary, so the loop
    // can compare with EXPECT_EQ where 0.99 needs a float tolerance.
    const std::vector<std::pair<int, float>> durations{{6, 1.5f}, {13, 0.125f}, {0, 0.0f}};
    for (auto [duration, beats] : durations)
    {
        rig.turn (durationColumn, 1, duration);
        EXPECT_EQ (rig.entry (1).noteDurationOverride, beats) << duration;
    }

    const int before = rig.changes;
    rig.dragPercent (velocityColumn, 2, 40);
    EXPECT_EQ (rig.knob (velocityColumn, 2).percent, 40);
    EXPECT_FLOAT_EQ (rig.entry (2).probVelocity, 0.4f);
    // A drag may report several changes on its way, so more than one is accepted here.
    EXPECT_GT (rig.changes, before);

    // Ratchet #: follows -> authored -> anchor by two clicks; the Type authored by a turn.
    rig.click (ratchetCountColumn, 3);
    rig.click (ratchetCountColumn, 3);
    rig.turn (ratchetTypeColumn, 3, 2);
    EXPECT_EQ (rig.entry (3).ratchetCountMode, 2);
    EXPECT_EQ (rig.entry (3).ratchetTimingMode, 1);
    // The combined mode is the larger of the two: max(2, 1) = 2. The fixture further down builds
    // its rows by the same rule.
    EXPECT_EQ (rig.entry (3).ratchetMode, 2);
    EXPECT_EQ (rig.entry (3).ratchetTiming, 2);

    // Cleared so that one slider change can be checked against exactly one callback.
    rig.changes = 0;
    rig.turn (velocityColumn, 4, 77);
    EXPECT_EQ (rig.entry (4).velocity, 77);
    EXPECT_EQ (rig.changes, 1);

    // Stacks: back to "Off" writes no bank, whatever the Stack Gate held.
    rig.page.switchView (StepEffects::stacksView);
    // The knob counts from 1 with 0 as "Off", while the entry stores a zero-based index with -1
    // for none. Knob 3, bank C, is therefore stored as 2.
    rig.turn (stackBankColumn, 5, 2);
    rig.turn (stackGateColumn, 5, 3);
    EXPECT_EQ (rig.entry (5).stackNoteGateOverride, 3);
    rig.turn (stackBankColumn, 5, 0);
    EXPECT_EQ (rig.entry (5).stackBankA, -1);
    EXPECT_EQ (rig.entry (5).stackBankMode, 0);
    EXPECT_EQ (rig.entry (5).stackNoteGateOverride, -1);
    EXPECT_FALSE (rig.knob (stackGateColumn, 5).isEnabled());

    rig.turn (stackBankColumn, 6, 3);
    EXPECT_EQ (rig.knob (stackGateColumn, 6).slider.getValue(), 8.0) << "a new stack bank starts fully gated in";
    rig.click (stackBankColumn, 6); // authored -> anchor
    rig.click (stackBankColumn, 6); // anchor -> follows: no anchor above, so it carries "Off"
    EXPECT_EQ (rig.entry (6).stackBankA, -1);
    rig.turn (stackBankColumn, 4, 3); // an anchor of bank C above it
    rig.click (stackBankColumn, 4);
    // Row 6 now follows, so it picks up row 4's anchor. Row 5 in between was left at "Off" with
    // mode 0 and does not stop the carry.
    EXPECT_EQ (rig.knob (stackBankColumn, 6).slider.getValue(), 3.0);
    // Touching the gate writes the whole row, so the bank that row 6 merely carried becomes its
    // own: index 2 in the first slot, the other slots -1, a count of 1.
    rig.turn (stackGateColumn, 6, 2);
    EXPECT_EQ (rig.entry (6).stackBanks, (std::array<int, 4>{2, -1, -1, -1}));
    EXPECT_EQ (rig.entry (6).stackBankB, -1);
    EXPECT_EQ (rig.entry (6).stackBankCount, 1);
    EXPECT_EQ (rig.entry (6).stackBankMode, 1) << "a chosen bank is never written as mode 0";
    EXPECT_EQ (rig.entry (6).stackNoteGateOverride, 2);

    // Rows at or beyond the count are never written.
    auto entries = rig.pattern.banks[0].patternEntries;
    rig.page.readRowIntoEntry (-1);
    rig.page.readRowIntoEntry (12);
    rig.page.readRowIntoEntry (64);
    EXPECT_EQ (rig.pattern.banks[0].patternEntries, entries);
}

TEST (StepEffectsPage, TheAlternativeKnobSwitchesTheLaneARowShows)
{
    StepFxPattern pattern;
    pattern.banks[0].patternEntries.resize (4);
    pattern.banks[0].patternAlt2Entries.resize (4);
    // Bits 0 and 1 are set, one for each of the two lanes filled here.
    pattern.banks[0].patternEntries.write()[0].alternateActiveMask = 3;
    pattern.banks[0].patternEntries.write()[0].velocity = 77;
    // Mode 1 makes the value the row's own. As a follower the row would show a carried value, and
    // 77 and 55 could not tell the lanes apart.
    pattern.banks[0].patternEntries.write()[0].velocityMode = 1;
    pattern.banks[0].patternAlt2Entries.write()[0].velocity = 55;
    pattern.banks[0].patternAlt2Entries.write()[0].velocityMode = 1;
    PageRig rig (4);
    // The page leaves the rig's own pattern here, so the checks below read the local one;
    // rig.entry() would still look at the old one.
    rig.page.setModel (pattern);
    rig.page.reloadFromModel (false);

    rig.changes = 0;
    rig.turn (alternativeColumn, 0, 1);
    EXPECT_EQ (rig.changes, 0) << "re-choosing the shown lane is no edit";

    rig.turn (alternativeColumn, 0, 2);
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.page.getGrid().visibleAlternate[0], 2);
    // The choice of lane is stored in the first lane's entry, whichever lane is shown. Switching
    // alone must leave both velocities as they were.
    EXPECT_EQ (pattern.banks[0].patternEntries[0].alternateIndex, 2);
    EXPECT_EQ (pattern.banks[0].patternEntries[0].velocity, 77);
    EXPECT_EQ (rig.knob (velocityColumn, 0).slider.getValue(), 55.0);

    // Edits now land in the lane on show, and the first lane keeps its 77.
    rig.turn (velocityColumn, 0, 60);
    EXPECT_EQ (pattern.banks[0].patternAlt2Entries[0].velocity, 60);
    EXPECT_EQ (pattern.banks[0].patternEntries[0].velocity, 77);
}

namespace
{
// A bank as the page itself leaves it: every lane list as long as the rows, snapshots seeded, modes normalised.
StepFxPattern normalFormPattern()
{
    StepFxPattern pattern;
    auto& bank = pattern.banks[0];
    for (auto* list :
         {&bank.patternEntries, &bank.patternAlt2Entries, &bank.patternAlt3Entries, &bank.patternAlt4Entries})
        list->resize (12);
    bank.patternCutSourceStepCount = 12; // the cut is set against the pattern's 12 steps
    for (int r = 0; r < 12; ++r)
    {
        auto& e = bank.patternEntries.write()[(size_t) r];
        e.velocity = 20 + r * 9;
        // Velocity modes repeat as follower, authored, anchor, so rows 2, 5, 8 and 11 are the
        // anchors. The gate modes are shifted by one row, which puts their anchors on rows 1, 4, 7
        // and 10.
        e.velocityMode = r % 3;
        e.velocityInterp = r % 3 == 2 ? 2 : 0;
        e.gateMode = (r + 1) % 3;
        e.restMode = 1;
        e.durationMode = 2;
        e.stepRest = r % 3;
        e.noteLengthOverride = r % 2 == 0 ? -1.0f : 0.25f * (float) (1 + r % 3);
        e.noteDurationOverride = r % 4 == 0 ? 0.0f : 0.5f;
        e.ratchetCount = 1 + r % 8;
        e.ratchetTiming = 1 + r % 5;
        e.ratchetDelayMs = 250;
        e.ratchetCountMode = 1;
        e.ratchetTimingMode = r % 2 == 0 ? 2 : 1;
        e.ratchetMode = std::max (e.ratchetCountMode, e.ratchetTimingMode);
        e.probVelocity = 0.5f;
        e.probRatchet = 0.75f;
        e.probGate = 0.25f;
        // Followers hold what the page carries into them: the carry start above the first anchor, else the
        // anchor's value, curved towards the next set row (rows 2 and 5 show lane 2, whose velocity is 111).
        if (r == 0 || r == 3 || r == 6 || r == 9)
            e.velocity = r == 0 ? 100 : (r == 3 ? 70 : (r == 6 ? 90 : 105));
        // Rows 2, 5, 8 and 11 follow the gate anchor one row above. Rows 1 and 7 hold 0.25 * 2 =
        // 0.5, while rows 4 and 10 are even and hold -1.
        if (r == 2 || r == 8)
            e.noteLengthOverride = 0.5f;
        if (r == 5 || r == 11)
            e.noteLengthOverride = -1.0f;
        if (r % 4 == 1)
        {
            // The single bank fields and the first array slots describe the same choice, so they
            // have to agree for the pattern to survive a commit unchanged.
            e.stackBankA = 2;
            e.stackBanks = {2, -1, -1, -1};
            e.stackBankMode = 1;
            e.stackBankModes = {1, 0, 0, 0};
            e.stackNoteGateOverride = 3;
            e.probStackA = 0.5f;
        }
    }
    for (int r : {2, 5})
    {
        auto& laneOne = bank.patternEntries.write()[(size_t) r];
        laneOne.alternateActiveMask = 3;
        laneOne.alternateIndex = 2;
        laneOne.alternateIndexMode = 1;
        auto& laneTwo = bank.patternAlt2Entries.write()[(size_t) r];
        // Copies the finished first lane, so velocity is the one field set differently. The
        // snapshots are taken after that change and therefore hold 111.
        laneTwo = laneOne;
        laneTwo.velocity = 111;
        copyEntryToAlternateSnapshot (laneTwo, laneTwo.altSnapshots[0]);
        copyEntryToAlternateSnapshot (laneTwo, laneTwo.altSnapshots[1]);
        laneTwo.altSnapsInited = true;
    }
    // Runs last because a snapshot must match its entry's final values, including the lane choice
    // set just above.
    for (auto& e : bank.patternEntries.write())
    {
        copyEntryToAlternateSnapshot (e, e.altSnapshots[0]);
        e.altSnapsInited = true;
    }
    return pattern;
}
} // namespace

TEST (StepEffectsPage, ReloadThenCommitKeepsThePatternUnchanged)
{
    const auto fixture = normalFormPattern();
    for (auto view : {StepEffects::stepsView, StepEffects::stacksView, StepEffects::midiView})
    {
        PageRig rig (12, view);
        // Each view gets a fresh copy, so a change made by one view cannot hide in the next
        // comparison.
        auto pattern = fixture;
        rig.page.setModel (pattern);
        rig.page.reloadFromModel (true);
        rig.page.commitCurrentStateToModel();
        EXPECT_EQ (pattern, fixture) << "view " << view;
    }

    // Any stored pattern: the first pass normalises it, the second changes nothing.
    for (auto name : {"golden_pattern.vlm", "legacy_pattern_v1.vlm", "global_route_out_pattern.vlm"})
    {
        velmo::test::PatternFixture loaded;
        const auto text = velmo::test::testDataFile (name).loadFileAsString();
        // An ASSERT, because the rows and the pattern below come from the loaded data; a failure
        // ends the whole test.
        ASSERT_TRUE (velmo::test::loadPatternFixture (PatternSerializer::patternFromXml (text), loaded)) << name;
        const auto& cue = loaded.stepFx.banks[(size_t) std::clamp (loaded.stepFx.cueBank, 0, 3)];
        // An empty list still gives one row, and a longer one is held to the page's limit of 64.
        const int rows = std::clamp ((int) cue.patternEntries.size(), 1, 64);
        for (auto view : {StepEffects::stepsView, StepEffects::stacksView})
        {
            PageRig rig (rows, view);
            auto pattern = loaded.stepFx;
            rig.page.setModel (pattern);
            rig.page.reloadFromModel (false);
            rig.page.commitCurrentStateToModel();
            // The file itself may not be in normal form, so the reference is the result of the
            // first pass and not the loaded pattern.
            const auto once = pattern;
            rig.page.reloadFromModel (false);
            rig.page.commitCurrentStateToModel();
            EXPECT_EQ (pattern, once) << name << ", view " << view;
        }
    }
}

TEST (StepEffectsPage, NothingIsWrittenWithoutABoundAndReloadedPattern)
{
    PageRig rig (6);
    // Leaves 40 in a knob, a value that a premature commit would carry into the next pattern.
    rig.turn (velocityColumn, 0, 40);

    // After setModel, the knobs still hold the old pattern's values until the reload.
    StepFxPattern next;
    // Gives the new pattern real rows, so that a stray write would have somewhere to land and be
    // noticed.
    next.banks[0].patternEntries.resize (6);
    const auto untouched = next;
    rig.page.setModel (next);
    rig.page.commitCurrentStateToModel();
    // Switching the direction column is a second way to write, and it is held back in the same
    // way.
    rig.page.setPerStepDirectionEnabled (true);
    EXPECT_EQ (next, untouched);
    rig.page.reloadFromModel (false);
    // The reload replaces the stale 40 with the velocity that rows without an anchor above them
    // start from.
    EXPECT_EQ (rig.knob (velocityColumn, 0).slider.getValue(), 100.0);

    rig.page.clearModel();
    rig.page.reloadFromModel (true);
    rig.page.commitCurrentStateToModel();
    // With no model the label loses its note name and the page falls back to a single row,
    // although the provider still offers six notes.
    EXPECT_EQ (rig.page.getPatternFollowLabelForVisibleRow (0), "1");
    EXPECT_EQ (rig.page.getPlaybackConfig().rowCount, 1);
}

TEST (StepEffectsPage, PerStepDirectionAddsItsColumnOnce)
{
    PageRig rig (4);
    rig.changes = 0;
    rig.page.setPerStepDirectionEnabled (true);
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.visibleKnobs (directionColumn), 4);
    // Direction takes the place at x 84 where velocity normally stands, and the later columns move
    // right: the alternative knob goes from 270 to 301.
    EXPECT_EQ (rig.knob (directionColumn, 0).getX(), 84);
    EXPECT_EQ (rig.knob (alternativeColumn, 0).getX(), 301);
    EXPECT_TRUE (rig.page.getPlaybackConfig().perStepDirection);
    rig.page.setPerStepDirectionEnabled (true);
    EXPECT_EQ (rig.changes, 1);

    // Position 0 is a real choice with a label of its own, and is stored as 0.
    rig.turn (directionColumn, 1, 0);
    EXPECT_EQ (rig.entry (1).stepDirection, 0);
    EXPECT_EQ (rig.knob (directionColumn, 1).valueLabel (0), "Rnd");
    rig.page.switchView (StepEffects::stacksView);
    EXPECT_EQ (rig.visibleKnobs (directionColumn), 0);
}

TEST (StepEffectsPage, ThePlayingRowIsPostedOnceAndWrapsWithTheRows)
{
    PageRig rig (4);
    const int posted = rig.page.getPostedPlaybackRepaintCount();
    // 9 wraps over the 4 rows to 9 % 4 = 1. Repeating the same step posts no second repaint.
    rig.page.setActivePlaybackStep (9);
    rig.page.setActivePlaybackStep (9);
    EXPECT_EQ (rig.page.getPostedPlaybackRepaintCount(), posted + 1);
    EXPECT_EQ (rig.page.getHighlightedRow(), 1);
    rig.page.setActivePlaybackStep (-5);
    // A negative step means that nothing is playing. It becomes -1 and is not wrapped, so no row
    // is lit.
    EXPECT_EQ (rig.page.getActivePlaybackStep(), -1);
    EXPECT_EQ (rig.page.getHighlightedRow(), -1);

    // A posted repaint arriving after the page is gone does nothing.
    {
        PageRig gone (2);
        gone.page.setActivePlaybackStep (1);
    }
    velmo::test::pumpMessages (20);
}
