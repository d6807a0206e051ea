/*
 * Drives the real editor window through preset and pattern saving and loading, and keeps a picture
 * of what appears on screen. An action runs first, messages are pumped so that its box can open,
 * and the box is then rendered, checked for visible content and dismissed. Colour counts stand in
 * for a pixel comparison: a blank or unpainted box has too few colours to pass.
 */
#include "editor/FileActionsRig.h"
#include "persistence/PresetSerializer.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
juce::Image shootAlert (const juce::String& name)
{
    pumpMessages (40);
    const auto alerts = openAlerts();
    // With no alert open the result is a null image, which the callers' isValid assertions turn
    // into a failure.
    if (alerts.empty())
        return {};
    auto image = renderComponent (*alerts.back());
    saveScreenshot (image, "files/" + name);
    return image;
}

template <typename ComponentType>
ComponentType* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    // Counts down from the last component to index 0, so three components are tried as 2, 1, 0 and
    // an empty desktop gives nullptr.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = dynamic_cast<ComponentType*> (desktop.getComponent (i)))
            return found;
    return nullptr;
}
} // namespace

// The boxes of the file actions as a musician sees them.
TEST (FileActionScreens, NameDialogAndLoadFailure)
{
    FileActionsRig files;
    files.processor().presetName = "Init";
    inAMessage ([&] { files.editor().savePresetToFile(); });
    const auto dialog = shootAlert ("preset-name-dialog.png");
    ASSERT_TRUE (dialog.isValid());
    EXPECT_GT (dialog.getWidth(), 250);
    EXPECT_GT (countDistinctColours (dialog), 8);
    answerAlert ("Cancel");

    const auto broken = files.presets.getChildFile ("Broken.vlmp");
    // Plain text under the preset extension, so the file exists but does not parse as a preset.
    broken.replaceWithText ("nothing");
    files.editor().loadPresetFile (broken);
    const auto failed = shootAlert ("load-failed.png");
    ASSERT_TRUE (failed.isValid());
    EXPECT_GT (countDistinctColours (failed), 8);
    answerAlert ("OK");
}

// Without zenity or kdialog the native chooser is the framework's own dialog; cancelling it saves nothing.
TEST (FileActionScreens, SaveChooser)
{
    FileActionsRig files;
    // Replaces the launcher the rig installed, which would answer at once without opening a
    // dialog.
    files.editor().launchFileChooser = makeNativeFileChooserLauncher (files.editor().fileChooser);
    inAMessage ([&] { files.editor().savePatternToFile(); });
    pumpMessages (200);
    auto* dialog = findOnDesktop<juce::FileChooserDialogBox>();
    if (dialog == nullptr)
        GTEST_SKIP() << "the system's own file dialog is in use";
    const auto image = renderComponent (*dialog);
    saveScreenshot (image, "files/save-chooser.png");
    EXPECT_GT (countDistinctColours (image), 8);
    // Result 0 is a cancel to the chooser; the pumping after it lets the modal callback run before
    // the folder is counted.
    dialog->exitModalState (0);
    pumpMessages (60);
    EXPECT_EQ (files.patterns.getNumberOfChildFiles (juce::File::findFiles), 0);
}

// After a preset load the header names it and the window shows its focused pattern.
TEST (FileActionScreens, AfterPresetLoad)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    files.answer = files.presets.getChildFile ("Evening Set.vlmp");
    // The file must be written before it is loaded. The saved state was named "Three", so "Evening
    // Set" below comes from the chosen file's name.
    inAMessage ([&] { files.editor().savePresetToFile(); });
    inAMessage ([&] { files.editor().initialisePreset(); });
    inAMessage ([&] { files.editor().loadPresetFile (files.answer); });
    ASSERT_EQ (files.processor().presetName, "Evening Set");

    auto& editor = files.editor();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (60);
    const auto image = renderComponent (editor);
    saveScreenshot (image, "files/after-preset-load.png");
    EXPECT_EQ (editor.presetHeader.presetBrowser.getButton().getButtonText(), "Evening Set");
    EXPECT_GT (countDistinctColours (image, 200), 100);
}
