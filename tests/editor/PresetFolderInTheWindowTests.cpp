#include "editor/FileActionsRig.h"
#include "persistence/PresetSerializer.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <unistd.h>

using namespace velmo::test;

namespace presetFolderInTheWindow
{
// A frame of the window at 60 frames a second.
constexpr double kFrameSeconds = 1.0 / 60.0;

juce::File writeOneBlockPreset (const juce::File& file)
{
    DeviceState state;
    state.name = file.getFileNameWithoutExtension();
    state.uuid = juce::Uuid().toString();
    PatternState pattern;
    pattern.name = pattern.blockName = "B1";
    pattern.resetStepFxBankSequenceLayersFromSequenceSettings();
    state.blocks.push_back (pattern);
    EXPECT_TRUE (PresetSerializer::savePresetToFile (state, file));
    return file;
}

// Seconds the gesture takes inside its message.
template <typename Gesture>
double secondsOf (Gesture&& gesture)
{
    const auto started = std::chrono::steady_clock::now();
    inAMessage (std::forward<Gesture> (gesture));
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
}

void clickOnButton (SaveOnScreen& shown, juce::Component& button)
{
    clickOnScreen (shown.screen.window(), button.getScreenBounds().getCentre());
}
} // namespace presetFolderInTheWindow

using namespace presetFolderInTheWindow;

// A Presets folder beside many folders, a loop, and links out of it to the whole disk and to the system's process and
// device lists: a preset step and a Load answer within a frame or two of what the same step costs among three presets
// alone, since the list's rescan never walks out of the tree. Choosing the file system's root is refused with its
// reason, and the folder chosen before stays.
TEST (PresetFolderInTheWindow, AStepAnswersAtOnceWhateverTheFolderHoldsAndTheWholeDiskIsRefused)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& header = editor.presetHeader;
    const auto first = writeOneBlockPreset (files.presets.getChildFile ("A.vlmp"));
    writeOneBlockPreset (files.presets.getChildFile ("B.vlmp"));
    writeOneBlockPreset (files.presets.getChildFile ("C.vlmp"));
    inAMessage ([&] { editor.loadPresetFile (first); });

    // Steps there and back and Loads, timed: the fastest of each kind, so that a busy machine's pauses do not count.
    const auto timeSteps = [&]
    {
        auto step = std::numeric_limits<double>::max(), load = step;
        for (int round = 0; round < 3; ++round)
            for (auto* button : {&header.nextButton, &header.previousButton})
                step = std::min (step, secondsOf ([&] { clickOnButton (shown, *button); }));
        for (int round = 0; round < 4; ++round)
            load = std::min (load, secondsOf ([&] { editor.loadPresetFile (first); }));
        EXPECT_EQ (onlyAlert(), "");
        return std::pair{step, load};
    };
    const auto plain = timeSteps();

    for (int bank = 0; bank < 12; ++bank)
        for (int set = 0; set < 10; ++set)
            files.presets.getChildFile ("Bank " + juce::String (bank) + "/Set " + juce::String (set)).createDirectory();
    for (const auto& [target, name] :
         {std::pair{juce::File ("/"), "Everything"}, std::pair{juce::File ("/proc"), "Processes"},
          std::pair{juce::File ("/dev"), "Devices"}, std::pair{files.presets, "Loop"}})
        ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(),
                            files.presets.getChildFile (name).getFullPathName().toRawUTF8()),
                   0);
    const auto crowded = timeSteps();
    EXPECT_LT (crowded.first - plain.first, 2 * kFrameSeconds)
        << "a step: " << plain.first << " s among three presets, " << crowded.first << " s here";
    EXPECT_LT (crowded.second - plain.second, 2 * kFrameSeconds)
        << "a Load: " << plain.second << " s, " << crowded.second << " s here";
    EXPECT_EQ (header.presetBrowser.getFiles().size(), 3u);

    inAMessage ([&] { editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings); });
    pumpMessages (30);
    auto& settings = editor.patternSettings;
    const auto labelBefore = settings.presetsFolderLabel.getText();
    settings.launchFileChooser = [] (const FileChooserRequest&, auto done) { done (juce::File ("/")); };
    // The pane scrolls its lower controls into view under the wheel.
    const auto& button = settings.choosePresetsFolderButton;
    for (int notch = 0; notch < 10 && !settings.getScroller().getScreenBounds().contains (button.getScreenBounds());
         ++notch)
    {
        wheelOnScreen (shown.screen.window(), settings.getScroller().getScreenBounds().getCentre());
        pumpMessages (20);
    }
    ASSERT_TRUE (settings.getScroller().getScreenBounds().contains (button.getScreenBounds()));
    clickOnButton (shown, settings.choosePresetsFolderButton);
    EXPECT_EQ (onlyAlert(), "File Location|Velmo could not use that folder.\n\n/\nIt holds more than 5,000 files and "
                            "folders, too many to list at every preset or pattern step.");
    answerAlert ("OK");
    EXPECT_EQ (settings.presetsFolderLabel.getText(), labelBefore);
    EXPECT_EQ (VelmoPaths::getPresetsDirectory(), files.presets);
    EXPECT_EQ (header.presetBrowser.rootDirectory, files.presets);
    EXPECT_EQ (header.presetBrowser.getFiles().size(), 3u);
}

// A settings file that already holds the file system's root as the Presets folder: the window opens on the factory
// folder and says so once (the next window says nothing), and a Load, which lists the folder, answers at once.
TEST (PresetFolderInTheWindow, AStoredFolderTooLargeToListFallsBackAtStartWithOneNotice)
{
    TemporaryHome home;
    const auto root = VelmoPaths::getVelmoRoot();
    const auto factory = root.getChildFile ("Presets");
    ASSERT_TRUE (factory.createDirectory());
    writeOneBlockPreset (factory.getChildFile ("Mine.vlmp"));
    ASSERT_TRUE (root.getChildFile ("FileLocations.xml").replaceWithText ("<VelmoFileLocations presetsPath=\"/\"/>"));

    for (int opening = 0; opening < 2; ++opening)
    {
        EditorRig rig;
        auto& editor = rig.open();
        OnScreen screen (editor, editor.getWidth(), editor.getHeight());
        if (opening == 0)
            EXPECT_EQ (onlyAlert(),
                       "File Location|The Presets folder kept in Velmo's settings cannot be used.\n\n/\nIt "
                       "holds more than 5,000 files and folders, too many to list at every preset or "
                       "pattern step.\n\nVelmo uses " +
                           factory.getFullPathName() + " instead.");
        else
            EXPECT_EQ (onlyAlert(), "") << "said once";
        closeAllAlerts();

        EXPECT_EQ (editor.presetHeader.presetBrowser.rootDirectory, factory);
        const auto seconds = secondsOf ([&] { editor.loadPresetFile (factory.getChildFile ("Mine.vlmp")); });
        EXPECT_LT (seconds, 15 * kFrameSeconds) << "a Load, which lists the Presets folder";
        EXPECT_EQ (editor.presetHeader.presetBrowser.getButton().getButtonText(), "Mine");
    }
}
