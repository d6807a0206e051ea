#include "editor/FileActionsRig.h"
#include "persistence/PresetSerializer.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The title row in the real window over the real processor: Play Mode, Pattern Sync and Velocity Through reach the
// sequence panel, MIDI In reaches the focused block, and the saved preset holds both.

TEST (TitleBarInTheWindow, PlayModeAndMidiInReachTheSequencePanelAndThePreset)
{
    FileActionsRig files;
    auto& page = files.editor().stepEffects;
    auto& sequence = files.editor().sequenceControls;
    pumpMessages (20);
    ASSERT_TRUE (page.getPlayModeCombo().isEnabled()) << "the window installs its provider";

    inAMessage ([&] { page.getPlayModeCombo().setSelectedId (3, juce::sendNotificationSync); });
    pumpMessages (20);
    EXPECT_EQ (sequence.getSustainModeIndex(), 2);
    EXPECT_EQ (sequence.playModeButton.getButtonText(), "Sustain: Trig Refresh");
    EXPECT_EQ (page.getPlayModeCombo().getText(), "Trig Refresh");

    inAMessage ([&] { page.getPatternSyncCombo().setSelectedId (3, juce::sendNotificationSync); });
    EXPECT_EQ (sequence.getPatternSyncMode(), 2);
    const bool velocityBefore = page.getVelocityThroughButton().getToggleState();
    page.getVelocityThroughButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (sequence.velocityThroughButton.getToggleState(), !velocityBefore);
    EXPECT_EQ (page.getVelocityThroughButton().getToggleState(), !velocityBefore);

    inAMessage ([&] { page.getMidiInCombo().setSelectedId (105, juce::sendNotificationSync); });
    pumpMessages (40);
    EXPECT_EQ (files.block (0).stepFx.midiInChannel, 5);

    files.processor().presetName = "Title";
    files.answer = files.presets.getChildFile ("Title.vlmp");
    inAMessage ([&] { files.editor().savePresetToFile(); });
    const auto text = files.answer.loadFileAsString();
    EXPECT_TRUE (text.contains ("sustainState=\"2\""));
    EXPECT_TRUE (text.contains ("midiInChannel=\"5\""));
    DeviceState saved;
    ASSERT_TRUE (PresetSerializer::loadPresetFromFile (files.answer, saved));
    ASSERT_FALSE (saved.blocks.empty());
    EXPECT_EQ (saved.blocks[0].stepFx.midiInChannel, 5);
}

// Saving the pattern names it in the title's browser, which now lists the file, and keeps the block's key range.
TEST (TitleBarInTheWindow, SavingAPatternKeepsTheKeyRangeAndListsTheFile)
{
    FileActionsRig files;
    auto& page = files.editor().stepEffects;
    pumpMessages (20);
    const auto range = page.getKeyRangeLabel().getText();
    ASSERT_TRUE (range.isNotEmpty());

    files.answer = files.patterns.getChildFile ("Riff.vlm");
    inAMessage ([&] { files.editor().savePatternToFile(); });
    pumpMessages (20);
    EXPECT_EQ (page.getKeyRangeLabel().getText(), range);
    EXPECT_EQ (page.getPatternBrowser().getButton().getButtonText(), "Riff");
    const auto& listed = page.getPatternBrowser().getFiles();
    EXPECT_NE (std::find (listed.begin(), listed.end(), files.answer), listed.end());
}

// The title row's right-panel button steps through comments, settings and the dynamic display: each click shows or
// hides the pane its icon and tooltip name, and six clicks bring the column back as it was.
TEST (TitleBarInTheWindow, TheRightPanelButtonCyclesCommentsSettingsAndTheDynamicDisplay)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& button = editor.stepEffects.getRightPanelButton();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);
    ASSERT_TRUE (button.isShowing());
    ASSERT_EQ (editor.rightPaneVisible, (WindowLayout::PaneFlags{true, true, false, false}));

    struct Click
    {
        const char* tooltip; // before the click: the pane it toggles
        WindowLayout::PaneFlags after;
    };
    const Click clicks[] = {
        {"Comments", {true, true, true, false}},        {"Settings", {true, true, true, true}},
        {"Dynamic Display", {false, true, true, true}}, {"Comments", {false, true, false, true}},
        {"Settings", {false, true, false, false}},      {"Dynamic Display", {true, true, false, false}},
    };
    for (const auto& click : clicks)
    {
        SCOPED_TRACE (click.tooltip);
        EXPECT_EQ (button.getTooltip(), click.tooltip);
        SyntheticMouse (button).click (button.getLocalBounds().getCentre().toFloat());
        EXPECT_EQ (editor.rightPaneVisible, click.after);
        EXPECT_EQ (editor.userComments.isVisible(), click.after[VelmoAudioProcessorEditor::comments]);
        EXPECT_EQ (editor.patternSettings.isVisible(), click.after[VelmoAudioProcessorEditor::settings]);
    }

    // Seen: with the comments pane shown, the button offers the settings pane next.
    SyntheticMouse (button).click (button.getLocalBounds().getCentre().toFloat());
    pumpMessages (40);
    const auto image = renderComponent (editor);
    saveScreenshot (image, "window/stepfx-right-panel-button.png");
    const auto title =
        editor.stepEffects.getBounds().getPosition() + editor.stepEffects.getPatternTitleBarBounds().getPosition();
    saveScreenshot (
        enlarged (image.getClippedImage (editor.stepEffects.getPatternTitleBarBounds().withPosition (title)), 3),
        "window/stepfx-title-cluster-x3.png");
    const auto icon = button.getBounds() + editor.stepEffects.getPosition();
    EXPECT_GT (
        countPixelsMatching (image.getClippedImage (icon), [] (juce::Colour c) { return c.getBrightness() > 0.5f; }),
        20)
        << "the icon stands out on the dark title plate";
}
