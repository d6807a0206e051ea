/*
 * Drives the engines of the blocks: wires their callbacks, pushes settings into them, and stops,
 * resets or silences them while keeping the note records in step. Blocks are addressed by list
 * index, which shifts when the list is reordered. The engine callbacks therefore hold a block id
 * and look the index up when they run, and remapBlockIndices carries the recorded indices over.
 * Methods that stop engines look the block up again before they clear its allocation.
 */
#include "playback/PlaybackCoordinator.h"

#include "model/BankSequenceLayer.h"
#include "playback/PatternSettingsToEngine.h"

#include <algorithm>

namespace
{
constexpr float kNoteLength = 1.0f;

// The block's main settings overlaid with one bank layer; the pattern keeps its own sync and void settings.
SequenceSettings settingsWithLayer (const PatternState& state, int layer)
{
    // A copy, so the overlay never reaches the stored settings.
    auto settings = state.sequenceSettings;
    overlayBankSequenceLayer (settings, state.bankSequenceLayers[(size_t) BlockEngine::clampBank (layer)]);
    return settings;
}

// The stored settings as the engine plays them: with the step count its compiled steps were given, once it has some.
SequenceSettings withCompiledStepTotal (SequenceSettings settings, const PlaybackEngine& engine)
{
    // Every bank gets the total, since the one the engine will use is only chosen later, in
    // applySettingsToEngine. A total of 0 leaves the stored counts standing.
    if (const int total = engine.getCompiledStepTotal(); total > 0)
        for (auto& bank : settings.clockBanks)
            bank.clockTotalSteps = total;
    return settings;
}

} // namespace

PlaybackCoordinator::PlaybackCoordinator (BlockList& blockList, ZoneBehaviours& zoneBehaviours)
    : blocks (blockList), multiPatternBehaviours (zoneBehaviours)
{
}

//======================================================================================================================
// Set-up

void PlaybackCoordinator::setCompileHooks (PatternCompileHooks hooks)
{
    compileHooks = std::move (hooks);
}

void PlaybackCoordinator::setLayerChoiceResolver (std::function<int (int, int)> resolver)
{
    layerChoiceResolver = std::move (resolver);
}

void PlaybackCoordinator::setExcludedFromXYResolver (std::function<bool (int)> resolver)
{
    excludedFromXYResolver = std::move (resolver);
}

void PlaybackCoordinator::setListOutOfSight (std::function<bool()> outOfSight)
{
    listOutOfSight = std::move (outOfSight);
}

void PlaybackCoordinator::wireEngineCallbacks (int block)
{
    if (auto* blockEngine = blockAt (block))
        wireEngineCallbacks (*blockEngine);
}

void PlaybackCoordinator::wireEngineCallbacks (BlockEngine& blockEngine)
{
    if (blockEngine.engine == nullptr)
        return;

    // By id, not by index: the list may be reordered while the engine lives.
    const auto blockId = blockEngine.state.blockId;
    const auto rebuildForNewRoot = [this, blockId] (int)
    {
        // Once the block is gone from the list the lookup gives -1 and the callback does nothing.
        const int index = findBlockIndex (blockId);
        if (index >= 0)
            rebuildPattern (index, true, PatternCompileOptions{}, nullptr, false);
    };

    auto& main = *blockEngine.engine;
    main.onNoteStart = rebuildForNewRoot;
    main.onNoteStartEarly = rebuildForNewRoot;
    main.onStepFired = [this, blockId]
    {
        if (onPatternStepFired)
            onPatternStepFired (blockId);
    };

    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        auto& bankEngine = blockEngine.bankEngines[(size_t) bank];
        if (bankEngine == nullptr)
            continue;

        // The counter belongs to the block that owns the engine, so it outlives the callback.
        auto* stepCount = &blockEngine.bankStepCounts[(size_t) bank];
        bankEngine->onStepFired = [this, blockId, stepCount]
        {
            // Counted before the listener runs, so a listener that reads the count sees this step
            // included.
            stepCount->fetch_add (1);
            if (onPatternStepFired)
                onPatternStepFired (blockId);
        };
    }
}

void PlaybackCoordinator::wireAllEngineCallbacks()
{
    for (int block = 0; block < (int) blocks.size(); ++block)
        wireEngineCallbacks (block);
}

void PlaybackCoordinator::applySettingsToPatternEngines (int block)
{
    if (auto* blockEngine = blockAt (block))
        applySettingsToPatternEngines (*blockEngine);
}

void PlaybackCoordinator::applySettingsToPatternEngines (BlockEngine& blockEngine)
{
    auto& state = blockEngine.state;
    // settingsWithLayer reads these layers below, so they must be filled before the first engine
    // is set.
    if (!state.stepFxBankSequenceLayersInitialised)
        blockEngine.resetStepFxBankSequenceLayersFromSequenceSettings();

    // A prime bank gives its layer to every engine; otherwise each entrance plays its own layer.
    const int primeBank = state.stepFx.primeBank;
    const bool hasPrimeBank = BlockEngine::isBankIndex (primeBank);

    if (blockEngine.engine != nullptr)
    {
        // The prime bank replaces only the layer; the clock multiplier still comes from the live
        // bank.
        const int layer = hasPrimeBank ? primeBank : blockEngine.liveBankIndex();
        applySettingsToEngine (
            *blockEngine.engine, withCompiledStepTotal (settingsWithLayer (state, layer), *blockEngine.engine),
            blockEngine.inputClockMultiplier (blockEngine.liveBankIndex()), &state.runtimeState, kNoteLength);
    }

    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        auto* bankEngine = blockEngine.bankEngines[(size_t) bank].get();
        if (bankEngine == nullptr)
            continue;

        // Each bank works on its own copy, so the note it holds can pick its Clock Bank without
        // changing the block's shared runtime state or what the next bank sees.
        auto runtimeState = state.runtimeState;
        const int heldNote = blockEngine.bankNote[(size_t) bank];
        if (heldNote >= 0)
        {
            runtimeState.lastPlayedMidiNote = heldNote;
            runtimeState.midiTransposeRoot = heldNote;
        }
        applySettingsToEngine (
            *bankEngine,
            withCompiledStepTotal (settingsWithLayer (state, hasPrimeBank ? primeBank : bank), *bankEngine),
            blockEngine.inputClockMultiplier (bank), &runtimeState, kNoteLength);
    }
}

void PlaybackCoordinator::setPatternBankActive (int block, int bank, bool active)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return;

    bank = BlockEngine::clampBank (bank);
    blockEngine->state.stepFx.banks[(size_t) bank].patternBankActive = active;
    blockEngine->markChanged();

    if (!active)
    {
        // Switching a bank on only sets the flag; switching it off must also stop its engine and
        // give up the note it was allocated to.
        if (auto* bankEngine = blockEngine->bankEngines[(size_t) bank].get())
            bankEngine->stop();

        // Like clearing the bank's allocation, but its step count stays.
        const int stepCount = blockEngine->bankStepCounts[(size_t) bank].load();
        blockEngine->clearBankRuntimeAllocation (bank);
        blockEngine->bankStepCounts[(size_t) bank].store (stepCount);
    }

    if (onActiveBankMaskChanged)
        onActiveBankMaskChanged (block);
}

//======================================================================================================================
// Playback control

void PlaybackCoordinator::stopPattern (int block)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return;

    blockEngine->forEachEngine ([] (PlaybackEngine& engine) { engine.stop(); });

    // A stop callback may have changed the list.
    if (auto* stopped = blockAt (block))
        stopped->resetPolyphonicAllocation();
    removeBlockFromNoteRecords (block);

    if (onActiveBankMaskChanged)
        onActiveBankMaskChanged (block);
}

void PlaybackCoordinator::removeBlockFromNoteRecords (int block)
{
    // erase gives the next entry, so the loop advances by hand. A note whose last block goes is
    // dropped whole, so no empty list stays behind.
    for (auto entry = heldVoidNoteBlocks.begin(); entry != heldVoidNoteBlocks.end();)
    {
        auto& list = entry->second;
        list.erase (std::remove (list.begin(), list.end(), block), list.end());
        entry = list.empty() ? heldVoidNoteBlocks.erase (entry) : std::next (entry);
    }
    voidRouteSourceBanks.erase (block);
    authorisedRouteSources.erase (block);
    directVoidHeldCounts.erase (block);
}

// Carries the note records over to new block indices: entry i of the table holds the new index of
// old block i, and a negative one means the block is gone. With {1, -1, 0} block 0 becomes 1,
// block 2 becomes 0 and the records of block 1 are dropped.
void PlaybackCoordinator::remapBlockIndices (const std::vector<int>& newIndexOfOldBlock)
{
    // Without this a block that moved would miss its own note-offs and releases, and another block that took its
    // index would get them instead.
    const auto newIndexOf = [&newIndexOfOldBlock] (int oldIndex) {
        return oldIndex >= 0 && oldIndex < (int) newIndexOfOldBlock.size() ? newIndexOfOldBlock[(size_t) oldIndex] : -1;
    };
    // Pools (-2000 - k) are no block and keep their number.
    const auto newSourceOf = [&newIndexOf] (int source) { return source >= 0 ? newIndexOf (source) : source; };

    std::map<int, std::vector<int>> heldVoidNotes;
    for (const auto& [key, list] : heldVoidNoteBlocks)
    {
        std::vector<int> moved;
        for (const int block : list)
            if (const int index = newIndexOf (block); index >= 0)
                moved.push_back (index);
        if (!moved.empty())
            heldVoidNotes[key] = std::move (moved);
    }
    heldVoidNoteBlocks = std::move (heldVoidNotes);

    // Each map is rebuilt rather than edited in place: when blocks 0 and 1 swap, writing the
    // record of 0 to key 1 would destroy the one still waiting there.
    const auto rekey = [&newIndexOf] (auto& records)
    {
        std::remove_reference_t<decltype (records)> moved;
        for (auto& [block, record] : records)
            if (const int index = newIndexOf (block); index >= 0)
                moved[index] = std::move (record);
        records = std::move (moved);
    };
    rekey (voidRouteSourceBanks);
    rekey (directVoidHeldCounts);
    rekey (authorisedRouteSources);

    // The keys were moved above; the sources inside each entry can be block indices too and need
    // the same mapping. A block left without sources loses its entry.
    for (auto entry = authorisedRouteSources.begin(); entry != authorisedRouteSources.end();)
    {
        std::set<std::pair<int, int>> sources;
        for (const auto& [source, sourceBank] : entry->second)
            if (const int moved = newSourceOf (source); moved != -1)
                sources.insert ({moved, sourceBank});
        entry->second = std::move (sources);
        entry = entry->second.empty() ? authorisedRouteSources.erase (entry) : std::next (entry);
    }

    for (auto& blockEngine : blocks)
    {
        if (blockEngine == nullptr)
            continue;
        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        {
            auto& source = blockEngine->bankSourceBlock[(size_t) bank];
            if (source < 0)
                continue;
            if (const int moved = newIndexOf (source); moved >= 0)
                source = moved;
            else
                blockEngine->clearBankSourceRecord (bank);
        }
    }
}

void PlaybackCoordinator::stopAll()
{
    // The size is read on every round and stopPattern checks each index again, since stop
    // callbacks may change the list.
    for (int block = 0; block < (int) blocks.size(); ++block)
        stopPattern (block);
}

// Resets the step position of the block's engines and returns true when at least one of them is
// not in loopOn. Such an engine counts as stopped, and only then is the block's allocation
// cleared; if all of them loop, the allocation stays.
bool PlaybackCoordinator::resetPatternStep (int block)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return false;

    bool anyStopped = false;
    blockEngine->forEachEngine (
        [&anyStopped] (PlaybackEngine& engine)
        {
            // The short circuit skips only the mode query; the reset after it runs for each engine
            // visited.
            anyStopped = anyStopped || engine.getSustainMode() != PlaybackEngine::SustainMode::loopOn;
            engine.resetStepPosition();
        });

    if (!anyStopped)
        return false;

    if (auto* stopped = blockAt (block))
        stopped->resetPolyphonicAllocation();
    return true;
}

// Resets one bank, provided the token still matches its allocation: if the request was made at
// token 7 and the bank now stands at 8, nothing is touched and the result is false. True means
// that the engine was reset and was not in loopOn.
bool PlaybackCoordinator::resetPatternBankStep (int block, int bank, unsigned int token)
{
    auto* blockEngine = blockAt (block);
    if (blockEngine == nullptr)
        return false;

    bank = BlockEngine::clampBank (bank);
    // The bank was started for another note since the request was made.
    if (token != blockEngine->bankAllocationTokens[(size_t) bank].load())
        return false;

    auto* engine = blockEngine->bankEngines[(size_t) bank].get();
    if (engine == nullptr)
        return false;

    // Read before the reset, so the answer describes the mode the reset ran in.
    const bool loopOn = engine->getSustainMode() == PlaybackEngine::SustainMode::loopOn;
    engine->resetStepPosition();
    if (loopOn)
        return false;

    if (auto* stopped = blockAt (block))
        stopped->clearBankRuntimeAllocation (bank);
    return true;
}

void PlaybackCoordinator::setTempoForAll (int bpm)
{
    // The limits keep a tempo of 0 or below from reaching an engine.
    const int tempo = std::clamp (bpm, 1, 999);
    for (auto& block : blocks)
        if (block != nullptr)
            block->forEachEngine ([tempo] (PlaybackEngine& engine) { engine.setTempo (tempo); });
}

void PlaybackCoordinator::panicAll()
{
    for (int block = 0; block < (int) blocks.size(); ++block)
    {
        if (auto* blockEngine = blockAt (block))
            blockEngine->forEachEngine ([] (PlaybackEngine& engine) { engine.panic(); });
        if (auto* blockEngine = blockAt (block))
            blockEngine->resetPolyphonicAllocation();
    }

    // Cleared whole, whichever block they name, along with the release and external hold records
    // that stopPattern leaves alone.
    heldVoidNoteBlocks.clear();
    voidRouteSourceBanks.clear();
    authorisedRouteSources.clear();
    directVoidHeldCounts.clear();
    sourcesBeingReleased.clear();
    externalHoldsByBlockId.clear();
}

int PlaybackCoordinator::findBlockIndex (std::uint64_t blockId) const
{
    // Id 0 stands for no block and is answered without a search.
    return blockId == 0 ? -1 : BlockEngine::indexOfId (blocks, blockId);
}

bool PlaybackCoordinator::validBlockIndex (int block) const
{
    return blockAt (block) != nullptr;
}

// Null covers both an index outside the list and an empty entry in it, so callers need a single
// test. The pointer should not be kept across a call that may change the list.
BlockEngine* PlaybackCoordinator::blockAt (int block) const
{
    if (block < 0 || block >= (int) blocks.size())
        return nullptr;
    return blocks[(size_t) block].get();
}
