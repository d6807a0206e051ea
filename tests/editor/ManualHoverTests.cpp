/*
 * Checks how ManualHover turns a resting pointer into a manual section, first alone on a fake
 * clock and pointer, then wired into a real editor window. HoverRig hands a component and a time
 * to update and records what the showEntry and clearEntry callbacks deliver, so the limits are
 * tested to the millisecond: 3000 ms of rest to show a section, 1000 ms without one to clear it.
 * The window tests call the settings callbacks directly and, for the timer, swap in probes so that
 * fake time passes while real ticks do the work.
 */
#include "editor/ManualHover.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// A hover tracker on a fake clock and a fake pointer, recording what the text pane would show.
struct HoverRig
{
    // The probes capture this and read underMouse and nowMs at the moment they are called, so a
    // test changes what the tracker sees by assigning those fields. Both are declared before hover
    // and are therefore initialised when it is constructed; keep that order.
    HoverRig() : hover (3000, {[this] { return underMouse; }, [this] { return nowMs; }})
    {
        hover.showEntry = [this] (const juce::String& title, const juce::String&)
        {
            // Only the title is kept. shown holds what the readout would display, while shows
            // counts deliveries, which tells a section left standing from one delivered again.
            shown = title;
            ++shows;
        };
        hover.clearEntry = [this] { shown.clear(); };
        gate.setTooltip ("Gate");
        // The same text as gate on a separate control, for checking that a rest follows the
        // tooltip text rather than the component.
        otherGate.setTooltip ("Gate");
        fold.setTooltip ("Fold");
        unknown.setTooltip ("Nothing in the manual");
        gate.addAndMakeVisible (gateLabel);
    }

    // Plays a single tick. Pointer and clock are set first because update reads them through the
    // probes, and the time between two calls is not filled with further ticks.
    void restOn (juce::Component* component, double atMs, bool manualOn = true)
    {
        underMouse = component;
        nowMs = atMs;
        hover.update (manualOn);
    }

    juce::Component* underMouse = nullptr;
    double nowMs = 0.0;
    ManualHover hover;
    juce::String shown;
    int shows = 0;
    juce::TextButton gate, otherGate, fold, unknown;
    juce::Component gateLabel;
};
} // namespace

TEST (ManualHover, TheSectionAppearsAfterThreeSecondsOfRest)
{
    HoverRig rig;
    EXPECT_FALSE (rig.hover.isTiming());
    rig.restOn (&rig.gateLabel, 1000.0); // a child of the Gate control: the control's tooltip counts
    EXPECT_EQ (rig.hover.getOwner(), &rig.gate);
    EXPECT_EQ (rig.hover.getStartMs(), 1000.0);
    // Moving from the child to its owner does not restart the rest: it still counts from 1000, so
    // 3999 gives 2999 ms and 4000 the full 3000.
    rig.restOn (&rig.gate, 3999.0);
    EXPECT_TRUE (rig.shown.isEmpty()) << "2999 ms is not yet enough";
    EXPECT_TRUE (rig.hover.isTiming()) << "the window needs its frames until the section shows";
    rig.restOn (&rig.gate, 4000.0);
    EXPECT_EQ (rig.shown, "Gate");
    EXPECT_FALSE (rig.hover.isTiming()) << "then nothing changes until the pointer moves";
    rig.restOn (&rig.gate, 9000.0);
    EXPECT_EQ (rig.shown, "Gate") << "it stays while the pointer rests";

    rig.restOn (&rig.unknown, 9100.0);
    EXPECT_TRUE (rig.hover.isTiming()) << "a control without a section: the frames run until its rest clears";
    rig.restOn (&rig.unknown, 12100.0);
    EXPECT_TRUE (rig.shown.isEmpty());
    EXPECT_FALSE (rig.hover.isTiming()) << "cleared, nothing is left to time";
    rig.restOn (nullptr, 12200.0);
    EXPECT_FALSE (rig.hover.isTiming());
}

// A section shown stays while the pointer passes over other controls: another control's section replaces it once
// ready, and only a second's rest on something without a section clears it.
TEST (ManualHover, TheShownSectionChangesOnlyWhenAnotherIsReadyOrThePointerRestsWithoutOne)
{
    HoverRig rig;
    rig.restOn (&rig.gate, 0.0);
    rig.restOn (&rig.gate, 3000.0);
    ASSERT_EQ (rig.shown, "Gate");

    rig.restOn (&rig.otherGate, 3500.0);
    EXPECT_EQ (rig.shown, "Gate") << "the same text on another control keeps the time and the readout";
    EXPECT_EQ (rig.hover.getStartMs(), 0.0);

    // Fold's rest starts at 3600, so 6599 is 2999 ms and 6600 is 3000 ms. The time spent on Gate
    // does not count towards it.
    rig.restOn (&rig.fold, 3600.0);
    EXPECT_EQ (rig.shown, "Gate") << "crossing another control keeps what is shown";
    EXPECT_EQ (rig.hover.getStartMs(), 3600.0) << "while that control's own rest is timed";
    rig.restOn (&rig.fold, 6599.0);
    EXPECT_EQ (rig.shown, "Gate");
    rig.restOn (&rig.fold, 6600.0);
    EXPECT_EQ (rig.shown, "Fold") << "its section replaces the shown one once ready";

    rig.restOn (nullptr, 6700.0);
    EXPECT_EQ (rig.shown, "Fold") << "nothing under the pointer: kept while it has not rested";
    EXPECT_EQ (rig.hover.getOwner(), nullptr);
    EXPECT_TRUE (rig.hover.getTooltip().isEmpty());
    // 999 ms after the pointer left at 6700; the tick at 7700 completes the 1000 ms.
    rig.restOn (nullptr, 7699.0);
    EXPECT_EQ (rig.shown, "Fold");
    rig.restOn (nullptr, 7700.0);
    EXPECT_TRUE (rig.shown.isEmpty()) << "a second's rest without a section clears";

    rig.restOn (&rig.unknown, 8000.0);
    rig.restOn (&rig.unknown, 20000.0);
    EXPECT_TRUE (rig.shown.isEmpty()) << "a tooltip without a section shows nothing";

    // On the way: the Fold control passed too quickly to show, then a place without a section, moved over.
    rig.restOn (&rig.gate, 21000.0);
    rig.restOn (&rig.gate, 24000.0);
    ASSERT_EQ (rig.shown, "Gate");
    // Fold gets 1900 ms, from 24100 to 26000, short of the 3000 it needs, so Gate is still shown
    // when the moving begins.
    rig.restOn (&rig.fold, 24100.0);
    rig.restOn (&rig.unknown, 26000.0);
    // Steps of 100 are exact in a double, so the last pass runs at exactly 29000 and the rest
    // counts from there: 29999 is 999 ms, 30000 is 1000 ms. Without the pointerMoved calls the
    // rest would have begun at 26000 and the section would have gone by 27000.
    for (double t = 26000.0; t <= 29000.0; t += 100.0)
    {
        rig.nowMs = t;
        rig.hover.pointerMoved(); // a pointer on its way across the control
        rig.restOn (&rig.unknown, t);
    }
    EXPECT_EQ (rig.shown, "Gate") << "a pointer that keeps moving is not resting";
    rig.restOn (&rig.unknown, 29999.0);
    EXPECT_EQ (rig.shown, "Gate");
    rig.restOn (&rig.unknown, 30000.0);
    EXPECT_TRUE (rig.shown.isEmpty()) << "it stopped: a second later the section goes";
}

// The pointer may go to the text pane to read (and scroll) a long section: the section stays there however long the
// pointer rests, and leaving the pane for nothing clears it after the usual rest.
TEST (ManualHover, ThePointerOnTheReadoutKeepsTheSection)
{
    HoverRig rig;
    juce::Component pane, paneChild;
    pane.addAndMakeVisible (paneChild);
    // Registering the parent is enough: the pointer on paneChild counts as being on the readout
    // too.
    rig.hover.setReadout (&pane);

    rig.restOn (&paneChild, 0.0);
    rig.restOn (&paneChild, 5000.0);
    EXPECT_TRUE (rig.shown.isEmpty()) << "nothing shown yet: the pane explains nothing by itself";

    rig.restOn (&rig.gate, 6000.0);
    rig.restOn (&rig.gate, 9000.0);
    ASSERT_EQ (rig.shown, "Gate");
    // Were Fold's rest to go on running under the pane, it would be ready at 12050. The ticks at
    // 20000 and 30000 lie beyond that, and shows staying at 1 proves that nothing new was
    // delivered.
    rig.restOn (&rig.fold, 9050.0); // crossed on the way
    rig.restOn (&paneChild, 9100.0);
    rig.restOn (&pane, 20000.0);
    EXPECT_EQ (rig.shown, "Gate");
    EXPECT_FALSE (rig.hover.isTiming()) << "the window may rest while the pointer reads";
    rig.restOn (&pane, 30000.0);
    EXPECT_EQ (rig.shown, "Gate") << "the Fold control passed on the way is forgotten";
    EXPECT_EQ (rig.shows, 1);
    rig.restOn (&pane, 30001.0, false);
    EXPECT_TRUE (rig.shown.isEmpty()) << "switching the manual off still clears";
    rig.restOn (&rig.gate, 31000.0);
    rig.restOn (&rig.gate, 34000.0);
    // Away from the pane the ordinary limit applies again: 34100 to 35100 is 1000 ms.
    rig.restOn (nullptr, 34100.0);
    rig.restOn (nullptr, 35100.0);
    EXPECT_TRUE (rig.shown.isEmpty());
}

TEST (ManualHover, TheManualSwitchedOffClearsOnTheNextTick)
{
    HoverRig rig;
    rig.restOn (&rig.gate, 0.0);
    rig.restOn (&rig.gate, 3000.0);
    ASSERT_EQ (rig.shown, "Gate");
    rig.restOn (&rig.gate, 3001.0, false);
    EXPECT_TRUE (rig.shown.isEmpty());
    EXPECT_TRUE (rig.hover.getTooltip().isEmpty());
    rig.restOn (&rig.gate, 10000.0, false);
    EXPECT_TRUE (rig.shown.isEmpty());
    // The rest counts from this first tick with the manual on, although the pointer has been on
    // Gate throughout: 13000 is 2999 ms and 13001 is 3000 ms.
    rig.restOn (&rig.gate, 10001.0);
    rig.restOn (&rig.gate, 13000.0);
    EXPECT_TRUE (rig.shown.isEmpty()) << "switched on again, the time starts anew";
    rig.restOn (&rig.gate, 13001.0);
    EXPECT_EQ (rig.shown, "Gate");
}

//======================================================================================================================
// The window's switches.

TEST (ManualHover, TheWindowFollowsTheSettingsSwitches)
{
    EditorRig rig;
    auto& editor = rig.open();
    ASSERT_NE (editor.tooltipManager, nullptr) << "tooltips are on at start";
    EXPECT_EQ (editor.tooltipManager->getDelayMs(), 3000);
    EXPECT_EQ (editor.tooltipManager->getTooltipWindow().getParentComponent(), &editor);
    // Both callbacks are called directly below, so the test stops here if either is unset.
    ASSERT_TRUE (editor.patternSettings.onManualToggled && editor.patternSettings.onTooltipsToggled);

    // The text is put in the pane directly, without any rest, so the later checks can tell which
    // switch removes it.
    editor.textDisplayPattern.showManualText ("Gate", "How long each note sounds.");
    auto* first = editor.tooltipManager.get();
    editor.patternSettings.onTooltipsToggled (true);
    EXPECT_EQ (editor.tooltipManager.get(), first) << "on while on keeps the first manager";

    editor.patternSettings.onTooltipsToggled (false);
    EXPECT_FALSE (editor.tooltipsOn);
    EXPECT_EQ (editor.tooltipManager, nullptr);
    // The tooltip window was a direct child of the editor, as checked above, so looking through
    // the direct children is enough.
    for (auto* child : editor.getChildren())
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (child), nullptr) << "the bubble window has gone";
    EXPECT_TRUE (editor.textDisplayPattern.isShowingManualText()) << "the readout is the manual switch's business";

    editor.patternSettings.onTooltipsToggled (true);
    ASSERT_NE (editor.tooltipManager, nullptr);
    EXPECT_EQ (editor.tooltipManager->getDelayMs(), 3000);
    EXPECT_EQ (editor.tooltipManager->getTooltipWindow().getParentComponent(), &editor);

    editor.patternSettings.onManualToggled (false);
    EXPECT_FALSE (editor.manualOn);
    EXPECT_FALSE (editor.textDisplayPattern.isShowingManualText());
}

TEST (ManualHover, TheWindowsTimerShowsTheRestingControlsSectionInTheTextPane)
{
    EditorRig rig;
    auto& editor = rig.open();
    // Found by its position among the children, so a change in their order would pick another
    // component. The check below then stops the test on a different tooltip, and the reference
    // cast throws if the child is no TooltipClient.
    auto& textButton = *editor.textDisplayStats.getChildComponent (1); // "T": the text pane's toggle
    ASSERT_EQ (dynamic_cast<juce::TooltipClient&> (textButton).getTooltip(), "Text Display");

    double now = 50000.0;
    juce::Component* under = &textButton;
    // The lambdas hold references, so assigning now or under changes what the window's next tick
    // sees. Real time decides only when ticks happen, not how long the rest has lasted.
    editor.manualHover.setProbes ({[&] { return under; }, [&] { return now; }});
    // The window's own timer drives the hover: wait for its ticks, however late a busy machine runs them.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.manualHover.getTooltip() == "Text Display"; }));
    EXPECT_EQ (editor.manualHover.getStartMs(), 50000.0);
    EXPECT_FALSE (editor.textDisplayPattern.isShowingManualText());
    now += 3000.0;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.textDisplayPattern.isShowingManualText(); }));
    EXPECT_TRUE (editor.textDisplayPattern.isShowingManualText());
    EXPECT_EQ (editor.textDisplayPattern.getManualTitle(), "Text Display");
    EXPECT_TRUE (editor.textDisplayPattern.getManualText().isNotEmpty());
    {
        OnScreen screen (editor, editor.getWidth(), editor.getHeight());
        pumpMessages (40);
        const auto pane = renderComponent (editor.textDisplayPattern);
        saveScreenshot (pane, "help/manual-readout.png");
        // Bright pixels stand for drawn text: the state checks above would not notice a pane that
        // paints nothing.
        EXPECT_GT (countPixelsMatching (pane, [] (juce::Colour c) { return c.getBrightness() > 0.8f; }), 60);
    }

    under = &editor.xyLoader; // no tooltip
    // The window rests once the section shows; the pointer moving on is what wakes it, and a second's rest there
    // clears the section.
    editor.pointerActivity.mouseMove (SyntheticMouse (editor.xyLoader).makeEvent ({}, {}, 1, false));
    // The new rest must be running before the clock moves. Advancing first could let it start at
    // 54000 on a clock that then stands still, and the 1000 ms would never pass.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.manualHover.isTiming(); }));
    EXPECT_TRUE (editor.textDisplayPattern.isShowingManualText());
    now += 1000.0;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return !editor.textDisplayPattern.isShowingManualText(); }));
}

// componentWithin hands back the component itself when it is the given window or lies below it,
// here two levels down, and nullptr for a component of another tree or for no component.
TEST (ManualHover, OnlyTheWindowsOwnControlsAreExplained)
{
    juce::Component window, page, elsewhere;
    juce::TextButton control, otherControl;
    window.addAndMakeVisible (page);
    page.addAndMakeVisible (control);
    elsewhere.addAndMakeVisible (otherControl); // another window, say a second instance's

    EXPECT_EQ (ManualHover::componentWithin (window, &control), &control);
    EXPECT_EQ (ManualHover::componentWithin (window, &window), &window);
    EXPECT_EQ (ManualHover::componentWithin (window, &otherControl), nullptr);
    EXPECT_EQ (ManualHover::componentWithin (window, &elsewhere), nullptr);
    EXPECT_EQ (ManualHover::componentWithin (window, nullptr), nullptr);
}
