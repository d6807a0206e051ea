/*
 * Builds a StepFX page directly on a pattern, without a window, and edits its eight matrix rows
 * through the same combo boxes, knobs and menus a musician uses. An edit made through a control
 * should land in the pattern's row and raise the change callback; a test that writes a row
 * directly must then sync the page, which refills the controls and repairs rows that are not
 * allowed. The tests cover layout at many sizes, MIDI learn, the row menu, bad values and saving.
 * Several of them point the page at a second, local pattern and must point it back before that
 * pattern goes out of scope.
 */
#include "matrix/PatternMatrixLayout.h"
#include "stepfx/StepEffects.h"
#include "support/PersistenceFixtures.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace patternmatrix;
using Rect = juce::Rectangle<int>;

namespace
{
// The StepFX page on one pattern at its natural size, showing the Matrix view. Menus are answered by the test.
struct MatrixRig
{
    MatrixRig()
    {
        page.setBounds (0, 0, 561, 355);
        page.switchView (StepEffects::patternMatrixView);
        // Hooked up after the view switch, so the count starts at zero and covers only what a test
        // does itself.
        page.onChange = [this] { ++changes; };
        // No real menu opens: the entries and the callback are kept, and nothing happens until the
        // test calls answer with an item id. That lets a test answer late, as dismissed, or not at
        // all.
        page.menuPresenter = [this] (const stepfx::MenuSpec& spec, juce::Component&, std::function<void (int)> result)
        {
            menu = spec;
            answer = std::move (result);
        };
    }

    ModMatrixRow& row (int r) { return pattern.patternMatrix[(size_t) r]; }
    juce::ComboBox& source (int r) { return page.getPatternMatrixView().sourceBoxes[(size_t) r]; }
    juce::ComboBox& cadence (int r) { return page.getPatternMatrixView().cadenceModeBoxes[(size_t) r]; }
    juce::ComboBox& detail (int r) { return page.getPatternMatrixView().detailBoxes[(size_t) r]; }
    juce::ComboBox& destination (int r) { return page.getPatternMatrixView().destinationBoxes[(size_t) r]; }
    juce::ComboBox& bankTarget (int r) { return page.getPatternMatrixView().bankTargetBoxes[(size_t) r]; }
    CircleKnob& amount (int r) { return *page.getPatternMatrixView().amountKnobs[(size_t) r]; }
    CircleKnob& rangeMin (int r) { return *page.getPatternMatrixView().rangeMinKnobs[(size_t) r]; }
    CircleKnob& rangeMax (int r) { return *page.getPatternMatrixView().rangeMaxKnobs[(size_t) r]; }
    juce::TextButton& choose (int r) { return page.getPatternMatrixView().chooseButtons[(size_t) r]; }
    juce::TextButton& menuButton (int r) { return page.getPatternMatrixView().rowMenuButtons[(size_t) r]; }
    // Where a row's control lies on the page (the rows lie in a scrolled area).
    Rect onPage (juce::Component& c) { return page.getLocalArea (&c, c.getLocalBounds()); }
    // The component inside the viewport that holds the row controls. Their own bounds are relative
    // to it, so they do not change when the viewport scrolls.
    juce::Component& rowsArea() { return *page.getPatternMatrixViewport().getViewedComponent(); }

    // A musician's pick in a combo box or a finished turn of a knob.
    static void pick (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }
    // Like pick, this notifies synchronously: the listeners have run when the call returns, so the
    // row can be checked on the next line.
    static void turn (CircleKnob& knob, double value) { knob.slider.setValue (value, juce::sendNotificationSync); }

    // The item is an id and not a position in the menu: 1 switches the row on or off, 2 clears, 3
    // copies and 4 pastes, although Paste is the entry at index 5.
    void openMenuAndAnswer (int r, int item)
    {
        menuButton (r).triggerClick();
        // triggerClick only posts a message, so the button's handler has not run until the queue
        // is worked off.
        velmo::test::runPostedMessages();
        ASSERT_TRUE (answer != nullptr) << "the row menu opened";
        // The callback is moved out and the member emptied, so that the check above proves on the
        // next call that a new menu was opened and not that an old answer was left over.
        auto result = std::move (answer);
        answer = nullptr;
        result (item);
    }

    std::vector<int> itemIds (juce::ComboBox& box)
    {
        std::vector<int> ids;
        for (int i = 0; i < box.getNumItems(); ++i)
            ids.push_back (box.getItemId (i));
        return ids;
    }

    // Declared before the page, which is built on it: members are destroyed in reverse order, so
    // the pattern outlives the page.
    StepFxPattern pattern;
    StepEffects page{pattern};
    int changes = 0;
    // The last menu presented; it stays readable after it has been answered.
    stepfx::MenuSpec menu;
    std::function<void (int)> answer;
};

bool offers (const std::vector<int>& ids, int id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

TEST (PatternMatrixPage, RowsAreLaidOutInTheColumnBesideTheSidePanel)
{
    MatrixRig rig;
    // Strips are 25 px high with 3 px between them, so row index 1 starts at 76 + 25 + 3 = 104 and
    // the eighth ends at 76 + 7 * 28 + 25 = 297, well inside the page's 355.
    EXPECT_EQ (rig.page.getPatternMatrixRowBounds (0), Rect (6, 76, 375, 25));
    EXPECT_EQ (rig.page.getPatternMatrixRowBounds (1).getY(), 104);
    // A control sits 1 px inside its strip at top and bottom: 76 + 1 = 77, and 25 - 2 = 23 high.
    EXPECT_EQ (rig.onPage (rig.menuButton (0)), Rect (9, 77, 18, 23));
    EXPECT_EQ (rig.onPage (rig.source (0)), Rect (30, 77, 62, 23));
    EXPECT_EQ (rig.onPage (rig.detail (0)), Rect (95, 77, 48, 23));
    EXPECT_EQ (rig.onPage (rig.amount (0)), Rect (147, 77, 20, 23));
    EXPECT_EQ (rig.onPage (rig.destination (0)), Rect (171, 77, 158, 23));
    EXPECT_EQ (rig.onPage (rig.rangeMin (0)), Rect (333, 77, 20, 23));
    EXPECT_EQ (rig.onPage (rig.rangeMax (0)), Rect (357, 77, 20, 23));
    // A row without a destination needs no bank target, and the empty bounds show that no room is
    // kept for one.
    EXPECT_TRUE (rig.bankTarget (0).getBounds().isEmpty());
    EXPECT_FALSE (rig.page.getPatternMatrixViewport().getVerticalScrollBar().isVisible()) << "all eight rows fit";

    MatrixRig::pick (rig.destination (0), 4);
    // The bank target is cut from the right end of the destination box: 113 + 3 + 42 = 158, the
    // width the box had alone, so the range knobs stay where they were.
    EXPECT_EQ (rig.onPage (rig.destination (0)), Rect (171, 77, 113, 23));
    EXPECT_EQ (rig.onPage (rig.bankTarget (0)), Rect (287, 77, 42, 23));
    MatrixRig::pick (rig.destination (0), kDestinationOctShift);
    // The button takes the place of both range knobs, which covered x 333 to 377.
    EXPECT_EQ (rig.onPage (rig.choose (0)), Rect (332, 77, 46, 23));
    MatrixRig::pick (rig.source (0), kSourceRoundRobin);
    // Round robin needs two boxes where there was one of 48 px: 54 + 3 + 30 = 87, so the amount
    // knob moves 39 px to the right, from 147 to 186.
    EXPECT_EQ (rig.onPage (rig.cadence (0)), Rect (95, 77, 54, 23));
    EXPECT_EQ (rig.onPage (rig.detail (0)), Rect (152, 77, 30, 23));
    EXPECT_EQ (rig.onPage (rig.amount (0)), Rect (186, 77, 20, 23));

    // No size leaves a control with a negative extent.
    for (int w = 0; w <= 700; w += 37)
        for (int h = 0; h <= 500; h += 37)
        {
            rig.page.setSize (w, h);
            for (auto* parent : {(juce::Component*) &rig.page, &rig.rowsArea()})
                for (auto* child : parent->getChildren())
                    ASSERT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << w << " x " << h;
            for (int r = 0; r < kRowCount; ++r)
            {
                // The layout function is also called directly, as hidden controls might not show a
                // bad rectangle. The two remainders give its two flags all four combinations
                // within rows 0 to 3.
                const auto layout = rowLayout (StepEffects::patternMatrixPage (w, h), r, r % 2 == 0, r % 3 == 0);
                for (auto part : {layout.strip, layout.source, layout.cadenceMode, layout.amount, layout.destination,
                                  layout.bankTarget, layout.choose})
                    ASSERT_TRUE (part.getWidth() >= 0 && part.getHeight() >= 0) << w << " x " << h;
            }
        }
}

TEST (PatternMatrixPage, LearnTakesTheNextControllerForTheWaitingRow)
{
    MatrixRig rig;
    MatrixRig::pick (rig.source (3), kSourceMidiCc);
    // Choosing the MIDI CC source does not pick a controller by itself; the row starts at the "no
    // controller" item.
    EXPECT_EQ (rig.detail (3).getSelectedId(), matrixedits::kNoControllerItemId);
    EXPECT_FALSE (rig.page.handleIncomingMidiCCLearn (74)) << "nobody waits";

    MatrixRig::pick (rig.detail (3), matrixedits::kLearnItemId);
    // Read after Learn was picked, so only the arriving controller is counted below.
    const int before = rig.changes;
    EXPECT_TRUE (rig.page.handleIncomingMidiCCLearn (74));
    // Item ids and stored details are the controller number plus one, as 0 means "nothing
    // selected" in a JUCE combo box: controller 74 gives 75.
    EXPECT_EQ (rig.detail (3).getSelectedId(), 75);
    EXPECT_EQ (rig.row (3).sourceDetailId, 75);
    EXPECT_EQ (rig.changes, before + 1) << "one change callback";
    EXPECT_FALSE (rig.page.handleIncomingMidiCCLearn (75)) << "the learn is over";

    MatrixRig::pick (rig.detail (3), matrixedits::kLearnItemId);
    EXPECT_TRUE (rig.page.handleIncomingMidiCCLearn (200));
    // A number above the MIDI range is limited to 127 and then stored plus one, so 200 gives 128.
    EXPECT_EQ (rig.row (3).sourceDetailId, 128);

    // Learn in another row moves the wait there.
    MatrixRig::pick (rig.source (5), kSourceMidiCc);
    MatrixRig::pick (rig.detail (3), matrixedits::kLearnItemId);
    MatrixRig::pick (rig.detail (5), matrixedits::kLearnItemId);
    EXPECT_TRUE (rig.page.handleIncomingMidiCCLearn (7));
    EXPECT_EQ (rig.row (5).sourceDetailId, 8);
    // Row index 3 was waiting too until row index 5 began; only one row waits at a time, so its
    // old controller 127 stays.
    EXPECT_EQ (rig.row (3).sourceDetailId, 128);

    // A new source ends the wait.
    MatrixRig::pick (rig.detail (5), matrixedits::kLearnItemId);
    // The new source has no controller to learn, so the next one is refused and the row keeps its
    // source.
    MatrixRig::pick (rig.source (5), 8);
    EXPECT_FALSE (rig.page.handleIncomingMidiCCLearn (9));
    EXPECT_EQ (rig.row (5).sourceId, 8);
}

TEST (PatternMatrixPage, KnobsAndSourcesKeepTheRowConsistent)
{
    MatrixRig rig;
    MatrixRig::pick (rig.destination (0), 4);
    MatrixRig::turn (rig.rangeMax (0), 60);
    // The knob turned last wins and pushes the other along: with the maximum at 60, a minimum of
    // 90 lifts it to 90, and a maximum of 40 then pulls the minimum down to 40. The range
    // therefore stays ordered in the row and on the knobs.
    MatrixRig::turn (rig.rangeMin (0), 90);
    EXPECT_EQ (std::make_pair (rig.row (0).rangeMin, rig.row (0).rangeMax), std::make_pair (90, 90));
    EXPECT_EQ (rig.rangeMax (0).slider.getValue(), 90.0);
    MatrixRig::turn (rig.rangeMax (0), 40);
    EXPECT_EQ (std::make_pair (rig.row (0).rangeMin, rig.row (0).rangeMax), std::make_pair (40, 40));
    EXPECT_EQ (rig.rangeMin (0).slider.getValue(), 40.0);

    // The same by hand: an upward drag on the minimum takes the maximum along.
    velmo::test::SyntheticMouse mouse (rig.rangeMin (0));
    // A real drag of 300 px upwards. Only the direction and the equal ends are checked, so the
    // test does not depend on the knob's sensitivity.
    mouse.dragFromTo ({10.0f, 10.0f}, {10.0f, -290.0f});
    EXPECT_GT (rig.row (0).rangeMin, 40);
    EXPECT_EQ (rig.row (0).rangeMax, rig.row (0).rangeMin);
    EXPECT_EQ (rig.rangeMax (0).slider.getValue(), (double) rig.row (0).rangeMin);

    MatrixRig::pick (rig.source (1), kSourceRoundRobin);
    // A new source brings its own starting amount: 1 for round robin and 0 for Random, whose knob
    // is inactive in a row with no destination.
    EXPECT_EQ (rig.row (1).amount, 1);
    EXPECT_EQ (rig.amount (1).slider.getValue(), 1.0);
    MatrixRig::pick (rig.source (2), kSourceRandom);
    EXPECT_EQ (rig.row (2).amount, 0);
    EXPECT_FALSE (rig.amount (2).isInteractive());

    MatrixRig::turn (rig.amount (0), -37);
    EXPECT_EQ (rig.row (0).amount, -37);
}

TEST (PatternMatrixPage, APolyphonicPatternHasNoPatternBankRows)
{
    MatrixRig rig;
    rig.row (0).sourceId = 8;
    rig.row (0).destinationId = kDestinationPatternBank;
    rig.row (4).sourceId = 6;
    rig.row (4).destinationId = kDestinationPatternBank;
    rig.row (6).sourceId = 8;
    rig.row (6).destinationId = kDestinationRetired;
    // The rows above were written straight into the pattern, as a loaded file would do it; this
    // call makes the page read them and reset those it cannot keep.
    rig.page.syncPatternMatrixControlsFromModel();
    // The pattern is still monophonic here, so the Pattern Bank row survives the same sync that
    // resets the retired one.
    EXPECT_EQ (rig.destination (0).getSelectedId(), kDestinationPatternBank);
    EXPECT_EQ (rig.row (6), ModMatrixRow{}) << "a retired destination gives the default row";

    // What the Mono/Poly switch does on "Polyphonic".
    rig.pattern.midiInputHandling = 1;
    // Changing the field alone does nothing to the rows; the sync resets both Pattern Bank rows,
    // whatever their source.
    rig.page.syncPatternMatrixControlsFromModel();
    EXPECT_EQ (rig.row (0), ModMatrixRow{});
    EXPECT_EQ (rig.row (4), ModMatrixRow{});
    // The item must be gone from all eight destination boxes, not just from the two rows that used
    // it, or it could be picked again.
    for (int r = 0; r < kRowCount; ++r)
        EXPECT_FALSE (offers (rig.itemIds (rig.destination (r)), kDestinationPatternBank)) << r;
}

TEST (PatternMatrixPage, TheRowMenuSwitchesClearsCopiesAndPastes)
{
    MatrixRig rig;
    rig.menuButton (2).triggerClick();
    velmo::test::runPostedMessages();
    ASSERT_EQ (rig.menu.size(), 6u);
    EXPECT_EQ (rig.menu[0].text, "Deactivate");
    EXPECT_EQ (rig.menu[5].text, "Paste");
    EXPECT_FALSE (rig.menu[5].enabled) << "nothing copied yet";

    const int before = rig.changes;
    rig.openMenuAndAnswer (2, 1);
    EXPECT_FALSE (rig.row (2).enabled);
    EXPECT_EQ (rig.changes, before + 1);
    int dimmed = 0;
    for (auto* c : rig.rowsArea().getChildren())
        dimmed += std::abs (c->getAlpha() - 0.58f) < 0.01f ? 1 : 0; // alpha is kept in 8 bits
    // A row has ten controls, and nine are dimmed, including those hidden at the moment. The menu
    // button keeps full alpha because it is the way to switch the row on again.
    EXPECT_EQ (dimmed, 9);
    EXPECT_EQ (rig.menuButton (2).getAlpha(), 1.0f);
    rig.menuButton (2).triggerClick();
    velmo::test::runPostedMessages();
    EXPECT_EQ (rig.menu[0].text, "Activate");
    // JUCE reports a menu closed without a choice as 0, which must leave the row switched off.
    rig.answer (0); // dismissed
    EXPECT_FALSE (rig.row (2).enabled);

    // Row index 1 aims at the amount of row index 4.
    rig.row (4).sourceId = 8;
    rig.row (1).sourceId = 5;
    rig.row (1).destinationId = 40004;
    rig.row (1).amount = 42;
    rig.page.syncPatternMatrixControlsFromModel();
    ASSERT_EQ (rig.destination (1).getSelectedId(), 40004);
    rig.openMenuAndAnswer (1, 3);
    rig.openMenuAndAnswer (4, 4);
    // 40004 stands for the amount of row index 4, so pasted into that very row it would point at
    // itself. Only the destination is dropped; the copied amount of 42 arrives.
    EXPECT_EQ (rig.row (4).destinationId, kDestinationNone) << "a row never feeds its own amount";
    EXPECT_EQ (rig.row (4).amount, 42);
    rig.openMenuAndAnswer (2, 4);
    EXPECT_EQ (rig.row (2).destinationId, 40004);
    // Row index 2 was switched off earlier in this test; the paste replaces the whole row, its
    // on/off state included.
    EXPECT_TRUE (rig.row (2).enabled);

    rig.openMenuAndAnswer (2, 2);
    EXPECT_EQ (rig.row (2), ModMatrixRow{});
    EXPECT_EQ (rig.source (2).getSelectedId(), kSourceNone);

    // A pasted or cleared row is laid out again at once: its bank target shows or goes, the destination follows.
    MatrixRig::pick (rig.destination (0), 4);
    // The width beside a visible bank target, kept to compare with the pasted row's box and,
    // later, with the cleared one's.
    const auto withTarget = rig.destination (0).getBounds().getWidth();
    rig.openMenuAndAnswer (0, 3);
    rig.openMenuAndAnswer (6, 4);
    ASSERT_EQ (rig.row (6).destinationId, 4);
    EXPECT_TRUE (rig.bankTarget (6).isVisible());
    // The rows differ in height on the page, so y is taken out and only x, width and height are
    // compared.
    EXPECT_EQ (rig.bankTarget (6).getBounds().withY (0), rig.bankTarget (0).getBounds().withY (0));
    EXPECT_EQ (rig.destination (6).getWidth(), withTarget);
    rig.openMenuAndAnswer (6, 2);
    EXPECT_FALSE (rig.bankTarget (6).isVisible());
    // Row index 5 was never edited and serves as the measure of a destination box that has the
    // full width.
    EXPECT_EQ (rig.destination (6).getWidth(), rig.destination (5).getWidth()) << "no hole where the target was";
    EXPECT_GT (rig.destination (6).getWidth(), withTarget);
}

// On a short page the rows keep a legible height and scroll; none vanishes or is squashed.
TEST (PatternMatrixPage, OnAShortPageTheRowsScrollAndKeepTheirHeight)
{
    MatrixRig rig;
    auto& port = rig.page.getPatternMatrixViewport();
    for (int height : {355, 300, 240, 180, 140, 110})
    {
        rig.page.setSize (561, height);
        const bool scrolls = port.getViewedComponent()->getHeight() > port.getHeight();
        // At 355 and 300 the strips still fit by getting lower; from 240 down they have reached
        // their least height and the area scrolls instead.
        EXPECT_EQ (scrolls, height < 271) << height; // the strips shrink to 21 px first
        for (int r = 0; r < kRowCount; ++r)
        {
            for (juce::Component* box : {(juce::Component*) &rig.source (r), (juce::Component*) &rig.destination (r),
                                         (juce::Component*) &rig.menuButton (r)})
                EXPECT_GE (box->getHeight(), 19) << height << " row " << r;
            EXPECT_GE (rig.amount (r).getHeight(), 17) << height << " row " << r;
            // Brings the row's lower edge to the bottom of the viewport. For the upper rows the
            // result can be negative, which JUCE limits to 0, so they are checked at the top
            // position.
            port.setViewPosition (0, rig.destination (r).getBottom() - port.getViewHeight());
            EXPECT_TRUE (port.getViewArea().contains (rig.destination (r).getBounds()))
                << height << ": row " << r + 1 << " cannot be scrolled into view";
        }
        // Back to the top first, since onPage includes the scroll offset.
        port.setViewPosition (0, 0);
        EXPECT_GE (rig.onPage (rig.source (0)).getY(), 76) << "the rows stay under the title controls";
    }
}

// A page narrowed by a wide right column keeps every row's controls at their widths, the destination at a width that
// shows its text, and scrolls the rows sideways; a page with room scrolls nothing sideways.
TEST (PatternMatrixPage, OnANarrowPageTheRowsKeepTheirWidthsAndScrollSideways)
{
    MatrixRig rig;
    // Round robin with a bank target is a crowded row: it shows both the cadence box and the
    // target, so the destination box has the least room.
    MatrixRig::pick (rig.source (0), kSourceRoundRobin);
    MatrixRig::pick (rig.destination (0), 4);
    auto& port = rig.page.getPatternMatrixViewport();
    for (int width : {561, 480, 400, 303, 200})
    {
        rig.page.setSize (width, 355);
        const bool narrow = width < 561;
        // 561 is the natural width; anything narrower scrolls instead of squeezing the controls.
        EXPECT_EQ (port.getHorizontalScrollBar().isVisible(), narrow) << width;
        EXPECT_EQ (rig.cadence (0).getWidth(), 54) << width;
        EXPECT_EQ (rig.detail (0).getWidth(), 30) << width;
        EXPECT_EQ (rig.amount (0).getWidth(), 20) << width;
        EXPECT_EQ (rig.bankTarget (0).getWidth(), 42) << width;
        EXPECT_GE (rig.destination (0).getWidth(), 64) << width;
        for (auto* c : rig.rowsArea().getChildren())
            if (c->isVisible())
            {
                EXPECT_TRUE (rig.rowsArea().getLocalBounds().contains (c->getBounds())) << width;
            }
        // Puts the right edge of the last control at the right edge of the viewport, which is
        // possible only if the scrolled area reaches that far.
        port.setViewPosition (rig.rangeMax (0).getRight() - port.getViewWidth(), 0);
        EXPECT_TRUE (port.getViewArea().contains (rig.rangeMax (0).getBounds())) << width << ": Range Max in reach";
    }
}

TEST (PatternMatrixPage, ControlsShowOnlyInTheMatrixViewAndWhereTheRowNeedsThem)
{
    MatrixRig rig;
    // These three rows bring up the optional controls, the cadence box, the button and the bank
    // target, so the check in the Steps view also covers controls that were showing before.
    MatrixRig::pick (rig.source (0), kSourcePendulum);
    MatrixRig::pick (rig.destination (1), kDestinationOctShift);
    MatrixRig::pick (rig.destination (2), kDestinationAlternateKnob);

    rig.page.switchView (StepEffects::stepsView);
    for (int r = 0; r < kRowCount; ++r)
        for (juce::Component* c : {(juce::Component*) &rig.source (r), (juce::Component*) &rig.cadence (r),
                                   (juce::Component*) &rig.detail (r), (juce::Component*) &rig.amount (r),
                                   (juce::Component*) &rig.destination (r), (juce::Component*) &rig.bankTarget (r),
                                   (juce::Component*) &rig.rangeMin (r), (juce::Component*) &rig.rangeMax (r),
                                   (juce::Component*) &rig.choose (r), (juce::Component*) &rig.menuButton (r)})
            EXPECT_FALSE (c->isVisible()) << r;

    rig.page.switchView (StepEffects::patternMatrixView);
    EXPECT_TRUE (rig.cadence (0).isVisible());
    // Row index 1 has no source that counts steps, so it gets no cadence box.
    EXPECT_FALSE (rig.cadence (1).isVisible());
    EXPECT_TRUE (rig.source (7).isVisible() && rig.rangeMin (7).isVisible() && rig.menuButton (7).isVisible());
    for (int r : {1, 2})
    {
        // Both of these destinations pick from a list of values, so the button replaces the
        // minimum and maximum; the bank target stays.
        EXPECT_TRUE (rig.choose (r).isVisible());
        EXPECT_FALSE (rig.rangeMin (r).isVisible() || rig.rangeMax (r).isVisible());
        EXPECT_TRUE (rig.bankTarget (r).isVisible());
    }
    EXPECT_FALSE (rig.choose (0).isVisible());
    // One button serves both destinations, and its tooltip follows the destination while its text
    // stays the same.
    EXPECT_EQ (rig.choose (1).getTooltip(), "Choose semitone transpositions from -24 through +24; 0 remains neutral");
    EXPECT_EQ (rig.choose (2).getTooltip(), "Choose Alternate Steps");
    EXPECT_EQ (rig.choose (1).getButtonText(), "Choose");
}

// A learning row keeps its controller until one arrives; re-pointing the page ends a learn; a menu opened on one
// pattern does nothing to the next.
TEST (PatternMatrixPage, LearnsAndMenusNeverReachAnotherPatternOrLoseAController)
{
    MatrixRig rig;
    MatrixRig::pick (rig.source (0), kSourceMidiCc);
    MatrixRig::pick (rig.detail (0), matrixedits::controllerItemId (5));
    MatrixRig::pick (rig.detail (0), matrixedits::kLearnItemId);
    MatrixRig::turn (rig.amount (0), 30);
    // Picking Learn does not overwrite the stored controller; 6 is controller 5 plus one, and
    // other edits to the row leave it alone too.
    EXPECT_EQ (rig.row (0).sourceDetailId, 6) << "the row still plays CC 5 while it waits";
    EXPECT_EQ (rig.row (0).amount, 30);
    MatrixRig::pick (rig.source (1), 8); // every row is refilled meanwhile
    EXPECT_EQ (rig.detail (0).getSelectedId(), matrixedits::kLearnItemId) << "still shown waiting";

    // Leaving the view keeps the wait.
    rig.page.switchView (StepEffects::stepsView);
    EXPECT_TRUE (rig.page.handleIncomingMidiCCLearn (11));
    // The row is written although its controls are hidden: controller 11 is stored as 12.
    EXPECT_EQ (rig.row (0).sourceDetailId, 12);
    rig.page.switchView (StepEffects::patternMatrixView);

    // Another pattern bound: the wait is over and the controller changes nothing.
    MatrixRig::pick (rig.detail (0), matrixedits::kLearnItemId);
    StepFxPattern other;
    other.patternMatrix[0].sourceId = kSourceMidiCc;
    other.patternMatrix[0].sourceDetailId = 3;
    // Whole patterns are copied, so a stray write to any compared field would show, not only one
    // to the learning row.
    const auto otherBefore = other;
    const auto firstBefore = rig.pattern;
    rig.page.setModel (other);
    EXPECT_FALSE (rig.page.handleIncomingMidiCCLearn (20));
    EXPECT_EQ (other, otherBefore);
    EXPECT_EQ (rig.pattern, firstBefore);

    // A row menu opened before the page was re-pointed.
    rig.page.setModel (rig.pattern);
    rig.menuButton (0).triggerClick();
    velmo::test::runPostedMessages();
    // Keeps the callback alive past the change of pattern, as if the answer came after the page
    // had moved on. It must then change neither the old pattern nor the new one.
    auto lateAnswer = std::move (rig.answer);
    rig.page.setModel (other);
    lateAnswer (2); // Clear
    EXPECT_EQ (other, otherBefore);
    EXPECT_EQ (rig.pattern.patternMatrix[0], firstBefore.patternMatrix[0]);
    // The second pattern is destroyed before the rig, so the page must not be left pointing at it.
    rig.page.setModel (rig.pattern);
}

TEST (PatternMatrixPage, BadInputNeverCrashesOrWritesWhereItShouldNot)
{
    MatrixRig rig;
    rig.row (0).sourceId = 10000;
    rig.row (1).destinationId = 30002;
    rig.row (2).destinationBankTargetId = 9;
    rig.row (2).destinationId = 4;
    rig.row (3).amount = 500;
    rig.row (4).sourceId = kSourceMidiCc;
    rig.row (4).sourceDetailId = 0;
    rig.row (5).sourceId = kSourceMidiCc;
    rig.row (5).sourceDetailId = 129;
    rig.page.syncPatternMatrixControlsFromModel();
    // The source is in no list, so the box selects nothing; an unknown destination falls back to
    // "none" instead.
    EXPECT_EQ (rig.source (0).getSelectedId(), 0);
    EXPECT_EQ (rig.destination (1).getSelectedId(), kDestinationNone);
    EXPECT_EQ (rig.bankTarget (2).getText(), "D");
    // The stored 500 is shown as 100, the upper end of the knob.
    EXPECT_EQ (rig.amount (3).slider.getValue(), 100.0);
    // Details run from 1 to 128 for controllers 0 to 127, so 0 and 129 lie just outside at either
    // end and both show as no controller.
    EXPECT_EQ (rig.detail (4).getText(), "-");
    EXPECT_EQ (rig.detail (5).getText(), "-");

    // Copied after the sync, which may itself repair rows, so the comparison below sees only what
    // the calls in the loop do.
    const auto before = rig.pattern;
    // The nearest indices outside the eight rows. The calls must return without touching the
    // pattern, and the two queries answer with harmless defaults: 1 and an empty list.
    for (int r : {-1, 8})
    {
        rig.page.getPatternMatrixView().captureRow (r);
        rig.page.getPatternMatrixView().clearRow (r);
        rig.page.handlePatternMatrixRowMenuResult (r, 2);
        rig.page.getPatternMatrixView().populateCadenceMode (r, 2);
        rig.page.getPatternMatrixView().updateRangeKnobsForDestination (r, true);
        rig.page.showPatternMatrixRowMenu (r);
        EXPECT_EQ (rig.page.getPatternMatrixView().highestAlternate (r), 1);
        EXPECT_TRUE (rig.page.getPatternMatrixView().eligibleAlternateSteps (r).empty());
    }
    EXPECT_EQ (rig.pattern, before);

    // Without a pattern the controls still answer, and a learn is still taken, but nothing is stored.
    rig.page.clearModel();
    const int changes = rig.changes;
    MatrixRig::pick (rig.source (6), kSourceMidiCc);
    MatrixRig::pick (rig.destination (6), 7);
    MatrixRig::pick (rig.detail (6), matrixedits::kLearnItemId);
    EXPECT_TRUE (rig.page.handleIncomingMidiCCLearn (74));
    // The learned controller still appears in the box, 74 plus one, though there is no row to
    // store it in.
    EXPECT_EQ (rig.detail (6).getSelectedId(), 75);
    rig.page.handlePatternMatrixRowMenuResult (6, 2);
    rig.page.syncPatternMatrixControlsFromModel();
    EXPECT_EQ (rig.changes, changes);
    // The page was on this pattern until it was cleared, so an edit that went through a stale
    // pointer would show here.
    EXPECT_EQ (rig.pattern, before);
}

TEST (PatternMatrixPage, RowsEditedThroughTheControlsSurviveSavingAndLoading)
{
    MatrixRig rig;
    rig.pattern.banks[1].patternEntries.resize (4);
    // Step 3 of the second bank gets three lanes, which gives the Alternate knob row below a step
    // to choose.
    rig.pattern.banks[1].patternEntries.write()[2].alternateActiveMask = 0b0111;
    rig.page.setStaticPatternNotesProvider ([] { return std::vector<int> (4, 60); });
    // The page takes its step count from the notes provider, so the provider is set before the
    // reload and the rows are synced after it.
    rig.page.reloadFromModel (false);
    rig.page.syncPatternMatrixControlsFromModel();

    // In each row the source is picked before its details and amount, because a new source resets
    // them.
    MatrixRig::pick (rig.source (0), kSourceMidiCc);
    MatrixRig::pick (rig.detail (0), matrixedits::controllerItemId (74));
    MatrixRig::pick (rig.destination (0), 4);
    MatrixRig::turn (rig.amount (0), 50);
    MatrixRig::turn (rig.rangeMin (0), 10);
    MatrixRig::pick (rig.source (1), kSourcePendulum);
    MatrixRig::pick (rig.destination (1), 9);
    MatrixRig::pick (rig.cadence (1), 4);
    MatrixRig::pick (rig.detail (1), 3);
    MatrixRig::turn (rig.amount (1), -2);
    MatrixRig::pick (rig.source (2), 8);
    MatrixRig::pick (rig.destination (2), kDestinationOctShift);
    MatrixRig::pick (rig.source (3), kSourceRandom);
    MatrixRig::pick (rig.destination (3), kDestinationAlternateKnob);
    MatrixRig::pick (rig.bankTarget (3), 3);
    MatrixRig::pick (rig.source (4), 9);
    // 40000 is the amount of row index 0, so a row that drives another row is saved as well.
    MatrixRig::pick (rig.destination (4), 40000);
    MatrixRig::pick (rig.bankTarget (4), 5);
    // Switches the row off, so that the saved state also holds a row that is not enabled.
    rig.openMenuAndAnswer (4, 1);
    ASSERT_EQ (rig.row (3).eventChoiceCount, 1);
    // For Pendulum the cadence box fills the first detail and the detail box the second, whereas
    // for MIDI CC the detail box fills the first.
    ASSERT_EQ (rig.row (1).sourceDetailId, 4);
    ASSERT_EQ (rig.row (1).sourceDetail2Id, 3);

    velmo::test::PatternFixture saved;
    saved.stepFx = rig.pattern;
    velmo::test::PatternFixture loaded;
    ASSERT_TRUE (velmo::test::loadPatternFixture (velmo::test::savePatternFixture (saved), loaded));
    rig.page.setModel (loaded.stepFx);
    rig.page.syncPatternMatrixControlsFromModel();
    EXPECT_EQ (loaded.stepFx.patternMatrix, rig.pattern.patternMatrix);
    // Equal rows are not enough: the two boxes must also find their way back to the right detail
    // each.
    EXPECT_EQ (rig.detail (1).getSelectedId(), 3);
    EXPECT_EQ (rig.cadence (1).getSelectedId(), 4);
    // The loaded pattern goes out of scope before the rig, so the page is pointed back at the
    // rig's own.
    rig.page.setModel (rig.pattern);
}

// A newly bound pattern's rows are repaired against its own step count, not the count of the pattern shown before.
TEST (PatternMatrixPage, ANewPatternsAlternateStepsSurviveBinding)
{
    MatrixRig rig;
    rig.page.setStaticPatternNotesProvider ([] { return std::vector<int> (4, 60); });
    rig.page.reloadFromModel (false);
    // The page must really start at four steps, or a leftover count could not do any harm below
    // and the test would prove nothing.
    ASSERT_EQ (rig.page.getRowCount(), 4);

    StepFxPattern longer;
    longer.banks[0].patternEntries.resize (16);
    // Indices 9 and 1 are steps 10 and 2; two lanes each make them eligible for the list written
    // below.
    longer.banks[0].patternEntries.write()[9].alternateActiveMask = 0b0011;
    longer.banks[0].patternEntries.write()[1].alternateActiveMask = 0b0011;
    auto& row = longer.patternMatrix[0];
    row.sourceId = 8;
    row.destinationId = kDestinationAlternateKnob;
    row.amount = 2;
    row.rangeMin = 1;
    row.rangeMax = 2;
    matrixedits::writeChoiceList (row, {2, 10});

    // As the window binds a block: the notes follow the block, then the page is re-pointed and reloaded.
    rig.page.setStaticPatternNotesProvider ([] { return std::vector<int> (16, 60); });
    rig.page.setModel (longer);
    rig.page.reloadFromModel (false);
    EXPECT_EQ (rig.page.getRowCount(), 16);
    // Measured against the former four steps, step 10 would be out of range and the list would
    // shrink to step 2 alone; both entries have to survive.
    EXPECT_EQ (row.eventChoiceCount, 2);
    EXPECT_EQ (row.eventChoices[1], 10);
    rig.page.setModel (rig.pattern);
}
