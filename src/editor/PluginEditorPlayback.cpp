#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

// What plays, live. Every millisecond the window copies the latest step of each engine out of its mailbox (written
// by whichever thread fires the steps, read here without a lock) and moves the playing-step highlights of the StepFX
// page, the sequence panel and the piano. The processor's own reports reach the window under the processor lock, so
// their handlers only record what happened; the display work runs at the next tick, with no lock held.

namespace
{
constexpr int kStopped = 0;
constexpr int kStepFired = 1;
constexpr int kClockTick = 2;
} // namespace

void VelmoAudioProcessorEditor::timerCallback()
{
    // A host's state restore, marked under the processor lock, rebuilds the window first.
    rebuildIfStateRestored();
    {
        // A host restoring its state on another thread holds the model lock while it replaces the blocks: this tick
        // leaves them alone, the next one reads them.
        const juce::ScopedTryLock model (velmoProcessor.modelLock);
        if (model.isLocked())
        {
            // The reports came before anything the mailboxes hold now.
            runRecordedProcessorReports();
            pollPlaybackStepForUi();
        }
    }
    updateManualTooltipDisplay();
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
            event = {};
            if (engine->pollLatestPlaybackStep (playbackPoll.mainStepSequenceSeen[j], event))
            {
                const bool moving = event.kind == kStepFired || event.kind == kClockTick;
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
            event = {};
            if (!bankEngine->pollLatestPlaybackStep (playbackPoll.bankStepSequenceSeen[j][(size_t) k], event))
                continue;

            const bool moving = event.kind == kStepFired || event.kind == kClockTick;
            playbackPoll.bankStepNote[j][(size_t) k] = moving ? event.note : -1;
            playbackPoll.bankStepSourceRow[j][(size_t) k] = moving ? event.stepFxPosition : -1;
            playbackPoll.bankStepClockTick[j][(size_t) k] = moving ? event.clockPosition : -1;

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
    // Each handler runs under the processor lock (inside a rebuild or the asynchronous update): it records, and the
    // next tick acts. A report from another thread (a host restoring its state) is dropped: the restore rebuilds the
    // window anyway.
    const auto onMessageThread = [] { return juce::MessageManager::existsAndIsCurrentThread(); };

    velmoProcessor.onMidiInputNote = [this, onMessageThread] (bool isNoteOn, int note, int channel)
    {
        if (onMessageThread())
            recordedReports.externalNotes.push_back ({isNoteOn, {note, channel}});
    };
    velmoProcessor.onPatternToPatternStep = [this, onMessageThread] (int block)
    {
        if (onMessageThread())
            recordedReports.voidPatternNotes.push_back (block);
    };
    velmoProcessor.onPolyphonicAuxiliaryNote = [this, onMessageThread] (int block, int note)
    {
        if (onMessageThread())
            recordedReports.polyphonicNotes.push_back ({block, note});
    };
    velmoProcessor.onActiveBankMaskChanged = [this, onMessageThread] (int block)
    {
        if (onMessageThread())
            recordedReports.bankStateChanged.insert (block);
    };
    // The audio thread may ask too: only the index is kept, and the flash happens at the next tick.
    velmoProcessor.onBlockFlash = [this] (int block) { pendingFlashBlock.store (block, std::memory_order_relaxed); };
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
    };
}

void VelmoAudioProcessorEditor::runRecordedProcessorReports()
{
    if (const int flash = pendingFlashBlock.exchange (-1, std::memory_order_relaxed); flash >= 0)
        xyLoader.flashBlock (flash);
    if (recordedReports.empty())
        return;

    // Taken out first: the work below may compile again, which records anew for the next tick.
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

    // One refresh covers every report of the tick (the overlay refresh refreshes the polyphonic state first).
    if (refreshOverlays)
        refreshPianoOtherPatternOverlays();
}
