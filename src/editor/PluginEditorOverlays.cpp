/*
 * Gathers the notes for the piano's overlays and hands them over as complete lists, so each
 * refresh replaces the previous picture. The data comes from the blocks, the arrangement in
 * xyLoader, the held input notes and the step notes in playbackPoll. What must last between
 * refreshes lives in pianoOverlays: the step generation and the receivers' notes, and the
 * remembered trigger notes with their anchor. beginFocusedP2PSourceDisplayStep() opens a new step
 * before refreshPianoOtherPatternOverlays() fills it, while
 * updateFocusedDisplayFromCompiledPattern() pushes a fresh compile and then runs the refreshes.
 */
#include "editor/PluginEditor.h"

#include "model/IntervalEntryBuilder.h"
#include "model/MidiCodes.h"
#include "model/PatternCompiler.h"
#include "model/PatternGenerator.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

// What the piano shows besides the focused pattern: the blocks the held notes also play, the blocks that feed the
// focused block or that it feeds directly (with the notes they sound during the focused block's current step), the
// trigger notes of a polyphonic block and the notes a void block sounds; and the focused pattern transposed to the
// latest trigger note on the auxiliary displays. Message thread; nothing here writes the model.

namespace
{
bool isMidiNote (int note)
{
    return note >= 0 && note <= 127;
}

// Drops notes outside 0 to 127, so callers can pass the -1 of a silent step without a check. The
// order of first appearance is kept.
void appendOnce (std::vector<int>& notes, int note)
{
    if (isMidiNote (note) && std::find (notes.begin(), notes.end(), note) == notes.end())
        notes.push_back (note);
}

// The banks' trigger notes, A to D, each once.
std::vector<int> bankTriggerNotes (const BlockEngine& block)
{
    // Banks sharing a note give one entry: 60, 64, 60 and -1 become 60, 64.
    std::vector<int> triggers;
    for (const int note : block.bankNote)
        appendOnce (triggers, note);
    return triggers;
}

int effectiveMidiOut (const BlockEngine& block)
{
    const auto& stepFx = block.state.stepFx;
    // The live bank decides: its own channel counts only while its separate output is on,
    // otherwise the pattern's channel holds.
    const auto& live = stepFx.banks[(size_t) block.liveBankIndex()];
    return live.separateMidiOutput ? live.midiOutChannel : stepFx.midiOutChannel;
}
} // namespace

// Tells whether the receiver takes its notes straight from the source. A block does not feed
// itself, and both must be active in the arrangement, which may hold fewer entries than there are
// blocks.
bool VelmoAudioProcessorEditor::blockReceivesDirectP2PFrom (int receiver, int source) const
{
    const auto* r = blockAt (receiver);
    if (r == nullptr || blockAt (source) == nullptr || receiver == source)
        return false;
    const auto& arrangement = xyLoader.blocks;
    if (receiver >= (int) arrangement.size() || source >= (int) arrangement.size())
        return false;
    if (!arrangement[(size_t) receiver].active || !arrangement[(size_t) source].active)
        return false;

    const auto pattern = r->patternMidiInput();
    const bool patternNamesSource = pattern.code == MidiCodes::otherPattern && pattern.sourceBlock == source;
    // A void block is judged by its pattern input alone; its banks are not asked.
    if (r->isVoidPattern())
        return patternNamesSource;

    const auto& banks = r->state.stepFx.banks;
    // First the active banks with an input of their own: one naming the source is enough, in
    // either mode and whether or not it is the live bank.
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        const auto& data = banks[(size_t) bank];
        if (data.patternBankActive && r->hasOwnMidiInput (bank) &&
            data.midiInOverrideChannel == MidiCodes::otherPattern && data.internalMidiSourceBlock == source)
            return true;
    }
    // From here on only banks without their own input are left, and those follow the pattern's
    // input.
    if (!patternNamesSource)
        return false;

    // Outside polyphonic mode only the live bank can inherit. If the pattern names block 2 but the
    // live bank has its own input, block 2 does not count here, even if another bank would inherit
    // it.
    if (!r->isPolyphonic())
    {
        const int live = r->liveBankIndex();
        return banks[(size_t) live].patternBankActive && !r->hasOwnMidiInput (live);
    }
    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        if (banks[(size_t) bank].patternBankActive && !r->hasOwnMidiInput (bank))
            return true;
    return false;
}

bool VelmoAudioProcessorEditor::blockIsDirectP2PSource (int blockIndex) const
{
    if (blockAt (blockIndex) == nullptr)
        return false;
    // Asks each block in turn as receiver; the block itself is ruled out by the check for receiver
    // equal to source.
    for (int receiver = 0; receiver < (int) velmoProcessor.blocks.size(); ++receiver)
        if (blockReceivesDirectP2PFrom (receiver, blockIndex))
            return true;
    return false;
}

bool VelmoAudioProcessorEditor::blockBankAcceptsMidiIn (int blockIndex, int bank, int channel) const
{
    const auto* block = blockAt (blockIndex);
    if (block == nullptr)
        return false;
    const int code = block->effectiveMidiInput (bank).code;
    // Code 0 takes every channel.
    if (code == 0)
        return true;
    // These codes take no direct MIDI input, whatever the channel.
    if (code == MidiCodes::globalMatrixRoute || code == MidiCodes::otherPattern || code == -1)
        return false;
    // A channel of 0 or less fits any code that gets this far. With code 3, channels 3 and 0 are
    // accepted and channel 4 is not.
    return channel <= 0 || channel == code;
}

bool VelmoAudioProcessorEditor::isBlockMidiOutNoneForDisplay (int blockIndex) const
{
    const auto* block = blockAt (blockIndex);
    return block != nullptr && effectiveMidiOut (*block) == MidiCodes::noOutput;
}

std::vector<int> VelmoAudioProcessorEditor::currentPianoPlaybackNotesForBlock (int blockIndex) const
{
    std::vector<int> notes;
    const auto* block = blockAt (blockIndex);
    if (block == nullptr)
        return notes;
    // A void block has no steps of its own, so its notes are read from the transposed stacks and
    // not from the playback poll.
    if (block->isVoidPattern())
    {
        for (const auto& queue : block->transposedNoteStacks)
            for (const int note : queue)
                appendOnce (notes, note);
    }
    else if (block->isPolyphonic() && playbackPoll.coversBanks (blockIndex))
    {
        // A polyphonic block reports a note per bank. If the poll does not cover its banks, the
        // branch below falls back to the main step note.
        for (const int note : playbackPoll.bankStepNote[(size_t) blockIndex])
            appendOnce (notes, note);
    }
    else if (playbackPoll.covers (blockIndex))
    {
        appendOnce (notes, playbackPoll.mainStepNote[(size_t) blockIndex]);
    }
    return notes;
}

KbDisplayPiano::OtherPatternOverlay VelmoAudioProcessorEditor::buildPianoOverlayForBlock (int blockIndex) const
{
    KbDisplayPiano::OtherPatternOverlay overlay;
    const auto* block = blockAt (blockIndex);
    if (block == nullptr)
        return overlay;

    // What the block would play, built as its compile builds it (same modulation hooks), without installing anything.
    // The preview draws from its own fixed generator so that it does not move the engines' random sequences.
    if (!block->isVoidPattern())
    {
        // Held for the whole compile, so the pattern cannot change halfway through. The notes are
        // copied into the overlay before the lock ends.
        const juce::ScopedLock model (velmoProcessor.modelLock);
        // The same seed on each call also makes the preview repeat exactly while the pattern stays
        // unchanged, so the overlay does not flicker between refreshes.
        juce::Random random (0x5eed);
        PatternCompileSeeds seeds;
        // Stands in while there is no coordinator; static, so the reference taken below stays
        // valid.
        static const PatternCompileHooks noHooks;
        const auto& hooks =
            velmoProcessor.coordinator != nullptr ? velmoProcessor.coordinator->getCompileHooks() : noHooks;
        const auto compiled = PatternCompiler::compileWithoutWriting (
            block->state, block->state.runtimeState, blockIndex, PatternCompileOptions{}, hooks, random, seeds);
        // Rests and skipped steps make no sound, so they add no key.
        for (const auto& entry : compiled.build.displayNotes)
            if (!entry.rest && !entry.skip)
                appendOnce (overlay.notes, entry.note);
        overlay.rootNotes = compiled.build.cycleReturnNotes;
    }
    overlay.midiOutNone = effectiveMidiOut (*block) == MidiCodes::noOutput;

    // -1 means no note in this step and must not reach the piano as a key.
    if (playbackPoll.covers (blockIndex) && playbackPoll.mainStepNote[(size_t) blockIndex] >= 0)
        overlay.playingNotes.push_back (playbackPoll.mainStepNote[(size_t) blockIndex]);
    if (playbackPoll.coversBanks (blockIndex))
        for (const int note : playbackPoll.bankStepNote[(size_t) blockIndex])
            if (note >= 0)
                overlay.playingNotes.push_back (note);
    // Kind 0 is a block reached by the held notes; refreshPianoOtherPatternOverlays() uses 1 for
    // the sources of the focused block and 2 for its receivers.
    overlay.kind = 0;
    return overlay;
}

void VelmoAudioProcessorEditor::beginFocusedP2PSourceDisplayStep (int blockIndex)
{
    if (blockAt (blockIndex) == nullptr || blockIndex != velmoProcessor.focusedBlockIndex)
        return;
    // Counts on even without a receiver. The stamp then stays behind, and the next refresh that
    // finds receivers starts a new set instead of adding to an old one.
    ++pianoOverlays.p2pDisplayGeneration;

    bool anyReceiver = false;
    for (int m = 0; m < (int) velmoProcessor.blocks.size(); ++m)
    {
        if (!blockReceivesDirectP2PFrom (m, blockIndex))
            continue;
        // Done once, at the first receiver. Going from generation 7 to 8 sets the stamp to 8 as
        // well, which tells the refresh that it is still within this step.
        if (!anyReceiver)
        {
            anyReceiver = true;
            pianoOverlays.p2pDisplaySourceBlock = blockIndex;
            pianoOverlays.p2pDisplayStamp = pianoOverlays.p2pDisplayGeneration;
            pianoOverlays.p2pEarlierTargetNotes.clear();
            pianoOverlays.p2pCurrentTargetNotes.clear();
        }
        // The receivers' last notes belong to the step before; they fill again from their next reports.
        if (playbackPoll.covers (m))
            playbackPoll.mainStepNote[(size_t) m] = -1;
        if (playbackPoll.coversBanks (m))
            playbackPoll.bankStepNote[(size_t) m] = {-1, -1, -1, -1};
    }
}

void VelmoAudioProcessorEditor::refreshPianoOtherPatternOverlays()
{
    // Brings the focused block's own trigger and auxiliary displays up to date first, including
    // when no block is focused and the function returns early.
    refreshFocusedPolyphonicPianoDisplayState();

    const auto reset = [this]
    {
        pianoOverlays.resetStepNotes();
        kbDisplayPiano.setOtherPatternOverlays ({});
    };

    const int focused = velmoProcessor.focusedBlockIndex;
    const auto* focusedEngineBlock = focusedBlock();
    if (focusedEngineBlock == nullptr)
    {
        kbDisplayPiano.setCurrentPatternMidiOutNone (false);
        reset();
        return;
    }
    kbDisplayPiano.setCurrentPatternMidiOutNone (effectiveMidiOut (*focusedEngineBlock) == MidiCodes::noOutput);

    const int count = (int) velmoProcessor.blocks.size();
    std::set<int> sources;
    std::set<int> receivers;
    for (int b = 0; b < count; ++b)
    {
        // Both directions are tested separately, so two blocks feeding each other land in both
        // sets.
        if (blockReceivesDirectP2PFrom (focused, b))
            sources.insert (b);
        if (blockReceivesDirectP2PFrom (b, focused))
            receivers.insert (b);
    }

    // A set, so a block reached by several held notes gets a single overlay.
    std::set<int> heldTargets;
    for (const auto& [note, channel] : wiring.heldInputNotes)
    {
        for (const int b : xyLoader.getBlockIndicesForNoteByLane (note))
        {
            // The lanes come from the arrangement, so an index is checked against both lists
            // before either is used.
            if (b == focused || b < 0 || b >= count || b >= (int) xyLoader.blocks.size())
                continue;
            if (!xyLoader.blocks[(size_t) b].active)
                continue;
            if (blockBankAcceptsMidiIn (b, blockAt (b)->liveBankIndex(), channel))
                heldTargets.insert (b);
        }
    }

    std::vector<KbDisplayPiano::OtherPatternOverlay> overlays;
    // Room for the held targets plus at most one overlay for all sources and one for all
    // receivers.
    overlays.reserve (heldTargets.size() + 2);
    // Blocks linked to the focused one are left out here; they show only the notes they sound, not
    // a whole previewed pattern.
    for (const int b : heldTargets)
        if (sources.count (b) == 0 && receivers.count (b) == 0)
            overlays.push_back (buildPianoOverlayForBlock (b));

    if (!sources.empty())
    {
        KbDisplayPiano::OtherPatternOverlay fromSources;
        fromSources.kind = 1;
        for (const int b : sources)
            for (const int note : currentPianoPlaybackNotesForBlock (b))
                appendOnce (fromSources.playingNotes, note);
        // Silent sources add no overlay.
        if (!fromSources.playingNotes.empty())
            overlays.push_back (std::move (fromSources));
    }

    if (receivers.empty())
    {
        // Without receivers the collected step notes are dropped, so they cannot return when a
        // link is made later.
        pianoOverlays.resetStepNotes();
    }
    else
    {
        // Sorted and free of duplicates, so it can be compared directly with the stored set to see
        // whether anything changed.
        std::set<int> current;
        for (const int b : receivers)
            for (const int note : currentPianoPlaybackNotesForBlock (b))
                current.insert (note);

        auto& state = pianoOverlays;
        if (state.p2pDisplaySourceBlock == focused && state.p2pDisplayStamp == state.p2pDisplayGeneration)
        {
            // The same step of the focused block: notes that ended since are kept as earlier notes.
            if (current != state.p2pCurrentTargetNotes)
            {
                // If the set goes from {60} to {64}, 60 becomes an earlier note and 64 the current
                // one. Should 60 sound again in the same step, it is current and stays among the
                // earlier notes too.
                for (const int note : state.p2pCurrentTargetNotes)
                    if (current.count (note) == 0)
                        state.p2pEarlierTargetNotes.insert (note);
                state.p2pCurrentTargetNotes = std::move (current);
            }
        }
        else
        {
            // Reached when the focus moved or a step began without receivers: notes gathered for
            // another block or step must not mix with these.
            state.p2pDisplaySourceBlock = focused;
            state.p2pDisplayStamp = state.p2pDisplayGeneration;
            state.p2pEarlierTargetNotes.clear();
            state.p2pCurrentTargetNotes = std::move (current);
        }

        // Earlier notes alone are enough, so a note that has ended stays visible until the step
        // changes.
        if (!state.p2pCurrentTargetNotes.empty() || !state.p2pEarlierTargetNotes.empty())
        {
            KbDisplayPiano::OtherPatternOverlay toReceivers;
            toReceivers.kind = 2;
            toReceivers.playingNotes.assign (state.p2pCurrentTargetNotes.begin(), state.p2pCurrentTargetNotes.end());
            toReceivers.sourceStepNotes.assign (state.p2pEarlierTargetNotes.begin(), state.p2pEarlierTargetNotes.end());
            overlays.push_back (std::move (toReceivers));
        }
    }

    // Also called with an empty list, which clears the overlays of the refresh before.
    kbDisplayPiano.setOtherPatternOverlays (std::move (overlays));
}

void VelmoAudioProcessorEditor::refreshVoidPianoSoundingNotes()
{
    std::vector<int> notes;
    if (const auto* block = focusedBlock(); block != nullptr && block->isVoidPattern())
        for (const auto& queue : block->transposedNoteStacks)
            notes.insert (notes.end(), queue.begin(), queue.end());
    // A block that is not void sends an empty list, clearing what a void block left on the piano.
    kbDisplayPiano.setVoidSoundingNotes (std::move (notes));
}

void VelmoAudioProcessorEditor::refreshFocusedPolyphonicPianoDisplayState()
{
    refreshVoidPianoSoundingNotes();

    const auto* block = focusedBlock();
    if (!noPatternSelected && block != nullptr)
    {
        const bool polyphonic = block->isPolyphonic();
        kbDisplayPiano.setCurrentPatternPolyphonicDisplayMode (polyphonic);
        if (polyphonic)
        {
            // Two views of the same triggers: this list drops unset and repeated notes, while
            // perBank below keeps one place per bank, with -1 for an unset one.
            const auto triggers = bankTriggerNotes (*block);
            std::array<int, 4> perBank{};
            for (int k = 0; k < 4; ++k)
                perBank[(size_t) k] = isMidiNote (block->bankNote[(size_t) k]) ? block->bankNote[(size_t) k] : -1;
            kbDisplayPiano.setFocusedPolyphonicBankTriggerNotes (perBank);

            // The notes remembered in arrival order first, then the rest in bank order.
            std::vector<int> ordered;
            // With triggers 60, 64, 67 and remembered notes 67, 60 the order becomes 67, 60, 64.
            // Remembered notes that are no longer triggers are passed over.
            for (const int note : pianoOverlays.rememberedPolyphonicNotes)
                if (std::find (triggers.begin(), triggers.end(), note) != triggers.end())
                    ordered.push_back (note);
            for (const int note : triggers)
                appendOnce (ordered, note);
            kbDisplayPiano.setFocusedPolyphonicTriggerNotes (std::move (ordered));
        }
        else
        {
            // Cleared explicitly, or the piano would keep the triggers of the polyphonic block
            // shown before.
            kbDisplayPiano.setFocusedPolyphonicBankTriggerNotes ({-1, -1, -1, -1});
            kbDisplayPiano.setFocusedPolyphonicTriggerNotes ({});
        }
    }
    else
    {
        kbDisplayPiano.setCurrentPatternPolyphonicDisplayMode (false);
        kbDisplayPiano.setFocusedPolyphonicTriggerNotes ({});
        kbDisplayPiano.setFocusedPolyphonicBankTriggerNotes ({-1, -1, -1, -1});
    }
    refreshFocusedAuxiliaryPatternDisplays();
}

void VelmoAudioProcessorEditor::rememberFocusedPolyphonicAuxiliaryDisplayNote (int note)
{
    const int clamped = std::clamp (note, 0, 127);
    auto& remembered = pianoOverlays.rememberedPolyphonicNotes;
    // Removed before it is added again, so each note occurs once and the latest is at the back:
    // 60, 64, 67 followed by 60 gives 64, 67, 60. Only the memory changes; the displays follow at
    // the next refresh.
    remembered.erase (std::remove (remembered.begin(), remembered.end(), clamped), remembered.end());
    remembered.push_back (clamped);
    pianoOverlays.polyphonicAnchorNote = clamped;
}

std::vector<int> VelmoAudioProcessorEditor::buildAuxiliaryDisplaySequenceForAnchor (int anchor) const
{
    const int a = std::clamp (anchor, 0, 127);
    const auto sequence = velmoProcessor.intervalSequence.getMidiSequence();
    if (!sequence.empty())
    {
        auto shifted = sequence;
        // Moves the whole sequence so that it starts on the anchor: 60, 64, 67 with anchor 62
        // becomes 62, 66, 69. The shifted notes are not clamped.
        const int shift = a - sequence.front();
        for (auto& note : shifted)
            note += shift;
        return shifted;
    }

    const auto* block = focusedBlock();
    if (block == nullptr)
        return {};
    // Without a ready sequence the notes are built from the block's intervals; with no intervals
    // the anchor stands alone.
    const auto intervals = buildLegacyIntervals (buildIntervalEntries (block->state.intervalPattern));
    if (intervals.empty())
        return {a};
    const int length = std::max (PatternGenerator::predictLength (intervals), 1);
    std::vector<int> notes;
    notes.reserve ((size_t) length);
    notes.push_back (a);
    // Each note adds an interval to the one before, and the intervals repeat when the length
    // exceeds them: from 60 with 4 and -2 over four notes come 60, 64, 62, 66.
    for (int i = 1; i < length; ++i)
        notes.push_back (notes.back() + intervals[(size_t) (i - 1) % intervals.size()]);
    return notes;
}

void VelmoAudioProcessorEditor::refreshFocusedAuxiliaryPatternDisplays()
{
    const auto* block = focusedBlock();
    if (noPatternSelected || block == nullptr || !block->isPolyphonic() || block->isVoidPattern())
    {
        // The displays go back to their own sequence, and the remembered notes are dropped so that
        // they do not carry over to the next polyphonic block.
        kbDisplayDynamic.clearDisplayMidiSequenceOverride();
        textDisplayPattern.clearDisplayMidiSequenceOverride();
        kbDisplayIdentity.clearDisplayMidiSequenceOverride();
        pianoOverlays.forgetPolyphonicNotes();
        return;
    }

    const auto triggers = bankTriggerNotes (*block);
    auto& remembered = pianoOverlays.rememberedPolyphonicNotes;
    // First drops notes that are no longer triggers, then appends the missing ones in bank order,
    // so the arrival order survives an edit of the bank notes.
    remembered.erase (std::remove_if (remembered.begin(), remembered.end(),
                                      [&triggers] (int note)
                                      { return std::find (triggers.begin(), triggers.end(), note) == triggers.end(); }),
                      remembered.end());
    for (const int note : triggers)
        appendOnce (remembered, note);

    // A negative anchor means no trigger has been played yet. The last remembered note is taken:
    // with banks at 60, 64 and 67 and nothing played, that is 67.
    if (pianoOverlays.polyphonicAnchorNote < 0)
    {
        if (remembered.empty())
            return; // the displays keep what they show
        pianoOverlays.polyphonicAnchorNote = remembered.back();
    }

    auto sequence = buildAuxiliaryDisplaySequenceForAnchor (pianoOverlays.polyphonicAnchorNote);
    if (sequence.empty())
        return;
    kbDisplayDynamic.setDisplayMidiSequenceOverride (sequence);
    textDisplayPattern.setDisplayMidiSequenceOverride (sequence);
    kbDisplayIdentity.setDisplayMidiSequenceOverride (std::move (sequence));
}

void VelmoAudioProcessorEditor::updateFocusedDisplayFromCompiledPattern (int blockIndex,
                                                                         const CompiledPattern& compiled)
{
    const auto* block = blockAt (blockIndex);
    // Without a pattern shown the processor still compiles the block it keeps; the displays stay empty.
    if (updatingFromModel || noPatternSelected || block == nullptr || blockIndex != velmoProcessor.focusedBlockIndex ||
        block->isVoidPattern())
        return;

    // Copied into members because compiled belongs to the caller, and the piano below is given the
    // entries from this copy.
    pianoOverlays.compiledDisplayStepFxEntries = compiled.stepFxEntries;
    pianoOverlays.compiledDisplaySettings = compiled.settings;
    pianoOverlays.compiledDisplayRuntimeState = compiled.runtimeState;

    const auto& runtime = block->state.runtimeState;
    // A negative root means none is known, and the controls then keep the one they have.
    if (runtime.midiTransposeRoot >= 0)
        sequenceControls.setMidiTransposeRoot (runtime.midiTransposeRoot);
    sequenceControls.setLastPlayedMidiNote (runtime.lastPlayedMidiNote, false);

    // Marks the push while the displays are being updated. The former value is put back at the
    // end, not false, so a nested call does not end the outer one's mark early.
    const bool wasPushing = std::exchange (pianoOverlays.pushingCompiledPattern, true);
    // The bank is clamped before it is used as an index. The alternative entries come from the
    // block's state, unlike the rest, which is the compiled result.
    const auto& bank = block->state.stepFx.banks[(size_t) BlockEngine::clampBank (compiled.bank)];
    kbDisplayPiano.setStepFxPlaybackData (
        (StepFxMode) compiled.stepFxMode, pianoOverlays.compiledDisplayStepFxEntries, compiled.stepFxRowCount,
        compiled.userDefinedUsesDirection, compiled.foldStepCount, compiled.perStepDirection, compiled.cutStepCount,
        &bank.patternAlt2Entries.read(), &bank.patternAlt3Entries.read(), &bank.patternAlt4Entries.read());
    kbDisplayPiano.setIntervalEntries (compiled.entries, compiled.rootPitchClass);
    // Runs after the new entries are in place, so the triggers, auxiliary sequences and overlays
    // are laid over the pattern just pushed.
    refreshFocusedPolyphonicPianoDisplayState();
    refreshFocusedAuxiliaryPatternDisplays();
    refreshPianoOtherPatternOverlays();
    kbDisplayPiano.repaint();
    pianoOverlays.pushingCompiledPattern = wasPushing;
}
