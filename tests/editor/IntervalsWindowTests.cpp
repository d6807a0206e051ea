/*
 * Tests the Intervals page in a real editor window, checking the stored pattern, the sound and
 * what a click can reach. The first two tests drive one block through an offline host: they change
 * its interval rows, render audio blocks and compare the pitch classes of the note-ons, then save
 * the processor's state. The last test builds a two-block preset, turns one block Void through a
 * scripted menu, and checks that the rows come back for each way of moving the focus. Edits to the
 * page need messages pumped before their result is read.
 */
#include "editor/FileActionsRig.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include "model/PositiveModulo.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace velmo::test;

namespace
{
// A plug-in window over the Init block, with host notes played through the offline host and the window's compiles
// counted.
struct IntervalsWindow
{
    BlockEngine& block() { return rig.host.block (0); }
    IntervalInputComponent& page() { return rig.editor->intervalInput; }

    // Call this before any edit that should be counted. The handler is wrapped after the rig has
    // opened, so one installed during opening is still forwarded to. It captures this, so the
    // object must stay where it is afterwards.
    void open()
    {
        rig.open();
        auto forward = rig.processor().onPatternCompiled;
        rig.processor().onPatternCompiled = [this, forward] (int index, const CompiledPattern& compiled)
        {
            ++compiles;
            if (forward)
                forward (index, compiled);
        };
    }

    // The pitch classes of the notes the pattern plays over the next blocks.
    std::set<int> playedPitchClasses (int blocks)
    {
        // Events pile up over the host's life, so only those past this index belong to the blocks
        // rendered here.
        const size_t from = rig.host.events().size();
        rig.host.renderBlocks (blocks);
        std::set<int> classes;
        const auto& events = rig.host.events();
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].kind == HostEvent::Kind::noteOn)
                classes.insert (pitchClassOf (events[i].data1));
        return classes;
    }

    // No note-off follows, so the note stays held and a later render or pattern edit still has it
    // to play from.
    void play (int note) { rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)); }

    EditorRig rig;
    int compiles = 0;
};

// Keeps row order and drops the other row fields, so a test can compare the intervals alone.
std::vector<int> semitonesOf (const IntervalPattern& pattern)
{
    std::vector<int> out;
    for (const auto& row : pattern.rows)
        out.push_back (row.semitones);
    return out;
}
} // namespace

TEST (IntervalsInTheWindow, OpeningTheWindowLeavesAStoredPatternAndItsSoundAlone)
{
    auto storeOddPattern = [] (IntervalsWindow& w)
    {
        // Written straight into the block's state, past the page's own controls, so values the
        // page cannot show do get stored.
        auto& stored = w.block().state.intervalPattern;
        stored.rows.assign (2, IntervalPatternRow{});
        stored.rows[0].semitones = 40; // the page shows it as 36
        stored.rows[0].stackBankA = 9; // and this as no stack
        stored.rows[1].semitones = -13;
        // Returns a copy, not a reference, so the caller's "before" stays put if the window alters
        // the block.
        return stored;
    };

    // The baseline: the same pattern and note with no window ever opened.
    IntervalsWindow closed;
    storeOddPattern (closed);
    closed.play (60);
    const auto unheard = closed.playedPitchClasses (400);

    IntervalsWindow window;
    const auto before = storeOddPattern (window);
    window.open();
    pumpMessages (60);
    EXPECT_EQ (window.block().state.intervalPattern, before);
    EXPECT_EQ (window.page().getIntervalCount(), 2);

    juce::MemoryBlock saved;
    window.rig.processor().getStateInformation (saved);
    EXPECT_EQ (window.block().state.intervalPattern, before) << "saving commits the pages";

    // The same note and block count as the baseline, or the two sets could differ for reasons
    // other than the window. From 60, a rise of 40 gives 100, pitch class 4, while 36 gives 96,
    // which is C again.
    window.play (60);
    EXPECT_EQ (window.playedPitchClasses (400), unheard);
    EXPECT_TRUE (unheard.count (4)) << "40 semitones sound as a third above, 36 would not";
    EXPECT_EQ (window.block().state.intervalPattern, before);
}

TEST (IntervalsInTheWindow, ARowAddedByHandPlaysAtTheNextPassAndIsSaved)
{
    IntervalsWindow window;
    window.open();
    pumpMessages (20);
    EXPECT_EQ (semitonesOf (window.block().state.intervalPattern), std::vector<int> ({1}));
    EXPECT_EQ (window.page().getRowLabels().size(), 2u) << "the Init row, m2 up";

    window.play (60);
    EXPECT_TRUE (window.playedPitchClasses (120).count (2)) << "m2 up climbs by semitones";

    // triggerClick only posts the click, so messages must be pumped before the second row's box
    // exists to be used. Rows are numbered from 1 here.
    window.page().getAddButton().triggerClick();
    pumpMessages (10);
    inAMessage ([&] { window.page().getIntervalBox (2).setSelectedId (7, juce::sendNotificationSync); });
    EXPECT_EQ (semitonesOf (window.block().state.intervalPattern), std::vector<int> ({1, 7}));
    EXPECT_GE (window.compiles, 2) << "each edit recompiles the block";

    // m2 then P5: C, C#, G#, A, E, F.
    window.playedPitchClasses (60);
    // The 60 blocks before this are discarded, as they may still hold notes of the one-row
    // pattern. One pass climbs 1 + 7 = 8 semitones, so after three passes it has risen 24 and is
    // back on C, having touched just these six classes.
    EXPECT_EQ (window.playedPitchClasses (400), (std::set<int>{0, 1, 8, 9, 4, 5}));

    juce::MemoryBlock saved;
    window.rig.processor().getStateInformation (saved);
    // A separate processor that knows only the saved bytes, so the rows can't come from the live
    // one.
    ProcessorHost restored (44100.0, 512, VelmoAudioProcessor::RunMode::plugin);
    restored.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_FALSE (restored.processor->blocks.empty());
    EXPECT_EQ (semitonesOf (restored.processor->blocks[0]->state.intervalPattern), std::vector<int> ({1, 7}));
}

namespace
{
// Blocks "A" over 21..50 with three interval rows and "B" over 51..108 with two, A focused, the Intervals view shown.
DeviceState twoBlocksWithRows()
{
    DeviceState state;
    state.name = "Rows";
    state.uuid = juce::Uuid().toString();
    const char* names[] = {"A", "B"};
    for (int i = 0; i < 2; ++i)
    {
        PatternState pattern;
        pattern.name = pattern.blockName = names[i];
        pattern.noteMin = i == 0 ? 21 : 51;
        pattern.noteMax = i == 0 ? 50 : 108;
        pattern.laneIndex = i;
        pattern.uuid = juce::Uuid().toString();
        // A gets rows of 2, 3 and 4 semitones, B gets 2 and 3. The differing counts let a check
        // tell whose rows are on the page.
        pattern.intervalPattern.rows.assign ((size_t) (3 - i), IntervalPatternRow{});
        for (size_t row = 0; row < pattern.intervalPattern.rows.size(); ++row)
            pattern.intervalPattern.rows[row].semitones = 2 + (int) row;
        pattern.resetStepFxBankSequenceLayersFromSequenceSettings();
        state.blocks.push_back (pattern);
    }
    return state;
}

// How far the Intervals page shows the focused block's rows: empty when a click reaches each row's interval box and
// the "+".
std::string intervalsPageFault (VelmoAudioProcessorEditor& editor, int expectedRows)
{
    auto& page = editor.intervalInput;
    // Hit-tests the part's centre from the editor down, so a part that is covered or clipped there
    // fails even if it is visible. The hit may be a child, such as the label inside a combo box.
    const auto reached = [&editor] (juce::Component& part)
    {
        const auto area = editor.getLocalArea (&part, part.getLocalBounds());
        auto* hit = editor.getComponentAt (area.getCentre());
        return part.isShowing() && !area.isEmpty() && hit != nullptr && (hit == &part || part.isParentOf (hit));
    };
    // Faults are gathered instead of stopping at the first, so a failure reads like " no "+"; row
    // 3 out of reach;".
    std::string fault;
    if (page.getIntervalCount() != expectedRows)
        fault += " " + std::to_string (page.getIntervalCount()) + " rows, not " + std::to_string (expectedRows) + ";";
    if (!reached (page.getAddButton()))
        fault += " no \"+\";";
    for (int row = 1; row <= expectedRows; ++row)
        if (!reached (page.getIntervalBox (row)))
            fault += " row " + std::to_string (row) + " out of reach;";
    return fault;
}
} // namespace

// Block B is made Void from its menu, so its Void page shows; then a block with rows becomes focused in each way a
// musician has, and the Intervals page shows that block's rows at once, without a view tab clicked.
TEST (IntervalsInTheWindow, EveryWayOfFocusingABlockFromAVoidPageShowsItsRows)
{
    struct Way
    {
        const char* what;
        int rows; // of the block focused at the end
        std::function<void (FileActionsRig&, SyntheticMouse&, int& menuAnswer)> focus;
    };
    const auto menuOn = [] (FileActionsRig& files, SyntheticMouse& mouse, int& answer, int block, int item)
    {
        auto& xy = files.editor().xyLoader;
        // Set ahead of the click, since the menu presenter hands over whatever is stored when the
        // menu opens.
        answer = item;
        mouse.click (xy.blockToRect (xy.blocks[(size_t) block]).getCentre(), rightButton());
    };
    constexpr int copyItem = 1, renameItem = 6, deleteItem = 5, intervalsItem = 101;
    const std::vector<Way> ways{
        {"a click on A", 3,
         [] (FileActionsRig& files, SyntheticMouse& mouse, int&)
         {
             auto& xy = files.editor().xyLoader;
             mouse.click (xy.blockToRect (xy.blocks[0]).getCentre());
         }},
        {"Copy Pattern on A", 3, [&] (FileActionsRig& f, SyntheticMouse& m, int& a) { menuOn (f, m, a, 0, copyItem); }},
        {"Rename Pattern on A", 3,
         [&] (FileActionsRig& f, SyntheticMouse& m, int& a) { menuOn (f, m, a, 0, renameItem); }},
        {"Delete Pattern on A, then Ctrl+Z", 3,
         [&] (FileActionsRig& f, SyntheticMouse& m, int& a)
         {
             menuOn (f, m, a, 0, deleteItem);
             // A failed ASSERT leaves only this lambda; the loop still goes on to its own checks.
             ASSERT_EQ (f.editor().xyLoader.blocks.size(), 1u);
             const auto undo = characterKey ('z', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
             inAMessage ([&] { f.editor().xyLoader.keyPressed (undo); });
         }},
        {"a preset loaded", 3,
         [] (FileActionsRig& files, SyntheticMouse&, int&)
         { inAMessage ([&] { files.editor().applyLoadedPreset (twoBlocksWithRows()); }); }},
        {"Intervals on B's own menu", 2,
         [&] (FileActionsRig& f, SyntheticMouse& m, int& a) { menuOn (f, m, a, 1, intervalsItem); }},
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        // A fresh rig for each way, so no undo history, focus or renamed block carries over.
        FileActionsRig files;
        auto& editor = files.editor();
        auto& xy = editor.xyLoader;
        int menuAnswer = 0;
        // Stands in for the popup and answers at once. The exchange makes each answer good for one
        // menu: a further one gets 0, which JUCE uses for a dismissed menu.
        xy.menuPresenter = [&menuAnswer] (const juce::PopupMenu&, juce::Rectangle<int>,
                                          std::function<void (int)> answer) { answer (std::exchange (menuAnswer, 0)); };
        xy.renamePresenter = [] (const XYLoader::RenameRequest&, std::function<void (int, juce::String)> answer)
        { answer (1, "Renamed"); };
        OnScreen screen (editor, editor.getWidth(), editor.getHeight());
        inAMessage ([&] { editor.applyLoadedPreset (twoBlocksWithRows()); });
        editor.stepEffects.switchView (StepEffects::intervalsView);
        pumpMessages (10);
        SyntheticMouse mouse (xy);
        // Shows that the page passes the check to begin with, so a later fault comes from the Void
        // detour.
        ASSERT_EQ (intervalsPageFault (editor, 3), "") << "A's rows before";

        menuOn (files, mouse, menuAnswer, 1, 102); // Void
        pumpMessages (5);
        ASSERT_TRUE (editor.stepEffects.isVoidPatternMode());
        ASSERT_FALSE (editor.intervalInput.isShowing()) << "B's Void page";

        way.focus (files, mouse, menuAnswer);
        pumpMessages (10);
        ASSERT_FALSE (editor.stepEffects.isVoidPatternMode());
        EXPECT_EQ (intervalsPageFault (editor, way.rows), "");
        // EXPECT above does not stop the test, so a failing way is pictured too. The characters
        // replaced give names such as "Delete_Pattern_on_A__then_Ctrl_Z.png".
        saveScreenshot (editor, juce::String ("intervals-after-void/") +
                                    juce::String (way.what).replaceCharacters (" ,+'", "____") + ".png");
    }
}
