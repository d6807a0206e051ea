#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

// What plays, live. Each frame the window copies the latest step of each engine out of its mailbox (written by
// whichever thread fires the steps, read here without a lock) and moves the playing-step highlights of the StepFX
// page, the sequence panel and the piano. The processor's own reports reach the window under the processor lock, so
// their handlers only record what happened and wake the frames; the display work runs at the next frame, with no
// lock held.

namespace
{
constexpr int kStopped = 0;
constexpr int kStepFired = 1;
constexpr int kClockTick = 2;

void takeFireCounts (const PlaybackEngine& engine, PlaybackPoll::FireCounts& counts)
{
    counts.engine = &engine;
    counts.fired = engine.getFiredStepCount();
    for (int row = 0; row < PlaybackPoll::kCountedRows; ++row)
        counts.rows[(size_t) row] = engine.getRowFireCount (row);
}

// The row of the last step fired since the counts were taken, going round from the row shown then (steps move
// forward); -1 when no counted row fired.
int lastRowFiredSince (const PlaybackEngine& engine, const PlaybackPoll::FireCounts& counts, int shownRow)
{
    int found = -1;
    const int start = shownRow >= 0 ? shownRow + 1 : 0;
    for (int offset = 0; offset < PlaybackPoll::kCountedRows; ++offset)
    {
        const int row = (start + offset) % PlaybackPoll::kCountedRows;
        if (engine.getRowFireCount (row) != counts.rows[(size_t) row])
            found = row;
    }
    return found;
}

// One engine's news since the last frame. A stop that follows steps this window never saw (they fired and ended
// between two frames) is read as the last of those steps first, so that its row lights for one frame; the stop is
// read again, and shown, at the next frame.
bool readPlaybackNews (const PlaybackEngine& engine, std::uint32_t& seen, PlaybackPoll::FireCounts& counts,
                       int shownRow, PlaybackEngine::UiPlaybackEvent& event)
{
    // The first look at an engine: nothing it fired before counts as unseen.
    if (counts.engine != &engine)
        takeFireCounts (engine, counts);

    const auto before = seen;
    event = {};
    if (!engine.pollLatestPlaybackStep (seen, event))
        return false;

    const bool unseenSteps = event.kind == kStopped && engine.getFiredStepCount() != counts.fired;
    const int row = unseenSteps ? lastRowFiredSince (engine, counts, shownRow) : -1;
    takeFireCounts (engine, counts);
    if (row >= 0)
    {
        event = {};
        event.kind = kStepFired;
        event.stepFxPosition = row;
        seen = before;
    }
    return true;
}
} // namespace

bool VelmoAudioProcessorEditor::runFrame()
{
    // A host's state restore, marked under the processor lock, rebuilds the window first.
    rebuildIfStateRestored();
    bool polled = false;
    {
        // A host restoring its state on another thread holds the model lock while it replaces the blocks: this frame
        // leaves them alone, the next one reads them.
        const juce::ScopedTryLock model (velmoProcessor.modelLock);
        if (model.isLocked())
        {
            // The reports came before anything the mailboxes hold now.
            runRecordedProcessorReports();
            pollPlaybackStepForUi();
            polled = true;
        }
    }
    updateManualTooltipDisplay();

    const auto enginesMoving = [this]
    {
        const auto count = std::min (velmoProcessor.blocks.size(), playbackPoll.mainStepKind.size());
        for (std::size_t j = 0; j < count; ++j)
        {
            const auto* block = velmoProcessor.blocks[j].get();
            if (block == nullptr)
                continue;
            if (block->engine != nullptr && playbackPoll.mainStepKind[j] != kStopped)
                return true;
            for (int k = 0; k < PlaybackPoll::kBankCount; ++k)
                if (block->bankEngines[(size_t) k] != nullptr && playbackPoll.bankStepKind[j][(size_t) k] != kStopped)
                    return true;
        }
        return false;
    };

    return !polled || enginesMoving() || manualHover.isTiming() || !recordedReports.empty() ||
           stateRestorePending.load() || pendingFlashBlock.load (std::memory_order_relaxed) >= 0;
}

void VelmoAudioProcessorEditor::wakeFrames()
{
    framePacer.wake();
}

void VelmoAudioProcessorEditor::pollPlaybackStepForUi()
{
    auto& blocks = velmoProcessor.blocks;
    const auto count = blocks.size();
    playbackPoll.growTo (count);
    if (count == 0)
        return;

    bool refreshOverlays = false;
    bool focusedStepped = false;
    PlaybackEngine::UiPlaybackEvent event;

    for (std::size_t j = 0; j < count; ++j)
    {
        auto* block = blocks[j].get();
        if (block == nullptr)
            continue;
        const int index = (int) j;
        const bool isFocused = index == velmoProcessor.focusedBlockIndex;

        if (auto* engine = block->engine.get())
        {
            if (readPlaybackNews (*engine, playbackPoll.mainStepSequenceSeen[j], playbackPoll.mainStepFires[j],
                                  playbackPoll.mainStepSourceRow[j], event))
            {
                const bool moving = event.kind == kStepFired || event.kind == kClockTick;
                playbackPoll.mainStepKind[j] = event.kind;
                playbackPoll.mainStepNote[j] = moving ? event.note : -1;
                playbackPoll.mainStepSourceRow[j] = moving ? event.stepFxPosition : -1;
                playbackPoll.mainStepClockTick[j] = moving ? event.clockPosition : -1;

                if (!isFocused)
                {
                    refreshOverlays = refreshOverlays || event.kind != kClockTick;
                }
                else
                {
                    if (event.kind == kStepFired)
                    {
                        beginFocusedP2PSourceDisplayStep (index);
                        focusedStepped = true;
                    }
                    if (event.kind == kStopped && stepEffects.compiledBankIndex != -1)
                    {
                        stepEffects.compiledBankIndex = -1;
                        stepEffects.updateBankButtonAppearance();
                    }
                    if (event.kind != kClockTick)
                        kbDisplayPiano.playbackStepChanged (event.note, event.stepIndex);
                    if (!block->isPolyphonic())
                    {
                        if (event.kind == kStepFired)
                            stepEffects.followPlaybackAlternate (event.stepFxRow, event.alternateIndex);
                        refreshFocusedPatternPlaybackIndicators (-1);
                    }
                }
            }
        }

        for (int k = 0; k < PlaybackPoll::kBankCount; ++k)
        {
            auto* bankEngine = block->bankEngines[(size_t) k].get();
            if (bankEngine == nullptr)
                continue;
            const auto bank = (size_t) k;
            if (!readPlaybackNews (*bankEngine, playbackPoll.bankStepSequenceSeen[j][bank],
                                   playbackPoll.bankStepFires[j][bank], playbackPoll.bankStepSourceRow[j][bank], event))
                continue;

            const bool moving = event.kind == kStepFired || event.kind == kClockTick;
            playbackPoll.bankStepKind[j][bank] = event.kind;
            playbackPoll.bankStepNote[j][bank] = moving ? event.note : -1;
            playbackPoll.bankStepSourceRow[j][bank] = moving ? event.stepFxPosition : -1;
            playbackPoll.bankStepClockTick[j][bank] = moving ? event.clockPosition : -1;
            if (!isFocused)
            {
                refreshOverlays = refreshOverlays || event.kind != kClockTick;
                continue;
            }
            if (event.kind == kStepFired)
            {
                focusedStepped = true;
                beginFocusedP2PSourceDisplayStep (index);
            }
            if (event.kind != kClockTick)
                kbDisplayPiano.polyphonicPlaybackStepChanged (k, event.note, event.stepIndex);
            if (block->isPolyphonic() && k == BlockEngine::clampBank (block->state.stepFx.cueBank))
            {
                if (event.kind == kStepFired)
                    stepEffects.followPlaybackAlternate (event.stepFxRow, event.alternateIndex);
                refreshFocusedPatternPlaybackIndicators (-1);
            }
        }
    }

    if (refreshOverlays)
    {
        refreshPianoOtherPatternOverlays();
        return;
    }
    if (!focusedStepped || focusedBlock() == nullptr)
        return;
    const int focused = velmoProcessor.focusedBlockIndex;
    for (int receiver = 0; receiver < (int) count; ++receiver)
    {
        if (blockReceivesDirectP2PFrom (receiver, focused))
        {
            refreshPianoOtherPatternOverlays();
            return;
        }
    }
}

void VelmoAudioProcessorEditor::forgetPlaybackOfBlockAt (int blockIndex)
{
    // Its engines are gone, and what they played last with them: the blocks behind it keep their own, and the notes
    // the focused block's receivers sounded during this step are gathered afresh.
    if (blockIndex >= 0)
        playbackPoll.forgetBlockAt ((std::size_t) blockIndex);
    pianoOverlays.resetStepNotes();
}

void VelmoAudioProcessorEditor::refreshFocusedPatternPlaybackIndicators (int bank)
{
    int row = -1;
    int tick = -1;
    const int focused = velmoProcessor.focusedBlockIndex;
    if (const auto* block = focusedBlock(); block != nullptr && playbackPoll.covers (focused))
    {
        if (block->isPolyphonic())
        {
            const auto b = (std::size_t) BlockEngine::clampBank (bank < 0 ? block->state.stepFx.cueBank : bank);
            if (playbackPoll.coversBanks (focused))
            {
                row = playbackPoll.bankStepSourceRow[(std::size_t) focused][b];
                tick = playbackPoll.bankStepClockTick[(std::size_t) focused][b];
            }
        }
        else
        {
            row = playbackPoll.mainStepSourceRow[(std::size_t) focused];
            tick = playbackPoll.mainStepClockTick[(std::size_t) focused];
        }
    }
    stepEffects.setActivePlaybackStep (row);
    sequenceControls.setActiveClockTick (tick);
}

//======================================================================================================================
// The processor's reports

void VelmoAudioProcessorEditor::installProcessorReportCallbacks()
{
    // Each handler runs under the processor lock (inside a rebuild or the asynchronous update): it records and wakes
    // the frames, and the next frame acts. A report from another thread (a host restoring its state) is dropped: the
    // restore rebuilds the window anyway.
    const auto onMessageThread = [] { return juce::MessageManager::existsAndIsCurrentThread(); };

    velmoProcessor.onMidiInputNote = [this, onMessageThread] (bool isNoteOn, int note, int channel)
    {
        if (!onMessageThread())
            return;
        recordedReports.externalNotes.push_back ({isNoteOn, {note, channel}});
        wakeFrames();
    };
    velmoProcessor.onPatternToPatternStep = [this, onMessageThread] (int block)
    {
        if (!onMessageThread())
            return;
        recordedReports.voidPatternNotes.push_back (block);
        wakeFrames();
    };
    velmoProcessor.onPolyphonicAuxiliaryNote = [this, onMessageThread] (int block, int note)
    {
        if (!onMessageThread())
            return;
        recordedReports.polyphonicNotes.push_back ({block, note});
        wakeFrames();
    };
    velmoProcessor.onActiveBankMaskChanged = [this, onMessageThread] (int block)
    {
        if (!onMessageThread())
            return;
        recordedReports.bankStateChanged.insert (block);
        wakeFrames();
    };
    // The audio thread may ask too: only the index is kept, the frames are woken through the processor's flag, and
    // the flash happens at the next frame.
    velmoProcessor.onBlockFlash = [this, onMessageThread] (int block)
    {
        pendingFlashBlock.store (block, std::memory_order_relaxed);
        if (onMessageThread())
            wakeFrames();
        else
            velmoProcessor.requestEditorWake();
    };
    velmoProcessor.onPatternCompiled = [this, onMessageThread] (int block, const CompiledPattern& compiled)
    {
        // Only the focused block's patterns reach the displays; one compiled during a focus change is superseded by
        // the push that ends it.
        if (!onMessageThread() || updatingFromModel || block != velmoProcessor.focusedBlockIndex)
            return;
        const auto* target = blockAt (block);
        if (target == nullptr || target->isVoidPattern())
            return;
        recordedReports.compiledBlock = block;
        recordedReports.compiled = compiled;
        wakeFrames();
    };
    // The engines' steps (and anything else with news for the window) raise the processor's flag, which wakes the
    // frames from its asynchronous update. An offline render runs that update on the host's rendering thread: the
    // frames are then woken through a message.
    velmoProcessor.onEditorWake = [this, onMessageThread]
    {
        if (onMessageThread())
            wakeFrames();
        else
            framePacer.wakeFromAnyThread();
    };
}

void VelmoAudioProcessorEditor::runRecordedProcessorReports()
{
    if (const int flash = pendingFlashBlock.exchange (-1, std::memory_order_relaxed); flash >= 0)
        xyLoader.flashBlock (flash);
    if (recordedReports.empty())
        return;

    // Taken out first: the work below may compile again, which records anew for the next frame.
    auto reports = std::exchange (recordedReports, ProcessorReports{});
    const int focused = velmoProcessor.focusedBlockIndex;

    if (reports.compiled.has_value() && reports.compiledBlock == focused)
    {
        updateFocusedDisplayFromCompiledPattern (reports.compiledBlock, *reports.compiled);
        const int bank = BlockEngine::isBankIndex (reports.compiled->bank) ? reports.compiled->bank : -1;
        if (bank != stepEffects.compiledBankIndex)
        {
            stepEffects.compiledBankIndex = bank;
            stepEffects.updateBankButtonAppearance();
        }
        if (const auto* block = focusedBlock(); block != nullptr && bank == block->state.stepFx.cueBank)
            stepEffects.followCompiledAlternateSelections (reports.compiled->entries);
        // Every edit of the pages compiles: the StepFX rows look at the Intervals page and the stack banks again.
        stepEffects.pollProvidersForAWhile();
    }

    for (const auto& [block, note] : reports.polyphonicNotes)
        if (const auto* target = blockAt (block); block == focused && target != nullptr && target->isPolyphonic())
            rememberFocusedPolyphonicAuxiliaryDisplayNote (note);

    if (reports.bankStateChanged.count (focused) > 0)
    {
        if (const auto* block = focusedBlock())
        {
            int mask = 0;
            for (int k = 0; k < BlockEngine::kBankCount; ++k)
                if (block->bankNote[(size_t) k] >= 0)
                    mask |= 1 << k;
            stepEffects.setMidiActiveBankMask (mask);
        }
        refreshFocusedPolyphonicPianoDisplayState();
    }

    bool refreshOverlays = false;
    for (const auto& [isNoteOn, noteAndChannel] : reports.externalNotes)
    {
        const auto [note, channel] = noteAndChannel;
        if (isNoteOn)
        {
            kbDisplayPiano.midiInputNoteOn (note);
            wiring.heldInputNotes[note] = channel;
        }
        else
        {
            kbDisplayPiano.midiInputNoteOff (note);
            wiring.heldInputNotes.erase (note);
        }
        refreshOverlays = true;
    }

    for (const int block : reports.voidPatternNotes)
    {
        if (block == focused)
        {
            refreshVoidPianoSoundingNotes();
            beginFocusedP2PSourceDisplayStep (block);
            refreshOverlays = true;
        }
        else if (blockReceivesDirectP2PFrom (focused, block) || blockReceivesDirectP2PFrom (block, focused))
        {
            refreshOverlays = true;
        }
    }

    // One refresh covers every report of the frame (the overlay refresh refreshes the polyphonic state first).
    if (refreshOverlays)
        refreshPianoOtherPatternOverlays();
}
