#include "controls/WindowAlerts.h"
#include "editor/FileActionsRig.h"
#include "editor/OpenAlerts.h"
#include "editor/WindowLayout.h"
#include "persistence/FileNameLimit.h"
#include "processor/MessageThreadGate.h"
#include "support/TemporaryHome.h"
#include "support/gui/ContrastRatio.h"
#include "support/gui/DesktopSearch.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// The box on screen as a person sees it: it lies whole inside the window, its icon is drawn whole in the icon's column
// with no text over it, and the icon stands 3 times apart from the box's background.
void expectWholeInsideTheWindow (juce::AlertWindow& box, VelmoAudioProcessorEditor& editor, juce::Colour iconColour,
                                 const juce::String& where)
{
    const auto window = editor.getTopLevelComponent()->getScreenBounds();
    EXPECT_TRUE (window.contains (box.getScreenBounds()))
        << where << ": the box " << box.getScreenBounds().toString() << " leaves the window " << window.toString();

    const auto image = renderComponent (box);
    const auto textColour = box.findColour (juce::AlertWindow::textColourId);
    const auto icon = WindowAlerts::iconArea (box.getLocalBounds());
    juce::Rectangle<int> inked, textInColumn;
    for (int y = 2; y < image.getHeight() - 2; ++y)
        for (int x = 2; x < WindowAlerts::kTextLeft; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto point = juce::Rectangle<int> (x, y, 1, 1);
            if (coloursClose (pixel, iconColour, 24))
                inked = inked.isEmpty() ? point : inked.getUnion (point);
            if (coloursClose (pixel, textColour, 24))
                textInColumn = textInColumn.isEmpty() ? point : textInColumn.getUnion (point);
        }
    EXPECT_GT (inked.getHeight(), icon.getHeight() * 3 / 4) << where << ": the icon is drawn whole";
    EXPECT_TRUE (icon.contains (inked)) << where << ": the icon " << inked.toString() << " stays in "
                                        << icon.toString();
    EXPECT_TRUE (textInColumn.isEmpty()) << where << ": text at " << textInColumn.toString() << " in the icon's column";
    EXPECT_GE (contrastRatio (iconColour, commonestColour (image, image.getBounds())), 3.0) << where;
}
} // namespace

// "Delete Madrigal?" from the XY Loader's "-" and "About Velmo" from the settings pane, at the natural size and with
// either splitter at its ends: each box sits whole inside the window with its icon whole beside its text.
TEST (DialogsInTheWindow, TheMadrigalWarningAndTheAboutBoxSitWholeInsideTheWindow)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    editor.xyLoader.warnBeforeDeletingMadrigal = true;
    inAMessage ([&] { editor.xyLoader.addMadrigal(); });
    pumpMessages (30);

    struct Split
    {
        const char* name;
        int topBand, rightColumn; // a size past a splitter's range is clamped to its end
    };
    const Split splits[] = {{"937 x 659", WindowLayout::kDefaultTopBandHeight, WindowLayout::kDefaultRightColumnWidth},
                            {"right column widest", WindowLayout::kDefaultTopBandHeight, 10000},
                            {"right column narrow", WindowLayout::kDefaultTopBandHeight, 200},
                            {"right column closed", WindowLayout::kDefaultTopBandHeight, 0},
                            {"top band tallest", 10000, WindowLayout::kDefaultRightColumnWidth},
                            {"top band least", 84, 10000},
                            {"both at their ends", 10000, 10000}};
    for (const auto& split : splits)
    {
        editor.topBandHeight = split.topBand;
        editor.rightColumnWidth = split.rightColumn;
        editor.resized();
        pumpMessages (5);

        // The least top band leaves no room for the XY Loader.
        if (editor.xyLoader.isShowing())
        {
            clickOnScreen (editor, editor.xyLoader.localPointToGlobal (
                                       editor.xyLoader.getMadrigalMinusButtonBounds().getCentre()));
            pumpMessages (30);
            ASSERT_EQ (openAlerts().size(), 1u) << split.name;
            EXPECT_EQ (openAlerts().front()->getName(), "Delete Madrigal?");
            expectWholeInsideTheWindow (*openAlerts().front(), editor, juce::Colour (WindowAlerts::kWarningColour),
                                        juce::String (split.name) + ", Delete Madrigal?");
            answerAlert ("Cancel");
            ASSERT_EQ (editor.xyLoader.madrigals.size(), 1u);
        }

        if (!editor.patternSettings.isShowing())
            continue;
        auto& about = editor.patternSettings.aboutButton;
        auto& scroller = editor.patternSettings.getScroller();
        scroller.setViewPosition (0, about.getBottom() - scroller.getMaximumVisibleHeight());
        clickOnScreen (editor, about.getScreenBounds().getCentre());
        pumpMessages (30);
        ASSERT_EQ (openAlerts().size(), 1u) << split.name;
        EXPECT_EQ (openAlerts().front()->getName(), "About Velmo");
        expectWholeInsideTheWindow (*openAlerts().front(), editor, juce::Colour (WindowAlerts::kInfoColour),
                                    juce::String (split.name) + ", About Velmo");
        answerAlert ("OK");
    }
    closeAllAlerts();
}

namespace
{
// A key as a person's typing reaches the window: to the component that holds the keyboard focus, through its window.
bool pressKeyOnFocused (const juce::KeyPress& key)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && sendKeyThroughPeer (*focused->getTopLevelComponent(), key);
}

void typeOnFocused (const juce::String& text)
{
    for (auto character : text)
        pressKeyOnFocused (characterKey (character));
}

// The text field of the one open box, when it holds the keyboard focus.
juce::TextEditor* focusedFieldOfTheOpenBox()
{
    const auto alerts = openAlerts();
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    return alerts.size() == 1 && field != nullptr && alerts.front()->isParentOf (field) ? field : nullptr;
}

struct NameDialog
{
    const char* title;
    std::function<void()> open;
    std::function<juce::String()> nameTaken;
};
} // namespace

// Every box of the window that asks for a name takes typing the moment it opens: its field holds the keyboard focus
// with the text selected, so that what is typed replaces it, Return takes it and Escape keeps the old name. Opened as a
// musician opens them: "Rename Pattern" from a block's menu, "Save Preset" from the header's button.
TEST (DialogsInTheWindow, ANameDialogTakesTypingTheMomentItOpens)
{
    FileActionsRig files;
    files.holdChooser = true;
    files.loadThreeBlocks();
    auto& editor = files.editor();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    pumpMessages (30);
    auto& xy = editor.xyLoader;
    constexpr int renameItem = 6;
    xy.menuPresenter = [] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> answer)
    { answer (renameItem); };

    const NameDialog dialogs[] = {
        {"Rename Pattern",
         [&xy]
         {
             SyntheticMouse mouse (xy);
             mouse.press (xy.blockToRect (xy.blocks[1]).getCentre(), rightButton());
             mouse.releaseHere();
         },
         [&xy] { return xy.blocks[1].name; }},
        {"Save Preset",
         [&files, &screen, &editor]
         {
             files.processor().presetName = "Init"; // a named preset goes straight to the file chooser
             clickOnScreen (screen.window(), editor.presetHeader.saveButton.getScreenBounds().getCentre());
         },
         // The preset takes the name once a file is written under it; until then the name proposes the file.
         [&files] { return files.lastRequest.initialFileOrFolder.getFileNameWithoutExtension(); }},
    };

    for (const auto& dialog : dialogs)
        for (const bool confirmed : {true, false})
        {
            const auto where = juce::String (dialog.title) + (confirmed ? ", Return" : ", Escape");
            dialog.open();
            ASSERT_TRUE (pumpMessagesUntil ([] { return openAlerts().size() == 1; })) << where;
            pumpMessages (40);
            auto* box = openAlerts().front();
            if (confirmed)
            {
                const auto area = editor.getScreenBounds().getUnion (box->getScreenBounds());
                saveScreenshot (renderScreenArea (area),
                                "dialogs/" + juce::String (dialog.title).replaceCharacter (' ', '-').toLowerCase() +
                                    "-opened.png");
            }
            ASSERT_TRUE (pumpMessagesUntil ([] { return focusedFieldOfTheOpenBox() != nullptr; }))
                << where << ": the field does not hold the keyboard focus, "
                << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                        ? juce::Component::getCurrentlyFocusedComponent()->getName()
                        : juce::String ("nothing"))
                << " does";
            EXPECT_EQ (box->getName(), dialog.title);
            const auto before = dialog.nameTaken();
            auto* field = focusedFieldOfTheOpenBox();
            EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()))
                << where << ": the text is selected";

            typeOnFocused ("Bass Line");
            EXPECT_EQ (field->getText(), "Bass Line") << where << ": typing replaces the text";
            pressKeyOnFocused (juce::KeyPress (confirmed ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
            pumpMessages (40);
            EXPECT_TRUE (openAlerts().empty()) << where;
            EXPECT_EQ (dialog.nameTaken(), confirmed ? juce::String ("Bass Line") : before) << where;
            files.choose ({}); // the chooser of "Save Preset" is dismissed
            pumpMessages (20);
        }
    EXPECT_EQ (files.choosersOpened, 1) << "only the confirmed preset name went on to the file chooser";
    closeAllAlerts();
}

// A name typed into "Save Preset" is a file name in the Presets folder: "q/w" makes no folder, "/x" and "../y" do not
// move the chooser out of the folder, a name too long for the file system is cut to fit, and a name of dots or blanks
// alone is refused with a box that says why. Typed as a musician types, after the header's Save button; the chooser's
// Return takes the file it proposes.
TEST (DialogsInTheWindow, APresetNameStaysAFileName)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& screen = shown.screen;

    const auto longName = juce::String::repeatedString ("n", 300);
    const auto longestBase = FileNameLimit::longestIn (files.presets) - juce::String (".vlmp").length();
    struct Case
    {
        juce::String typed;
        juce::String proposed; // "" when the name is refused
    };
    const Case cases[] = {
        {"q/w", "q-w.vlmp"}, {"/x", "x.vlmp"}, {"../y", "y.vlmp"},
        {"...", ""},         {" ", ""},        {longName, longName.substring (0, longestBase) + ".vlmp"},
    };
    for (const auto& c : cases)
    {
        const auto where = c.typed.substring (0, 12);
        const int choosersBefore = files.choosersOpened;
        files.processor().presetName = "Init";
        clickOnScreen (screen.window(), editor.presetHeader.saveButton.getScreenBounds().getCentre());
        ASSERT_TRUE (pumpMessagesUntil ([] { return openAlerts().size() == 1; })) << where;
        pumpMessages (40); // as in the test above: keys sent the instant the field takes the focus may be lost
        ASSERT_TRUE (pumpMessagesUntil ([] { return focusedFieldOfTheOpenBox() != nullptr; })) << where;
        typeOnFocused (c.typed);
        EXPECT_EQ (focusedFieldOfTheOpenBox()->getText(), c.typed);
        pressKeyOnFocused (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (40);

        if (c.proposed.isEmpty())
        {
            EXPECT_EQ (files.choosersOpened, choosersBefore) << where << ": no chooser";
            EXPECT_EQ (onlyAlert(), "Invalid Preset Name|A preset name needs more than dots, blanks and slashes.")
                << where;
            ASSERT_EQ (openAlerts().size(), 1u);
            saveScreenshot (
                renderScreenArea (editor.getScreenBounds().getUnion (openAlerts().front()->getScreenBounds())),
                "dialogs/invalid-preset-name.png");
            EXPECT_EQ (files.processor().presetName, "Init") << "the refused name is not taken";
            answerAlert ("OK");
            ASSERT_EQ (onlyAlert(), "Save Preset|Enter a name for this preset:") << where << ": the box comes back";
            answerAlert ("Cancel");
            continue;
        }
        ASSERT_EQ (files.choosersOpened, choosersBefore + 1) << where;
        const auto proposed = files.presets.getChildFile (c.proposed);
        EXPECT_EQ (files.lastRequest.initialFileOrFolder.getFullPathName(), proposed.getFullPathName())
            << where << ": where the chooser opens";
        files.choose (files.lastRequest.initialFileOrFolder);
        pumpMessages (20);
        EXPECT_TRUE (proposed.existsAsFile()) << where;
        EXPECT_EQ (files.processor().presetName, proposed.getFileNameWithoutExtension());
        EXPECT_EQ (editor.presetHeader.presetBrowser.getCurrentFile(), proposed) << where;
        EXPECT_EQ (onlyAlert(), "") << where;
    }

    juce::StringArray written;
    for (const auto& entry :
         juce::RangedDirectoryIterator (files.presets, true, "*", juce::File::findFilesAndDirectories))
        written.add (entry.getFile().getRelativePathFrom (files.presets));
    written.sort (false);
    EXPECT_EQ (written.joinIntoString (","), longName.substring (0, longestBase) + ".vlmp,q-w.vlmp,x.vlmp,y.vlmp")
        << "no folder, no hidden file";
    EXPECT_FALSE (files.presets.getParentDirectory().getChildFile ("y.vlmp").exists());
    closeAllAlerts();
}

// The name typed into "Save Preset" only proposes the file: after a cancelled chooser the preset has no name yet, and
// the next Save asks for one again.
TEST (DialogsInTheWindow, ACancelledChooserLeavesNoTypedName)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& screen = shown.screen;
    files.processor().presetName = "Init";

    clickOnScreen (screen.window(), editor.presetHeader.saveButton.getScreenBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return focusedFieldOfTheOpenBox() != nullptr; }));
    pumpMessages (40);
    typeOnFocused ("Typed");
    pressKeyOnFocused (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (40);
    ASSERT_EQ (files.choosersOpened, 1);
    EXPECT_EQ (files.lastRequest.initialFileOrFolder, files.presets.getChildFile ("Typed.vlmp"));
    files.choose ({});
    pumpMessages (20);
    EXPECT_EQ (files.processor().presetName, "Init");

    clickOnScreen (screen.window(), editor.presetHeader.saveButton.getScreenBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return focusedFieldOfTheOpenBox() != nullptr; }))
        << "the name box, not the chooser";
    EXPECT_EQ (focusedFieldOfTheOpenBox()->getText(), "Init");
    EXPECT_EQ (files.choosersOpened, 1);
    closeAllAlerts();
}

// Where the system offers no file dialog, the framework's own one saves: Escape cancels it from its name field as
// from anywhere else in it, and nothing is written. Opened from the header's Save and the StepFX page's Save Pattern.
TEST (DialogsInTheWindow, EscapeInTheSaveChoosersNameFieldCancelsIt)
{
    FileActionsRig files;
    auto& editor = files.editor();
    editor.launchFileChooser = makeNativeFileChooserLauncher (editor.fileChooser);
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    pumpMessages (30);
    files.processor().presetName = "Named"; // straight to the chooser

    const auto openChooser = []
    {
        return dynamic_cast<juce::FileChooserDialogBox*> (findOnDesktop (
            [] (juce::Component& c) { return dynamic_cast<juce::FileChooserDialogBox*> (&c) != nullptr; }));
    };
    for (auto* save : {static_cast<juce::Component*> (&editor.presetHeader.saveButton),
                       static_cast<juce::Component*> (&editor.stepEffects.getSavePatternButton())})
    {
        clickOnScreen (screen.window(), save->getScreenBounds().getCentre());
        if (!pumpMessagesUntil ([&] { return openChooser() != nullptr; }, 2000))
            GTEST_SKIP() << "the system's own file dialog is in use";
        auto* dialog = openChooser();
        const auto title = dialog->getName();
        auto* nameField = dynamic_cast<juce::TextEditor*> (
            findComponent (*dialog, [] (juce::Component& c) { return dynamic_cast<juce::TextEditor*> (&c); }));
        ASSERT_NE (nameField, nullptr) << title;
        clickOnScreen (*dialog, nameField->getScreenBounds().getCentre());
        ASSERT_TRUE (pumpMessagesUntil ([nameField] { return nameField->hasKeyboardFocus (false); })) << title;

        pressKeyOnFocused (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return openChooser() == nullptr; }, 1000)) << title << " stays open";
        if (auto* left = openChooser())
            left->exitModalState (0);
        pumpMessages (40);
    }
    EXPECT_EQ (files.presets.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (files.patterns.getNumberOfChildFiles (juce::File::findFiles), 0);
}

// A name refused because it makes no file name comes back where it was typed once the box that says why is read: the
// name box of "Save Preset" and "Rename Pattern" holding the typed text, the chooser of "Save Preset" and of "Save
// Pattern" proposing the typed name. Nothing is written and the pattern keeps its name.
TEST (DialogsInTheWindow, ARefusedNameComesBackWhereItWasTyped)
{
    SaveOnScreen shown;
    auto& files = shown.files;
    auto& editor = shown.editor;
    auto& xy = editor.xyLoader;
    constexpr int renameItem = 6;
    const auto click = [&] (juce::Component& component)
    {
        inAMessage ([&] { clickOnScreen (shown.screen.window(), component.getScreenBounds().getCentre()); });
        pumpMessages (40);
    };

    struct Case
    {
        const char* where;
        std::function<void()> open;
        bool typedInABox; // else answered in the chooser
        juce::File folder;
        const char* refusal;
    };
    const Case cases[] = {
        {"Save Preset's name box",
         [&]
         {
             files.processor().presetName = "Init";
             click (editor.presetHeader.saveButton);
         },
         true, files.presets, "Invalid Preset Name|A preset name needs more than dots, blanks and slashes."},
        {"Rename Pattern",
         [&]
         {
             xy.menuPresenter = [] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> answer)
             { answer (renameItem); };
             inAMessage (
                 [&]
                 {
                     SyntheticMouse mouse (xy);
                     mouse.press (xy.blockToRect (xy.blocks[0]).getCentre(), rightButton());
                     mouse.releaseHere();
                 });
             xy.menuPresenter = nullptr;
         },
         true, files.patterns, "Invalid Pattern Name|A pattern name needs more than dots, blanks and slashes."},
        {"Save Preset's chooser",
         [&]
         {
             files.processor().presetName = "Named";
             click (editor.presetHeader.saveButton);
         },
         false, files.presets, "Invalid Preset Name|A preset name needs more than dots, blanks and slashes."},
        {"Save Pattern's chooser", [&] { click (editor.stepEffects.getSavePatternButton()); }, false, files.patterns,
         "Invalid Pattern Name|A pattern name needs more than dots, blanks and slashes."},
    };
    const auto patternName = xy.blocks[0].name;
    for (const auto& c : cases)
    {
        const int choosersBefore = files.choosersOpened;
        c.open();
        if (c.typedInABox)
        {
            ASSERT_TRUE (pumpMessagesUntil ([] { return focusedFieldOfTheOpenBox() != nullptr; })) << c.where;
            pumpMessages (40);
            typeOnFocused ("...");
            inAMessage ([] { pressKeyOnFocused (juce::KeyPress (juce::KeyPress::returnKey)); });
        }
        else
        {
            ASSERT_EQ (files.choosersOpened, choosersBefore + 1) << c.where;
            inAMessage ([&] { files.choose (c.folder.getChildFile ("...")); });
        }
        EXPECT_EQ (onlyAlert(), c.refusal) << c.where;
        inAMessage ([] { answerAlert ("OK"); });

        if (c.typedInABox)
        {
            ASSERT_TRUE (pumpMessagesUntil ([] { return focusedFieldOfTheOpenBox() != nullptr; }))
                << c.where << ": the box comes back";
            EXPECT_EQ (focusedFieldOfTheOpenBox()->getText(), "...") << c.where;
            inAMessage ([] { pressKeyOnFocused (juce::KeyPress (juce::KeyPress::escapeKey)); });
            pumpMessages (40);
            EXPECT_EQ (files.choosersOpened, choosersBefore) << c.where;
        }
        else
        {
            ASSERT_EQ (files.choosersOpened, choosersBefore + 2) << c.where << ": the chooser comes back";
            EXPECT_EQ (files.lastRequest.initialFileOrFolder, c.folder.getChildFile ("...")) << c.where;
            files.choose ({});
        }
        EXPECT_EQ (onlyAlert(), "") << c.where;
    }
    EXPECT_EQ (xy.blocks[0].name, patternName);
    EXPECT_EQ (files.presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (files.patterns.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
