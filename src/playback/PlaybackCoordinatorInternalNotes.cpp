/*
 * Carries notes from a source, which is a block or a pool, into destination blocks, and undoes
 * that when the source stops. A note-on passes an input check or an authorisation, then starts the
 * main engine, an allocated bank or a bank with its own input, and records where the note came
 * from. Note-offs and releases find their target by comparing those records, so the records must
 * be written with the note and outlive the note-off. Releases walk down through void blocks and
 * share one set of engines already stopped. A separate walk restarts Trig Cycle engines below
 * blocks that were started from outside.
 */
#include "model/MidiCodes.h"
#include "playback/PlaybackCoordinator.h"

#include <algorithm>

// Notes that patterns and MIDI pools play into other patterns. An internal note-on starts or advances its
// destination and a note-off only frees bookkeeping: the destination runs on until its source is released, or
// until its own Play Mode ends it. An external note that starts a chain restarts every Trig Cycle pattern below.

namespace
{
constexpr int kBankCount = BlockEngine::kBankCount;

// Both fields go into the runtime state, which a compile copies when it is prepared. Call this
// before anything that may recompile for the note, or the steps are built on the previous root.
void setPlayedRoot (BlockEngine& block, int note)
{
    block.state.runtimeState.midiTransposeRoot = note;
    block.state.runtimeState.lastPlayedMidiNote = note;
}
} // namespace

//======================================================================================================================
// Delivery

void PlaybackCoordinator::handleInternalPatternNote (int destination, int source, int sourceBank, int sourceLane,
                                                     bool isNoteOn, int note, int velocity)
{
    // Without authorisation, the destination's own input setting must name the source, or the note
    // is dropped.
    handleInternalPatternNoteImpl (destination, source, sourceBank, sourceLane, isNoteOn, note, velocity, false);
}

// Skips the test of the destination's input setting. The source is recorded in
// authorisedRouteSources instead, since a later release could not recognise it from that setting.
void PlaybackCoordinator::handleAuthorizedInternalPatternNote (int destination, int source, int sourceBank,
                                                               int sourceLane, bool isNoteOn, int note, int velocity)
{
    handleInternalPatternNoteImpl (destination, source, sourceBank, sourceLane, isNoteOn, note, velocity, true);
}

// Splits by destination: a void block passes the note to its callbacks, a polyphonic one gives it
// to a bank, any other plays it on the main engine. While takesNoteOns() is false, note-ons are
// dropped but note-offs still pass, so notes already held can be let go.
void PlaybackCoordinator::handleInternalPatternNoteImpl (int destination, int source, int sourceBank, int sourceLane,
                                                         bool isNoteOn, int note, int velocity, bool authorised)
{
    auto* blockEngine = blockAt (destination);
    if (blockEngine == nullptr || (isNoteOn && !takesNoteOns()))
        return;

    // The note later indexes routeNoteBank, so it has to be within 0 to 127. Velocity has a floor
    // of 1 because MIDI reads a note-on with velocity 0 as a note-off: 0 becomes 1, and 200
    // becomes 127.
    note = std::clamp (note, 0, 127);
    velocity = std::clamp (velocity, 1, 127);

    if (blockEngine->isVoidPattern())
    {
        if (!authorised && !BlockEngine::inputNamesSource (blockEngine->patternMidiInput(), source))
            return;

        if (!isNoteOn)
        {
            // The remembered sources stay as they are on a note-off; an entry goes when its source
            // is released, not when one of its notes ends.
            if (onVoidPatternNote)
                onVoidPatternNote (destination, false, note, 0);
            return;
        }

        // Remembered so that the source's release can tell when the void block has lost its last source.
        if (authorised)
            authorisedRouteSources[destination].insert ({source, sourceBank});
        else
            voidRouteSourceBanks[destination].insert (sourceBank);
        if (onVoidPatternNote)
            onVoidPatternNote (destination, true, note, velocity);
        if (onPolyphonicAuxiliaryNote)
            onPolyphonicAuxiliaryNote (destination, note);
        return;
    }

    if (blockEngine->isPolyphonic())
    {
        if (isNoteOn)
        {
            // When no bank could be started, nothing changed in the mask, so the callback below is
            // skipped.
            if (!startPolyphonicBankFromSource (destination, source, sourceBank, sourceLane, note, velocity,
                                                authorised))
                return;
        }
        else
        {
            // Only the bookkeeping lets the note go; the bank plays on until its source is released.
            for (int bank = 0; bank < kBankCount; ++bank)
            {
                const auto b = (size_t) bank;
                // Note, block, bank and lane must all agree. Two lanes of one source can hold the
                // same note in different banks, and the note-off of one must not free the other's.
                if (blockEngine->bankSourceNote[b] != note || blockEngine->bankSourceBlock[b] != source ||
                    blockEngine->bankSourceBank[b] != sourceBank || blockEngine->bankSourceLane[b] != sourceLane)
                    continue;

                // bankSourceBlock and bankSourceBank are left standing on purpose: the bank still
                // plays, and releaseInternalDestinationsOfBlock finds it by those two fields.
                // Clearing them here would leave it running after its source has stopped.
                blockEngine->bankSourceNote[b] = -1;
                blockEngine->bankNote[b] = -1;
                blockEngine->bankChannel[b] = -1;
                // The note may have been mapped to another bank since, and that mapping must
                // survive.
                if (blockEngine->routeNoteBank[(size_t) note] == bank)
                    blockEngine->routeNoteBank[(size_t) note] = -1;
                break;
            }
        }

        if (onActiveBankMaskChanged)
            onActiveBankMaskChanged (destination);
        return;
    }

    if (authorised)
    {
        // Recorded on note-ons alone. The release stops the main engine once the last recorded
        // source is gone, so a source missing here would not hold the engine up.
        if (isNoteOn)
            authorisedRouteSources[destination].insert ({source, sourceBank});
    }
    else if (!BlockEngine::inputNamesSource (blockEngine->effectiveMidiInput (blockEngine->liveBankIndex()), source))
    {
        return;
    }

    if (isNoteOn)
    {
        // The engine's note callbacks recompile the pattern, reading the new root from the runtime state.
        setPlayedRoot (*blockEngine, note);
        if (auto* engine = blockEngine->engine.get())
        {
            // Read before the note-on, which may itself start the engine. An engine that was
            // already running needs its position restarted for the new root.
            const bool wasPlaying = engine->isPlaying();
            engine->handleMidiNoteOn (note, velocity);
            if (wasPlaying)
                engine->restartPatternPositionForNewRoot();
        }
        if (onPolyphonicAuxiliaryNote)
            onPolyphonicAuxiliaryNote (destination, note);
    }

    if (onActiveBankMaskChanged)
        onActiveBankMaskChanged (destination);
}

// Returns false when no bank was allocated or the bank has no engine, and then no note is
// triggered.
bool PlaybackCoordinator::startPolyphonicBankFromSource (int destination, int source, int sourceBank, int sourceLane,
                                                         int note, int velocity, bool authorised)
{
    auto* blockEngine = blockAt (destination);
    if (blockEngine == nullptr)
        return false;

    const auto previousNotes = blockEngine->bankNote; // before the allocation changes them
    const int bank =
        allocatePolyBankMatchingInternalSource (destination, note, source, sourceBank, sourceLane, authorised);
    if (bank < 0)
        return false;
    auto* engine = blockEngine->bankEngines[(size_t) bank].get();
    if (engine == nullptr)
        return false;

    // A bank going from 60 to 64 is stopped, started afresh and triggered; one still playing 60
    // that gets 60 again is just triggered. After a note-off the previous note is -1, so a bank
    // still running is started afresh without the stop.
    const int previous = previousNotes[(size_t) bank];
    const bool wasPlaying = engine->isPlaying();
    if (previous >= 0 && previous != note)
        engine->stop();

    // Has to come before startBankAfresh, so that the new root is in place when the bank is
    // started for it.
    setPlayedRoot (*blockEngine, note);

    if (!wasPlaying || previous != note)
    {
        startBankAfresh (destination, *blockEngine, bank, *engine, note, true);
        engine->restartPatternPositionForNewRoot();
    }

    // Triggered last, once the bank has been set up for this note and its position restarted.
    engine->triggerFromMatrix (note, velocity);
    if (onPolyphonicAuxiliaryNote)
        onPolyphonicAuxiliaryNote (destination, note);
    return true;
}

// Here the caller names the bank, so there is no allocation: the bank must be active and have its
// own input. It still fills the same per-bank records as the polyphonic path, so one release
// routine serves both.
void PlaybackCoordinator::handleSeparatedInternalPatternBankNote (int destination, int source, int sourceBank,
                                                                  int sourceLane, int bank, bool isNoteOn, int note,
                                                                  int velocity)
{
    auto* blockEngine = blockAt (destination);
    if (blockEngine == nullptr || blockEngine->isVoidPattern() || (isNoteOn && !takesNoteOns()))
        return;

    bank = std::clamp (bank, 0, kBankCount - 1);
    const auto b = (size_t) bank;
    const auto& bankData = blockEngine->state.stepFx.banks[b];
    if (!bankData.patternBankActive || !bankData.separateMidiInput)
        return;
    // The bank's own input, not the pattern's, must name the source.
    if (!blockEngine->hasOwnMidiInput (bank) ||
        !BlockEngine::inputNamesSource (blockEngine->effectiveMidiInput (bank), source))
        return;

    note = std::clamp (note, 0, 127);
    blockEngine->initialiseBankFromAIfUnvisited (bank);
    auto* engine = blockEngine->bankEngines[b].get();
    if (engine == nullptr)
        return;

    // This is the note whose note-off has not come yet, or -1. It decides both branches: whether a
    // note-on changes the note, and whether a note-off belongs to the note now held.
    const int heldNote = blockEngine->bankSourceNote[b];

    if (isNoteOn)
    {
        const bool wasPlaying = engine->isPlaying();
        if (heldNote >= 0 && heldNote != note)
            engine->stop();

        // The note-off below compares the note, block, bank and lane, and the release compares the
        // block and bank, so these are set together before the engine is started.
        blockEngine->bankSourceNote[b] = note;
        blockEngine->bankNote[b] = note;
        blockEngine->bankSourceBlock[b] = source;
        blockEngine->bankSourceBank[b] = sourceBank;
        blockEngine->bankSourceLane[b] = sourceLane;
        setPlayedRoot (*blockEngine, note);

        // The same note repeated while held, such as 60 after 60, keeps the running position. If
        // its note-off came in between, heldNote is -1 and the bank starts afresh even though it
        // was still playing.
        if (!wasPlaying || note != heldNote)
        {
            startBankAfresh (destination, *blockEngine, bank, *engine, note, true);
            engine->restartPatternPositionForNewRoot();
        }

        engine->triggerFromMatrix (note, std::clamp (velocity, 1, 127));
    }
    else
    {
        // A late note-off is ignored: after 60 and then 64, the bank holds 64, so the note-off for
        // 60 must not clear it.
        if (note != heldNote || blockEngine->bankSourceBlock[b] != source ||
            blockEngine->bankSourceBank[b] != sourceBank || blockEngine->bankSourceLane[b] != sourceLane)
            return;

        // As in the polyphonic path, the source block and bank stay recorded and the engine is not
        // stopped, so the release can still find it.
        blockEngine->bankSourceNote[b] = -1;
        if (blockEngine->bankNote[b] == note)
            blockEngine->bankNote[b] = -1;
        blockEngine->bankChannel[b] = -1;
        if (blockEngine->routeNoteBank[(size_t) note] == bank)
            blockEngine->routeNoteBank[(size_t) note] = -1;
    }

    if (onActiveBankMaskChanged)
        onActiveBankMaskChanged (destination);
}

//======================================================================================================================
// Release of a source's destinations

void PlaybackCoordinator::releaseInternalDestinationsForSource (int source, int sourceBank)
{
    const bool sourceIsBlock = validBlockIndex (source);
    if (!sourceIsBlock && !BlockEngine::isPoolSource (source))
        return;

    // A release already running for this source and bank ends a routing cycle here.
    const auto releasing = std::make_pair (source, sourceBank);
    if (!sourcesBeingReleased.insert (releasing).second)
        return;
    // Stopping an engine can lead to further releases through its callback. The depth tells the
    // outermost call from those nested in it, which share one set of stopped engines.
    ++releaseChainDepth;

    // The source's own engine has stopped (that is what called for the release): a cycle must not stop it again.
    if (sourceIsBlock)
    {
        // A source bank of -1 stands for the block's main engine, and 0 up to kBankCount - 1 for
        // that bank's engine.
        auto& sourceBlock = *blocks[(size_t) source];
        if (sourceBank == -1 && sourceBlock.engine != nullptr)
            enginesStoppedInReleaseChain.insert (sourceBlock.engine.get());
        else if (sourceBank >= 0 && sourceBank < kBankCount && sourceBlock.bankEngines[(size_t) sourceBank] != nullptr)
            enginesStoppedInReleaseChain.insert (sourceBlock.bankEngines[(size_t) sourceBank].get());
    }

    // Void blocks are collected first and released after the loop, so the direct destinations are
    // dealt with before the chain goes deeper.
    std::vector<int> followUps;
    for (int block = 0; block < (int) blocks.size(); ++block)
        if (block != source && validBlockIndex (block))
            releaseInternalDestinationsOfBlock (block, source, sourceBank, followUps);

    // A void block that lost its last source releases what it was passing on.
    for (const int block : followUps)
        releaseInternalDestinationsForSource (block, -1);

    // From here the same source and bank can be released again. The stopped engines are forgotten
    // when the outermost call ends, or a later release would skip them.
    sourcesBeingReleased.erase (releasing);
    if (--releaseChainDepth == 0)
        enginesStoppedInReleaseChain.clear();
}

// Undoes what one source and bank hold in one destination. A void block that loses its last source
// is added to followUps rather than released here.
void PlaybackCoordinator::releaseInternalDestinationsOfBlock (int destination, int source, int sourceBank,
                                                              std::vector<int>& followUps)
{
    // With authorised sources (2, -1) and (3, -1), releasing the first gives removed and
    // othersLeft, so a main engine keeps playing. Releasing the second leaves none, drops the
    // entry and lets the engine be stopped.
    bool removed = false;
    bool othersLeft = false;
    if (const auto authorised = authorisedRouteSources.find (destination); authorised != authorisedRouteSources.end())
    {
        if (authorised->second.erase ({source, sourceBank}) > 0)
        {
            removed = true;
            othersLeft = !authorised->second.empty();
            if (!othersLeft)
                authorisedRouteSources.erase (authorised);
        }
    }

    auto* blockEngine = blockAt (destination);
    if (blockEngine == nullptr)
        return;

    if (blockEngine->isVoidPattern())
    {
        if (removed)
        {
            if (!othersLeft)
                followUps.push_back (destination);
            return;
        }

        if (!BlockEngine::inputNamesSource (blockEngine->patternMidiInput(), source))
            return;
        const auto banks = voidRouteSourceBanks.find (destination);
        // A bank that sent no note here, or was released before, has nothing to erase, so the
        // chain is not released twice.
        if (banks == voidRouteSourceBanks.end() || banks->second.erase (sourceBank) == 0)
            return;
        if (banks->second.empty())
        {
            voidRouteSourceBanks.erase (banks);
            followUps.push_back (destination);
        }
        return;
    }

    bool changed = false;
    for (int bank = 0; bank < kBankCount; ++bank)
    {
        // A stop runs the engine's stop callback, which may release further chains: look the block up again.
        blockEngine = blockAt (destination);
        if (blockEngine == nullptr)
            return;
        if (blockEngine->bankSourceBlock[(size_t) bank] != source ||
            blockEngine->bankSourceBank[(size_t) bank] != sourceBank)
            continue;

        // The allocation is cleared after the stop, even if this chain had already stopped the
        // engine, and on a fresh lookup because the stop callback may have changed the blocks.
        if (auto* engine = blockEngine->bankEngines[(size_t) bank].get())
            stopDestinationEngine (*engine);
        if (auto* stopped = blockAt (destination))
            stopped->clearBankRuntimeAllocation (bank);
        changed = true;
    }

    blockEngine = blockAt (destination);
    if (blockEngine == nullptr)
        return;

    if (!blockEngine->isPolyphonic())
    {
        // The live bank's active switch is not consulted: internal notes start the main engine whatever it says,
        // so the release must stop it whatever it says.
        const bool drivenBySource =
            removed ? !othersLeft
                    : BlockEngine::inputNamesSource (blockEngine->effectiveMidiInput (blockEngine->liveBankIndex()),
                                                     source);
        if (drivenBySource && blockEngine->engine != nullptr)
        {
            stopDestinationEngine (*blockEngine->engine);
            changed = true;
        }
    }

    if (changed && onActiveBankMaskChanged)
        onActiveBankMaskChanged (destination);
}

// Returns false and leaves the engine alone if this release chain has already stopped it. Call it
// within a release, since the set it relies on is emptied when the outermost release ends.
bool PlaybackCoordinator::stopDestinationEngine (PlaybackEngine& engine)
{
    if (!enginesStoppedInReleaseChain.insert (&engine).second)
        return false;

    // Trigger modes keep their position, so the next note from a restarted source continues the pattern.
    engine.stopPreservingTriggerPosition();
    return true;
}

//======================================================================================================================
// Trig Cycle restarts

void PlaybackCoordinator::resetTrigCycleDescendantsForExternalStart (const std::vector<int>& startedBlocks)
{
    // The started blocks are marked as visited before the walk, so they are not restarted
    // themselves, just what lies below them. The marking also drops duplicates in the list.
    if (startedBlocks.empty())
        return;

    // Each block is visited once, under the first source that reaches it, so routing cycles end.
    std::vector<bool> visited (blocks.size(), false);
    std::vector<int> stack;
    for (const int block : startedBlocks)
    {
        if (!validBlockIndex (block) || visited[(size_t) block])
            continue;
        visited[(size_t) block] = true;
        stack.push_back (block);
    }

    // False means that nothing was restarted, either for lack of an engine or because its mode is
    // not Trig Cycle. The walk still goes on below such a block.
    const auto restartIfTrigCycle = [] (PlaybackEngine* engine)
    {
        if (engine == nullptr || engine->getSustainMode() != PlaybackEngine::SustainMode::trigCycle)
            return false;
        engine->resetTrigCycleFromExternalStart();
        return true;
    };

    while (!stack.empty())
    {
        const int source = stack.back();
        stack.pop_back();

        for (int index = 0; index < (int) blocks.size(); ++index)
        {
            if (visited[(size_t) index] || !validBlockIndex (index))
                continue;

            auto& block = *blocks[(size_t) index];
            const bool follows = BlockEngine::inputNamesSource (block.patternMidiInput(), source);

            if (block.isVoidPattern())
            {
                // A void block passes the chain on.
                if (follows)
                {
                    visited[(size_t) index] = true;
                    stack.push_back (index);
                }
                continue;
            }

            const auto ownInputNamesSource = [&] (int bank)
            {
                return block.isBankActive (bank) && block.hasOwnMidiInput (bank) &&
                       BlockEngine::inputNamesSource (block.effectiveMidiInput (bank), source);
            };
            // A bank without a separate input takes whatever the pattern takes. One with a
            // separate input counts only if that input is set to another pattern and names this
            // source.
            const auto takesFromSource = [&] (int bank)
            {
                if (!block.isBankActive (bank))
                    return false;
                if (!block.state.stepFx.banks[(size_t) bank].separateMidiInput)
                    return true;
                const auto input = block.effectiveMidiInput (bank);
                return input.code == MidiCodes::otherPattern && input.sourceBlock == source;
            };

            bool anyOwn = false;
            bool anyTakes = false;
            for (int bank = 0; bank < kBankCount; ++bank)
            {
                anyOwn = anyOwn || ownInputNamesSource (bank);
                anyTakes = anyTakes || takesFromSource (bank);
            }

            const bool polyphonic = block.isPolyphonic();
            // A polyphonic block is reached if any active bank takes from the source, any other
            // block only through its live bank. Banks whose own input names the source count in
            // both cases.
            const bool fedThroughPattern = follows && (polyphonic ? anyTakes : takesFromSource (block.liveBankIndex()));
            if (!anyOwn && !fedThroughPattern)
                continue;

            // Pushed before it is known whether anything restarts, so Trig Cycle patterns further
            // down are reached through blocks in other modes.
            visited[(size_t) index] = true;
            stack.push_back (index);

            bool restarted = false;
            // The main engine follows the pattern's input, so it is left alone when the live bank
            // listens to an input of its own.
            if (!polyphonic && follows && !block.hasOwnMidiInput (block.liveBankIndex()))
                restarted = restartIfTrigCycle (block.engine.get());

            for (int bank = 0; bank < kBankCount; ++bank)
            {
                // A bank restarts through its own input in either kind of block, but through the
                // pattern's input only in a polyphonic one, where banks play the pattern's notes.
                const bool restartBank =
                    ownInputNamesSource (bank) ||
                    (polyphonic && follows && block.isBankActive (bank) && !block.hasOwnMidiInput (bank));
                if (restartBank && restartIfTrigCycle (block.bankEngines[(size_t) bank].get()))
                {
                    block.clearBankRuntimeAllocation (bank);
                    restarted = true;
                }
            }

            // Done once after the loop, and just when an engine was really restarted, so blocks
            // the chain merely passes through keep their allocations.
            if (restarted)
                block.clearMatrixPolyAllocations();
        }
    }
}
