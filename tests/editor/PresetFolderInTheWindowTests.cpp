#include "editor/FileActionsRig.h"
#include "header/HashtagsRead.h"
#include "persistence/PresetSerializer.h"
#include "support/BytesReadByThisThread.h"
#include "support/FolderOpens.h"
#include "support/ReadingAsAnOrdinaryUser.h"
#include "support/gui/InAMessage.h"
#include "support/gui/OpenMenus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmo::test;

namespace presetFolderInTheWindow
{
juce::File writeOneBlockPreset (const juce::File& file, const juce::String& comment = {})
{
    DeviceState state;
    state.name = file.getFileNameWithoutExtension();
    state.uuid = juce::Uuid().toString();
    PatternState pattern;
    pattern.name = pattern.blockName = "B1";
    pattern.userComment = comment;
    pattern.resetStepFxBankSequenceLayersFromSequenceSettings();
    state.blocks.push_back (pattern);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (PresetSerializer::savePresetToFile (state, file));
    return file;
}

void clickOn (juce::Component& window, juce::Component& target)
{
    clickOnScreen (window, target.getScreenBounds().getCentre());
    pumpMessages (30);
}

// Types into the open menu or search list as the keyboard does ("\n" is Return, "\x1b" Escape).
void typeIntoMenu (const juce::String& text)
{
    for (auto c : text)
        if (auto* window = juce::Component::getCurrentlyModalComponent())
        {
            sendKeyThroughPeer (*window, c == '\n'     ? juce::KeyPress (juce::KeyPress::returnKey)
                                         : c == '\x1b' ? juce::KeyPress (juce::KeyPress::escapeKey)
                                                       : characterKey (c));
            pumpMessages (20);
        }
}

// The rows the search list shows, top to bottom.
juce::StringArray searchRows()
{
    return searchListRowTexts (searchList());
}

// The settings pane shown, with its "choose Presets folder" button scrolled into view under the wheel.
void showPresetsFolderButton (SaveOnScreen& shown)
{
    auto& editor = shown.editor;
    if (!editor.patternSettings.isShowing())
        inAMessage ([&] { editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings); });
    pumpMessages (30);
    auto& settings = editor.patternSettings;
    const auto& button = settings.choosePresetsFolderButton;
    for (int notch = 0; notch < 10 && !settings.getScroller().getScreenBounds().contains (button.getScreenBounds());
         ++notch)
    {
        wheelOnScreen (shown.screen.window(), settings.getScroller().getScreenBounds().getCentre());
        pumpMessages (20);
    }
    ASSERT_TRUE (settings.getScroller().getScreenBounds().contains (button.getScreenBounds()));
}

// Clicks the settings pane's button that chooses the Presets folder (in view), its chooser answering the folder.
void clickChoosePresetsFolder (SaveOnScreen& shown, const juce::File& folder)
{
    auto& settings = shown.editor.patternSettings;
    settings.launchFileChooser = [folder] (const FileChooserRequest&, auto done) { done (folder); };
    clickOnScreen (shown.screen.window(), settings.choosePresetsFolderButton.getScreenBounds().getCentre());
}

// A folder no one but its owner may list (nor root, reading as an ordinary user): group and others alike, since
// root's groups still count for the group's part. Opened up again when it goes.
struct LockedFolder
{
    juce::File folder;

    explicit LockedFolder (const juce::File& where) : folder (where)
    {
        writeOneBlockPreset (folder.getChildFile ("Theirs.vlmp"));
        EXPECT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0311), 0);
    }
    ~LockedFolder() { ::chmod (folder.getFullPathName().toRawUTF8(), 0755); }
};

// Presets folders Velmo refuses, each with the reason it gives: the whole disk, and a folder it may not read.
struct RefusedFolder
{
    juce::File folder;
    juce::String why;
};

std::vector<RefusedFolder> foldersThatCannotBeListed (const LockedFolder& locked)
{
    return {{juce::File ("/"),
             "It holds more than 5,000 files and folders, too many to list at every preset or pattern step."},
            {locked.folder, "Velmo is not allowed to read what it holds."}};
}
} // namespace presetFolderInTheWindow

using namespace presetFolderInTheWindow;

// A Presets folder beside many folders, a loop, and links out of it to the whole disk and to the system's process and
// device lists: a preset step (a click on an arrow) and a Load each list the folder once, never through a link, and
// read no file but the preset they load, whatever the folder holds; the hashtags were read once before.
TEST (PresetFolderInTheWindow, AStepListsTheFolderOnceAndReadsOnlyThePresetItLoadsWhateverTheFolderHolds)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& header = editor.presetHeader;
    const auto first = writeOneBlockPreset (files.presets.getChildFile ("A.vlmp"));
    writeOneBlockPreset (files.presets.getChildFile ("B.vlmp"));
    writeOneBlockPreset (files.presets.getChildFile ("C.vlmp"));
    for (int bank = 0; bank < 12; ++bank)
        for (int set = 0; set < 10; ++set)
            files.presets.getChildFile ("Bank " + juce::String (bank) + "/Set " + juce::String (set)).createDirectory();
    for (const auto& [target, name] :
         {std::pair{juce::File ("/"), "Everything"}, std::pair{juce::File ("/proc"), "Processes"},
          std::pair{juce::File ("/dev"), "Devices"}, std::pair{files.presets, "Loop"}})
        ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(),
                            files.presets.getChildFile (name).getFullPathName().toRawUTF8()),
                   0);
    inAMessage ([&] { editor.loadPresetFile (first); });
    ASSERT_TRUE (waitForHashtags (header.presetBrowser));
    EXPECT_EQ (header.presetBrowser.getFiles().size(), 3u);

    // The folder itself once, each of its twelve folders once (the links are never opened), and the preset loaded.
    const auto oneListingAndOneRead = [] (const char* preset)
    {
        std::map<juce::String, int> opened{{"", 1}, {preset, 1}};
        for (int bank = 0; bank < 12; ++bank)
            opened["Bank " + juce::String (bank)] = 1;
        return opened;
    };
    FolderOpens opens (files.presets);
    ASSERT_TRUE (opens.watching());
    for (int round = 0; round < 2; ++round)
    {
        clickOn (shown.screen.window(), header.nextButton);
        EXPECT_EQ (opens.take(), oneListingAndOneRead ("B.vlmp")) << "a step down";
        clickOn (shown.screen.window(), header.previousButton);
        EXPECT_EQ (opens.take(), oneListingAndOneRead ("A.vlmp")) << "a step up";
    }
    inAMessage ([&] { editor.loadPresetFile (first); });
    EXPECT_EQ (opens.take(), oneListingAndOneRead ("A.vlmp")) << "a Load";
    EXPECT_EQ (header.presetBrowser.getButton().getButtonText(), "A");
    EXPECT_EQ (onlyAlert(), "");
}

// Folders that cannot be listed at every step are refused at the choice, each with its reason, and the folder chosen
// before stays: the whole disk (too large) and a folder Velmo may not read (chosen as an ordinary user: root reads
// everything).
TEST (PresetFolderInTheWindow, AFolderThatCannotBeListedIsRefusedAtTheChoiceWithItsReasonAndTheFolderBeforeStays)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& header = editor.presetHeader;
    const auto first = writeOneBlockPreset (files.presets.getChildFile ("A.vlmp"));
    writeOneBlockPreset (files.presets.getChildFile ("B.vlmp"));
    inAMessage ([&] { editor.loadPresetFile (first); });
    const LockedFolder locked (files.home.folder().getChildFile ("Locked"));
    ASSERT_TRUE (ReadingAsAnOrdinaryUser::available());

    for (const auto& c : foldersThatCannotBeListed (locked))
    {
        showPresetsFolderButton (shown);
        const auto labelBefore = editor.patternSettings.presetsFolderLabel.getText();
        {
            const ReadingAsAnOrdinaryUser ordinary;
            clickChoosePresetsFolder (shown, c.folder);
        }
        EXPECT_EQ (onlyAlert(),
                   "File Location|Velmo could not use that folder.\n\n" + c.folder.getFullPathName() + "\n" + c.why);
        answerAlert ("OK");
        EXPECT_EQ (editor.patternSettings.presetsFolderLabel.getText(), labelBefore);
        EXPECT_EQ (VelmoPaths::getPresetsDirectory(), files.presets);
        EXPECT_EQ (header.presetBrowser.rootDirectory, files.presets);
        EXPECT_EQ (header.presetBrowser.getFiles().size(), 2u);
        EXPECT_EQ (header.presetBrowser.getButton().getButtonText(), "A");
    }
}

// A settings file that already holds a Presets folder that cannot be listed (the whole disk; a folder Velmo may not
// read, for an ordinary user): the window opens on the factory folder and says so once (the next window says
// nothing); a Load lists the factory folder alone.
TEST (PresetFolderInTheWindow, AStoredFolderThatCannotBeListedFallsBackAtStartWithOneNotice)
{
    TemporaryHome home;
    const auto root = VelmoPaths::getVelmoRoot();
    const auto factory = root.getChildFile ("Presets");
    ASSERT_TRUE (factory.createDirectory());
    writeOneBlockPreset (factory.getChildFile ("Mine.vlmp"));
    // An ordinary user owns the settings: the program writes them as that user.
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0777), 0);
    const LockedFolder locked (home.folder().getChildFile ("Locked"));
    ASSERT_TRUE (ReadingAsAnOrdinaryUser::available());
    // The display's key is root's: the connection to it is made before the ordinary user's part is taken.
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);

    for (const auto& c : foldersThatCannotBeListed (locked))
    {
        ASSERT_TRUE (root.getChildFile ("FileLocations.xml")
                         .replaceWithText ("<VelmoFileLocations presetsPath=\"" + c.folder.getFullPathName() + "\"/>"));
        for (int opening = 0; opening < 2; ++opening)
        {
            EditorRig rig;
            {
                const ReadingAsAnOrdinaryUser ordinary;
                rig.open();
            }
            auto& editor = *rig.editor;
            OnScreen screen (editor, editor.getWidth(), editor.getHeight());
            if (opening == 0)
                EXPECT_EQ (onlyAlert(),
                           "File Location|The Presets folder kept in Velmo's settings cannot be used.\n\n" +
                               c.folder.getFullPathName() + "\n" + c.why + "\n\nVelmo uses " +
                               factory.getFullPathName() + " instead.");
            else
                EXPECT_EQ (onlyAlert(), "") << "said once";
            closeAllAlerts();

            EXPECT_EQ (editor.presetHeader.presetBrowser.rootDirectory, factory);
            const auto mine = factory.getChildFile ("Mine.vlmp");
            inAMessage ([&] { editor.loadPresetFile (mine); });
            ASSERT_TRUE (waitForHashtags (editor.presetHeader.presetBrowser));
            FolderOpens opens (factory);
            inAMessage ([&] { editor.loadPresetFile (mine); });
            EXPECT_EQ (opens.take(), (std::map<juce::String, int>{{"", 1}, {"Mine.vlmp", 1}})) << "a Load";
            EXPECT_EQ (editor.presetHeader.presetBrowser.getButton().getButtonText(), "Mine");
        }
    }
}

// A folder of many presets, each with its own tag, is taken at once: its presets are listed, and their tags are read
// on a thread of their own, after which typing a tag into the header's menu finds its preset. From then on a step
// lists the folder once and reads only the preset it loads, opening the menu reads none, and a preset changed on disk
// is read again, once, its new tag found by typing.
TEST (PresetFolderInTheWindow, ALargeFolderIsTakenAtOnceItsTagsAreReadOnceAndAStepReadsNoneOfThem)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& header = editor.presetHeader;
    auto& window = shown.screen.window();
    // Presets as the window saves them, about 30 KB each, each with its own tag.
    constexpr int count = 60;
    const auto collection = files.home.folder().getChildFile ("Collection");
    const auto presetFile = [&] (int i) { return collection.getChildFile ("Take " + juce::String (i) + ".vlmp"); };
    for (int i = 0; i < count; ++i)
        writeOneBlockPreset (presetFile (i), "take #take" + juce::String (i));

    // The window's thread reads less than one of the presets while the folder is taken: their tags are read elsewhere.
    showPresetsFolderButton (shown);
    const auto bytesBefore = bytesReadByThisThread();
    ASSERT_GE (bytesBefore, 0);
    clickChoosePresetsFolder (shown, collection);
    EXPECT_LT (bytesReadByThisThread() - bytesBefore, presetFile (0).getSize()) << "read by the window while choosing";
    EXPECT_EQ (onlyAlert(), "");
    EXPECT_EQ (header.presetBrowser.rootDirectory, collection);
    EXPECT_EQ (header.presetBrowser.getFiles().size(), (size_t) count);
    ASSERT_TRUE (waitForHashtags (header.presetBrowser));

    clickOn (window, header.presetBrowser.getButton());
    ASSERT_NE (openMenuWindow(), nullptr);
    typeIntoMenu ("#take57");
    EXPECT_EQ (searchRows().joinIntoString ("|"), "Take 57 *");
    typeIntoMenu ("\n");
    EXPECT_EQ (header.presetBrowser.getButton().getButtonText(), "Take 57");

    FolderOpens opens (collection);
    ASSERT_TRUE (opens.watching());
    clickOn (window, header.nextButton);
    EXPECT_EQ (opens.take(), (std::map<juce::String, int>{{"", 1}, {"Take 58.vlmp", 1}})) << "a step down";
    clickOn (window, header.previousButton);
    EXPECT_EQ (opens.take(), (std::map<juce::String, int>{{"", 1}, {"Take 57.vlmp", 1}})) << "a step up";

    // Opening the menu looks at every preset for a change, reading none.
    clickOn (window, header.presetBrowser.getButton());
    ASSERT_TRUE (waitForHashtags (header.presetBrowser));
    EXPECT_EQ (opens.take(), (std::map<juce::String, int>{{"", 1}})) << "the menu";
    typeIntoMenu ("\x1b");
    ASSERT_EQ (openMenuWindow(), nullptr);
    // As the click into the window gives it: a menu closes itself while no window has the keyboard focus.
    ASSERT_TRUE (giveKeyboardFocus (header.presetBrowser.getButton()));

    // Saved again with a new tag (the window's writer puts a new file in its place): found once read again.
    writeOneBlockPreset (presetFile (10), "#fresh");
    opens.take();
    clickOn (window, header.presetBrowser.getButton());
    typeIntoMenu ("#fresh");
    EXPECT_TRUE (pumpMessagesUntil ([] { return searchRows().joinIntoString ("|") == "Take 10 *"; }))
        << searchRows().joinIntoString ("|");
    EXPECT_EQ (opens.take(), (std::map<juce::String, int>{{"", 1}, {"Take 10.vlmp", 1}})) << "read again, alone";
    typeIntoMenu ("\n");
    EXPECT_EQ (header.presetBrowser.getButton().getButtonText(), "Take 10");
    EXPECT_EQ (opens.take(), (std::map<juce::String, int>{{"", 1}, {"Take 10.vlmp", 1}})) << "its load";
}
