/*
 * Runs a real plug-in window against its processor and checks that the two keep in step. Notes go
 * in through the offline host, and the window takes over the steps, compiled patterns and flashes
 * that result when its timer work is run by hand. Edits go the other way, from the window's
 * handlers into the block's stored state and on to a compile. The tests also plant values directly
 * in the model or the window, so that what is seen afterwards shows which way a value travelled.
 * The usual order is to lay out blocks, open the window, play or edit, tick and compare.
 */
#include "support/gui/EditorRig.h"

#include "model/IdCounters.h"
#include "model/MidiCodes.h"
#include "support/IntervalRows.h"
#include "support/VirtualStepClock.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace velmo::test;

namespace
{
// A plug-in window over blocks laid out before it opened (so the arrangement knows them): the Init block over the
// whole keyboard plus the extra ranges given. Host notes are played through the offline host; the window's timer
// work is run by hand, as a tick would.
struct SyncRig
{
    // The Init block already holds index 0, so the extra ranges become blocks 1, 2 and so on in
    // the order given: {{60, 72}, {80, 90}} puts 60 to 72 in block 1 and 80 to 90 in block 2.
    explicit SyncRig (std::vector<std::pair<int, int>> extraRanges = {})
    {
        for (const auto& [low, high] : extraRanges)
            rig.host.appendBlock (low, high);
    }

    VelmoAudioProcessorEditor& open() { return rig.open(); }
    VelmoAudioProcessor& processor() { return rig.processor(); }
    BlockEngine& block (int index) { return rig.host.block (index); }
    // Dereferences the window, so open() must have run first and the window must not have been
    // reset since.
    VelmoAudioProcessorEditor& editor() { return *rig.editor; }

    // Runs the reports the processor has recorded first, then polls the playback position, so one
    // call brings both kinds of news to the pages. Until it is called, a report stays recorded and
    // no page shows it.
    void tick()
    {
        editor().runRecordedProcessorReports();
        editor().pollPlaybackStepForUi();
    }

    void noteOn (int note, int channel = 1)
    {
        rig.host.sendAndRoute (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100));
    }
    void noteOff (int note, int channel = 1) { rig.host.sendAndRoute (juce::MidiMessage::noteOff (channel, note)); }
    void render (int blocks) { rig.host.renderBlocks (blocks); }

    // Counts the compiles the processor reports, passing them on to the window.
    int countCompiles()
    {
        // Takes a copy of the handler installed so far, because the next statement replaces it.
        // Call this after open(), so that the window's own handler is the one captured, and only
        // once per rig: a second call would wrap the first counter and count each compile twice.
        auto forward = processor().onPatternCompiled;
        processor().onPatternCompiled = [this, forward] (int block, const CompiledPattern& compiled)
        {
            ++compiles;
            // Calling an empty std::function throws, so a processor without a handler is counted
            // but not forwarded.
            if (forward)
                forward (block, compiled);
        };
        // Hands back the count so far as a baseline; the tests compare later values with it rather
        // than with a fixed number.
        return compiles;
    }

    EditorRig rig;
    int compiles = 0;
};
} // namespace

//======================================================================================================================
// The poll

TEST (EditorPlaybackPoll, WithoutBlocksNothingHappensAndWithoutFocusNothingIsPushed)
{
    {
        // The blocks are removed before the window opens, so the poll meets an empty list. It has
        // to return without indexing a block and without recording anything.
        EditorRig empty;
        empty.processor().blocks.clear();
        auto& editor = empty.open();
        editor.pollPlaybackStepForUi();
        EXPECT_TRUE (editor.playbackPoll.mainStepNote.empty());
        EXPECT_TRUE (editor.playbackPoll.bankStepNote.empty());
    }

    SyncRig rig;
    auto& editor = rig.open();
    // Focus is taken away only after the window has opened. The poll then still records what block
    // 0 plays, but has no focused block whose position it could show, so the page values keep
    // their -1 for none.
    rig.processor().focusedBlockIndex = -1;
    rig.noteOn (60);
    rig.render (40);
    rig.tick();

    EXPECT_GE (editor.playbackPoll.mainStepNote.at (0), 0) << "the report is recorded";
    EXPECT_GE (editor.playbackPoll.mainStepSourceRow.at (0), 0);
    EXPECT_EQ (editor.kbDisplayPiano.getPlayingNote(), -1) << "but nothing reaches the pages";
    EXPECT_EQ (editor.stepEffects.getActivePlaybackStep(), -1);
    EXPECT_EQ (editor.sequenceControls.getActiveClockTick(), -1);
}

TEST (EditorPlaybackPoll, StepsMoveEveryHighlightAClockTickOnlyTheSequencePanelsAndAStopClearsThem)
{
    SyncRig rig;
    auto& editor = rig.open();
    rig.noteOn (60);
    rig.render (40);
    rig.tick();

    // The note and row the poll recorded for block 0 are the reference here: the piano and the
    // step page have to show exactly these, not merely some valid position.
    const int note = editor.playbackPoll.mainStepNote.at (0);
    ASSERT_GE (note, 0);
    EXPECT_EQ (editor.kbDisplayPiano.getPlayingNote(), note);
    const int step = editor.kbDisplayPiano.getPlayingStep();
    EXPECT_GE (step, 0);
    EXPECT_EQ (editor.stepEffects.getActivePlaybackStep(), editor.playbackPoll.mainStepSourceRow[0]);

    // The Init pattern reads its clock once, so a tick is always at position 0: start the panel from none.
    editor.playbackPoll.mainStepClockTick[0] = -1;
    // The poll's record and the panel are both put back to -1. If the panel already stood at 0,
    // the check below would pass without the clock tick having got through.
    editor.sequenceControls.setActiveClockTick (-1);
    rig.block (0).engine->broadcastClockTick (0);
    rig.tick();
    EXPECT_EQ (editor.sequenceControls.getActiveClockTick(), 0);
    EXPECT_EQ (editor.kbDisplayPiano.getPlayingNote(), note) << "a clock tick leaves the piano alone";
    EXPECT_EQ (editor.kbDisplayPiano.getPlayingStep(), step);

    // A bank index is planted so that the -1 after the stop can only come from the poll clearing
    // it.
    editor.stepEffects.compiledBankIndex = 0;
    rig.noteOff (60);
    // The engine is stopped outright, so the result does not depend on what the play mode does
    // when a key is released.
    rig.block (0).engine->stop();
    rig.tick();
    EXPECT_EQ (editor.stepEffects.compiledBankIndex, -1) << "no bank plays any more";
    EXPECT_EQ (editor.kbDisplayPiano.getPlayingNote(), -1);
    EXPECT_EQ (editor.stepEffects.getActivePlaybackStep(), -1);
    EXPECT_EQ (editor.sequenceControls.getActiveClockTick(), -1);
}

TEST (EditorPlaybackPoll, APolyphonicBlockIsFollowedThroughItsCueBank)
{
    SyncRig rig;
    // Set before the window opens, so that the block is polyphonic from the first poll and its
    // notes go to the banks.
    rig.block (0).state.stepFx.midiInputHandling = 1;
    auto& editor = rig.open();

    rig.noteOn (60);
    rig.noteOn (67);
    rig.render (40);
    rig.tick();

    // Both are references into the poll's own record, one slot per bank from A at 0 to D at 3,
    // with a negative note where a bank is not playing.
    const auto& notes = editor.playbackPoll.bankStepNote.at (0);
    const auto& rows = editor.playbackPoll.bankStepSourceRow.at (0);
    int playingBanks = 0;
    for (int k = 0; k < 4; ++k)
        playingBanks += notes[(size_t) k] >= 0 ? 1 : 0;
    ASSERT_EQ (playingBanks, 2) << "two notes, two banks";
    ASSERT_GE (notes[0], 0);
    ASSERT_GE (notes[1], 0);
    EXPECT_EQ (editor.stepEffects.getActivePlaybackStep(), rows[0]) << "the cue bank, A, is followed";

    // Make bank B's last row differ from A's, then edit B: the highlight moves to it without waiting for a step.
    editor.playbackPoll.bankStepSourceRow[0][1] = rows[0] + 5;
    // No tick follows the switch, so the new highlight must come from the row already recorded for
    // bank B. The planted row changes slot 1 only, so rows[0] is still bank A's: with A on row 2,
    // the highlight has to move to 7.
    inAMessage ([&] { editor.switchStepFxBankSequenceLayer (0, 1, false); });
    EXPECT_EQ (editor.stepEffects.getActivePlaybackStep(), rows[0] + 5);
}

//======================================================================================================================
// Focus

TEST (EditorFocus, ARefreshRebindsNothingAndAForcedFocusReloadsWithoutCommitting)
{
    SyncRig rig ({{60, 72}});
    auto& editor = rig.open();
    auto& state = rig.block (0).state;
    // The address is kept, not the values, to show later that the panel is still bound to the very
    // same settings object.
    auto* boundSettings = editor.sequenceControls.settings;
    const int compiles = rig.countCompiles();

    // The stored layer of the cue bank differs from what the panel shows.
    state.bankSequenceLayers[0].fundamentalPC = 5;
    // With 5 in the layer and 0 in the shown settings, the direction of a copy can be read off: 5
    // in both means the layer was loaded, 0 in both would mean the shown settings were committed
    // over it.
    state.sequenceSettings.fundamentalPC = 0;

    inAMessage ([&] { editor.focusBlock (0, false); });
    EXPECT_EQ (state.sequenceSettings.fundamentalPC, 0) << "a refresh only";
    EXPECT_EQ (editor.sequenceControls.settings, boundSettings);
    EXPECT_EQ (rig.compiles, compiles);

    // The block is the same as before; only the second argument differs. It forces the reload that
    // the plain refresh above left out.
    inAMessage ([&] { editor.focusBlock (0, true); });
    EXPECT_EQ (state.sequenceSettings.fundamentalPC, 5) << "reloaded from the layer, not committed over it";
    EXPECT_EQ (state.bankSequenceLayers[0].fundamentalPC, 5);
    EXPECT_EQ (rig.compiles, compiles + 1) << "and pushed once";
}

TEST (EditorFocus, AFocusChangeCommitsTheOldBlockAndBindsTheNewOne)
{
    SyncRig rig ({{60, 72}});
    auto& editor = rig.open();
    const int compiles = rig.countCompiles();
    // The text exists only on the comments page at this point. It reaches block 0 through the
    // commit that the focus change makes before it binds block 1.
    editor.userComments.setCommentText ("first");

    inAMessage ([&] { editor.focusBlock (1, false); });

    EXPECT_EQ (rig.processor().focusedBlockIndex, 1);
    EXPECT_EQ (rig.processor().getBlockUserComment (0), "first");
    // The bindings are compared by address, since two blocks can hold equal settings and a
    // comparison of values would not tell them apart.
    EXPECT_EQ (editor.sequenceControls.settings, &rig.block (1).state.sequenceSettings);
    EXPECT_EQ (editor.stepEffects.getModel(), &rig.block (1).state.stepFx);
    EXPECT_EQ (editor.intervalInput.boundPattern, &rig.block (1).state.intervalPattern);
    EXPECT_EQ (rig.compiles, compiles + 1) << "pushes during the change do nothing; the one at its end runs";

    // The rig has two blocks, so index 7 names none; the call has to leave the focus on block 1
    // instead of clearing it or reading past the list.
    editor.focusBlock (7, false);
    EXPECT_EQ (rig.processor().focusedBlockIndex, 1) << "an index beyond the list";
}

TEST (EditorFocus, AVoidBlockHidesTheIntervalsPageAndTheSequencePanel)
{
    SyncRig rig ({{60, 72}});
    // A pattern type of 1 makes block 1 void. Block 0 keeps its type and is the focused one at
    // first, which is why the void queries below answer null and false until the focus moves.
    rig.block (1).state.patternType = 1;
    auto& editor = rig.open();

    EXPECT_EQ (editor.getFocusedVoidSequenceSettings(), nullptr);
    EXPECT_FALSE (editor.isFocusedBlockVoidPattern());

    inAMessage ([&] { editor.focusBlock (1, false); });
    EXPECT_TRUE (editor.isFocusedBlockVoidPattern());
    EXPECT_EQ (editor.getFocusedVoidSequenceSettings(), &rig.block (1).state.sequenceSettings);
    EXPECT_FALSE (editor.intervalInput.isVisible());
    EXPECT_FALSE (editor.sequenceControls.isVisible());
    EXPECT_TRUE (editor.stepEffects.isVoidPatternMode());

    inAMessage ([&] { editor.focusBlock (0, false); });
    EXPECT_TRUE (editor.intervalInput.isVisible());
    EXPECT_FALSE (editor.stepEffects.isVoidPatternMode());
}

TEST (EditorFocus, APushWhileThePagesLoadDoesNothing)
{
    SyncRig rig;
    auto& editor = rig.open();
    const int compiles = rig.countCompiles();

    // Raises by hand the flag that tells the window its pages are being filled from the model. A
    // push in that state could write half-loaded pages back into the block.
    editor.updatingFromModel = true;
    editor.mergeAndPushToEngine (true);
    EXPECT_EQ (rig.compiles, compiles);

    editor.updatingFromModel = false;
    // The same call with the same argument now compiles, so the flag alone held back the first
    // one.
    inAMessage ([&] { editor.mergeAndPushToEngine (true); });
    EXPECT_EQ (rig.compiles, compiles + 1);
}

TEST (EditorFocus, AShortNotePathStillAsksForOneStep)
{
    SyncRig rig;
    auto& editor = rig.open();
    for (const auto& intervals : {std::vector<int>{}, std::vector<int>{7}, std::vector<int>{3, 4, 5}})
    {
        inAMessage ([&] { editor.kbDisplayPiano.setIntervals (intervals, 0); });
        const int pathLength = editor.kbDisplayPiano.getCycleNoteCount();
        // The length asked for is one less than the notes in the path, and at least 1: a path of 4
        // notes gives 3, while paths of 0, 1 and 2 notes all give max (n, 2) - 1 = 1. Without the
        // lower bound an empty path would ask for -1 steps.
        EXPECT_EQ (editor.compileOptionsFromPages().patternLength, std::max (pathLength, 2) - 1)
            << intervals.size() << " intervals";
        if (pathLength < 3)
        {
            // States the short case as a plain number too, so it does not rest on the formula
            // above alone.
            EXPECT_EQ (editor.compileOptionsFromPages().patternLength, 1);
        }
    }
}

//======================================================================================================================
// Bank sequence layers

namespace
{
// Layer k of the block holds fundamental k + 1, so that every move of a layer can be seen.
void markLayers (BlockEngine& block)
{
    block.state.stepFxBankSequenceLayersInitialised = true;
    for (int k = 0; k < 4; ++k)
        block.state.bankSequenceLayers[(size_t) k].fundamentalPC = k + 1;
}

// Gathers the marks into one array, so a single comparison tells where every layer went: {2, 1, 3,
// 4} after markLayers() means A and B changed places.
std::array<int, 4> layerMarks (const BlockEngine& block)
{
    std::array<int, 4> marks{};
    for (int k = 0; k < 4; ++k)
        marks[(size_t) k] = block.state.bankSequenceLayers[(size_t) k].fundamentalPC;
    return marks;
}
} // namespace

TEST (EditorBankLayers, APrimeBankGivesEveryBankItsLayerAndClearingItKeepsThat)
{
    SyncRig rig;
    auto& editor = rig.open();
    auto& block = rig.block (0);
    markLayers (block);
    block.state.sequenceSettings.fundamentalPC = 1; // A, as shown
    inAMessage ([&] { editor.switchStepFxBankSequenceLayer (0, 1, false); });
    // The switch takes the old and the new bank as arguments, here 0 and 1. The test then sets the
    // cue bank to match, as the state of a block whose bank B is being edited.
    block.state.stepFx.cueBank = 1;
    ASSERT_EQ (block.state.sequenceSettings.fundamentalPC, 2) << "editing B shows B's layer";

    // Prime A while B is edited.
    block.state.stepFx.primeBank = 0;
    // Before this call the layers are {1, 2, 3, 4} and B's 2 is shown. The handler receives the
    // old prime bank, -1 for none, and the new one, 0; it has to spread A's 1 over every layer and
    // show it in place of B's.
    inAMessage ([&] { editor.handlePrimeBankChanged (-1, 0, false); });
    EXPECT_EQ (layerMarks (block), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ (block.state.sequenceSettings.fundamentalPC, 1);

    // Any bank switch shows A's layer; an edit stored while A is edited reaches every bank.
    inAMessage ([&] { editor.switchStepFxBankSequenceLayer (1, 0, false); });
    block.state.stepFx.cueBank = 0;
    // Only the shown settings change here. It takes the capture that follows to store the 9, and
    // because A is the prime bank it lands in all four layers.
    block.state.sequenceSettings.fundamentalPC = 9;
    inAMessage ([&] { editor.captureVisibleStepFxBankSequenceLayer(); });
    EXPECT_EQ (layerMarks (block), (std::array<int, 4>{9, 9, 9, 9}));
    inAMessage ([&] { editor.switchStepFxBankSequenceLayer (0, 2, false); });
    EXPECT_EQ (block.state.sequenceSettings.fundamentalPC, 9);
    block.state.stepFx.cueBank = 2;

    // Clearing the prime bank does not bring back the earlier {1, 2, 3, 4}: the banks keep the
    // shared values, and nothing of their former layers returns.
    block.state.stepFx.primeBank = -1;
    inAMessage ([&] { editor.handlePrimeBankChanged (0, -1, false); });
    EXPECT_EQ (layerMarks (block), (std::array<int, 4>{9, 9, 9, 9}));
}

TEST (EditorBankLayers, CopySwapAndResetMoveTheLayersAndRefreshTheShownOne)
{
    struct Case
    {
        const char* name;
        std::function<void (VelmoAudioProcessorEditor&)> action;
        std::array<int, 4> layers;
        int shown; // fundamental of the main settings afterwards (cue bank A)
    };
    // A reset is expected to give the model's own default, so the expected value is taken from a
    // default-constructed object and follows it if it changes.
    const SequenceSettings defaults;
    // Every case starts from the layers {1, 2, 3, 4} with A shown. Copying C onto A gives {3, 2,
    // 3, 4} and the shown value must become 3; copying A onto D touches only a hidden layer, so
    // the shown value stays 1.
    const std::vector<Case> cases{
        {"copy C onto A", [] (auto& e) { e.handleStepFxBankCopied (2, 0); }, {3, 2, 3, 4}, 3},
        {"copy A onto D", [] (auto& e) { e.handleStepFxBankCopied (0, 3); }, {1, 2, 3, 1}, 1},
        {"swap A and B", [] (auto& e) { e.handleStepFxBanksSwapped (0, 1); }, {2, 1, 3, 4}, 2},
        {"swap C and D", [] (auto& e) { e.handleStepFxBanksSwapped (2, 3); }, {1, 2, 4, 3}, 1},
        {"reset A",
         [] (auto& e) { e.handleStepFxBankReset (0); },
         {defaults.fundamentalPC, 2, 3, 4},
         defaults.fundamentalPC},
        {"reset B", [] (auto& e) { e.handleStepFxBankReset (1); }, {1, defaults.fundamentalPC, 3, 4}, 1},
    };

    SyncRig rig;
    auto& editor = rig.open();
    auto& block = rig.block (0);
    for (const auto& c : cases)
    {
        // The window and the block are shared by all cases, so the marks and the shown settings
        // are put back each time; otherwise a case would start from the result of the one before.
        markLayers (block);
        block.state.sequenceSettings.fundamentalPC = 1; // the cue bank A, as shown
        inAMessage ([&] { c.action (editor); });
        EXPECT_EQ (layerMarks (block), c.layers) << c.name;
        EXPECT_EQ (block.state.sequenceSettings.fundamentalPC, c.shown) << c.name;
    }
}

//======================================================================================================================
// Overlays and the processor's reports

TEST (EditorPianoOverlays, PolyphonicTriggerNotesKeepTheirArrivalOrderAndTheAnchorFollowsTheLatest)
{
    SyncRig rig;
    rig.block (0).state.stepFx.midiInputHandling = 1;
    auto& editor = rig.open();

    // The higher key goes down first, so arrival order and pitch order differ and a sorted list
    // would fail the check. No audio is rendered: the tick alone brings the trigger notes to the
    // piano.
    rig.noteOn (64);
    rig.noteOn (60);
    rig.tick();
    EXPECT_EQ (editor.kbDisplayPiano.getFocusedPolyphonicTriggerNotes(), (std::vector<int>{64, 60}));
    EXPECT_EQ (editor.pianoOverlays.polyphonicAnchorNote, 60);
    EXPECT_TRUE (editor.kbDisplayPiano.isPolyphonicDisplayMode());

    rig.noteOff (60);
    rig.tick();
    EXPECT_EQ (editor.kbDisplayPiano.getFocusedPolyphonicTriggerNotes(), (std::vector<int>{64}));
    EXPECT_EQ (editor.pianoOverlays.polyphonicAnchorNote, 60) << "until another note starts a bank";
    // The anchor outlives its key. Although only 64 is still held, the dynamic display goes on
    // building its notes from 60.
    EXPECT_EQ (editor.kbDisplayDynamic.getDisplayMidiSequenceOverride().front(), 60);
}

TEST (EditorPianoOverlays, TheAuxiliarySequenceIsTransposedToTheAnchor)
{
    SyncRig rig;
    auto& editor = rig.open();
    auto& pattern = rig.block (0).state.intervalPattern;
    // With no MIDI sequence stored, the notes are summed from the rows: 60, 60 + 3 = 63, 63 + 4 =
    // 67. The last interval, 5, would lead on to 72, which is not part of the result.
    pattern.rows = intervalRowsOf ({3, 4, 5});
    rig.processor().intervalSequence.setMidiSequence ({});
    EXPECT_EQ (editor.buildAuxiliaryDisplaySequenceForAnchor (60), (std::vector<int>{60, 63, 67}));

    // A stored sequence takes precedence over the rows and keeps its shape. Its first note moves
    // to the anchor, 60 - 48 = 12, and the others by the same amount: 52 becomes 64 and 55 becomes
    // 67.
    rig.processor().intervalSequence.setMidiSequence ({48, 52, 55});
    EXPECT_EQ (editor.buildAuxiliaryDisplaySequenceForAnchor (60), (std::vector<int>{60, 64, 67}));
}

TEST (EditorPianoOverlays, ACompiledPatternOfAnotherOrAVoidBlockChangesNothing)
{
    SyncRig rig ({{60, 72}, {60, 72}});
    rig.block (2).state.patternType = 1;
    auto& editor = rig.open();
    // Runs whatever was reported while the window opened, so that those reports cannot mix with
    // the ones sent below.
    rig.tick();
    editor.stepEffects.compiledBankIndex = -1;

    CompiledPattern compiled;
    compiled.bank = 2;
    compiled.stepFxEntries.resize (3);
    for (const int block : {1, 2})
    {
        // Calls the handler as the processor would after a compile. The tick is needed before the
        // check, because a report takes effect on the pages only when the recorded reports are
        // run.
        rig.processor().onPatternCompiled (block, compiled);
        rig.tick();
        EXPECT_EQ (editor.stepEffects.compiledBankIndex, -1) << block;
        EXPECT_TRUE (editor.pianoOverlays.compiledDisplayStepFxEntries.empty()) << block;
    }

    rig.processor().onPatternCompiled (0, compiled);
    rig.tick();
    EXPECT_EQ (editor.stepEffects.compiledBankIndex, 2) << "the focused block's own pattern does";
    EXPECT_EQ (editor.pianoOverlays.compiledDisplayStepFxEntries.size(), 3u);
}

TEST (EditorPianoOverlays, WhileACompiledPatternIsPushedThePianoBuildsFromIt)
{
    SyncRig rig;
    auto& editor = rig.open();
    rig.tick();
    CompiledPattern compiled;
    ASSERT_TRUE (inAMessage ([&] { return rig.processor().rebuildPattern (0, true, {}, &compiled, false); }));
    rig.tick();

    auto& piano = editor.kbDisplayPiano;
    // Gives the piano the freshly compiled entries with the block's own settings in force; the
    // notes it builds now are the baseline for both comparisons below.
    inAMessage ([&] { piano.setIntervalEntries (compiled.entries, compiled.rootPitchClass); });
    const auto storedNotes = piano.getCycleNotes();
    ASSERT_FALSE (storedNotes.empty());
    auto& runtime = rig.block (0).state.runtimeState;
    // A marker value: outside a push the piano's build writes this length, so a 5 that survives
    // shows the build was kept from it.
    runtime.patternLength = 5;

    // What the compile made of the settings (as modulation would) differs from what the block stores.
    compiled.settings.midiOctaveShift = 1;
    // The octave shift of 1 exists only in the compiled copy. If the piano read the block's stored
    // settings during this call, its notes would stay as they were instead of each rising by 12.
    editor.updateFocusedDisplayFromCompiledPattern (0, compiled);
    auto octaveUp = storedNotes;
    for (auto& note : octaveUp)
        note += 12;
    EXPECT_EQ (piano.getCycleNotes(), octaveUp) << "the piano built from the compiled settings";
    EXPECT_EQ (runtime.patternLength, 5) << "that build is not the sequence panel's length";
    EXPECT_FALSE (editor.pianoOverlays.pushingCompiledPattern);

    inAMessage ([&] { piano.setIntervalEntries (compiled.entries, compiled.rootPitchClass); });
    EXPECT_EQ (piano.getCycleNotes(), storedNotes) << "afterwards the block's own settings again";
    // This tells a rewrite from no rewrite only as long as the pattern's real length is not 5.
    EXPECT_NE (runtime.patternLength, 5) << "and the panel hears the length again";
}

TEST (EditorPianoOverlays, DirectReceptionAndHeldNoteInputs)
{
    SyncRig rig ({{21, 108}, {21, 108}});
    auto& editor = rig.open();
    auto& pattern = rig.block (1).state.stepFx;

    // Block 1's own input names block 0.
    pattern.midiInChannel = MidiCodes::otherPattern;
    // The input code and the source index work together: the code says that another pattern is the
    // input, the index says which. The relation has a direction, so block 0 does not receive from
    // block 1, and no block receives from itself.
    pattern.internalMidiSourceBlock = 0;
    EXPECT_TRUE (editor.blockReceivesDirectP2PFrom (1, 0));
    EXPECT_FALSE (editor.blockReceivesDirectP2PFrom (0, 1));
    EXPECT_FALSE (editor.blockReceivesDirectP2PFrom (1, 1));
    EXPECT_TRUE (editor.blockIsDirectP2PSource (0));

    // A monophonic receiver whose live bank is switched off does not.
    pattern.banks[0].patternBankActive = false;
    EXPECT_FALSE (editor.blockReceivesDirectP2PFrom (1, 0));

    // A bank with its own input from block 2 counts though the pattern's input is something else.
    pattern.midiInChannel = 3;
    pattern.banks[2].separateMidiInput = true;
    pattern.banks[2].midiInOverrideChannel = MidiCodes::otherPattern;
    pattern.banks[2].internalMidiSourceBlock = 2;
    // Bank 0 is still switched off and the pattern's input is now channel 3, so only bank 2's own
    // input can make this true.
    EXPECT_TRUE (editor.blockReceivesDirectP2PFrom (1, 2));

    // Held-note inputs of the live bank (pattern input 3 now).
    EXPECT_TRUE (editor.blockBankAcceptsMidiIn (1, 0, 3));
    EXPECT_FALSE (editor.blockBankAcceptsMidiIn (1, 0, 5));
    EXPECT_TRUE (editor.blockBankAcceptsMidiIn (1, 0, 0)) << "a note without a channel";
    // These codes are not MIDI channels. As the input of the pattern they must not let a note on
    // an ordinary channel through, or the overlay would show a block that the key does not play.
    for (const int code : {MidiCodes::globalMatrixRoute, MidiCodes::otherPattern, -1})
    {
        pattern.midiInChannel = code;
        EXPECT_FALSE (editor.blockBankAcceptsMidiIn (1, 0, 1)) << code;
    }
    EXPECT_TRUE (editor.blockBankAcceptsMidiIn (0, 0, 9)) << "all input";
}

TEST (EditorPianoOverlays, AHeldNoteShowsTheOtherBlocksItPlays)
{
    SyncRig rig ({{60, 72}, {80, 90}});
    auto& editor = rig.open();

    rig.noteOn (64);
    rig.render (20);
    rig.tick();

    const auto& overlays = editor.kbDisplayPiano.getOtherPatternOverlays();
    ASSERT_EQ (overlays.size(), 1u) << "block 1 covers 64, block 2 does not, block 0 is focused";
    EXPECT_EQ (overlays[0].kind, 0);
    EXPECT_FALSE (overlays[0].notes.empty());
    EXPECT_EQ (editor.wiring.heldInputNotes.count (64), 1u);
}

TEST (EditorBlockFlash, AFlashAskedFromAnotherThreadHappensAtTheNextTick)
{
    SyncRig rig ({{60, 72}});
    auto& editor = rig.open();
    ASSERT_EQ (editor.xyLoader.getFlashBlockIndex(), -1);

    // The thread is joined at once, so the flash has certainly been asked for when the next line
    // checks that the page has not changed yet.
    std::thread audio ([&rig] { rig.processor().onBlockFlash (1); });
    audio.join();
    EXPECT_EQ (editor.xyLoader.getFlashBlockIndex(), -1) << "no component is touched off the message thread";

    rig.tick();
    EXPECT_EQ (editor.xyLoader.getFlashBlockIndex(), 1);
}

// The standalone application steps on its engines' own timers, not in audio blocks: here on a virtual clock, so each
// step falls at a known time and the window's tick must follow it one step at a time.
TEST (EditorPlaybackPoll, TheStandaloneStepsOnItsOwnClockAndTheWindowFollowsEachStep)
{
    VirtualStepClock clock; // outlives the engines, which stop their timers on it
    EditorRig rig (EditorRig::standalone());
    // The clock goes to every engine of the block, not only the main one, and before any note is
    // played, so none of them starts stepping on a real timer.
    rig.host.block (0).forEachEngine ([&clock] (PlaybackEngine& engine) { engine.setStepClock (&clock); });
    auto& editor = rig.open();
    auto& engine = *rig.host.block (0).engine;

    // As a click on the on-screen keys plays it.
    inAMessage ([&] { editor.kbDisplayPiano.onNoteOn (60, 100); });
    ASSERT_TRUE (engine.isSteppingTimerRunning());
    const int interval = engine.getSteppingTimerInterval();
    ASSERT_GT (interval, 0);

    std::vector<int> rows;
    // Starting from -1 makes a first sequence number of 0 count as new, so the first pass is
    // compared as well.
    int lastSequence = -1;
    for (int tick = 0; tick < 40 * interval; ++tick)
    {
        clock.advanceBy (1);
        // One poll for each clock tick: a step cannot be overtaken by the next one before the
        // window has looked at it, as long as the interval is longer than a tick.
        editor.pollPlaybackStepForUi();
        const int sequence = (int) editor.playbackPoll.mainStepSequenceSeen.at (0);
        // The sequence number changes with each step, even if the same row or note comes again, so
        // it and not the row decides whether there is something new to compare.
        if (sequence == lastSequence)
            continue;
        lastSequence = sequence;

        // Every step the engine fired is on the pages within the tick that follows it.
        SCOPED_TRACE (clock.now());
        ASSERT_EQ (editor.kbDisplayPiano.getPlayingNote(), editor.playbackPoll.mainStepNote[0]);
        ASSERT_EQ (editor.stepEffects.getActivePlaybackStep(), editor.playbackPoll.mainStepSourceRow[0]);
        rows.push_back (editor.stepEffects.getActivePlaybackStep());
    }
    EXPECT_GE (rows.size(), 8u) << "a step about every timer interval";
    EXPECT_GT (std::set<int> (rows.begin(), rows.end()).size(), 1u) << "the highlight moves through the rows";

    // Nothing moves while the clock stands still.
    const auto shownRow = editor.stepEffects.getActivePlaybackStep();
    for (int tick = 0; tick < 5; ++tick)
        editor.pollPlaybackStepForUi();
    EXPECT_EQ (editor.stepEffects.getActivePlaybackStep(), shownRow);

    inAMessage ([&] { editor.wiring.handlePanic(); });
    // A full interval passes after the panic. A stepping timer that was still running would fire
    // in that time and put a note back on the piano.
    clock.advanceBy (interval);
    editor.pollPlaybackStepForUi();
    EXPECT_EQ (editor.kbDisplayPiano.getPlayingNote(), -1) << "the stop reaches the piano";
}

//======================================================================================================================
// The arrangement handed to the processor

TEST (EditorArrangementSync, ZonesAndRowsAreHandedOverOnlyWhenTheyChangedAndTheMadrigalsOnlyByTheirGesture)
{
    SyncRig rig ({{60, 72}});
    auto& editor = rig.open();
    auto& processor = rig.processor();
    auto& xy = editor.xyLoader;

    MadrigalState madrigal;
    madrigal.madrigalId = 77;
    // The members are named by block id and not by index, so the madrigal does not depend on the
    // order of the blocks.
    madrigal.memberBlockIds = {rig.block (0).state.blockId, rig.block (1).state.blockId};
    madrigal.behaviourId = 2;
    // This is the madrigals' own gesture, the one way in this test by which the window's list
    // reaches the processor.
    inAMessage ([&] { xy.onMadrigalsChanged ({madrigal}); });
    ASSERT_EQ (processor.madrigals.size(), 1u);
    EXPECT_EQ (processor.madrigals[0].memberBlockIds, madrigal.memberBlockIds);
    EXPECT_TRUE (xy.madrigals == processor.madrigals) << "the window shows the madrigals as they play";

    // Taking the madrigals again would restart their round robins (and end their held notes): an edit elsewhere never
    // hands them over, not even a list the window holds that differs.
    processor.madrigalRoundRobinCursors[0] = 3;
    const auto playing = processor.madrigals;
    xy.madrigals[0].behaviourId = 0;
    xy.multiPatternBehaviours["60-72"] = 3;
    xy.globalMatrixRows[5].amount = 40;
    // Three things differ now: a madrigal's behaviour, an overlap behaviour and a matrix row. Only
    // the last two may cross over; the cursor planted at 3 would go back if the madrigals were
    // taken again.
    inAMessage ([&] { xy.onStateChanged(); });

    EXPECT_TRUE (processor.madrigals == playing);
    EXPECT_EQ (processor.madrigalRoundRobinCursors[0], 3);
    EXPECT_EQ (processor.multiPatternBehaviours, xy.multiPatternBehaviours);
    EXPECT_EQ (processor.globalModMatrixRows[5].amount, 40);
}

TEST (EditorArrangementSync, ClosingTheWindowHandsOverTheArrangementUnlessARestoreIsStillUnshown)
{
    SyncRig rig ({{60, 72}});
    auto& processor = rig.processor();
    const auto ids = std::pair{rig.block (0).state.blockId, rig.block (1).state.blockId};

    auto& xy = rig.open().xyLoader;
    XYPatternBlock drawn; // drawn by hand: the piano listens to its engine
    drawn.lowNote = 40;
    drawn.highNote = 50;
    drawn.id = takeNextId (blockIdCounter());
    // The block enters the window's list and gets its lane before the processor is told, and the
    // index 2 passed below is its place in that list. Its id comes from the shared counter, so it
    // cannot equal that of a block made earlier.
    xy.blocks.push_back (drawn);
    xy.assignLanes();
    inAMessage ([&] { xy.onBlockAdded (2, drawn.id, 40, 50); });
    ASSERT_FALSE (rig.block (2).engine->getListeners().empty());

    // The window's list is changed without calling any of its handlers, so the new upper note can
    // reach the processor only through the closing of the window.
    xy.blocks[1].highNote = 80; // moved, not yet handed over
    rig.rig.editor.reset();
    ASSERT_EQ (processor.blocks.size(), 3u) << "the window knew every block";
    // The ids are compared with those from before the window opened: the handover updates the
    // existing blocks and does not give them new identities.
    EXPECT_EQ (std::pair (rig.block (0).state.blockId, rig.block (1).state.blockId), ids);
    EXPECT_EQ (rig.block (2).state.blockId, drawn.id);
    EXPECT_EQ (rig.block (1).state.noteMax, 80);
    // An engine that kept the destroyed piano as a listener would call into freed memory at its
    // next step.
    for (const auto& block : processor.blocks)
        EXPECT_TRUE (block->engine->getListeners().empty()) << "the piano is gone";

    juce::MemoryBlock restored;
    processor.getStateInformation (restored);
    // The saved state holds 80 as block 1's upper note while the window now holds 90. Whichever
    // number is left at the end tells whose version won.
    rig.open().xyLoader.blocks[1].highNote = 90;
    // A host's restore on a thread of its own, between two messages: the window has not shown it yet.
    std::thread ([&] { processor.setStateInformation (restored.getData(), (int) restored.getSize()); }).join();
    // The restore is complete, since its thread was joined, but no message has run for the window
    // to take it over. Handing over the 90 here would undo what the host has just restored.
    rig.rig.editor.reset();
    EXPECT_EQ (rig.block (1).state.noteMax, 80) << "the restore stays";
}
