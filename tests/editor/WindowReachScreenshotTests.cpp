#include "editor/OpenAlerts.h"
#include "editor/TooltipManager.h"
#include "editor/WindowLayout.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/WindowShooter.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The places of the window that a narrow left area or a dialog used to cover or cut, for a reader to judge by eye under
// screenshots/reach/: the Matrix view with its bank bar on a second row, the StepFX title's name and key range as the
// vertical splitter narrows the page, the text pane explaining the header's controls, and the "Delete Madrigal?" and
// "About Velmo" boxes over the window. Each at the
// default size and at the splitter positions where it used to fail; a blank render fails.
namespace
{
// The right column's width that puts the vertical splitter's left edge at x in a 937 px window.
int rightColumnForSplitterAt (int x)
{
    return WindowLayout::kNaturalWidth - 10 - x;
}

struct Split
{
    juce::String name;
    int topBand, rightColumn; // a size past a splitter's range is clamped to its end
};

// The screen as a person sees it around the window: the window and every box above it, with a margin that shows a box
// standing out of the window.
juce::Image screenAroundWindow (VelmoAudioProcessorEditor& editor)
{
    pumpMessages (10);
    return renderScreenArea (editor.getScreenBounds().expanded (40));
}
} // namespace

TEST (WindowReach, ScreenshotsOfTheMatrixTheTitleAndTheDialogs)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    pumpMessages (30);
    ASSERT_EQ (editor.getWidth(), WindowLayout::kNaturalWidth);
    WindowShooter shooter (editor, "reach");

    // The Matrix view: its rows below the bank bar wherever the bar stands.
    editor.stepEffects.switchView (StepEffects::patternMatrixView);
    for (int x : {585, 520, 500, 324})
    {
        shooter.setSplit (WindowLayout::kDefaultTopBandHeight, rightColumnForSplitterAt (x),
                          "splitter-x" + juce::String (x));
        shooter.shoot ("matrix");
        shooter.closeUp (
            editor.stepEffects, "matrix-page",
            editor.stepEffects.getLocalBounds().withHeight (std::min (editor.stepEffects.getHeight(), 140)));
    }

    // The title: the key range gives way before the name, the name before the icons.
    editor.stepEffects.switchView (StepEffects::stepsView);
    editor.stepEffects.setSelectedPatternInfo ("Init", "A0 - C8");
    for (int x : {585, 440, 380, 324})
    {
        shooter.setSplit (WindowLayout::kDefaultTopBandHeight, rightColumnForSplitterAt (x),
                          "splitter-x" + juce::String (x));
        shooter.shoot ("title");
        shooter.closeUp (
            editor.stepEffects, "title",
            editor.stepEffects.getLocalBounds().withHeight (std::min (editor.stepEffects.getHeight(), 48)));
    }

    // The header's controls explained in the text pane, as a rest on each shows them.
    shooter.setSplit (WindowLayout::kDefaultTopBandHeight, WindowLayout::kDefaultRightColumnWidth, "default-937x659");
    for (const char* tooltip : {"Tempo", "Computer Keyboard Input", "Stop All Notes", "Load Preset"})
    {
        TooltipManager::ManualEntry entry;
        ASSERT_TRUE (TooltipManager::getManualEntryForTooltip (tooltip, entry)) << tooltip;
        editor.textDisplayPattern.showManualText (entry.title, entry.text);
        shooter.shoot ("manual-" + juce::String (tooltip).removeCharacters (" ").toLowerCase());
        shooter.closeUp (editor.textDisplayPattern,
                         "manual-" + juce::String (tooltip).removeCharacters (" ").toLowerCase());
    }
    editor.textDisplayPattern.clearManualText();

    // The dialogs over the window, at the default size and at the splitters' ends.
    const Split splits[] = {
        {"default-937x659", WindowLayout::kDefaultTopBandHeight, WindowLayout::kDefaultRightColumnWidth},
        {"splitter-x324", WindowLayout::kDefaultTopBandHeight, 10000},
        {"right-column-closed", WindowLayout::kDefaultTopBandHeight, 0},
        {"top-band-max", 10000, WindowLayout::kDefaultRightColumnWidth}};
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    editor.xyLoader.warnBeforeDeletingMadrigal = true;
    inAMessage ([&] { editor.xyLoader.addMadrigal(); });
    for (const auto& split : splits)
    {
        shooter.setSplit (split.topBand, split.rightColumn, split.name);

        editor.xyLoader.removeSelectedMadrigal();
        pumpMessages (30);
        ASSERT_EQ (openAlerts().size(), 1u) << split.name;
        auto shot = screenAroundWindow (editor);
        EXPECT_FALSE (isUniform (shot));
        saveScreenshot (shot, "reach/" + split.name + "-delete-madrigal.png");
        saveScreenshot (enlarged (renderComponent (*openAlerts().front()), 2),
                        "reach/" + split.name + "-delete-madrigal-box-x2.png");
        answerAlert ("Cancel");

        if (editor.patternSettings.isShowing())
        {
            editor.patternSettings.showAboutBox();
            pumpMessages (30);
            ASSERT_EQ (openAlerts().size(), 1u) << split.name;
            shot = screenAroundWindow (editor);
            saveScreenshot (shot, "reach/" + split.name + "-about.png");
            saveScreenshot (enlarged (renderComponent (*openAlerts().front()), 2),
                            "reach/" + split.name + "-about-box-x2.png");
            answerAlert ("OK");
        }
    }
    closeAllAlerts();
}
