// The XY Loader's handlers: the block list, its selection and the MIDI routing of blocks, pools and madrigals, and the
// processor's controller numbers for MIDI learn.

#include "editor/EditorWiring.h"

#include "controls/FileActionAlerts.h"
#include "editor/PluginEditor.h"
#include "model/IdCounters.h"
#include "modulation/MatrixPort.h"
#include "persistence/FileText.h"
#include "persistence/PatternSerializer.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int kPatternSourceCode = 1000; // MIDI In: another pattern, named by the source index
constexpr int kFirstPoolCode = 1100;     // MIDI In: pools 1100..1107
// These two are values of the stored sustainState, while kTrigFreeMenuIndex is the position the
// sequence panel takes for Trig Free. The same mode is therefore 3 in the model and 4 in the
// panel, and mixing them up would store Trig Cycle.
constexpr int kTrigFreeState = 3;
constexpr int kTrigCycleState = 4;
constexpr int kTrigFreeMenuIndex = 4;

int clampBank (int bank)
{
    // Makes a stored cue bank usable as an index: -1 becomes 0, and a number past the end becomes
    // the last bank.
    return std::clamp (bank, 0, StepFxPattern::kBankCount - 1);
}

// A bank's own input or output counts only on an interval pattern; a void pattern always uses the pattern's.
const StepFxBankData* separateInputBank (const PatternState& state)
{
    // The result points into the state passed in, so it is good only while that state stays in
    // place. Null means that the pattern's own routing applies.
    const auto& bank = state.stepFx.banks[(size_t) clampBank (state.stepFx.cueBank)];
    return state.patternType != 1 && bank.separateMidiInput ? &bank : nullptr;
}

const StepFxBankData* separateOutputBank (const PatternState& state)
{
    // Input and output have separate flags, so a bank may bring its own output and still share the
    // pattern's input.
    const auto& bank = state.stepFx.banks[(size_t) clampBank (state.stepFx.cueBank)];
    return state.patternType != 1 && bank.separateMidiOutput ? &bank : nullptr;
}

// The highest alternate lane an entry offers: lane 1 always counts, at most four lanes.
int laneCountOf (const IntervalEntry& entry)
{
    // A negative mask counts as lane 1 alone. Otherwise the value is capped at 15 and lane 1 is
    // added: a mask of 4 becomes 5 and gives three lanes although lane 2 is off, since the highest
    // lane counts and not the number of lanes.
    const int mask = entry.alternateActiveMask < 0 ? 1 : (std::min (entry.alternateActiveMask, 15) | 1);
    if ((mask & 8) != 0)
        return 4;
    if ((mask & 4) != 0)
        return 3;
    return (mask & 2) != 0 ? 2 : 1;
}
} // namespace

void EditorWiring::installXYLoaderHandlers()
{
    auto& xy = editor.xyLoader;
    auto& processor = editor.velmoProcessor;

    xy.onSelectedPatternChanged =
        [this] (const juce::String& name, const juce::String& rangeText, const juce::File& file)
    { handleSelectedPatternChanged (name, rangeText, file); };
    xy.onBlockAdded = [this] (int index, std::uint64_t id, int low, int high)
    { handleBlockAdded (index, id, low, high); };
    xy.onBlockDeleted = [this] (int index) { handleBlockDeleted (index); };
    xy.onBlockRangeChanged = [this] (int index, int low, int high) { handleBlockRangeChanged (index, low, high); };
    xy.onStateChanged = [this] { editor.syncXYLoaderStateToProcessor(); };
    xy.onZoneBehavioursChanged = [this, &processor, &xy]
    {
        processor.setMultiPatternBehaviours (xy.multiPatternBehaviours);
        editor.refreshPianoOtherPatternOverlays();
    };
    xy.onBlockActiveChanged = [this, &processor] (int index, bool active)
    {
        if (auto* block = blockAt (index))
        {
            // The edit ends with the inner block, before the synchronising and the redrawing
            // below, which run even if the index names no block.
            const VelmoAudioProcessor::ScopedModelEdit edit (processor);
            block->state.active = active;
            block->markChanged();
        }
        editor.syncXYLoaderStateToProcessor();
        editor.refreshPianoOtherPatternOverlays();
    };
    xy.onBlockTypeChanged = [this] (int index, PatternType type) { handlePatternTypeChanged (index, type); };
    xy.onGlobalMatrixChanged = [&processor, &xy]
    {
        // The rows go in before the refresh, which takes no arguments and so can work only from
        // what the processor already holds.
        processor.setGlobalModMatrixRows (xy.globalMatrixRows);
        processor.refreshModulatedPlayback();
    };
    xy.getMatrixPorts = [this] { return buildShownMatrixPorts(); };
    xy.getAlternateStepTargets = [this] (std::uint64_t id) { return buildAlternateStepTargets (id); };
    xy.getPatternIoRoutes = [this] { return buildPatternIoRoutes(); };
    xy.onSetPatternMidiIn = [this] (int index, int code, int source) { setPatternMidiIn (index, code, source); };
    xy.onSetPatternMidiOut = [this] (int index, int code) { setPatternMidiOut (index, code); };
    xy.getMidiPoolStates = [&processor]
    {
        // The return value is a copy made while the lock is still held, so the view can read the
        // pools afterwards without it.
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        return processor.midiPools;
    };
    xy.onSetMidiPoolState = [this] (int pool, const MidiPoolState& state) { setMidiPoolState (pool, state); };
    xy.onMadrigalsChanged = [this] (const std::vector<MadrigalState>& list) { handleMadrigalsChanged (list); };

    // The StepFX page's routing choices.
    auto& page = editor.stepEffects;
    page.sourcePatternsProvider = [this] { return buildPatternSourceChoices(); };
    page.canReceiveMidiPool = [&processor] (int pool)
    { return processor.canPatternReceiveMidiPool (processor.focusedBlockIndex, pool); };
    page.madrigalRoutingContextProvider = [this] (const StepFxPattern& pattern)
    { return buildMadrigalRoutingContext (pattern); };
    page.onMadrigalMidiInChanged = [&processor, &xy, &page] (bool takesInput, int source)
    {
        // The loader owns the madrigal membership and makes the change. The page reloads only when
        // the loader reports that it took effect.
        if (xy.setMadrigalMemberMidiInRoute (processor.focusedBlockIndex, takesInput, source))
            page.reloadFromModel (false);
    };
    page.onMadrigalMidiOutChanged = [&processor, &xy, &page] (bool usesOutput)
    {
        if (xy.setMadrigalMemberMidiOutRoute (processor.focusedBlockIndex, usesOutput))
            page.reloadFromModel (false);
    };
}

void EditorWiring::installProcessorHandlers()
{
    auto& processor = editor.velmoProcessor;
    processor.onMidiCCReceived = [this] (int controllerNumber) { handleControllerReceived (controllerNumber); };

    // A Loop Off run that drained has nothing to tell the window.
    if (auto* block = focusedBlock(); block != nullptr && block->engine != nullptr)
    {
        // The callback belongs to the engine and is replaced inside a model edit, as
        // handleBlockDeleted does when it takes the engine's callbacks away.
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        block->engine->onLoopOffFinished = [] {};
    }
}

//======================================================================================================================
// The block list.

void EditorWiring::handleSelectedPatternChanged (const juce::String& name, const juce::String& rangeText,
                                                 const juce::File& patternFile)
{
    auto& processor = editor.velmoProcessor;
    const auto& xy = editor.xyLoader;
    const int selected = xy.selectedBlockIndex;
    // Any new selection report makes an older waiting one obsolete, including a report that
    // nothing is selected.
    waitingSelection.reset();

    if (selected < 0)
    {
        // The comment is saved while its pattern is still the selected one. enterNoPatternState
        // switches the comment pane to its empty state, so a later commit would have lost the
        // text.
        editor.commitFocusedUserComment();
        editor.noPatternSelected = true;
        processor.stopAllPlayback();
        enterNoPatternState();
        editor.showNoPatternState();
        return;
    }
    if (selected >= (int) xy.blocks.size())
        return;

    // The selection names a block of the XY Loader's list, by id. An undone deletion reports it before its list
    // reaches the processor: it is shown once the list has arrived, and nothing stands in for it meanwhile.
    const auto id = xy.blocks[(size_t) selected].id;
    // The grid and the processor keep separate lists that may differ for a while, so the block is
    // looked up by id. The position in the grid would name the wrong block then.
    const int index = processor.blockIndexForId (id);
    if (index < 0)
    {
        waitingSelection = WaitingSelection{id, name, rangeText, patternFile};
        return;
    }
    showSelectedBlock (index, name, rangeText, patternFile);
}

// Finishes a selection that handleSelectedPatternChanged had to put off, and returns true only if
// a block was shown. It is of use after the processor's list has caught up with the grid's.
bool EditorWiring::showWaitingSelection()
{
    if (!waitingSelection.has_value())
        return false;
    // Emptied before anything is checked, so a waiting selection gets one attempt, and showing it
    // cannot run into the same record again.
    const auto waiting = *std::exchange (waitingSelection, std::nullopt);
    const auto& xy = editor.xyLoader;
    const int selected = xy.selectedBlockIndex;
    // The user may have selected something else in the meantime. The position alone proves nothing
    // after a change of the list, so the id at that position has to match too.
    if (selected < 0 || selected >= (int) xy.blocks.size() || xy.blocks[(size_t) selected].id != waiting.id)
        return false;
    const int index = editor.velmoProcessor.blockIndexForId (waiting.id);
    if (index < 0)
        return false;
    showSelectedBlock (index, waiting.name, waiting.rangeText, waiting.file);
    return true;
}

void EditorWiring::showSelectedBlock (int index, const juce::String& name, const juce::String& rangeText,
                                      const juce::File& patternFile)
{
    auto& processor = editor.velmoProcessor;
    // The flag is cleared before the block is focused, because handlers called on the way test it.
    // The old value is kept for focusBlock and for the layout at the end.
    const bool wasNoPatternSelected = std::exchange (editor.noPatternSelected, false);
    editor.intervalInput.setVisible (true);
    editor.stepEffects.setVisible (true);

    editor.focusBlock (index, wasNoPatternSelected);

    if (auto* block = blockAt (index))
    {
        {
            // Names and current pattern change within one edit, so the processor's name and uuid
            // stay a pair. enterNoPatternState clears the same two.
            const VelmoAudioProcessor::ScopedModelEdit edit (processor);
            block->state.blockName = name;
            block->state.name = name;
            processor.currentPatternName = name;
            processor.currentPatternUuid = block->state.uuid;
        }
        editor.stepEffects.setSelectedPatternInfo (name, rangeText);

        // A block's file is read once: later selections show the live model with the edits made since. A file that
        // is missing or does not read as a pattern leaves the live model as it is.
        const auto id = block->state.blockId;
        bool installed = false;
        if (patternFile != juce::File() && !loadedPatternBlockIds.contains (id))
        {
            juce::String text;
            // An unreadable file yields an invalid tree, which goes to the same install call. Its
            // result then decides whether the live model is shown instead.
            const auto tree =
                FileText::read (patternFile, text) ? PatternSerializer::patternFromXml (text) : juce::ValueTree();
            installed = editor.installPatternTreeIntoBlock (tree, patternFile, index);
        }
        // Nothing came from a file, so the pages are filled from what the block already holds.
        // This is the usual way for a block selected a second time.
        if (!installed)
            editor.applyRestoredState();
    }

    if (wasNoPatternSelected)
        editor.resized();
}

void EditorWiring::handleBlockAdded (int index, std::uint64_t id, int lowNote, int highNote)
{
    auto& processor = editor.velmoProcessor;
    if (index < 0)
        return;

    // The last block deleted stays in the processor out of sight, and an undo record may still bring it back as it
    // was: the drawing does not take it over. It retires as any deleted block does, and the drawing gets its own.
    if (const auto* left = blockAt (index);
        left != nullptr && left->state.blockId != id && editor.xyLoader.getBlockIndexForId (left->state.blockId) < 0)
    {
        // The block leaves the list first, and then the window forgets the playback it kept for
        // that index, so the new block at the same index does not inherit it.
        processor.removeBlock (index);
        editor.forgetPlaybackOfBlockAt (index);
    }

    // Fills the list up to the index: with two blocks and index 4, three are added. All of them
    // start with this range, and only the one at the index gets the id.
    while ((int) processor.blocks.size() <= index)
        processor.addBlock (lowNote, highNote);

    if (auto* block = blockAt (index))
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        block->state.blockId = id;
        block->markChanged();
    }
    // An id may come from outside the counter, for example with a restored block. Raising the
    // counter past it keeps ids handed out later from colliding. An id of 0 leaves the counter
    // alone.
    if (id != 0)
        raiseIdCounterPast (blockIdCounter(), id);

    // Needed even after the loop above, because a block that was already at this index still has
    // its earlier range.
    processor.setBlockRange (index, lowNote, highNote);
    editor.syncXYLoaderStateToProcessor();

    if (focusedBlock() == nullptr)
    {
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (processor);
            processor.focusedBlockIndex = 0;
        }
        // The pages are bound after the focus index is set, and outside the edit. Without a
        // focused block they would have no model to show.
        editor.bindPagesToBlock (0);
    }

    processor.resetBlockToInitPattern (index);
    // The id counts as not yet read, so a file selected for this block is loaded over the initial
    // pattern. A leftover entry would make showSelectedBlock skip that file.
    loadedPatternBlockIds.erase (id);
    editor.setUserCommentForBlock (index, {});

    if (auto* block = blockAt (index); block != nullptr && block->engine != nullptr)
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        // The piano listens to the engine from here until handleBlockDeleted removes it again.
        // Both ends are needed, since an engine left with a listener could still report to the
        // window.
        block->engine->addListener (&editor.kbDisplayPiano);
    }
    editor.applySettingsToEngine (index);
    editor.wireNonFocusedEngineCallbacks (index);
}

void EditorWiring::handleBlockDeleted (int index)
{
    auto& processor = editor.velmoProcessor;
    auto* block = blockAt (index);
    if (block == nullptr)
        return;

    // Playback is stopped by index before the engine is disconnected and before the removal, which
    // shifts the indices of the blocks behind it.
    processor.stopPatternPlayback (index);

    // Nothing of the dying block may reach the window any more.
    if (block->engine != nullptr)
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        auto& engine = *block->engine;
        engine.removeListener (&editor.kbDisplayPiano);
        engine.onNoteStartEarly = nullptr;
        engine.onNoteStart = nullptr;
        engine.onLoopOffFinished = nullptr;
        engine.onStepFired = nullptr;
    }

    if (index == processor.focusedBlockIndex)
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        // The pages may hold edits that are not yet in the model. They are written into the block
        // before it goes, so that an undo brings back what the user last saw. This applies only to
        // the focused block, as the pages show no other.
        auto pattern = editor.intervalInput.buildCurrentIntervalPattern();
        pattern.midiVelocityEnabled = block->state.sequenceSettings.midiVelocityEnabled;
        block->state.intervalPattern = pattern;
        editor.stepEffects.commitCurrentStateToModel();
        editor.sequenceControls.commitCurrentSettingsToModel();
        block->markChanged();
    }

    if (processor.blocks.size() <= 1)
    {
        // The last block stays in the processor, out of sight: the window shows the MIDI-through state.
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (processor);
            // The index stays at 0 for the hidden block, so it cannot tell whether a pattern is
            // selected. The flag set below does that.
            processor.focusedBlockIndex = processor.blocks.empty() ? -1 : 0;
        }
        editor.noPatternSelected = true;
        editor.followBlockList();
        enterNoPatternState();
        editor.resized();
        return;
    }

    // Its id stays among the loaded patterns: an undo brings the block back with the edits made since its file was
    // read, which a second reading would overwrite.
    processor.removeBlock (index);
    editor.forgetPlaybackOfBlockAt (index);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        // After the removal the old index may name the next block or none. With -1, focusedBlock
        // returns null until focusBlock has chosen, so nothing is written to a neighbour by
        // mistake.
        processor.focusedBlockIndex = -1;
    }
    const int count = (int) processor.blocks.size();
    // Focus goes to the block before the deleted one: deleting index 2 selects 1, and deleting
    // index 0 selects the new 0. The list has at least one block here, so the clamp's limits are
    // in order.
    editor.focusBlock (std::clamp (index - 1, 0, count - 1), false);
    // Removing a block moves those behind it: of four blocks without index 1, the old 2 and 3
    // become 1 and 2. Settings and callbacks are handed out by index, so they are set again for
    // the whole list.
    for (int j = 0; j < count; ++j)
    {
        editor.applySettingsToEngine (j);
        if (j != processor.focusedBlockIndex)
            editor.wireNonFocusedEngineCallbacks (j);
    }
}

void EditorWiring::handleBlockRangeChanged (int index, int lowNote, int highNote)
{
    editor.velmoProcessor.setBlockRange (index, lowNote, highNote);
    editor.syncXYLoaderStateToProcessor();
    editor.refreshPianoOtherPatternOverlays();
}

void EditorWiring::handlePatternTypeChanged (int index, PatternType type)
{
    auto& processor = editor.velmoProcessor;
    auto* block = blockAt (index);
    if (block == nullptr)
        return;

    // The pattern stops while it still has its old type, so playback does not run on across the
    // change.
    processor.stopPatternPlayback (index);
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        block->state.patternType = type;
        block->markChanged();
    }
    editor.syncXYLoaderStateToProcessor();

    // The pages show the focused block alone. For another block, the model change, the
    // synchronising and the piano overlays are enough.
    if (index == processor.focusedBlockIndex)
    {
        const bool isVoid = type == 1;
        editor.stepEffects.setVoidPatternMode (isVoid);
        editor.intervalInput.setVisible (!isVoid);
        if (isVoid)
            editor.sequenceControls.setVisible (false);
        editor.presentFocusedPatternInDisplays();
        editor.resized();
        editor.updateHiddenEasterEggState();
    }
    editor.refreshPianoOtherPatternOverlays();
}

void EditorWiring::handleMadrigalsChanged (const std::vector<MadrigalState>& list)
{
    editor.velmoProcessor.setMadrigalStates (list);
    // What the processor made of the list (ids it gave, members it dropped or ruled) is what the XY Loader shows.
    showMadrigalsThatPlay (true);
    editor.refreshPianoOtherPatternOverlays();
    editor.xyLoader.refreshIoRoutingControls();
    // The StepFX page shows madrigal routing too, so it reads the model again. This is skipped
    // without a selected pattern, since the focused index may then name the hidden block.
    if (!editor.noPatternSelected && focusedBlock() != nullptr)
        editor.stepEffects.reloadFromModel (false);
}

void EditorWiring::showMadrigalsThatPlay (bool evenUnchanged)
{
    auto& processor = editor.velmoProcessor;
    // Read before the list is copied. If the list changes in between, the older revision is
    // remembered, and the next call sees a difference and shows the list once more.
    const auto revision = processor.getMadrigalRevision();
    if (!evenUnchanged && revision == shownMadrigalRevision)
        return;
    shownMadrigalRevision = revision;
    std::vector<MadrigalState> playing;
    {
        // The lock covers only the copy. The loader gets its own list afterwards, so its drawing
        // work does not hold up the processor.
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        playing = processor.madrigals;
    }
    editor.xyLoader.showMadrigals (playing);
}

//======================================================================================================================
// Routing.

void EditorWiring::setPatternMidiIn (int index, int code, int source)
{
    auto& processor = editor.velmoProcessor;
    auto* block = blockAt (index);
    if (block == nullptr)
        return;

    // A pool this block feeds, directly or through other patterns, would close a loop: the view shows the old route.
    if (code >= kFirstPoolCode && code < kFirstPoolCode + MidiPoolState::kPoolCount &&
        !processor.canPatternReceiveMidiPool (index, code - kFirstPoolCode))
    {
        editor.xyLoader.refreshIoRoutingControls();
        FileActionAlerts::warn ("Pool Feedback", "That Pool already receives MIDI from this Pattern (directly or "
                                                 "through other Patterns), so using it as this Pattern's input would "
                                                 "create a feedback loop.");
        return;
    }

    // A source index means something only together with code 1000. For a channel or a pool it is
    // reset to -1, so no old source stays behind in the model.
    if (code != kPatternSourceCode)
        source = -1;

    const bool focused = index == processor.focusedBlockIndex;
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        auto& state = block->state;
        auto& fx = state.stepFx;
        if (auto* own = separateInputBank (state))
        {
            // The helper gives a pointer to const, so its distance from the start of the array is
            // used to reach the same bank for writing.
            auto& bank = fx.banks[(size_t) (own - fx.banks.data())];
            bank.midiInOverrideChannel = code;
            bank.internalMidiSourceBlock = source;
        }
        else
        {
            fx.midiInChannel = code;
            fx.internalMidiSourceBlock = source;
            // The pattern's route is copied to all its banks: channel code 3 is stored as 3 in
            // each, while code 1000 is stored as -1, as it is no channel. The banks' own override
            // fields are left as they are.
            for (auto& bank : fx.banks)
                bank.midiInChannel = code == kPatternSourceCode ? -1 : code;
        }

        // Trig Cycle follows another pattern's cycle; without one it becomes Trig Free.
        if (code != kPatternSourceCode && state.sequenceSettings.sustainState == kTrigCycleState && !focused)
            state.sequenceSettings.sustainState = kTrigFreeState;
        block->markChanged();
    }
    // For the focused block the sequence panel makes the change from Trig Cycle, after the edit
    // has closed, so the panel and the model agree. Other blocks were changed directly above, as
    // no panel shows them.
    if (code != kPatternSourceCode && focused && block->state.sequenceSettings.sustainState == kTrigCycleState)
        editor.sequenceControls.setSustainModeIndex (kTrigFreeMenuIndex);

    // Routing is worked out again once the block holds its new route. The page reload and the
    // rebuilt sequence follow, so both start from the new routing.
    processor.refreshMidiRoutingState();
    if (focused)
        editor.stepEffects.reloadFromModel (true);
    editor.rebuildSequenceForBlock (index);
    editor.refreshPianoOtherPatternOverlays();
}

void EditorWiring::setPatternMidiOut (int index, int code)
{
    auto& processor = editor.velmoProcessor;
    auto* block = blockAt (index);
    if (block == nullptr)
        return;

    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        auto& fx = block->state.stepFx;
        // A bank with its own output takes the code alone; otherwise the pattern takes it. Unlike
        // the input, the output is not copied to the banks.
        if (auto* own = separateOutputBank (block->state))
            fx.banks[(size_t) (own - fx.banks.data())].midiOutChannel = code;
        else
            fx.midiOutChannel = code;
        block->markChanged();
    }
    processor.refreshMidiRoutingState();
    if (index == processor.focusedBlockIndex)
        editor.stepEffects.reloadFromModel (true);
    editor.rebuildSequenceForBlock (index);
}

void EditorWiring::setMidiPoolState (int pool, const MidiPoolState& state)
{
    // Refused or not, the routing view reads the pools again, so a refused change shows as unchanged.
    editor.velmoProcessor.setMidiPoolState (pool, state);
    editor.xyLoader.refreshIoRoutingControls();
}

std::vector<XYLoader::PatternIoRoute> EditorWiring::buildPatternIoRoutes() const
{
    auto& processor = editor.velmoProcessor;
    const auto& xyBlocks = editor.xyLoader.blocks;
    // Held for the whole loop, because the block list and the states in it are read directly. The
    // routes are copies, so the view can use them after the lock is gone.
    const ProcessorLock::ScopedLockType lock (processor.processorLock);

    std::vector<XYLoader::PatternIoRoute> routes;
    routes.reserve (processor.blocks.size());
    for (int j = 0; j < (int) processor.blocks.size(); ++j)
    {
        const auto* block = processor.blocks[(size_t) j].get();
        // Only the blocks the grid shows: the last one deleted stays in the processor, out of sight, and a route
        // chosen for it would come back with it.
        const int shown = block != nullptr ? editor.xyLoader.getBlockIndexForId (block->state.blockId) : -1;
        if (shown < 0)
            continue;
        const auto& state = block->state;
        XYLoader::PatternIoRoute route;
        // Two numberings meet here: the route carries the processor's index, while the name is
        // looked up at the grid's position. They can differ while the lists are out of step.
        route.blockIndex = j;
        route.blockId = state.blockId;
        route.displayName = xyBlocks[(size_t) shown].displayName();
        if (route.displayName.isEmpty())
            route.displayName = "Pattern " + juce::String (j + 1);

        if (const auto* own = separateInputBank (state))
        {
            route.midiInCode = own->midiInOverrideChannel;
            route.internalMidiSource = own->internalMidiSourceBlock;
        }
        else
        {
            route.midiInCode = state.stepFx.midiInChannel;
            route.internalMidiSource = state.stepFx.internalMidiSourceBlock;
        }
        const auto* ownOut = separateOutputBank (state);
        route.midiOutCode = ownOut != nullptr ? ownOut->midiOutChannel : state.stepFx.midiOutChannel;
        routes.push_back (route);
    }
    return routes;
}

std::vector<MatrixPort> EditorWiring::buildShownMatrixPorts() const
{
    // As the MIDI I/O view's routes: the last block deleted stays in the processor out of sight, and a Global Matrix
    // row pointed at it would lose its block (the lanes bind rows to the grid's blocks) and stay dead after an undo.
    auto ports = editor.velmoProcessor.buildMatrixPortList();
    const auto& xy = editor.xyLoader;
    // The ports to keep are moved to the front and the rest is cut off, so the remaining ports
    // keep their order.
    ports.erase (std::remove_if (ports.begin(), ports.end(),
                                 [&xy] (const MatrixPort& port) { return xy.getBlockIndexForId (port.blockId) < 0; }),
                 ports.end());
    return ports;
}

std::vector<XYLoader::AlternateStepTargetInfo> EditorWiring::buildAlternateStepTargets (std::uint64_t blockId) const
{
    auto& processor = editor.velmoProcessor;
    const ProcessorLock::ScopedLockType lock (processor.processorLock);
    const int index = processor.blockIndexForId (blockId);
    const auto* block = blockAt (index);
    if (block == nullptr)
        return {};

    const auto& banks = block->state.stepFx.banks;
    // The banks may differ in length, so the steps run to the end of the longest one. With banks
    // of 4 and 7 entries, steps 5 to 7 come from the second alone.
    size_t longest = 0;
    for (const auto& bank : banks)
        longest = std::max (longest, bank.patternEntries.size());

    std::vector<XYLoader::AlternateStepTargetInfo> targets;
    for (size_t step = 0; step < longest; ++step)
    {
        int lanes = 1;
        // A step offers as many lanes as its widest bank: one lane in the first bank and three in
        // another gives three. Entries with another alternate playback mode do not count, nor do
        // banks too short for the step.
        for (const auto& bank : banks)
            if (step < bank.patternEntries.size() && bank.patternEntries[step].alternatePlaybackMode == 0)
                lanes = std::max (lanes, laneCountOf (bank.patternEntries[step]));
        // A step with one lane leaves nothing to choose and is left out. Steps are reported from
        // 1, so index 2 with three lanes becomes {3, 3}.
        if (lanes >= 2)
            targets.push_back ({(int) step + 1, lanes});
    }
    return targets;
}

StepEffects::MadrigalRoutingContext EditorWiring::buildMadrigalRoutingContext (const StepFxPattern& pattern) const
{
    auto& processor = editor.velmoProcessor;
    const auto& xy = editor.xyLoader;
    StepEffects::MadrigalRoutingContext context;

    int owner = -1;
    // The owner is found by address, so the caller has to pass a block's own StepFX pattern. A
    // copy with equal contents would find no owner and get the default context.
    for (int j = 0; j < (int) processor.blocks.size(); ++j)
        if (processor.blocks[(size_t) j] != nullptr && &processor.blocks[(size_t) j]->state.stepFx == &pattern)
            owner = j;
    if (owner < 0 || owner >= (int) xy.blocks.size())
        return context;

    const auto id = xy.blocks[(size_t) owner].id;
    for (const auto& madrigal : xy.madrigals)
    {
        const auto& members = madrigal.memberBlockIds;
        if (std::find (members.begin(), members.end(), id) == members.end())
            continue;

        const auto listed = [id] (const std::vector<std::uint64_t>& list)
        { return std::find (list.begin(), list.end(), id) != list.end(); };
        context.isMadrigalMember = true;
        // The madrigal lists its exceptions: a member on neither list receives the input and uses
        // the output. A block with id 0 gets neither.
        context.receivesMadrigalInput = id != 0 && !listed (madrigal.membersNotReceivingInput);
        context.usesMadrigalOutput = id != 0 && !listed (madrigal.membersNotUsingOutput);
        // The label counts the position within the madrigal, while the number stored with it is
        // the grid index. For the second of three members the choices read Pattern 1 and Pattern
        // 3. Members that the grid lacks are skipped without renumbering the rest.
        for (size_t position = 0; position < members.size(); ++position)
        {
            if (members[position] == id)
                continue;
            const int member = xy.getBlockIndexForId (members[position]);
            if (member >= 0)
                context.otherMemberPatterns.emplace_back (member, "Pattern " + juce::String ((int) position + 1));
        }
        // The first madrigal that contains the block settles the context; later ones are not
        // looked at.
        break;
    }
    return context;
}

std::vector<std::pair<int, juce::String>> EditorWiring::buildPatternSourceChoices() const
{
    auto& processor = editor.velmoProcessor;
    const auto& xyBlocks = editor.xyLoader.blocks;
    std::vector<std::pair<int, juce::String>> choices;
    for (int j = 0; j < (int) processor.blocks.size(); ++j)
    {
        // A pattern is not offered as its own source, since its input would then be its own
        // output.
        if (j == processor.focusedBlockIndex)
            continue;
        auto label = j < (int) xyBlocks.size() ? xyBlocks[(size_t) j].displayName() : juce::String();
        if (label.isEmpty())
            label = "Pattern " + juce::String (j + 1);
        // The block index travels with the label because the focused block is missing from the
        // list: with block 1 focused, the second choice is block 2. Its position in the menu would
        // not do as a source.
        choices.emplace_back (j, label);
    }
    return choices;
}

void EditorWiring::handleControllerReceived (int controllerNumber)
{
    // Both matrices may be learning the same controller: each gets it.
    const bool globalLearnt = editor.xyLoader.handleIncomingMidiCCLearn (controllerNumber);
    // Both results are stored before they are tested. Joined directly with ||, a controller learnt
    // by the global matrix would keep the second call from running.
    const bool patternLearnt = editor.stepEffects.handleIncomingMidiCCLearn (controllerNumber);
    // Playback is refreshed only when a matrix took the controller, so ordinary controller traffic
    // costs no more than the two checks.
    if (globalLearnt || patternLearnt)
        editor.velmoProcessor.refreshModulatedPlayback();
}
