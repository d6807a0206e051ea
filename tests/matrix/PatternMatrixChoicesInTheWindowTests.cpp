/*
 * Takes one Oct Shift row through a whole standalone editor: the row is set up by its combo boxes,
 * its button is pressed, the menu's place on screen is measured, and a click on one toggle has to
 * reach the compiler. Compiles are counted by a wrapper around the processor's callback, which is
 * taken off again at the end.
 */
#include "matrix/ClockReadChoiceToggle.h"
#include "support/gui/DesktopSearch.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The "Choose" pop-up in the real standalone window: it opens beside its row's button, and what it changes is
// compiled into the focused block at once.

namespace
{
// Searches the desktop anew on each call, so a test can poll it until the menu's toggles exist;
// null means none with this value was found.
ClockReadChoiceToggle* openShiftToggle (int value)
{
    return dynamic_cast<ClockReadChoiceToggle*> (findOnDesktop (
        [value] (juce::Component& c)
        {
            auto* toggle = dynamic_cast<ClockReadChoiceToggle*> (&c);
            return toggle != nullptr && toggle->value == value;
        }));
}
} // namespace

TEST (PatternMatrixChoicesInTheWindow, ChooseOpensTheGridBesideItsButtonAndAChangeRecompilesTheFocusedBlock)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& page = editor.stepEffects;
    page.switchView (StepEffects::patternMatrixView);
    pumpMessages (20);

    auto& matrix = page.getPatternMatrixView();
    inAMessage ([&] { matrix.sourceBoxes[1].setSelectedId (3, juce::sendNotificationSync); });       // Random
    inAMessage ([&] { matrix.destinationBoxes[1].setSelectedId (15, juce::sendNotificationSync); }); // Oct Shift
    pumpMessages (20);
    auto& choose = page.getPatternMatrixView().chooseButtons[1];
    ASSERT_TRUE (choose.isShowing());

    int compiles = 0;
    // The handler already in place is kept and still called after counting, so the editor goes on
    // receiving its compiled patterns.
    auto forward = rig.processor().onPatternCompiled;
    rig.processor().onPatternCompiled = [&compiles, forward] (int block, const CompiledPattern& compiled)
    {
        ++compiles;
        if (forward)
            forward (block, compiled);
    };

    // A pop-up closes when no window of the program has the focus, so the focus is given before
    // the click.
    giveKeyboardFocus (choose);
    choose.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([] { return openShiftToggle (7) != nullptr; }, 3000));
    auto* toggle = openShiftToggle (7);
    const auto menu = toggle->getTopLevelComponent()->getScreenBounds(), button = choose.getScreenBounds();
    // The menu must overlap the button horizontally and start within 4 px below it or, if it
    // opened upwards, end within 4 px above it.
    EXPECT_TRUE (menu.getX() < button.getRight() && menu.getRight() > button.getX()) << menu.toString();
    EXPECT_TRUE (std::abs (menu.getY() - button.getBottom()) <= 4 || std::abs (menu.getBottom() - button.getY()) <= 4)
        << menu.toString() << " beside " << button.toString();
    saveScreenshot (renderScreenArea (screen.window().getScreenBounds().getUnion (menu)),
                    "pattern-matrix/octshift-in-window.png");

    // A row just aimed at "Oct Shift" offers every shift; a click on "+7" takes it out.
    ASSERT_TRUE (toggle->selected);
    // Taken right before the click, so a compile caused by opening the menu cannot pass for the
    // click's.
    const auto before = compiles;
    SyntheticMouse (*toggle).click ({30.0f, 12.0f});
    EXPECT_TRUE (pumpMessagesUntil ([&] { return compiles > before; }));
    const auto& row = page.getModel()->patternMatrix[1];
    // The 49 shifts from -24 to +24 less the clicked 7 leave 48, and the search for 7 runs to the
    // end of the used part of the list.
    EXPECT_EQ (row.eventChoiceCount, 48);
    EXPECT_EQ (std::find (row.eventChoices.begin(), row.eventChoices.begin() + row.eventChoiceCount, 7),
               row.eventChoices.begin() + row.eventChoiceCount);
    // Addresses are compared: the page edits the focused block's own state, not a copy.
    EXPECT_EQ (page.getModel(), &rig.host.block (rig.processor().focusedBlockIndex).state.stepFx);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (40);
    // The wrapper refers to the local counter, so it has to go before this function returns.
    rig.processor().onPatternCompiled = forward;
}
