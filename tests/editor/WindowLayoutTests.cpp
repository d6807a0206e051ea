/*
 * Checks the editor window's geometry: where its regions land at the natural size, how splitters,
 * pane toggles, views and window sizes move them, and what the pages are bound to once the window
 * opens. Most tests act as a user would, through synthetic mouse drags, view switches or resizes,
 * then read bounds and stored sizes back from the editor. Two sizes carry state between steps, the
 * top band's height and the right column's width, and the layout may show less than was chosen.
 * Tests of an unusual processor state change the processor first and open the editor afterwards,
 * since the opening is what they examine.
 */
#include "model/IdCounters.h"
#include "support/gui/EditorRig.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using Rect = juce::Rectangle<int>;

namespace
{
using Pane = VelmoAudioProcessorEditor::RightDisplayPane;

// Every descendant of a component, depth first.
void forEachDescendant (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        // The parent is visited before its own children. The loop runs over the live child list,
        // so a visitor must not add or remove components.
        visit (*child);
        forEachDescendant (*child, visit);
    }
}

// Drags a splitter bar by a distance along its axis. The bar follows the layout while it is dragged, so each
// position is where the pointer is on screen, seen from wherever the bar is at that moment.
void dragSplitter (MajorSplitterComponent& splitter, int distance)
{
    SyntheticMouse mouse (splitter);
    // The bars are 9 px thick, so 4 px in is the middle of the thickness. At the natural size that
    // is also the region edge: the horizontal bar starts at 276 and the top band ends at 280.
    const juce::Point<int> start (4, 4);
    const bool horizontal = splitter.getAxis() == MajorSplitterComponent::Axis::horizontal;
    const auto onScreen = splitter.localPointToGlobal (start);
    // A bar with the horizontal axis lies flat and so moves up and down; the other kind moves
    // sideways. A positive distance therefore makes the top band taller or the right column
    // narrower.
    const auto target = onScreen + (horizontal ? juce::Point<int> (0, distance) : juce::Point<int> (distance, 0));

    mouse.press (start.toFloat());
    for (int step = 1; step <= 4; ++step)
    {
        // Multiplying before dividing makes the fourth step land exactly on the target. A distance
        // of 10 goes through 2, 5, 7 and 10, whereas dividing first would end at 8.
        const auto at = onScreen + (target - onScreen) * step / 4;
        mouse.drag (splitter.getLocalPoint (nullptr, at).toFloat());
    }
    mouse.release (splitter.getLocalPoint (nullptr, target).toFloat());
}

// GoogleTest builds a new fixture for each test, so a size dragged or a pane toggled in one test
// does not reach the next.
struct WindowLayoutTest : ::testing::Test
{
    // Must stay declared before the editor reference, because members are initialised in
    // declaration order and the reference comes from this rig.
    EditorRig rig;
    VelmoAudioProcessorEditor& editor = rig.open();
};
} // namespace

// The natural size with the default state places every region exactly.
TEST_F (WindowLayoutTest, TheNaturalSizeLaysEveryRegionOutAtItsPlace)
{
    // Fatal on purpose: the pixel numbers below mean nothing at another window size.
    ASSERT_EQ (editor.getWidth(), 937);
    ASSERT_EQ (editor.getHeight(), 659);

    // Each entry holds the actual bounds first and the expected ones second. The numbers depend on
    // each other: the top band ends at 56 + 224 = 280, where the lower area begins, and the left
    // area ends at 10 + 575 = 585, where the right column begins. Contents sit 7 px inside their
    // region, and the 9 px splitters overlap both neighbours, 4 px before the edge and 5 px after
    // it.
    const std::vector<std::pair<const char*, std::pair<Rect, Rect>>> table{
        {"header", {editor.presetHeader.getBounds(), {10, 4, 917, 52}}},
        {"top band", {editor.topBandBounds, {10, 56, 917, 224}}},
        {"piano", {editor.kbDisplayPiano.getBounds(), {17, 63, 903, 70}}},
        {"XY Loader", {editor.xyLoader.getBounds(), {17, 133, 903, 140}}},
        {"horizontal splitter", {editor.horizontalSplitter.getBounds(), {10, 276, 917, 9}}},
        {"vertical splitter", {editor.verticalSplitter.getBounds(), {581, 280, 9, 369}}},
        {"right column", {editor.rightColumnBounds, {585, 280, 342, 369}}},
        {"statistics bar", {editor.textDisplayStats.getBounds(), {592, 287, 328, 24}}},
        {"identity strip", {editor.kbDisplayIdentity.getBounds(), {696, 289, 112, 20}}},
        {"dynamic display", {editor.dynamicDisplayViewport.getBounds(), {592, 316, 328, 216}}},
        {"first divider", {editor.paneDividerBounds[0], {592, 532, 328, 5}}},
        {"text display", {editor.textDisplayPattern.getBounds(), {592, 537, 328, 105}}},
        {"left area", {editor.leftAreaBounds, {10, 280, 575, 369}}},
        {"StepFX page", {editor.stepEffects.getBounds(), {17, 287, 561, 355}}},
    };
    for (const auto& [name, bounds] : table)
        EXPECT_EQ (bounds.first, bounds.second) << name;

    // The heights add up with the divider: 216 + 5 + 105 = 326, which fills the column from 316,
    // below the statistics bar, to 642.
    EXPECT_EQ (editor.rightPaneHeights[Pane::dynamicDisplay], 216);
    EXPECT_EQ (editor.rightPaneHeights[Pane::textDisplay], 105);
    EXPECT_TRUE (editor.kbDisplayIdentity.isVisible());
    EXPECT_FALSE (editor.userComments.isVisible());
    EXPECT_FALSE (editor.patternSettings.isVisible());
    EXPECT_FALSE (editor.mandalaDisplay.isVisible());
    // The order is dynamic display, text display, comments, settings, the same as in the pane
    // flags.
    EXPECT_EQ (editor.textDisplayStats.getPaneToggleStates(), (std::array<bool, 4>{true, true, false, false}));
    // The Intervals view embeds the Intervals page across the StepFX page, below its title and tab rows.
    EXPECT_TRUE (editor.intervalInput.isVisible());
    EXPECT_EQ (editor.intervalInput.getBounds(), Rect (21, 361, 553, 277));
    EXPECT_FALSE (editor.sequenceControls.isVisible());
}

// Three panes and two dividers share 326 px, leaving 316 for the panes, and the comments take
// half, 158. The displays hold 188 and 77 px above their floor of 28, and 158 - 56 = 102 px of
// that excess can stay. Split 188 to 77 this is about 72 and 30, hence 100 and 58.
TEST_F (WindowLayoutTest, ShowingTheCommentsTakesHalfTheColumnAndTheOthersGiveUpTheirExcessInProportion)
{
    // Goes through the statistics bar's button callback, so the wiring from the bar to the editor
    // is tested too; the other tests toggle the pane on the editor directly.
    editor.textDisplayStats.onPaneButtonClicked (TextDisplayStats::comments);

    EXPECT_EQ (editor.rightPaneHeights[Pane::dynamicDisplay], 100);
    EXPECT_EQ (editor.rightPaneHeights[Pane::textDisplay], 58);
    EXPECT_EQ (editor.rightPaneHeights[Pane::comments], 158);
    EXPECT_EQ (editor.dynamicDisplayViewport.getBounds(), Rect (592, 316, 328, 100));
    EXPECT_EQ (editor.textDisplayPattern.getBounds(), Rect (592, 421, 328, 58));
    EXPECT_EQ (editor.userComments.getBounds(), Rect (592, 484, 328, 158));
    EXPECT_EQ (editor.paneDividerBounds[0], Rect (592, 416, 328, 5));
    EXPECT_EQ (editor.paneDividerBounds[1], Rect (592, 479, 328, 5));
    EXPECT_EQ (editor.textDisplayStats.getPaneToggleStates(), (std::array<bool, 4>{true, true, true, false}));

    // Hiding it again gives its height back to the two displays.
    editor.toggleRightDisplayPane (Pane::comments);
    EXPECT_FALSE (editor.userComments.isVisible());
    EXPECT_TRUE (editor.paneDividerBounds[1].isEmpty());
    // Only the sum is checked: the displays and the one divider left fill the 326 px again,
    // however they split it.
    EXPECT_EQ (editor.dynamicDisplayViewport.getHeight() + 5 + editor.textDisplayPattern.getHeight(), 326);
}

TEST_F (WindowLayoutTest, TheSettingsPaneSitsInsetInItsShare)
{
    editor.toggleRightDisplayPane (Pane::settings);
    const auto settings = editor.patternSettings.getBounds();
    EXPECT_TRUE (editor.patternSettings.isVisible());
    // The pane keeps 2 px free on each side of its share: 592 + 2 = 594, and 328 - 4 = 324.
    EXPECT_EQ (settings.getX(), 594);
    EXPECT_EQ (settings.getWidth(), 324);
    EXPECT_EQ (settings.getBottom(), 642 - 2);
}

TEST_F (WindowLayoutTest, AToggleOutsideTheFourPanesChangesNoFlagButLaysOutAgain)
{
    const auto flags = editor.rightPaneVisible;
    // Emptying the bounds by hand makes a new layout visible: they can only come back if the
    // toggle lays the window out again.
    editor.xyLoader.setBounds ({});
    // The valid panes are 0 to 3, so this value has no flag of its own.
    editor.toggleRightDisplayPane ((Pane) 7);
    EXPECT_EQ (editor.rightPaneVisible, flags);
    EXPECT_EQ (editor.xyLoader.getBounds(), Rect (17, 133, 903, 140));
}

TEST_F (WindowLayoutTest, ADividerDraggedBeyondWhatThePanesCanGiveStopsAtTheMinimumAndComesBackAtThePress)
{
    SyntheticMouse mouse (editor);
    const juce::Point<float> press (700.0f, 534.0f); // inside the divider (592, 532, 328, 5)

    mouse.press (press);
    // Far more than the lower pane can give. It stops at its floor of 28, and the upper pane gets
    // the rest of the 321 px they share, 293.
    mouse.drag (press + juce::Point<float> (0.0f, 400.0f));
    EXPECT_EQ (editor.textDisplayPattern.getHeight(), 28);
    EXPECT_EQ (editor.dynamicDisplayViewport.getHeight(), 216 + 105 - 28);

    // The offset is again measured from the press, not from the previous position, so this passes
    // straight from one extreme to the other.
    mouse.drag (press + juce::Point<float> (0.0f, -400.0f));
    EXPECT_EQ (editor.dynamicDisplayViewport.getHeight(), 28);
    EXPECT_EQ (editor.textDisplayPattern.getHeight(), 105 + 216 - 28);

    // Coming back to the exact heights shows that each drag is worked out from the heights at the
    // press. Adding up clamped steps would leave the panes somewhere else.
    mouse.drag (press);
    EXPECT_EQ (editor.dynamicDisplayViewport.getHeight(), 216);
    EXPECT_EQ (editor.textDisplayPattern.getHeight(), 105);
    mouse.release (press);
    // A value of -1 means no divider is held.
    EXPECT_EQ (editor.draggedPaneDivider, -1);

    // A press outside every divider drags nothing.
    mouse.press ({700.0f, 300.0f});
    mouse.drag ({700.0f, 500.0f});
    EXPECT_EQ (editor.dynamicDisplayViewport.getHeight(), 216);
}

TEST_F (WindowLayoutTest, TheTopBandSnapsToItsNaturalHeightItsMinimumAndItsMaximum)
{
    // The Intervals view at the default size: its page needs 135 px for one whole row, the lower area 149.
    const int tallest = editor.computeWindowRegions().tallestTopBand;
    // 66 px lie outside the two areas, 56 above the top band and 10 below the lower area. The
    // lower area's 149 is the page's 135 plus 7 px of inset above and below, so the tallest band
    // is 444.
    ASSERT_EQ (tallest, 659 - 66 - 149);
    struct Case
    {
        int draggedTo;
        int expected;
    };
    // Snapping reaches 14 px. From the minimum of 84 it catches 98 but not 99, and below the
    // maximum of 444 it catches 430 but not 429. Heights under the minimum or over the maximum are
    // clamped. The loops below walk through the whole catch range of the natural height, 224 ± 14,
    // and the one under the maximum.
    std::vector<Case> cases{{98, 84}, {60, 84}, {99, 99}, {300, 300}, {429, 429}, {600, tallest}};
    for (int h = 210; h <= 238; ++h)
        cases.push_back ({h, 224});
    for (int h = tallest - 14; h <= tallest; ++h)
        cases.push_back ({h, tallest});

    for (const auto& c : cases)
    {
        // The distance is taken from the band's present height, so the cases can follow one
        // another without a reset. Wanting 98 from 224 drags by -126.
        dragSplitter (editor.horizontalSplitter, c.draggedTo - editor.topBandHeight);
        EXPECT_EQ (editor.topBandHeight, c.expected) << "dragged to " << c.draggedTo;
        EXPECT_EQ (editor.topBandBounds.getHeight(), c.expected) << "dragged to " << c.draggedTo;
    }
}

// The top band dragged to its tallest in one view keeps that height through a visit to any view with a lower limit, or
// to the settings pane, which raise the lower area's floor: each shows the band at its own limit, and back in the first
// view the band is as tall as it was dragged. A drag in the other view starts from the band as shown there.
TEST_F (WindowLayoutTest, ABandSetInOneViewSurvivesAVisitToAnother)
{
    const StepEffects::View views[] = {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::stacksView,
                                       StepEffects::midiView, StepEffects::patternMatrixView};
    // Switches the view and leaves the editor in it. The messages are pumped before the height is
    // read, so that work posted by the switch can run first.
    const auto shownIn = [this] (StepEffects::View view)
    {
        editor.stepEffects.switchView (view);
        pumpMessages (2);
        return editor.topBandBounds.getHeight();
    };
    // The limit belongs to the view on show, so the editor has to be in that view when the regions
    // are computed. The caller is left in it as well.
    const auto tallestIn = [&shownIn, this] (StepEffects::View view)
    {
        shownIn (view);
        return editor.computeWindowRegions().tallestTopBand;
    };

    // Counts the visits that really squeezed the band. Without it the loops would also pass if the
    // views shared one limit, and would then prove nothing about restoring.
    int visitsBelowTheLimit = 0;
    for (auto home : views)
    {
        editor.stepEffects.switchView (home);
        // Longer than any range here, so the drag ends at the view's limit whatever height the
        // previous round left.
        dragSplitter (editor.horizontalSplitter, 1000);
        const int chosen = editor.topBandBounds.getHeight();
        ASSERT_EQ (chosen, tallestIn (home)) << "view " << (int) home << ": dragged to its tallest";
        for (auto visited : views)
        {
            const int limit = tallestIn (visited);
            // A view with a lower limit shows that limit, while one with a higher limit shows the
            // chosen height and does not stretch the band to its own maximum.
            EXPECT_EQ (shownIn (visited), std::min (chosen, limit)) << "view " << (int) home << " in " << (int) visited;
            visitsBelowTheLimit += limit < chosen ? 1 : 0;
            EXPECT_EQ (shownIn (home), chosen) << "view " << (int) home << " back from " << (int) visited;
        }
        editor.toggleRightDisplayPane (Pane::settings);
        EXPECT_LT (editor.topBandBounds.getHeight(), chosen) << "view " << (int) home << " with the settings pane";
        editor.toggleRightDisplayPane (Pane::settings);
        EXPECT_EQ (editor.topBandBounds.getHeight(), chosen) << "view " << (int) home << " without it again";
    }
    EXPECT_GT (visitsBelowTheLimit, 0) << "some view must have a lower limit than another";

    // Dragged in the Intervals view, the band moves from where it is seen there, and that height is the new choice.
    editor.stepEffects.switchView (StepEffects::patternMatrixView);
    dragSplitter (editor.horizontalSplitter, 1000);
    // This helper switches views, so the order matters: the next line moves to the matrix view to
    // read its limit, and the Intervals view has to be shown again before the drag.
    const int intervalsTallest = tallestIn (StepEffects::intervalsView);
    ASSERT_LT (intervalsTallest, tallestIn (StepEffects::patternMatrixView));
    shownIn (StepEffects::intervalsView);
    dragSplitter (editor.horizontalSplitter, -40);
    EXPECT_EQ (editor.topBandBounds.getHeight(), intervalsTallest - 40);
    // The matrix view allows more, so a height remembered from its earlier drag would show up here
    // as a taller band.
    EXPECT_EQ (shownIn (StepEffects::patternMatrixView), intervalsTallest - 40);
}

// The top band's range stops where the lower area keeps one whole row of the page's view and the shown panes at their
// floors, the settings pane with two lines of its controls (100 px with its inset); nothing asked keeps the old 120 px.
TEST (WindowLayoutTallestTopBand, StopsWhereTheLowerAreaKeepsARowOfTheViewAndThePanesFloors)
{
    using Flags = WindowLayout::PaneFlags;
    const Flags displays{true, true, false, false}, withSettings{true, true, false, true}, all{true, true, true, true};
    // The page callback receives the page's width and answers with the height it needs.
    const auto stepsPage = [] (int) { return 130; };
    struct Case
    {
        const char* what;
        int rightColumn;
        std::function<int (int)> page;
        Flags panes;
        bool noPattern;
        int lowerArea;
    };
    // The lower area is the larger of two needs, and never below 120. The page needs its height
    // plus 14 px of inset: 100 gives 114, which the 120 overrides, and 130 gives 144. The column
    // needs 14 of inset, 24 for the statistics bar, then 5 for a gap and the floor for each shown
    // pane. With no right column the panes do not count, and with no pattern the page does not.
    const Case cases[] = {
        {"nothing asked", 342, {}, {}, false, 120},
        {"a page shorter than the floor", 342, [] (int) { return 100; }, displays, false, 120},
        {"the Steps view's first row", 342, stepsPage, displays, false, 130 + 14},
        {"the settings pane's two lines", 342, stepsPage, withSettings, false, 14 + 24 + 5 + 28 + 5 + 28 + 5 + 100},
        {"every pane", 342, stepsPage, all, false, 14 + 24 + 5 + 3 * (28 + 5) + 100},
        {"no right column", 0, stepsPage, all, false, 144},
        {"no pattern: only the panes", 342, stepsPage, withSettings, true, 209},
        {"a page as wide as the window", 0, [] (int width) { return width == 903 ? 160 : 0; }, {}, false, 174},
    };
    for (const auto& c : cases)
    {
        // A stored height of 10000 exceeds any limit, so the result is the limit itself. Of the
        // 659 px, 593 are left for the two areas together.
        const auto r = WindowLayout::computeRegions (937, 659, 10000, c.rightColumn, c.noPattern, {c.page, c.panes});
        EXPECT_EQ (r.tallestTopBand, 593 - c.lowerArea) << c.what;
        EXPECT_EQ (r.topBandHeight, r.tallestTopBand) << c.what << ": a stored band beyond opens at the limit";
        EXPECT_EQ (r.leftArea.getHeight(), c.lowerArea) << c.what;
        EXPECT_EQ (
            WindowLayout::computeRegions (937, 659, 300, c.rightColumn, c.noPattern, {c.page, c.panes}).topBandHeight,
            std::min (300, r.tallestTopBand))
            << c.what << ": a band within the range stays";
    }
    // Only 300 - 66 = 234 px are left here, less than the 242 the lower area asks for with four
    // panes, so the band's minimum of 84 wins.
    EXPECT_EQ (WindowLayout::computeRegions (937, 300, 10000, 342, false, {stepsPage, all}).topBandHeight, 84)
        << "a window too short for everything keeps the band's own minimum";

    // At the tallest band the settings pane gets its floor from the panes above it, nearest first.
    const auto r = WindowLayout::computeRegions (937, 659, 10000, 342, false, {stepsPage, withSettings});
    // The pane area is 209 - 14 - 24 - 5 = 166 px, and 156 without its two dividers, exactly 28 +
    // 28 + 100. The hidden comments pane keeps its stored 82, which takes no room.
    const auto stack = WindowLayout::stackPanes (r.paneArea, withSettings, {216, 105, 82, 20});
    EXPECT_EQ (stack.heights, (WindowLayout::PaneHeights{28, 28, 82, 100}));
    EXPECT_EQ (stack.bounds[3].getHeight(), 96);
    EXPECT_EQ (stack.bounds[3].getBottom(), r.paneArea.getBottom() - 2);
    // 290 px remain after two dividers. Settings rises from 20 to 100, the text pane drops to its
    // floor of 28, and the dynamic display gives up only what is still lacking, 216 to 162.
    const auto roomy = WindowLayout::stackPanes ({0, 0, 328, 300}, withSettings, {216, 105, 82, 20});
    EXPECT_EQ (roomy.heights, (WindowLayout::PaneHeights{162, 28, 82, 100})) << "the text pane gives way first";
}

TEST_F (WindowLayoutTest, ARightColumnDraggedNarrowEnoughClosesAndTheLeftAreaTakesTheWholeWidth)
{
    // Up to 14 px counts as closed, the same reach as the band's snapping.
    for (int width : {14, 5, 0})
    {
        dragSplitter (editor.verticalSplitter, editor.rightColumnWidth - width);
        EXPECT_EQ (editor.rightColumnWidth, 0) << width;
        EXPECT_TRUE (editor.rightColumnBounds.isEmpty());
        for (auto* hidden : std::initializer_list<juce::Component*>{
                 &editor.textDisplayStats, &editor.kbDisplayIdentity, &editor.dynamicDisplayViewport,
                 &editor.textDisplayPattern, &editor.userComments, &editor.patternSettings})
        {
            EXPECT_FALSE (hidden->isVisible());
            EXPECT_TRUE (hidden->getBounds().isEmpty());
        }
        for (const auto& divider : editor.paneDividerBounds)
            EXPECT_TRUE (divider.isEmpty());
        // With the column gone the left area has the window's full width less the two margins, 937
        // - 20 = 917.
        EXPECT_EQ (editor.leftAreaBounds, Rect (10, 280, 917, 369));
        EXPECT_EQ (editor.stepEffects.getBounds(), Rect (17, 287, 903, 355));
        // Reopening starts from a width of 0, so the bar moves 342 px to the left. This also gives
        // the next round the same starting width.
        dragSplitter (editor.verticalSplitter, editor.rightColumnWidth - 342);
        ASSERT_EQ (editor.rightColumnWidth, 342);
    }

    // Dragging it open again snaps back to the natural width and shows everything.
    EXPECT_TRUE (editor.textDisplayStats.isVisible());
    EXPECT_TRUE (editor.kbDisplayIdentity.isVisible());
}

// A right column dragged as wide as it goes stops where the StepFX page still has room for its view tabs.
TEST_F (WindowLayoutTest, TheRightColumnStopsWhereTheLeftPagesKeepTheirTabs)
{
    for (int wanted : {650, 2000})
    {
        dragSplitter (editor.verticalSplitter, editor.rightColumnWidth - wanted);
        // The page's 300 px and its two insets of 7 make a smallest left area of 314, so the
        // column stops at 917 - 314 = 603. Both wanted widths lie beyond that.
        EXPECT_EQ (editor.rightColumnWidth, 937 - 20 - WindowLayout::kSmallestLeftAreaWidth) << wanted;
        EXPECT_EQ (editor.leftAreaBounds.getWidth(), WindowLayout::kSmallestLeftAreaWidth);
        EXPECT_EQ (editor.stepEffects.getWidth(), 300);
    }
    // Writing the field directly goes round the splitter's own handling, so the layout has to do
    // the clamping.
    editor.rightColumnWidth = 5000;
    editor.resized();
    EXPECT_EQ (editor.leftAreaBounds.getWidth(), WindowLayout::kSmallestLeftAreaWidth) << "a stored width is clamped";
    EXPECT_EQ (WindowLayout::computeRegions (300, 659, 224, 342, false).rightColumnWidth, 0) << "too narrow a window";
}

// A window made narrow for a while squeezes the right column only while it is narrow: widened again, the column has
// the width last chosen with the splitter, its statistics bar and pane buttons in sight, as the top band has its
// height. A drag in the narrow window starts from the column as shown there and is the new choice. In a real window.
TEST (WindowLayoutInAWindow, ANarrowWindowForAWhileGivesTheRightColumnItsChosenWidthBack)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    // Window and editor are given the same size, and the messages that follow a resize are run
    // before anything is measured.
    const auto resizeTo = [&] (int width, int height)
    {
        screen.window().setSize (width, height);
        editor.setSize (width, height);
        pumpMessages (20);
    };
    const auto expectWholeColumn = [&editor] (int width, const juce::String& where)
    {
        EXPECT_EQ (editor.rightColumnBounds.getWidth(), width) << where;
        EXPECT_EQ (editor.rightColumnBounds.getRight(), editor.getWidth() - 10) << where;
        EXPECT_EQ (editor.topBandBounds.getHeight(), WindowLayout::kDefaultTopBandHeight) << where;
        EXPECT_TRUE (editor.textDisplayStats.isShowing()) << where;
        EXPECT_EQ (editor.textDisplayStats.getWidth(), width - 14) << where;
        for (auto pane : {TextDisplayStats::dynamicDisplay, TextDisplayStats::textDisplay, TextDisplayStats::comments,
                          TextDisplayStats::settings})
        {
            auto& button = editor.textDisplayStats.getPaneButton (pane);
            EXPECT_TRUE (button.isShowing() && !button.getBounds().isEmpty()) << where << ", pane button " << pane;
            // A button can count as showing while it lies outside the editor, so its place on
            // screen is compared as well.
            EXPECT_TRUE (editor.getScreenBounds().contains (button.getScreenBounds()))
                << where << ", pane button " << pane;
        }
        EXPECT_TRUE (editor.dynamicDisplayViewport.isShowing()) << where;
        EXPECT_TRUE (editor.textDisplayPattern.isShowing()) << where;
    };

    resizeTo (945, 693);
    expectWholeColumn (WindowLayout::kDefaultRightColumnWidth, "945 x 693 at first");
    // The second width differs from the default, so that a column merely reset to its default
    // would be noticed.
    for (int chosen : {WindowLayout::kDefaultRightColumnWidth, 420})
    {
        dragSplitter (editor.verticalSplitter, editor.rightColumnBounds.getWidth() - chosen);
        ASSERT_EQ (editor.rightColumnBounds.getWidth(), chosen);
        const std::pair<int, int> smallSizes[] = {{480, 360}, {1, 1}, {120, 90}, {700, 500}};
        for (const auto& [width, height] : smallSizes)
        {
            const auto where =
                juce::String (width) + " x " + juce::String (height) + " and back, chosen " + juce::String (chosen);
            resizeTo (width, height);
            // The column gets what the smallest left area of 314 leaves. At 700 px that is 366,
            // which squeezes a chosen 420 but not 342; at 480 it is 146, and at 120 nothing
            // remains, so the lower bound of 0 applies.
            EXPECT_EQ (editor.rightColumnBounds.getWidth(),
                       std::min (chosen, std::max (width - 20 - WindowLayout::kSmallestLeftAreaWidth, 0)))
                << where << ": squeezed while narrow";
            resizeTo (945, 693);
            if (chosen == WindowLayout::kDefaultRightColumnWidth && width == 480)
                saveScreenshot (renderScreenArea (editor.getScreenBounds()), "window/945x693-after-480x360.png");
            expectWholeColumn (chosen, where);
        }
    }

    // Dragged while the window is narrow, the column moves from where it is seen, and that width is the new choice.
    resizeTo (480, 360);
    const int squeezed = editor.rightColumnBounds.getWidth();
    ASSERT_EQ (squeezed, 480 - 20 - WindowLayout::kSmallestLeftAreaWidth);
    // A drag to the right narrows the column from the 146 px seen to 126. Had it started from the
    // remembered width, the result would be far wider.
    dragSplitter (editor.verticalSplitter, 20);
    EXPECT_EQ (editor.rightColumnBounds.getWidth(), squeezed - 20);
    resizeTo (945, 693);
    EXPECT_EQ (editor.rightColumnBounds.getWidth(), squeezed - 20);
}

TEST_F (WindowLayoutTest, TheIdentityStripNeedsARightColumnOfAtLeast258Pixels)
{
    // The pair 257 and 258 marks the threshold from both sides. The last case narrows the column
    // again after the strip was shown, so hiding it is tested as well as showing it.
    const std::vector<std::pair<int, bool>> cases{{257, false}, {258, true}, {300, true}, {100, false}};
    for (const auto& [width, visible] : cases)
    {
        dragSplitter (editor.verticalSplitter, editor.rightColumnWidth - width);
        ASSERT_EQ (editor.rightColumnWidth, width);
        EXPECT_EQ (editor.kbDisplayIdentity.isVisible(), visible) << width;
        EXPECT_EQ (editor.kbDisplayIdentity.getBounds().isEmpty(), !visible) << width;
        EXPECT_TRUE (editor.textDisplayStats.isVisible()) << width;
    }
}

// The StepFX page's view decides which panel the window lays over it, and a void pattern takes none.
TEST_F (WindowLayoutTest, EachViewEmbedsItsPanelAndAVoidPatternEmbedsNothing)
{
    struct Case
    {
        StepEffects::View view;
        bool intervals;
        bool sequencePanel;
        SequenceControls::PanelMode mode;
    };
    // In void mode the three expectations of a row are overridden: neither panel is visible and
    // the mode is Hidden.
    const std::vector<Case> cases{
        {StepEffects::intervalsView, true, false, SequenceControls::Hidden},
        {StepEffects::stepsView, false, true, SequenceControls::MidiUnified},
        {StepEffects::clockView, false, true, SequenceControls::MidiUnified},
        {StepEffects::stacksView, false, true, SequenceControls::Stack},
        {StepEffects::midiView, false, false, SequenceControls::Hidden},
        {StepEffects::patternMatrixView, false, true, SequenceControls::MidiUnified},
    };
    for (bool isVoid : {false, true})
    {
        editor.stepEffects.setVoidPatternMode (isVoid);
        for (const auto& c : cases)
        {
            editor.stepEffects.switchView (c.view);
            editor.resized();
            EXPECT_EQ (editor.intervalInput.isVisible(), c.intervals && !isVoid) << c.view;
            EXPECT_EQ (editor.sequenceControls.isVisible(), c.sequencePanel && !isVoid) << c.view;
            EXPECT_EQ (editor.sequenceControls.getPanelMode(), isVoid ? SequenceControls::Hidden : c.mode) << c.view;
            if (c.sequencePanel && !isVoid)
            {
                // The panel ends where the Intervals page does, at 404 + 170 = 574, and has the
                // same top and height. The controls inside have the scroller's own size, so there
                // is nothing to scroll.
                EXPECT_EQ (editor.sequenceScroller.getBounds(), Rect (404, 361, 170, 277)) << c.view;
                EXPECT_EQ (editor.sequenceControls.getBounds(), Rect (0, 0, 170, 277)) << c.view << " has room";
            }
            EXPECT_FALSE (editor.mandalaDisplay.isVisible());
        }
    }
}

TEST_F (WindowLayoutTest, NoChildEverGetsANegativeSize)
{
    // Steps of 37 px from 0 give 33 widths and 25 heights, including an empty window, where
    // subtracting margins and insets would go below zero if it were not limited.
    for (int width = 0; width <= 1200; width += 37)
        for (int height = 0; height <= 900; height += 37)
        {
            editor.setSize (width, height);
            forEachDescendant (editor,
                               [&] (juce::Component& child)
                               {
                                   EXPECT_GE (child.getWidth(), 0) << width << " x " << height;
                                   EXPECT_GE (child.getHeight(), 0) << width << " x " << height;
                               });
            EXPECT_FALSE (editor.mandalaDisplay.isVisible());
            // The stored band keeps its minimum even in a window too short to show it.
            EXPECT_GE (editor.topBandHeight, 84);
            EXPECT_GE (editor.rightColumnWidth, 0);
        }
}

// A window opened on the MIDI-through state (a preset without pattern blocks) has nothing to edit: the hint
// takes the left area, the right column keeps its panes.
TEST (WindowWithoutPattern, ShowsTheHintAndHidesTheVerticalSplitterAndTheIdentityStrip)
{
    EditorRig rig;
    auto empty = std::make_unique<DeviceState>();
    // Applied before the editor is opened, so the window is built on this state and does not
    // change over to it later.
    rig.processor().applyPresetData (*empty);
    auto& editor = rig.open();

    EXPECT_TRUE (editor.noPatternSelected);
    EXPECT_EQ (editor.leftAreaBounds, Rect (10, 280, 575, 369));
    for (auto* hidden : std::initializer_list<juce::Component*>{&editor.stepEffects, &editor.intervalInput,
                                                                &editor.sequenceControls, &editor.kbDisplayIdentity,
                                                                &editor.verticalSplitter, &editor.mandalaDisplay})
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_TRUE (editor.textDisplayStats.isVisible());
    EXPECT_TRUE (editor.dynamicDisplayViewport.isVisible());
    EXPECT_TRUE (editor.textDisplayPattern.isVisible());
    EXPECT_TRUE (editor.horizontalSplitter.isVisible());
}

// Without any block in the processor the pages are bound to a model of the window's own.
TEST (WindowWithoutPattern, BindsThePagesToAPlaceholderWhenTheProcessorHasNoBlock)
{
    EditorRig rig;
    {
        // The inner braces release the lock before the editor is opened.
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        rig.processor().blocks.clear();
    }
    auto& editor = rig.open();

    EXPECT_TRUE (editor.noPatternSelected);
    // Addresses are compared, because a page bound to an equal copy would edit the wrong object.
    EXPECT_EQ (editor.intervalInput.boundPattern, &editor.placeholderPattern.intervalPattern);
    EXPECT_EQ (editor.stepEffects.getModel(), &editor.placeholderPattern.stepFx);
    EXPECT_EQ (editor.sequenceControls.settings, &editor.placeholderPattern.sequenceSettings);
    EXPECT_EQ (editor.presetHeader.getPlaybackEngine(), nullptr);
}

TEST (WindowOnAVoidBlock, StartsInVoidModeAndEmbedsNoPanel)
{
    EditorRig rig;
    // Set before opening, so void mode has to come from the block itself, without a call to the
    // page's mode setter.
    rig.processor().blocks.front()->state.patternType = 1;
    auto& editor = rig.open();

    EXPECT_TRUE (editor.stepEffects.isVoidPatternMode());
    EXPECT_TRUE (editor.stepEffects.isVisible());
    EXPECT_FALSE (editor.intervalInput.isVisible());
    EXPECT_FALSE (editor.sequenceControls.isVisible());
}

TEST (WindowConstruction, BindsThePagesToTheFocusedBlockAndSharesItsIdWithTheXYLoader)
{
    EditorRig rig;
    auto& processor = rig.processor();
    auto& editor = rig.open();
    // This refers to the processor's own state, so the comparisons below prove that the pages edit
    // the focused block in place.
    auto& focused = processor.blocks[(size_t) processor.focusedBlockIndex]->state;

    EXPECT_EQ (editor.intervalInput.boundPattern, &focused.intervalPattern);
    EXPECT_EQ (editor.stepEffects.getModel(), &focused.stepFx);
    EXPECT_EQ (editor.sequenceControls.settings, &focused.sequenceSettings);
    EXPECT_EQ (editor.sequenceControls.runtime, &focused.runtimeState);
    EXPECT_TRUE (focused.stepFxBankSequenceLayersInitialised);

    ASSERT_EQ (editor.xyLoader.blocks.size(), processor.blocks.size());
    EXPECT_EQ (editor.xyLoader.blocks.front().id, processor.blocks.front()->state.blockId);
    // The counter has already moved past the block's id.
    EXPECT_GT (blockIdCounter().load(), processor.blocks.front()->state.blockId);
    EXPECT_FALSE (editor.noPatternSelected);
    EXPECT_EQ (editor.presetHeader.getPlaybackEngine(), processor.blocks.front()->engine.get());
    EXPECT_FALSE (editor.isResizable()) << "a host gets a fixed size";
}

TEST (WindowConstruction, TheStandaloneWindowResizesAndSnapsToItsNaturalSize)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    EXPECT_TRUE (editor.isResizable());
    // Being resizable is not enough: the editor's own constrainer has to be the one installed.
    EXPECT_EQ (editor.getConstrainer(), &editor.snapConstrainer);
}
