#include "editor/FileActionsRig.h"
#include "persistence/FileNameLimit.h"
#include "persistence/FileText.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
int firstRowSemitones (const PatternState& state)
{
    return state.intervalPattern.rows.empty() ? -1 : state.intervalPattern.rows.front().semitones;
}
} // namespace

// The name a loaded pattern takes: the file's when the stored one is empty, "Init", or (up to version 3) an automatic
// "New Pattern " and digits; otherwise its own.
TEST (PatternFileLoad, NameComesFromTheFileOnlyForPlaceholderNames)
{
    FileActionsRig files;
    struct Case
    {
        int version;
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {3, "New Pattern 12", "Base"},
        {4, "New Pattern 12", "New Pattern 12"},
        {3, "New Pattern ", "New Pattern "},
        {3, "New Pattern 1a", "New Pattern 1a"},
        {3, "Init", "Base"},
        {4, "Init", "Base"},
        {4, "", "Base"},
        {4, "Mine", "Mine"},
    };
    for (const auto& c : cases)
    {
        auto tree = makePatternTree (c.stored);
        tree.setProperty (PatternSerializer::ID::version, c.version, nullptr);
        const auto file = writePatternFile (files.patterns.getChildFile ("Base.vlm"), tree);
        inAMessage ([&] { files.editor().loadPatternFromFile (file); });
        EXPECT_EQ (files.processor().currentPatternName, c.expected)
            << "version " << c.version << " '" << c.stored << "'";
        EXPECT_EQ (files.block (0).name, juce::String (c.expected).trim()) << "the XY Loader keeps block names trimmed";
    }
    EXPECT_EQ (files.processor().currentPatternUuid, "uuid-of-Mine") << "a load keeps the stored uuid";
    EXPECT_EQ (onlyAlert(), "");
}

// Files below the Patterns folder load at any depth, with their pattern, comment and file; files elsewhere and files
// that are no pattern are refused with a box, and the block keeps what it had.
TEST (PatternFileLoad, FolderRuleAndInvalidFiles)
{
    FileActionsRig files;
    auto& editor = files.editor();
    const auto nested =
        writePatternFile (files.patterns.getChildFile ("Deep/Er/Nested.vlm"), makePatternTree ("Nested"));
    inAMessage ([&] { editor.loadPatternFromFile (nested); });
    EXPECT_EQ (firstRowSemitones (files.block (0)), 7);
    EXPECT_EQ (files.processor().currentPatternName, "Nested");
    EXPECT_EQ (files.block (0).userComment, "note Nested");
    EXPECT_EQ (editor.userComments.getCommentText(), "note Nested");
    EXPECT_EQ (files.block (0).patchFile, nested.getFullPathName());
    EXPECT_EQ (editor.xyLoader.blocks.front().patternFile, nested);
    EXPECT_EQ (editor.wiring.loadedPatternBlockIds.count (files.block (0).blockId), 1u);
    EXPECT_EQ (onlyAlert(), "");
    const auto before = files.block (0);

    editor.loadPatternFromFile (writePatternFile (files.outside.getChildFile ("Out.vlm"), makePatternTree ("Out")));
    EXPECT_EQ (onlyAlert(), "Load Failed|Pattern files must be loaded from the configured Patterns folder.");
    answerAlert ("OK");

    for (const char* text : {"<Preset version=\"13\"/>", "not xml at all \x01\x02", ""})
    {
        const auto bad = files.patterns.getChildFile ("Bad.vlm");
        bad.replaceWithText (text);
        editor.loadPatternFromFile (bad);
        EXPECT_EQ (onlyAlert(), "Load Failed|The selected file does not appear to be a valid Velmo pattern (.vlm).")
            << text;
        answerAlert ("OK");
    }
    editor.loadPatternFromFile (files.patterns.getChildFile ("Missing.vlm"));
    EXPECT_EQ (onlyAlert(), "") << "a missing file says nothing";
    EXPECT_TRUE (files.block (0) == before);
    EXPECT_EQ (files.processor().currentPatternName, "Nested");

    // Picked from the StepFX page's pattern list, a file that does not load leaves the list naming the pattern held.
    auto& browser = editor.stepEffects.getPatternBrowser();
    editor.stepEffects.refreshPatternList();
    ASSERT_EQ (browser.getCurrentFile(), nested);
    const auto shown = browser.getButton().getButtonText();
    browser.selectFile (files.patterns.getChildFile ("Bad.vlm"), juce::sendNotification);
    EXPECT_EQ (onlyAlert(), "Load Failed|The selected file does not appear to be a valid Velmo pattern (.vlm).");
    answerAlert ("OK");
    EXPECT_EQ (browser.getCurrentFile(), nested);
    EXPECT_EQ (browser.getButton().getButtonText(), shown);
}

// The chooser starts in the Patterns folder and what it returns loads like a file from the browser.
TEST (PatternFileLoad, ChooserLoadsTheChosenFile)
{
    FileActionsRig files;
    files.answer = writePatternFile (files.patterns.getChildFile ("Chosen.vlm"), makePatternTree ("Chosen"));
    files.editor().stepEffects.onLoadPatternRequested();
    EXPECT_EQ (files.lastRequest.title, "Load Pattern");
    EXPECT_EQ (files.lastRequest.initialFileOrFolder, files.patterns);
    EXPECT_EQ (files.lastRequest.filter, "*.vlm");
    EXPECT_FALSE (files.lastRequest.save);
    EXPECT_EQ (files.processor().currentPatternName, "Chosen");
}

// A file without layers gets four copies of its main settings; the layer shown is the cue bank's, clamped to A..D.
TEST (PatternFileLoad, LayersAndTheCueBanksLayer)
{
    FileActionsRig files;
    const auto flatFile =
        writePatternFile (files.patterns.getChildFile ("Flat.vlm"), makePatternTree ("Flat", 0, false));
    inAMessage ([&] { files.editor().loadPatternFromFile (flatFile); });
    const auto& flat = files.block (0);
    EXPECT_TRUE (flat.stepFxBankSequenceLayersInitialised);
    for (const auto& layer : flat.bankSequenceLayers)
        EXPECT_EQ (layer.midiSemitoneShift, 5);

    for (auto [cueBank, layer] : {std::pair{7, 3}, std::pair{-1, 0}, std::pair{2, 2}})
    {
        const auto cueFile =
            writePatternFile (files.patterns.getChildFile ("Cue.vlm"), makePatternTree ("Cue", cueBank));
        inAMessage ([&] { files.editor().loadPatternFromFile (cueFile); });
        EXPECT_EQ (files.editor().visibleStepFxBankSequenceLayer, layer) << cueBank;
        EXPECT_EQ (files.block (0).sequenceSettings.midiSemitoneShift, layer + 1) << cueBank;
    }
}

// Saving gives the pattern a uuid and the file's name, adds the extension and writes a file that reads back whole.
TEST (PatternFileSave, WritesTheFocusedPatternUnderTheChosenName)
{
    FileActionsRig files;
    auto& editor = files.editor();
    const auto patternFile = writePatternFile (files.patterns.getChildFile ("Src.vlm"), makePatternTree ("Src"));
    inAMessage ([&] { editor.loadPatternFromFile (patternFile); });
    inAMessage ([&] { files.processor().setBlockPatternIdentity (0, "Src", {}); });

    files.answer = files.patterns.getChildFile ("Foo");
    inAMessage ([&] { editor.stepEffects.onSavePatternRequested(); });
    EXPECT_EQ (files.lastRequest.title, "Save Pattern");
    EXPECT_EQ (files.lastRequest.initialFileOrFolder, files.patterns.getChildFile ("Src.vlm"));
    EXPECT_TRUE (files.lastRequest.save);

    const auto written = files.patterns.getChildFile ("Foo.vlm");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (files.patterns.getChildFile ("Foo").exists());
    EXPECT_EQ (onlyAlert(), "");
    EXPECT_EQ (files.processor().currentPatternName, "Foo");
    const auto uuid = files.processor().currentPatternUuid;
    EXPECT_TRUE (juce::Uuid (uuid).toString() == uuid && uuid.isNotEmpty());
    EXPECT_EQ (files.block (0).patchFile, written.getFullPathName());
    EXPECT_EQ (editor.xyLoader.blocks.front().name, "Foo");

    juce::MemoryBlock bytes;
    written.loadFileAsData (bytes);
    const auto raw = bytes.toString();
    EXPECT_TRUE (raw.contains ("\r\n"));
    EXPECT_FALSE (raw.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_NE ((juce::uint8) raw[0], 0xef) << "no byte-order mark";

    juce::String text;
    ASSERT_TRUE (FileText::read (written, text));
    auto reread = std::make_unique<PatternState>();
    juce::String name, readUuid, comment;
    ASSERT_TRUE (PatternSerializer::loadPattern (PatternSerializer::patternFromXml (text), reread->intervalPattern,
                                                 reread->stepFx, reread->sequenceSettings, &name, &readUuid, &comment,
                                                 &reread->bankSequenceLayers));
    const auto& saved = files.block (0);
    EXPECT_EQ (name, "Foo");
    EXPECT_EQ (readUuid, uuid);
    EXPECT_EQ (comment, "note Src");
    EXPECT_TRUE (reread->intervalPattern == saved.intervalPattern);
    EXPECT_TRUE (reread->stepFx == saved.stepFx);
    EXPECT_TRUE (reread->sequenceSettings == saved.sequenceSettings);
    EXPECT_TRUE (reread->bankSequenceLayers == saved.bankSequenceLayers);
}

// A file chosen elsewhere is written into the Patterns folder; a file there of that name is replaced only after
// "Replace", and a cancelled chooser writes nothing.
TEST (PatternFileSave, OutsideChoicesLandInThePatternsFolderAndAskBeforeReplacing)
{
    FileActionsRig files;
    auto& editor = files.editor();
    files.answer = files.outside.getChildFile ("Away.vlm");
    inAMessage ([&] { editor.savePatternToFile(); });
    EXPECT_TRUE (files.patterns.getChildFile ("Away.vlm").existsAsFile());
    EXPECT_EQ (files.outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (onlyAlert(), "");

    const auto existing = files.patterns.getChildFile ("Away.vlm");
    existing.replaceWithText ("keep me");
    inAMessage ([&] { files.processor().setBlockPatternIdentity (0, "Other", files.processor().currentPatternUuid); });
    inAMessage ([&] { editor.savePatternToFile(); });
    EXPECT_EQ (onlyAlert(), "Replace Pattern|A file named Away.vlm already exists in the Patterns folder. Replace it?");
    EXPECT_EQ (alertButtons (*openAlerts().front()), (juce::StringArray{"Replace", "Cancel"}));
    answerAlert ("Cancel");
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (files.processor().currentPatternName, "Other");

    files.answer = files.outside.getChildFile ("Away"); // the extension is added, and the same file is meant
    inAMessage ([&] { editor.savePatternToFile(); });
    answerAlert ("Replace");
    EXPECT_TRUE (existing.loadFileAsString().contains ("<Patch"));
    EXPECT_EQ (files.processor().currentPatternName, "Away");

    const int before = files.patterns.getNumberOfChildFiles (juce::File::findFiles);
    files.answer = juce::File();
    inAMessage ([&] { editor.savePatternToFile(); });
    EXPECT_EQ (files.patterns.getNumberOfChildFiles (juce::File::findFiles), before);
    EXPECT_EQ (files.processor().currentPatternName, "Away");
}

// A write that fails says so, and the pattern keeps its name and its file. (A folder in the file's place makes the
// write fail even for a user whom no permission stops.)
TEST (PatternFileSave, AFailedWriteIsReportedAndRenamesNothing)
{
    FileActionsRig files;
    inAMessage ([&] { files.processor().setBlockPatternIdentity (0, "Kept", {}); });
    files.answer = files.patterns.getChildFile ("New.vlm");
    files.answer.createDirectory();
    inAMessage ([&] { files.editor().savePatternToFile(); });
    EXPECT_EQ (onlyAlert(), "Save Failed|Could not write pattern file:\n" + files.answer.getFullPathName());
    EXPECT_TRUE (files.answer.isDirectory());
    EXPECT_EQ (files.processor().currentPatternName, "Kept");
    EXPECT_TRUE (files.block (0).patchFile.isEmpty());
}

// A pattern renamed in the XY Loader proposes its name as one file in the Patterns folder: a "/" makes no folder, a
// leading "../" is no folder above, and a name too long for the file system is cut.
TEST (PatternFileSave, ARenamedPatternProposesOneFileName)
{
    FileActionsRig files;
    auto& editor = files.editor();
    auto& xy = editor.xyLoader;
    juce::String typed;
    xy.renamePresenter = [&typed] (const XYLoader::RenameRequest&, std::function<void (int, juce::String)> answer)
    { answer (1, typed); };

    const auto longName = juce::String::repeatedString ("p", 300);
    const auto fitting = longName.substring (0, FileNameLimit::longestIn (files.patterns) - 4) + ".vlm";
    struct Case
    {
        juce::String name;
        juce::String proposed;
    };
    for (const auto& c : {Case{"a/b", "a-b.vlm"}, Case{"../up", "up.vlm"}, Case{longName, fitting}})
    {
        typed = c.name;
        inAMessage ([&] { xy.showRenameDialog (0); });
        ASSERT_EQ (files.processor().currentPatternName, c.name) << "the block keeps the name as typed";
        files.answer = files.patterns.getChildFile (c.proposed); // Return in the chooser takes what it proposes
        inAMessage ([&] { editor.savePatternToFile(); });
        EXPECT_EQ (files.lastRequest.initialFileOrFolder, files.patterns.getChildFile (c.proposed)) << c.name;
        EXPECT_TRUE (files.patterns.getChildFile (c.proposed).existsAsFile()) << c.name;
    }
    EXPECT_EQ (files.patterns.getNumberOfChildFiles (juce::File::findDirectories), 0) << "no folder was made";
    EXPECT_EQ (onlyAlert(), "");
}

// A name typed into the chooser itself follows the same rule: one of blanks is refused with a box that says why, and
// nothing is written.
TEST (PatternFileSave, AChosenNameOfBlanksIsRefused)
{
    FileActionsRig files;
    inAMessage ([&] { files.processor().setBlockPatternIdentity (0, "Kept", {}); });
    files.answer = files.patterns.getChildFile (" ");
    inAMessage ([&] { files.editor().savePatternToFile(); });
    EXPECT_EQ (onlyAlert(), "Invalid Pattern Name|A pattern name needs more than dots, blanks and slashes.");
    EXPECT_EQ (files.patterns.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (files.processor().currentPatternName, "Kept");
    files.answer = juce::File(); // the chooser that comes back is cancelled
    answerAlert ("OK");
    EXPECT_EQ (files.choosersOpened, 2);
}

// The window stays usable while the chooser is open: when the focus moved meanwhile, the file is still written, but
// neither block takes its name or the file.
TEST (PatternFileSave, FocusMovedWhileTheChooserWasOpen)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    files.holdChooser = true;
    inAMessage ([&] { files.editor().savePatternToFile(); });
    inAMessage ([&] { files.editor().copyBlockToClipboard (1); }); // moves the focus to B
    ASSERT_EQ (files.processor().focusedBlockIndex, 1);

    files.choose (files.patterns.getChildFile ("Saved.vlm"));
    EXPECT_TRUE (files.patterns.getChildFile ("Saved.vlm").existsAsFile());
    EXPECT_EQ (files.block (0).name, "A");
    EXPECT_EQ (files.block (1).name, "B");
    EXPECT_EQ (files.processor().currentPatternName, "B");
    EXPECT_TRUE (files.block (0).patchFile.isEmpty());
    EXPECT_TRUE (files.block (1).patchFile.isEmpty());
}

// Copying names an unnamed pattern after its place; every paste gives the target the copied pattern and comment
// under "Copy of ...", with its own id and range, no uuid and no file.
TEST (PatternClipboard, CopyAndPasteTwice)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    auto& editor = files.editor();
    const auto patternFile = writePatternFile (files.patterns.getChildFile ("P.vlm"), makePatternTree ("P"));
    inAMessage ([&] { editor.loadPatternFromFile (patternFile); });
    inAMessage ([&] { files.processor().setBlockPatternIdentity (0, "P", "some-uuid"); });
    inAMessage ([&] { files.processor().setBlockPatternIdentity (2, "", ""); });

    inAMessage ([&] { editor.copyBlockToClipboard (2); });
    EXPECT_EQ (editor.copiedPattern.name, "Pattern 3");
    inAMessage ([&] { editor.copyBlockToClipboard (0); });
    EXPECT_EQ (editor.copiedPattern.name, "P");
    inAMessage ([&] { files.processor().setBlockPatternIdentity (0, "", "some-uuid"); });
    inAMessage ([&] { editor.copyBlockToClipboard (0); });
    EXPECT_EQ (editor.copiedPattern.name, "Pattern 1");

    const auto ids = std::pair{files.block (1).blockId, files.block (2).blockId};
    inAMessage ([&] { editor.pasteClipboardToBlock (1); });
    inAMessage ([&] { editor.pasteClipboardToBlock (2); });
    EXPECT_EQ (files.processor().focusedBlockIndex, 2);
    for (int index : {1, 2})
    {
        const auto& pasted = files.block (index);
        EXPECT_EQ (pasted.name, "Copy of Pattern 1");
        EXPECT_TRUE (pasted.uuid.isEmpty());
        EXPECT_TRUE (pasted.patchFile.isEmpty());
        EXPECT_EQ (pasted.userComment, "note P");
        EXPECT_EQ (firstRowSemitones (pasted), 7);
        EXPECT_EQ (editor.wiring.loadedPatternBlockIds.count (pasted.blockId), 0u);
    }
    EXPECT_TRUE (files.block (1).intervalPattern == files.block (2).intervalPattern);
    EXPECT_TRUE (files.block (1).stepFx == files.block (2).stepFx);
    EXPECT_TRUE (files.block (1).bankSequenceLayers == files.block (2).bankSequenceLayers);
    EXPECT_EQ (ids, (std::pair{files.block (1).blockId, files.block (2).blockId}));
    EXPECT_EQ (files.block (1).noteMin, 51);
    EXPECT_EQ (files.block (2).noteMin, 81);
    EXPECT_EQ (files.block (0).uuid, "some-uuid") << "the source keeps its identity";
}

TEST (PatternClipboard, PasteBeforeAnyCopyOnlyExplains)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    const auto before = files.block (1);
    files.editor().pasteClipboardToBlock (1);
    EXPECT_EQ (onlyAlert(),
               "Paste Pattern|Copy a pattern first, then right-click another pattern and choose Paste Pattern.");
    EXPECT_EQ (openAlerts().front()->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (files.block (1) == before);
    EXPECT_EQ (files.processor().focusedBlockIndex, 0);
}

// Reset asks first and acts only on "Reset", while the block and the window still exist.
TEST (PatternClipboard, ResetAsksAndActsOnlyOnReset)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    auto& editor = files.editor();
    inAMessage ([&] { editor.copyBlockToClipboard (0); });
    inAMessage ([&] { editor.pasteClipboardToBlock (1); });
    const auto patternFile = writePatternFile (files.patterns.getChildFile ("R.vlm"), makePatternTree ("R"));
    inAMessage ([&] { editor.loadPatternFromFile (patternFile); });
    ASSERT_EQ (firstRowSemitones (files.block (1)), 7);

    editor.resetBlockFromXYMenu (1);
    EXPECT_EQ (onlyAlert(), "Reset Pattern|Reset this pattern to Init? This cannot be undone.");
    EXPECT_EQ (alertButtons (*openAlerts().front()), (juce::StringArray{"Reset", "Cancel"}));
    answerAlert ("Cancel");
    EXPECT_EQ (firstRowSemitones (files.block (1)), 7);

    editor.resetBlockFromXYMenu (1);
    answerAlert ("Reset");
    const auto& reset = files.block (1);
    EXPECT_EQ (reset.name, "Init");
    EXPECT_TRUE (reset.uuid.isEmpty());
    EXPECT_TRUE (reset.patchFile.isEmpty());
    EXPECT_TRUE (reset.userComment.isEmpty());
    EXPECT_NE (firstRowSemitones (reset), 7);
    EXPECT_EQ (reset.noteMin, 51) << "the block keeps its place";
    EXPECT_EQ (editor.wiring.loadedPatternBlockIds.count (reset.blockId), 0u);

    // A block that went, or a window that closed, while the box was open.
    inAMessage ([&] { editor.loadPatternFromFile (files.patterns.getChildFile ("R.vlm")); });
    editor.resetBlockFromXYMenu (2);
    inAMessage ([&] { files.processor().removeBlock (2); });
    answerAlert ("Reset");
    EXPECT_EQ (firstRowSemitones (files.block (1)), 7);
    editor.resetBlockFromXYMenu (1);
    files.rig.editor.reset();
    answerAlert ("Reset");
    EXPECT_EQ (firstRowSemitones (files.block (1)), 7);
}
