#include "editor/FileActionsRig.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Selecting a block that names a pattern file reads that file into the block the first time; afterwards, and whenever
// the file does not read as a pattern, the block's live model is shown as it is.

namespace
{
int firstRowSemitones (const PatternState& state)
{
    return state.intervalPattern.rows.empty() ? -1 : state.intervalPattern.rows.front().semitones;
}

void giveFile (FileActionsRig& files, int index, const juce::File& file)
{
    files.editor().xyLoader.blocks[(size_t) index].setPatternFile (file);
}
} // namespace

TEST (PatternFileOnSelection, TheFileIsReadOnceThenTheLiveModelIsShown)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    auto& editor = files.editor();
    const auto riff = writePatternFile (files.patterns.getChildFile ("Riff.vlm"), makePatternTree ("Riff"));
    giveFile (files, 1, riff);
    ASSERT_NE (firstRowSemitones (files.block (1)), 7);

    inAMessage ([&] { editor.xyLoader.selectBlock (1); });

    ASSERT_EQ (files.processor().focusedBlockIndex, 1);
    EXPECT_EQ (firstRowSemitones (files.block (1)), 7);
    EXPECT_EQ (files.block (1).sequenceSettings.midiSemitoneShift, 1) << "the cue bank A's layer is shown";
    EXPECT_EQ (files.block (1).userComment, "note Riff");
    EXPECT_EQ (editor.userComments.getCommentText(), "note Riff");
    EXPECT_EQ (files.processor().currentPatternName, "Riff");
    EXPECT_EQ (files.processor().currentPatternUuid, "uuid-of-Riff");
    EXPECT_EQ (files.block (1).patchFile, riff.getFullPathName());
    EXPECT_EQ (editor.stepEffects.getModel(), &files.block (1).stepFx);
    EXPECT_EQ (editor.wiring.loadedPatternBlockIds.count (files.block (1).blockId), 1u);
    EXPECT_EQ (files.block (0).userComment, "comment A") << "only the selected block reads the file";
    EXPECT_EQ (onlyAlert(), "");

    // The file changes on disk; coming back to the block keeps what it read (and any edits made since).
    writePatternFile (riff, makePatternTree ("Rewritten"));
    inAMessage ([&] { editor.xyLoader.selectBlock (0); });
    inAMessage ([&] { editor.xyLoader.selectBlock (1); });
    EXPECT_EQ (files.block (1).userComment, "note Riff");
    EXPECT_EQ (files.processor().currentPatternUuid, "uuid-of-Riff");
}

TEST (PatternFileOnSelection, AFileThatDoesNotReadLeavesTheLiveModel)
{
    FileActionsRig files;
    files.loadThreeBlocks();
    auto& editor = files.editor();
    // The pages write their own corrections into a block the first time they show it; that is not the file's doing.
    inAMessage ([&] { editor.xyLoader.selectBlock (1); });
    const auto path = files.patterns.getChildFile ("Broken.vlm");
    giveFile (files, 1, path);

    struct Case
    {
        const char* what;
        const char* text; // nullptr: no file at all
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"not XML", "not xml at all \x01\x02\xff"},
        {"a preset, not a pattern", "<Preset version=\"13\"/>"},
        {"cut off", "<Patch version=\"4\"><IntervalInput><Row semit"},
    };
    for (const auto& c : cases)
    {
        path.deleteFile();
        if (c.text != nullptr)
            path.replaceWithData (c.text, strlen (c.text));
        inAMessage ([&] { editor.xyLoader.selectBlock (0); });
        const auto before = files.block (1);

        inAMessage ([&] { editor.xyLoader.selectBlock (1); });

        ASSERT_EQ (files.processor().focusedBlockIndex, 1) << c.what;
        const auto& after = files.block (1);
        EXPECT_TRUE (after.intervalPattern == before.intervalPattern) << c.what;
        EXPECT_TRUE (after.stepFx == before.stepFx) << c.what;
        EXPECT_TRUE (after.sequenceSettings == before.sequenceSettings) << c.what;
        EXPECT_EQ (after.userComment, "comment B") << c.what;
        EXPECT_EQ (editor.stepEffects.getModel(), &after.stepFx) << c.what << ": the pages show the live block";
        EXPECT_EQ (editor.wiring.loadedPatternBlockIds.count (after.blockId), 0u)
            << c.what << ": a later selection tries the file again";
        EXPECT_EQ (onlyAlert(), "") << c.what << ": a selection raises no box";
    }

    // Once the file is mended, the next selection reads it.
    writePatternFile (path, makePatternTree ("Mended"));
    inAMessage ([&] { editor.xyLoader.selectBlock (0); });
    inAMessage ([&] { editor.xyLoader.selectBlock (1); });
    EXPECT_EQ (files.block (1).userComment, "note Mended");
}
