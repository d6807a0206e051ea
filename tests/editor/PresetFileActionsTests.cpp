#include "editor/FileActionsRig.h"
#include "persistence/PresetSerializer.h"
#include "processor/MessageThreadGate.h"
#include "support/gui/DesktopSearch.h"
#include "support/gui/InAMessage.h"
#include "support/gui/OpenMenus.h"
#include "support/gui/Screenshots.h"
#include "support/gui/XYLoaderGestures.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace velmo::test;

namespace
{
juce::TextEditor* nameEditorOf (juce::AlertWindow& alert)
{
    return alert.getTextEditor ("name");
}

// A preset of `count` blocks named "B1".. over 21..108, the given one focused, at the tempo, with the first block's
// pattern file when one is given.
std::unique_ptr<DeviceState> makePreset (const juce::String& name, int count, int focused = 0, double tempo = 120.0,
                                         const juce::String& firstPatchFile = {})
{
    auto state = std::make_unique<DeviceState>();
    state->name = name;
    state->uuid = juce::Uuid().toString();
    state->tempo = tempo;
    state->focusedBlock = focused;
    for (int i = 0; i < count; ++i)
    {
        PatternState pattern;
        pattern.name = pattern.blockName = "B" + juce::String (i + 1);
        pattern.laneIndex = i;
        pattern.resetStepFxBankSequenceLayersFromSequenceSettings();
        if (i == 0)
            pattern.patchFile = firstPatchFile;
        state->blocks.push_back (pattern);
    }
    return state;
}

juce::File writePreset (const juce::File& file, const DeviceState& state)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (PresetSerializer::savePresetToFile (state, file));
    return file;
}

void clickOn (SaveOnScreen& shown, juce::Component& component)
{
    inAMessage ([&] { clickOnScreen (shown.screen.window(), component.getScreenBounds().getCentre()); });
    pumpMessages (30);
}

// A click on the header's preset name and the item picked from the menu that opens. False when it was not reached.
bool pickInTheHeadersMenu (SaveOnScreen& shown, const juce::String& item)
{
    clickOn (shown, shown.editor.presetHeader.presetBrowser);
    if (!pumpMessagesUntil ([] { return openMenuWindow() != nullptr; }))
        return false;
    auto* menu = openMenuWindow();
    auto* entry = menuItem (*menu, item);
    bool picked = false;
    if (entry != nullptr)
        inAMessage ([&] { picked = chooseMenuItem (*menu, *entry); });
    else
        juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil ([] { return openMenuWindow() == nullptr; });
    return picked;
}

// Every file of the Presets and Patterns folders with its text.
juce::String everyFileOf (FileActionsRig& files)
{
    juce::StringArray found;
    for (const auto& folder : {files.presets, files.patterns})
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true))
            found.add (entry.getFile().getFileName() + ": " + entry.getFile().loadFileAsString());
    found.sort (false);
    return found.joinIntoString ("\n");
}
} // namespace

// An unnamed or "Init" preset asks for a name first; blanks save nothing and say why, Cancel saves nothing.
TEST (PresetFileSave, AsksForANameFirst)
{
    FileActionsRig files;
    auto& editor = files.editor();
    files.answer = files.presets.getChildFile ("Picked.vlmp");

    struct Case
    {
        const char* presetName;
        const char* prefilled;
    };
    for (const auto& c : {Case{"Init", "Init"}, Case{"", "My Preset"}})
    {
        files.processor().presetName = c.presetName;
        inAMessage ([&] { editor.presetHeader.onSavePreset(); });
        EXPECT_EQ (onlyAlert(), "Save Preset|Enter a name for this preset:");
        auto* alert = openAlerts().front();
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::NoIcon);
        ASSERT_NE (nameEditorOf (*alert), nullptr);
        EXPECT_EQ (nameEditorOf (*alert)->getText(), c.prefilled);
        EXPECT_EQ (alertButtons (*alert), (juce::StringArray{"OK", "Cancel"}));
        nameEditorOf (*alert)->setText ("   ");
        answerAlert ("OK");
        EXPECT_EQ (files.choosersOpened, 0) << "a name of blanks goes no further";
        EXPECT_EQ (onlyAlert(), "Invalid Preset Name|A preset name needs more than dots, blanks and slashes.");
        answerAlert ("OK");
        EXPECT_EQ (onlyAlert(), "Save Preset|Enter a name for this preset:") << "the name box comes back";
        answerAlert ("Cancel");
    }

    inAMessage ([&] { editor.savePresetToFile(); });
    answerAlert ("Cancel");
    EXPECT_EQ (files.choosersOpened, 0);

    inAMessage ([&] { editor.savePresetToFile(); });
    nameEditorOf (*openAlerts().front())->setText ("  Named  ");
    answerAlert ("OK");
    EXPECT_EQ (files.choosersOpened, 1);
    EXPECT_EQ (files.lastRequest.title, "Save Preset");
    EXPECT_EQ (files.lastRequest.initialFileOrFolder, files.presets.getChildFile ("Named.vlmp"));
    EXPECT_EQ (files.lastRequest.filter, "*.vlmp");
    EXPECT_TRUE (files.presets.getChildFile ("Picked.vlmp").existsAsFile());
    EXPECT_EQ (files.processor().presetName, "Picked") << "the preset takes the file's name";
    EXPECT_FALSE (files.processor().presetUuid.isEmpty());
    EXPECT_EQ (editor.presetHeader.presetBrowser.getCurrentFile(), files.presets.getChildFile ("Picked.vlmp"));
}

// A named preset goes straight to the chooser; a file chosen elsewhere is written into the Presets folder, with its
// extension, and reads back as the window's state.
TEST (PresetFileSave, WritesIntoThePresetsFolder)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    files.answer = files.outside.getChildFile ("Live");
    inAMessage ([&] { files.editor().savePresetToFile(); });
    EXPECT_EQ (onlyAlert(), "");
    const auto written = files.presets.getChildFile ("Live.vlmp");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (files.outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    auto reread = std::make_unique<DeviceState>();
    ASSERT_TRUE (PresetSerializer::loadPresetFromFile (written, *reread));
    EXPECT_EQ (reread->name, "Live");
    ASSERT_EQ (reread->blocks.size(), 3u);
    EXPECT_EQ (reread->blocks[1].userComment, "comment B");
}

// Presets load from the Presets folder at any depth; elsewhere, or unreadable, they are refused and change nothing.
TEST (PresetFileLoad, FolderRuleAndUnreadableFiles)
{
    FileActionsRig files;
    auto& editor = files.editor();
    files.answer = writePreset (files.presets.getChildFile ("Sub/Deep.vlmp"), *makePreset ("Deep", 2, 1));
    editor.presetHeader.onLoadPreset();
    EXPECT_EQ (files.lastRequest.title, "Load Preset");
    EXPECT_EQ (files.lastRequest.initialFileOrFolder, files.presets);
    EXPECT_EQ (files.lastRequest.filter, "*.vlmp");
    EXPECT_EQ (files.processor().presetName, "Deep");
    EXPECT_EQ (files.processor().blocks.size(), 2u);
    EXPECT_EQ (files.processor().focusedBlockIndex, 1);
    EXPECT_EQ (onlyAlert(), "");

    files.answer = writePreset (files.outside.getChildFile ("Away.vlmp"), *makePreset ("Away", 3));
    editor.loadPresetFromFile();
    EXPECT_EQ (onlyAlert(), "Load Failed|Preset files must be loaded from the configured Presets folder.");
    answerAlert ("OK");

    const auto broken = files.presets.getChildFile ("Broken.vlmp");
    broken.replaceWithText ("<Patch version=\"4\"/>");
    files.answer = broken;
    editor.loadPresetFromFile();
    EXPECT_EQ (onlyAlert(), "Load Failed|Could not read preset file:\n" + broken.getFullPathName());
    answerAlert ("OK");
    editor.presetHeader.onPresetSelected (broken);
    EXPECT_EQ (onlyAlert(), "Load Failed|Could not read preset file:\n" + broken.getFullPathName());
    answerAlert ("OK");

    EXPECT_EQ (files.processor().presetName, "Deep");
    EXPECT_EQ (files.processor().blocks.size(), 2u);
}

// What a loaded preset leaves in the window: the focus clamped to its blocks, blocks with a pattern file counted as
// loaded, and the MIDI-through state for a preset without blocks.
TEST (PresetFileLoad, FocusLoadedFilesAndTheNoPatternState)
{
    FileActionsRig files;
    auto& editor = files.editor();
    inAMessage ([&] { editor.applyLoadedPreset (*makePreset ("Far", 3, 9, 120.0, "/somewhere/P.vlm")); });
    EXPECT_EQ (files.processor().focusedBlockIndex, 2);
    EXPECT_EQ (editor.xyLoader.selectedBlockIndex, 2);
    EXPECT_EQ (files.processor().currentPatternName, "B3");
    EXPECT_EQ (editor.stepEffects.getModel(), &files.block (2).stepFx) << "the pages follow the focused block";
    EXPECT_EQ (editor.sequenceControls.settings, &files.block (2).sequenceSettings);
    EXPECT_EQ (editor.wiring.loadedPatternBlockIds, std::set<std::uint64_t>{files.block (0).blockId});
    EXPECT_FALSE (editor.noPatternSelected);

    inAMessage ([&] { editor.applyLoadedPreset (*makePreset ("Empty", 0)); });
    EXPECT_TRUE (editor.noPatternSelected);
    EXPECT_FALSE (editor.stepEffects.isVisible());
    EXPECT_FALSE (editor.intervalInput.isVisible());
    EXPECT_FALSE (editor.sequenceControls.isVisible());
    EXPECT_EQ (editor.presetHeader.getPlaybackEngine(), nullptr);
    EXPECT_EQ (files.processor().presetName, "Empty");
    EXPECT_TRUE (files.processor().currentPatternName.isEmpty());

    inAMessage ([&] { editor.applyLoadedPreset (*makePreset ("Back", 2)); });
    EXPECT_FALSE (editor.noPatternSelected);
    EXPECT_TRUE (editor.stepEffects.isVisible());
    EXPECT_NE (editor.presetHeader.getPlaybackEngine(), nullptr);
}

// "Initialize Preset" leaves one Init block over the whole keyboard, at 120 BPM, in a preset named "Init".
TEST (PresetInitialise, LeavesOneInitBlock)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    const auto patternFile = writePatternFile (files.patterns.getChildFile ("X.vlm"), makePatternTree ("X"));
    inAMessage ([&] { files.editor().loadPatternFromFile (patternFile); });
    files.processor().tempo = 97.0;
    inAMessage ([&] { files.editor().presetHeader.onInitializePreset(); });

    auto& processor = files.processor();
    ASSERT_EQ (processor.blocks.size(), 1u);
    const auto& only = files.block (0);
    EXPECT_EQ (only.name, "Init");
    EXPECT_EQ (only.noteMin, 21);
    EXPECT_EQ (only.noteMax, 108);
    EXPECT_EQ (only.laneIndex, 0);
    EXPECT_TRUE (only.patchFile.isEmpty());
    EXPECT_TRUE (only.intervalPattern.rows.empty() || only.intervalPattern.rows.front().semitones != 7);
    EXPECT_EQ (processor.tempo, 120.0);
    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (files.editor().xyLoader.blocks.size(), 1u);
    EXPECT_TRUE (files.editor().wiring.loadedPatternBlockIds.empty());
}

// The hidden, 40..200 Tempo knob must not clip a preset's tempo: it counts only once the user turned it.
TEST (PresetTempo, TheKnobCountsOnlyWhenTurned)
{
    FileActionsRig files;
    inAMessage ([&] { files.editor().applyLoadedPreset (*makePreset ("Fast", 1, 0, 250.0)); });
    pumpMessages (30);
    files.rig.editor.reset();
    EXPECT_EQ (files.processor().tempo, 250.0);

    auto& editor = files.rig.open();
    pumpMessages (30);
    inAMessage ([&] { editor.presetHeader.tempoKnob.setValue (130.0, juce::sendNotificationSync); });
    files.rig.editor.reset();
    EXPECT_EQ (files.processor().tempo, 130.0);
}

// A host restoring the state on its own thread only marks the window; the next tick rebuilds it once.
TEST (PresetRestore, HostRestoresAreShownOnTheNextTickOnce)
{
    FileActionsRig files;
    auto& editor = files.editor();
    juce::MemoryBlock stored;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*makePreset ("Restored", 2, 1)), stored);
    const auto shownBefore = editor.presetHeader.presetBrowser.getButton().getButtonText();

    std::thread host (
        [&]
        {
            for (int i = 0; i < 3; ++i)
                files.processor().setStateInformation (stored.getData(), (int) stored.getSize());
        });
    host.join();

    EXPECT_EQ (editor.restoredStateRebuilds, 0);
    EXPECT_EQ (editor.presetHeader.presetBrowser.getButton().getButtonText(), shownBefore);
    EXPECT_TRUE (editor.stateRestorePending.load());

    pumpMessages (60);
    EXPECT_EQ (editor.restoredStateRebuilds, 1);
    EXPECT_EQ (editor.presetHeader.presetBrowser.getButton().getButtonText(), "Restored");
    EXPECT_EQ (editor.xyLoader.blocks.size(), 2u);
    EXPECT_EQ (editor.xyLoader.selectedBlockIndex, 1);
    EXPECT_EQ (editor.stepEffects.getModel(), &files.block (1).stepFx);
}

// A save begun before a host's restore was for the state the restore replaced. Whether the host restores from a timer
// on the message thread or on a thread of its own, the name box, the chooser or the question whether to replace a
// file closes, an answer the chooser still gives writes nothing, and the header reads the restored preset.
TEST (PresetRestore, ASaveBegunBeforeTheRestoreWritesNothing)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& screen = shown.screen;
    juce::MemoryBlock restored;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*makePreset ("Restored", 2)), restored);
    const auto kept = files.presets.getChildFile ("Before.vlmp");
    kept.replaceWithText ("kept");

    enum class Asks
    {
        chooser,
        nameBox,
        whetherToReplace,
        patternChooser
    };
    struct Case
    {
        const char* what;
        Asks asks;
        bool onAHostThread;
    };
    const Case cases[] = {
        {"the chooser, a restore on the message thread", Asks::chooser, false},
        {"the chooser, a restore on a host thread", Asks::chooser, true},
        {"the name box", Asks::nameBox, false},
        {"the question whether to replace", Asks::whetherToReplace, true},
        {"Save Pattern's chooser", Asks::patternChooser, true},
    };
    const auto everyFile = [&files] { return everyFileOf (files); };
    const auto filesBefore = everyFile();

    for (const auto& c : cases)
    {
        inAMessage ([&] { editor.applyLoadedPreset (*makePreset (c.asks == Asks::nameBox ? "Init" : "Before", 3)); });
        const int choosersBefore = files.choosersOpened;
        auto& save = c.asks == Asks::patternChooser ? (juce::Component&) editor.stepEffects.getSavePatternButton()
                                                    : (juce::Component&) editor.presetHeader.saveButton;
        clickOnScreen (screen.window(), save.getScreenBounds().getCentre());
        pumpMessages (40);
        if (c.asks == Asks::nameBox)
            ASSERT_EQ (onlyAlert(), "Save Preset|Enter a name for this preset:");
        else
            ASSERT_EQ (files.choosersOpened, choosersBefore + 1) << c.what;
        if (c.asks == Asks::whetherToReplace)
        {
            files.choose (files.outside.getChildFile ("Before.vlmp"));
            ASSERT_EQ (onlyAlert(), "Replace Preset|A file named Before.vlmp already exists in the Presets folder. "
                                    "Replace it?");
        }

        if (c.onAHostThread)
            std::thread ([&] { files.processor().setStateInformation (restored.getData(), (int) restored.getSize()); })
                .join();
        else
            juce::MessageManager::callAsync (
                [&] { files.processor().setStateInformation (restored.getData(), (int) restored.getSize()); });
        pumpMessages (60);
        EXPECT_EQ (onlyAlert(), "") << c.what << ": closed";

        files.choose (files.lastRequest.initialFileOrFolder); // a chooser still open is answered with Save
        pumpMessages (20);
        EXPECT_EQ (everyFile(), filesBefore) << c.what << ": nothing written";
        EXPECT_EQ (files.processor().presetName, "Restored") << c.what;
        EXPECT_EQ (editor.presetHeader.presetBrowser.getButton().getButtonText(), "Restored") << c.what;
        EXPECT_EQ (files.processor().blocks.size(), 2u) << c.what;
    }
}

// With the framework's own chooser (where the system offers none), the restore closes the dialog itself.
TEST (PresetRestore, TheRestoreClosesTheSaveChoosersDialog)
{
    FileActionsRig files;
    auto& editor = files.editor();
    editor.launchFileChooser = makeNativeFileChooserLauncher (editor.fileChooser);
    files.loadThreeBlocks();
    inAMessage ([&] { editor.savePresetToFile(); });
    pumpMessages (100);
    const auto chooserDialog = []
    {
        return findOnDesktop ([] (juce::Component& c)
                              { return dynamic_cast<juce::FileChooserDialogBox*> (&c) != nullptr; });
    };
    if (chooserDialog() == nullptr)
        GTEST_SKIP() << "the system's own file dialog is in use";

    juce::MemoryBlock restored;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (*makePreset ("Restored", 2)), restored);
    std::thread ([&] { files.processor().setStateInformation (restored.getData(), (int) restored.getSize()); }).join();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return chooserDialog() == nullptr; }, 2000));
    EXPECT_TRUE (editor.fileChooser == nullptr);
    EXPECT_EQ (files.processor().presetName, "Restored");
    EXPECT_EQ (files.presets.getNumberOfChildFiles (juce::File::findFiles), 0);
}

// After a load from a file the header names that file, not the first file holding the same stored name, and the
// arrows step on from it through every listed preset in the browser's order.
TEST (PresetFileLoad, TheHeaderNamesTheLoadedFileAndTheArrowsStepOnFromIt)
{
    FileActionsRig files;
    auto& editor = files.editor();
    auto& header = editor.presetHeader;
    auto& browser = header.presetBrowser;

    struct Listed
    {
        const char* path;
        const char* storedName;
        int blocks; // tells the two "Piano" presets apart once loaded
        const char* shown;
    };
    const Listed tree[] = {
        {"Keys/Piano.vlmp", "Piano", 1, "Keys / Piano"},
        {"Live/Drums/Groove.vlmp", "Groove", 2, "Live/Drums / Groove"},
        {"Synth/Piano.vlmp", "Piano", 3, "Synth / Piano"},
        {"cherry.vlmp", "Groove One", 4, "cherry"},
    };
    std::map<juce::File, const Listed*> byFile;
    for (const auto& entry : tree)
        byFile[writePreset (files.presets.getChildFile (entry.path), *makePreset (entry.storedName, entry.blocks))] =
            &entry;

    header.refreshPresetList();
    const auto order = browser.getFiles();
    ASSERT_EQ (order.size(), std::size (tree));

    const auto expectLoaded = [&] (const juce::File& file)
    {
        const auto& entry = *byFile.at (file);
        SCOPED_TRACE (entry.path);
        EXPECT_EQ (browser.getCurrentFile(), file);
        EXPECT_EQ (browser.getButton().getButtonText(), entry.shown);
        EXPECT_EQ (files.processor().presetName, entry.storedName);
        EXPECT_EQ ((int) files.processor().blocks.size(), entry.blocks);
    };

    // A choice in the browser's menu.
    inAMessage ([&] { browser.selectFile (order.front(), juce::sendNotification); });
    expectLoaded (order.front());
    for (size_t i = 1; i < order.size(); ++i)
    {
        ASSERT_TRUE (header.nextButton.isEnabled()) << i;
        header.nextButton.triggerClick();
        pumpMessages (30);
        expectLoaded (order[i]);
    }
    EXPECT_FALSE (header.nextButton.isEnabled()) << "the last listed preset";
    header.previousButton.triggerClick();
    pumpMessages (30);
    expectLoaded (order[order.size() - 2]);

    // The Load icon names the chosen file too, and a window opened later still knows it.
    const auto synthPiano = files.presets.getChildFile ("Synth/Piano.vlmp");
    files.answer = synthPiano;
    header.onLoadPreset();
    expectLoaded (synthPiano);
    files.rig.editor.reset();
    files.rig.open();
    EXPECT_EQ (files.editor().presetHeader.presetBrowser.getCurrentFile(), synthPiano);
    EXPECT_TRUE (files.editor().presetHeader.previousButton.isEnabled());
}

// A preset saved after the last pattern was deleted loads back as the state it was saved from: no pattern plays, and
// the pools are the ones saved. Deleted, saved and picked as a musician does.
TEST (PresetFileLoad, APresetSavedWithoutPatternsLoadsBack)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& processor = files.processor();
    constexpr int kDeletePatternItem = 5;
    writePreset (files.presets.getChildFile ("Other.vlmp"), *makePreset ("Other", 2));

    inAMessage ([&] { chooseFromBlockMenu (editor.xyLoader, editor.xyLoader.blocks.front().id, kDeletePatternItem); });
    pumpMessages (30);
    ASSERT_TRUE (editor.noPatternSelected) << "the only pattern is deleted";
    auto pool = processor.midiPools[3];
    pool.midiOutChannel = 5;
    inAMessage ([&] { processor.setMidiPoolState (3, pool); });

    clickOn (shown, editor.presetHeader.saveButton);
    ASSERT_EQ (onlyAlert(), "Save Preset|Enter a name for this preset:");
    nameEditorOf (*openAlerts().front())->setText ("Through");
    inAMessage ([] { answerAlert ("OK"); });
    inAMessage ([&] { files.choose (files.lastRequest.initialFileOrFolder); });
    const auto through = files.presets.getChildFile ("Through.vlmp");
    ASSERT_TRUE (through.existsAsFile());
    EXPECT_FALSE (through.loadFileAsString().contains ("<Block")) << "saved without a pattern";

    ASSERT_TRUE (pickInTheHeadersMenu (shown, "Other"));
    ASSERT_EQ (processor.blocks.size(), 2u);
    ASSERT_EQ (processor.midiPools[3].midiOutChannel, 18);

    ASSERT_TRUE (pickInTheHeadersMenu (shown, "Through"));
    EXPECT_EQ (onlyAlert(), "") << "it loads";
    EXPECT_TRUE (editor.noPatternSelected);
    EXPECT_FALSE (editor.stepEffects.isVisible());
    EXPECT_FALSE (processor.hasPatternBlocks);
    EXPECT_EQ (processor.presetName, "Through");
    EXPECT_EQ (editor.presetHeader.presetBrowser.getButton().getButtonText(), "Through");
    EXPECT_EQ (processor.midiPools[3].midiOutChannel, 5);
    const auto hosted = files.savedState();
    EXPECT_EQ (hosted.name, "Through");
    EXPECT_TRUE (hosted.blocks.empty()) << "a host saves the state without a pattern";
}

// A preset file that does not read changes nothing but says so, however it was picked: the header still names the
// preset the window holds, and the next Save proposes that preset's name. The arrows step on from the file that
// failed: the next one in the same direction loads the preset past it.
TEST (PresetFileLoad, AFileThatDoesNotReadLeavesTheHeaderAsItWasAndTheArrowsStepPastIt)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& header = editor.presetHeader;
    const auto ambient = writePreset (files.presets.getChildFile ("Arp ambient.vlmp"), *makePreset ("Arp ambient", 1));
    const auto broken = files.presets.getChildFile ("Arp broken.vlmp");
    broken.replaceWithText ("<Patch version=\"4\"/>");
    const auto one = writePreset (files.presets.getChildFile ("Arp one.vlmp"), *makePreset ("Arp one", 2));

    struct Case
    {
        const char* how;
        juce::File from;
        std::function<void()> pick;
        juce::Button* onwards;
        juce::File past;
    };
    const Case cases[] = {
        {"the previous arrow", one, [&] { clickOn (shown, header.previousButton); }, &header.previousButton, ambient},
        {"the next arrow", ambient, [&] { clickOn (shown, header.nextButton); }, &header.nextButton, one},
        {"the header's menu", one, [&] { EXPECT_TRUE (pickInTheHeadersMenu (shown, "Arp broken")); },
         &header.previousButton, ambient},
        {"the Load chooser", ambient,
         [&]
         {
             clickOn (shown, header.loadButton);
             inAMessage ([&] { files.choose (broken); });
         },
         &header.nextButton, one},
    };
    const auto arrows = [&header] {
        return juce::String (header.previousButton.isEnabled() ? "<" : "") + (header.nextButton.isEnabled() ? ">" : "");
    };

    for (const auto& c : cases)
    {
        inAMessage ([&] { editor.loadPresetFile (c.from); });
        pumpMessages (30);
        const auto shownBefore = header.presetBrowser.getButton().getButtonText();
        ASSERT_EQ (shownBefore, c.from.getFileNameWithoutExtension()) << c.how;

        c.pick();
        EXPECT_EQ (onlyAlert(), "Load Failed|Could not read preset file:\n" + broken.getFullPathName()) << c.how;
        answerAlert ("OK");
        EXPECT_EQ (header.presetBrowser.getButton().getButtonText(), shownBefore) << c.how;
        EXPECT_EQ (header.presetBrowser.getCurrentFile(), c.from) << c.how;
        EXPECT_EQ (arrows(), "<>") << c.how << ": the arrows stand on the file that failed";
        EXPECT_EQ (files.processor().presetName, c.from.getFileNameWithoutExtension()) << c.how;

        const int choosersBefore = files.choosersOpened;
        clickOn (shown, header.saveButton);
        ASSERT_EQ (files.choosersOpened, choosersBefore + 1) << c.how;
        EXPECT_EQ (files.lastRequest.initialFileOrFolder, c.from) << c.how << ": the name the next Save proposes";
        files.choose ({});

        clickOn (shown, *c.onwards);
        EXPECT_EQ (onlyAlert(), "") << c.how << ": the step past the file that failed loads";
        EXPECT_EQ (files.processor().presetName, c.past.getFileNameWithoutExtension()) << c.how;
        EXPECT_EQ (header.presetBrowser.getButton().getButtonText(), c.past.getFileNameWithoutExtension()) << c.how;
        EXPECT_EQ (arrows(), c.past == one ? "<" : ">") << c.how << ": and stands on the preset it loaded";
    }
}

// A save begun for one preset writes nothing once another preset took its place in the window, however it came,
// while the save's chooser (the system's, which leaves the window usable) is still open.
TEST (PresetFileSave, ASaveBegunBeforeAnotherPresetCameWritesNothing)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    const auto first = writePreset (files.presets.getChildFile ("A.vlmp"), *makePreset ("A", 1));
    writePreset (files.presets.getChildFile ("B.vlmp"), *makePreset ("B", 2));
    const auto filesBefore = everyFileOf (files);

    struct Case
    {
        const char* how;
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"the next arrow", [&] { clickOn (shown, editor.presetHeader.nextButton); }},
        {"the header's menu", [&] { EXPECT_TRUE (pickInTheHeadersMenu (shown, "B")); }},
        {"Initialize Preset",
         [&]
         {
             EXPECT_TRUE (pickInTheHeadersMenu (shown, "*Initialize Preset"));
             inAMessage ([] { answerAlert ("Initialize"); });
         }},
    };
    for (const auto& c : cases)
    {
        inAMessage ([&] { editor.loadPresetFile (first); });
        const int choosersBefore = files.choosersOpened;
        clickOn (shown, editor.presetHeader.saveButton);
        ASSERT_EQ (files.choosersOpened, choosersBefore + 1) << c.how << ": a named preset goes to the chooser";

        c.replace();
        EXPECT_NE (files.processor().presetName, "A") << c.how;
        inAMessage ([&] { files.choose (files.lastRequest.initialFileOrFolder); }); // answered with Save
        pumpMessages (20);
        EXPECT_EQ (everyFileOf (files), filesBefore) << c.how << ": nothing written";
        EXPECT_EQ (onlyAlert(), "") << c.how;
    }
}
