#include "editor/FileActionsRig.h"
#include "persistence/PresetSerializer.h"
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

    page.getPlayModeCombo().setSelectedId (3, juce::sendNotificationSync);
    pumpMessages (20);
    EXPECT_EQ (sequence.getSustainModeIndex(), 2);
    EXPECT_EQ (sequence.playModeButton.getButtonText(), "Sustain: Trig Refresh");
    EXPECT_EQ (page.getPlayModeCombo().getText(), "Trig Refresh");

    page.getPatternSyncCombo().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (sequence.getPatternSyncMode(), 2);
    const bool velocityBefore = page.getVelocityThroughButton().getToggleState();
    page.getVelocityThroughButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (sequence.velocityThroughButton.getToggleState(), !velocityBefore);
    EXPECT_EQ (page.getVelocityThroughButton().getToggleState(), !velocityBefore);

    page.getMidiInCombo().setSelectedId (105, juce::sendNotificationSync);
    pumpMessages (40);
    EXPECT_EQ (files.block (0).stepFx.midiInChannel, 5);

    files.processor().presetName = "Title";
    files.answer = files.presets.getChildFile ("Title.vlmp");
    files.editor().savePresetToFile();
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
    files.editor().savePatternToFile();
    pumpMessages (20);
    EXPECT_EQ (page.getKeyRangeLabel().getText(), range);
    EXPECT_EQ (page.getPatternBrowser().getButton().getButtonText(), "Riff");
    const auto& listed = page.getPatternBrowser().getFiles();
    EXPECT_NE (std::find (listed.begin(), listed.end(), files.answer), listed.end());
}
