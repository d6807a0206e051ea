/*
 * Finds the lanes belonging to one voice of a block, packs what they read into an input struct,
 * and hands both to free functions that collect, snapshot or advance the held values. The shared
 * state is patternRandomRuntimes, keyed by block id: one agenda for the block as a whole, one for
 * each poly bank, and the pattern banks last snapshotted and resolved. Compiles collect values
 * from it; the hold pass advances them by the steps fired since its last run, then asks the
 * coordinator for recompiles and step resets. Void blocks advance by passed note instead. The
 * private helpers expect an index that is already checked.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <map>
#include <set>

// The values Random, Round Robin and Pendulum rows hold between steps: kept per block id and voice, collected by the
// compiles (which also hand the engines their per-step snapshots) and moved on by the hold pass after fired steps.
//
// All of it runs on the message side (or a host thread restoring a state) with the model lock held; the runtimes are
// also guarded by compileModulationLock, which the compile hooks take. The audio thread only counts fired steps.

namespace
{
// Slots in the block list may be null, so an index within range is not enough; the helpers below
// dereference the slot without another look.
bool validIndex (const VelmoAudioProcessor::BlockList& blocks, int blockIndex)
{
    return blockIndex >= 0 && blockIndex < (int) blocks.size() && blocks[(size_t) blockIndex] != nullptr;
}

// Copies the engine's counters at the moment of the call, so lanes evaluated with one set of
// inputs all see the same counts. A null engine gives the default counters and leaves hasEngine
// unset by this function.
HoldVoiceCounters countersOf (const PlaybackEngine* engine)
{
    HoldVoiceCounters counters;
    if (engine == nullptr)
        return counters;
    counters.hasEngine = true;
    counters.firedStepCount = engine->getFiredStepCount();
    for (int row = 0; row < HoldVoiceCounters::kRowCount; ++row)
        counters.rowFireCounts[(size_t) row] = engine->getRowFireCount (row);
    return counters;
}

// Folds every negative note into -1, the "no note" mark, and caps the top: -5 gives -1, 60 stays
// 60, 200 gives 127.
int noteOrNone (int note)
{
    return note >= 0 ? std::min (note, 127) : -1;
}

// The note a poly bank plays for: its held note, else the note an internal route gave it.
int bankRootNote (const BlockEngine& block, int bank)
{
    // A held value above 127 counts as not held here instead of being capped: with 130 held and a
    // source note of 60 the result is 60. Only the source note goes through the capping of
    // noteOrNone.
    const int held = block.bankNote[(size_t) bank];
    if (held >= 0 && held <= 127)
        return held;
    return noteOrNone (block.bankSourceNote[(size_t) bank]);
}

// Looks at the destination alone and not at whether the row is enabled, so true means only that
// the full evaluation is needed, not that the bank will move.
bool anyRowOnThePatternBank (const std::array<ModMatrixRow, 8>& rows)
{
    return std::any_of (rows.begin(), rows.end(), [] (const ModMatrixRow& row) { return row.destinationId == 3; });
}

// A cheap test made before the costlier work on the global rows, such as gathering the arrangement
// or collecting held values that no row would use.
bool anyGlobalCadenceRow (const std::array<ModMatrixRow, 64>& rows)
{
    return std::any_of (rows.begin(), rows.end(),
                        [] (const ModMatrixRow& row)
                        { return row.enabled && ModMatrixRow::isCadenceSource (row.sourceId); });
}
} // namespace

//======================================================================================================================
// One voice's lanes and what they read

VelmoAudioProcessor::HoldVoice VelmoAudioProcessor::holdVoiceFor (int blockIndex, int voiceBank)
{
    auto& block = *blocks[(size_t) blockIndex];
    // The subscript creates the runtime on first use. The voice returned points into this entry,
    // so it must not outlive the lock or the clean-up at the end of the hold pass, which erases
    // entries.
    auto& runtime = patternRandomRuntimes[block.state.blockId];
    // Starts as the voice of the whole block: agenda 0, the block's own engine and bank -1. Mono
    // and void blocks leave with just that plus the last played note; a poly voice replaces the
    // fields below.
    HoldVoice voice{&runtime, &runtime.agendas[0], block.engine.get(), -1};
    if (!block.isPolyphonic() || block.isVoidPattern())
    {
        voice.rootNote = noteOrNone (block.state.runtimeState.lastPlayedMidiNote);
        return voice;
    }

    // A negative voice bank means the caller has no particular voice in mind, so the live bank
    // stands in. Agenda 0 belongs to the whole block, hence the offset: bank 2 uses agenda 3.
    const int bank = BlockEngine::clampBank (voiceBank < 0 ? block.state.stepFx.liveBank : voiceBank);
    auto& agenda = runtime.agendas[(size_t) (1 + bank)];
    // A bank given to a new note starts with fresh lanes.
    const auto generation = block.bankAllocationTokens[(size_t) bank].load();
    // The allocation token tells two notes on the same bank apart. Storing the new token right
    // after the reset makes this happen once per allocation; otherwise each later call would wipe
    // the lanes again and no value would hold.
    if (agenda.bankGeneration != generation)
    {
        agenda.reset();
        agenda.bankGeneration = generation;
    }
    voice.agenda = &agenda;
    voice.bank = bank;
    // A bank without an engine of its own keeps the block's engine set above, so the counters
    // still have something to read.
    if (auto* bankEngine = block.bankEngines[(size_t) bank].get())
        voice.engine = bankEngine;
    voice.rootNote = bankRootNote (block, bank);
    return voice;
}

// Gathers what the lane functions read for one voice. Rows, snapshot and evaluator go in as
// pointers, so the caller's snapshot has to stay alive as long as the inputs are used. The voice's
// root note must be final before the call, because it decides which global rows reach the block.
PatternRandomHoldInputs VelmoAudioProcessor::holdInputsFor (int blockIndex, const HoldVoice& voice, int patternBank,
                                                            const ModulationSourceSnapshot& snapshot)
{
    const auto& block = *blocks[(size_t) blockIndex];
    PatternRandomHoldInputs inputs;
    inputs.patternRows = &block.state.stepFx.patternMatrix;
    inputs.globalRows = &globalModMatrixRows;
    inputs.polyphonic = block.isPolyphonic();
    inputs.patternBank = std::clamp (patternBank, 0, 3);
    inputs.counters = countersOf (voice.engine);
    inputs.snapshot = &snapshot;
    inputs.evaluator = &modulationEvaluator;
    inputs.random = modulationRandom;

    // Only cadence rows get lanes, so only they need to know whether they reach the block.
    if (anyGlobalCadenceRow (globalModMatrixRows))
    {
        const auto arrangement = gatherGlobalMatrixArrangement();
        for (int k = 0; k < kGlobalMatrixRowCount; ++k)
            if (const auto& row = globalModMatrixRows[(size_t) k];
                row.enabled && ModMatrixRow::isCadenceSource (row.sourceId))
                inputs.globalTargets[(size_t) k] =
                    globalModMatrixRowTargetsBlock (row, blockIndex, voice.rootNote, arrangement.view());
    }
    return inputs;
}

// Picks the pattern bank in a fixed order: an explicit request, the poly voice's own bank, the
// bank of the last scalar snapshot, the bank the matrix resolved (only if resolvedBankFirst is
// set), then the live bank. With a snapshot bank of 1 and a resolved bank of 3 the answer is 1
// whatever the flag says; the flag matters only while no snapshot bank is stored.
int VelmoAudioProcessor::holdPatternBank (int blockIndex, const HoldVoice& voice, int patternBank,
                                          bool resolvedBankFirst) const
{
    if (patternBank >= 0)
        return std::clamp (patternBank, 0, 3);
    if (voice.bank >= 0)
        return voice.bank;
    if (voice.runtime->snapshotBank >= 0)
        return voice.runtime->snapshotBank;
    if (resolvedBankFirst && voice.runtime->resolvedMatrixBank >= 0)
        return voice.runtime->resolvedMatrixBank;
    return std::clamp (blocks[(size_t) blockIndex]->state.stepFx.liveBank, 0, 3);
}

PatternRandomHeldValues VelmoAudioProcessor::collectPatternRandomHeldValues (int blockIndex, int voiceBank,
                                                                             int patternBank)
{
    if (!validIndex (blocks, blockIndex))
        return {};
    const juce::ScopedLock lock (compileModulationLock);
    const auto voice = holdVoiceFor (blockIndex, voiceBank);
    const auto snapshot = getModSourceSnapshot();
    const auto inputs =
        holdInputsFor (blockIndex, voice, holdPatternBank (blockIndex, voice, patternBank, true), snapshot);
    // The leading :: is needed: without it the name would find this class's own method instead of
    // the free function that does the collecting.
    return ::collectPatternRandomHeldValues (*voice.agenda, inputs);
}

GlobalCadenceHeldValues VelmoAudioProcessor::collectGlobalCadenceHeldValues (int blockIndex, int voiceBank)
{
    if (!validIndex (blocks, blockIndex))
        return {};
    const juce::ScopedLock lock (compileModulationLock);
    const auto voice = holdVoiceFor (blockIndex, voiceBank);
    const auto snapshot = getModSourceSnapshot();
    const auto inputs = holdInputsFor (blockIndex, voice, holdPatternBank (blockIndex, voice, -1, true), snapshot);
    return ::collectGlobalCadenceHeldValues (*voice.agenda, inputs);
}

GlobalCadenceHeldValues VelmoAudioProcessor::collectVoidPatternHeldValues (int blockIndex, int note)
{
    if (!validIndex (blocks, blockIndex))
        return {};
    const juce::ScopedLock lock (compileModulationLock);
    auto voice = holdVoiceFor (blockIndex, -1);
    // Replaces the block's last played note with the one being passed, before the inputs are
    // built, so that the reach of each global row is judged at this note.
    voice.rootNote = noteOrNone (note);
    const auto snapshot = getModSourceSnapshot();
    return ::collectGlobalCadenceHeldValues (*voice.agenda, holdInputsFor (blockIndex, voice, 0, snapshot));
}

void VelmoAudioProcessor::advanceVoidPatternHolds (int blockIndex, int note)
{
    // These checks come before the lock, so a passed note costs little when no enabled cadence row
    // exists. Blocks that are not void are turned away because their holds move with fired steps
    // in advancePatternRandomHolds.
    if (!validIndex (blocks, blockIndex) || !blocks[(size_t) blockIndex]->isVoidPattern() ||
        !anyGlobalCadenceRow (globalModMatrixRows))
        return;
    const juce::ScopedLock lock (compileModulationLock);
    auto voice = holdVoiceFor (blockIndex, -1);
    voice.rootNote = noteOrNone (note);
    const auto snapshot = getModSourceSnapshot();
    // Nothing to recompile or reset: the next note reads the values where this pass left them.
    runGlobalCadenceVoicePass (*voice.agenda, holdInputsFor (blockIndex, voice, 0, snapshot), 1);
}

PatternRuntimeScalarSnapshot VelmoAudioProcessor::buildPatternRuntimeScalarSnapshot (int blockIndex, int voiceBank,
                                                                                     int patternBank)
{
    if (!validIndex (blocks, blockIndex))
        return {};
    const juce::ScopedLock lock (compileModulationLock);
    const auto voice = holdVoiceFor (blockIndex, voiceBank);
    // A voice bank given without a pattern bank names the pattern bank too, even on a mono block:
    // voice 2 with pattern -1 gives bank 2, while voice 2 with pattern 1 gives bank 1.
    const int bank = voiceBank >= 0 && patternBank < 0 ? std::clamp (voiceBank, 0, 3)
                                                       : holdPatternBank (blockIndex, voice, patternBank, true);
    // Remembered for mono and void blocks so that later calls to holdPatternBank read lane amounts
    // from the bank this snapshot was built for. Poly voices have no use for it, since their own
    // bank comes first.
    if (!blocks[(size_t) blockIndex]->isPolyphonic())
        voice.runtime->snapshotBank = bank;
    const auto snapshot = getModSourceSnapshot();
    const auto inputs = holdInputsFor (blockIndex, voice, bank, snapshot);
    const auto held = ::collectPatternRandomHeldValues (*voice.agenda, inputs);
    return ::buildPatternRuntimeScalarSnapshot (inputs, held);
}

PatternEventCadenceSnapshot VelmoAudioProcessor::buildPatternEventCadenceSnapshot (int blockIndex, int voiceBank,
                                                                                   int patternBank)
{
    if (!validIndex (blocks, blockIndex))
        return {};
    const juce::ScopedLock lock (compileModulationLock);
    const auto voice = holdVoiceFor (blockIndex, voiceBank);
    // Passes false where the scalar snapshot passes true, so a bank resolved by the matrix is
    // skipped and the live bank is used when no snapshot bank is stored. The choice is not
    // remembered either.
    const int bank = voiceBank >= 0 && patternBank < 0 ? std::clamp (voiceBank, 0, 3)
                                                       : holdPatternBank (blockIndex, voice, patternBank, false);
    const auto snapshot = getModSourceSnapshot();
    const auto inputs = holdInputsFor (blockIndex, voice, bank, snapshot);
    const auto held = ::collectPatternRandomHeldValues (*voice.agenda, inputs);
    const auto globalHeld = ::collectGlobalCadenceHeldValues (*voice.agenda, inputs);
    return ::buildPatternEventCadenceSnapshot (inputs, held, globalHeld);
}

// Works out which bank the pattern matrix selects for a mono block. A poly block or an invalid
// index gets the request back unchanged and unclamped, since each poly voice keeps its own bank.
int VelmoAudioProcessor::resolveMatrixPatternBankForBlock (int blockIndex, int requestedBank)
{
    if (!validIndex (blocks, blockIndex))
        return requestedBank;
    const auto& block = *blocks[(size_t) blockIndex];
    const auto& rows = block.state.stepFx.patternMatrix;
    if (block.isPolyphonic())
        return requestedBank;
    // Lane amounts change amounts, never destinations: without a row on the bank nothing can move it.
    if (!anyRowOnThePatternBank (rows))
        return std::clamp (requestedBank, 0, 3);

    const juce::ScopedLock lock (compileModulationLock);
    const auto voice = holdVoiceFor (blockIndex, -1);
    std::array<bool, 8> preparedBefore{};
    // Must be copied before the collect below, which may prepare lanes: comparing before with
    // after is what reveals a value drawn just now.
    for (size_t j = 0; j < preparedBefore.size(); ++j)
        preparedBefore[j] = voice.agenda->lanes[j].prepared;

    const auto snapshot = getModSourceSnapshot();
    const int laneAmountBank = holdPatternBank (blockIndex, voice, -1, true);
    const auto inputs = holdInputsFor (blockIndex, voice, laneAmountBank, snapshot);
    const auto held = ::collectPatternRandomHeldValues (*voice.agenda, inputs);

    bool freshDraw = false;
    // True when a row aimed at the bank has a held value although its lane was unprepared a moment
    // ago, which means this call made the draw.
    for (size_t j = 0; j < rows.size(); ++j)
        freshDraw = freshDraw || (rows[j].destinationId == 3 && held.has[j] && !preparedBefore[j]);

    const int bank = CompileModulation::resolvePatternBank (block.state, requestedBank, laneAmountBank, snapshot,
                                                            modulationEvaluator, held);
    // The stored bank changes only on a fresh draw or when none is stored. On other calls the
    // result is returned but not kept, and the hold pass stores it itself when it differs.
    if (freshDraw || voice.runtime->resolvedMatrixBank < 0)
        voice.runtime->resolvedMatrixBank = bank;
    return bank;
}

void VelmoAudioProcessor::collectCompileHeldValues (int blockIndex, int requestedBank, int resolvedBank,
                                                    PatternRandomHeldValues& patternHeld,
                                                    std::array<float, kGlobalMatrixRowCount>& globalHeld)
{
    // -1 marks a global row without a held value, and the whole list stays that way when no
    // enabled cadence row exists.
    globalHeld.fill (-1.0f);
    // The two banks have different jobs: the requested one picks the voice and its agenda, the
    // resolved one picks the pattern bank whose lane amounts apply. Neither the index nor the lock
    // is handled here, so the caller sees to both.
    const auto voice = holdVoiceFor (blockIndex, requestedBank);
    const auto inputs = holdInputsFor (blockIndex, voice, std::clamp (resolvedBank, 0, 3), compileSnapshot());
    patternHeld = ::collectPatternRandomHeldValues (*voice.agenda, inputs);
    if (anyGlobalCadenceRow (globalModMatrixRows))
        globalHeld = ::collectGlobalCadenceHeldValues (*voice.agenda, inputs).asHeldList();
}

//======================================================================================================================
// The hold pass

void VelmoAudioProcessor::advancePatternRandomHolds()
{
    // Requests carry the block id as well as the index, because the index may name another block
    // by the time the compile runs.
    struct Recompile
    {
        std::uint64_t blockId = 0;
        bool reset = false;
    };
    struct BankRecompile
    {
        std::uint64_t blockId = 0;
        int rootNote = -1;
        unsigned int generation = 0;
        bool reset = false;
    };
    // Work is only noted down during the locked pass and carried out after it, with at most one
    // request for each block or bank.
    std::map<int, Recompile> recompiles;
    std::map<std::pair<int, int>, BankRecompile> bankRecompiles;
    std::set<int> stepResets;
    std::map<std::pair<int, int>, unsigned int> bankStepResets;

    {
        const ScopedModelEdit edit (*this);
        const juce::ScopedLock lock (compileModulationLock);
        const auto snapshot = getModSourceSnapshot();
        std::set<std::uint64_t> seen;

        for (int index = 0; index < (int) blocks.size(); ++index)
        {
            auto* block = blocks[(size_t) index].get();
            if (block == nullptr)
                continue;
            // Recorded before the skips below, so that void blocks and blocks without an engine
            // keep their runtimes in the clean-up at the end.
            seen.insert (block->state.blockId);
            // A void block plays no steps: its holds move with the notes it passes, not here.
            if (block->engine == nullptr || block->isVoidPattern())
                continue;
            auto& runtime = patternRandomRuntimes[block->state.blockId];

            if (block->isPolyphonic())
            {
                // A poly block does not use the block-wide agenda or the stored banks; clearing
                // them keeps old values from returning if it becomes mono later.
                runtime.agendas[0].reset();
                runtime.resolvedMatrixBank = runtime.snapshotBank = -1;
                for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
                {
                    const auto voice = holdVoiceFor (index, bank); // renews the lanes of a bank given a new note
                    // Reads and zeroes the count in one atomic step, so a step fired meanwhile is
                    // left for the next pass and not lost. It comes before the playing check, so a
                    // stopped bank's leftover steps are dropped.
                    const auto events = (std::uint32_t) block->bankStepCounts[(size_t) bank].exchange (0);
                    // Asked for directly because holdVoiceFor falls back to the block's engine,
                    // which must not pass for this bank's own.
                    auto* engine = block->bankEngines[(size_t) bank].get();
                    if (engine == nullptr || !engine->isPlaying())
                    {
                        voice.agenda->resetLanes();
                        continue;
                    }
                    if (events == 0)
                        continue;

                    auto held = voice;
                    held.engine = engine;
                    // With neither a held nor a source note, takes the lowest note the matrix has
                    // mapped to this bank. If none is found the lanes still advance, but no
                    // recompile is requested, as that needs a root note.
                    if (held.rootNote < 0)
                        for (int note = 0; note < BlockEngine::kNoteCount && held.rootNote < 0; ++note)
                            if (block->matrixPolyNoteBank[(size_t) note] == bank)
                                held.rootNote = note;

                    const auto inputs = holdInputsFor (index, held, bank, snapshot);
                    const auto result =
                        runPatternRandomVoicePass (*held.agenda, inputs, events, std::max (1, engine->getStepCount()));
                    // Scalar changes go straight to the running engine, with values collected
                    // again after the pass has moved them; no recompile is needed for these.
                    if (result.scalar)
                        engine->setPatternRandomScalarModulation (::buildPatternRuntimeScalarSnapshot (
                            inputs, ::collectPatternRandomHeldValues (*held.agenda, inputs)));
                    const auto generation = held.agenda->bankGeneration;
                    if ((result.recompile || result.bank) && held.rootNote >= 0)
                    {
                        auto& request = bankRecompiles[{index, bank}];
                        request.blockId = block->state.blockId;
                        request.rootNote = held.rootNote;
                        request.generation = generation;
                        request.reset = request.reset || result.resetOnApply;
                    }
                    if (result.stepReset)
                        bankStepResets[{index, bank}] = generation;
                }
                continue;
            }

            // The mirror case: a mono block empties its bank counters and lanes, so steps counted
            // earlier cannot move a poly voice later. Storing the current token marks these lanes
            // as already fresh for that allocation.
            for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
            {
                block->bankStepCounts[(size_t) bank].exchange (0);
                auto& agenda = runtime.agendas[(size_t) (1 + bank)];
                agenda.reset();
                agenda.bankGeneration = block->bankAllocationTokens[(size_t) bank].load();
            }

            auto& agenda = runtime.agendas[0];
            auto& engine = *block->engine;
            if (!engine.isPlaying())
            {
                // A stopped block forgets its holds and the bank the matrix chose.
                agenda.reset();
                runtime.resolvedMatrixBank = runtime.snapshotBank = -1;
                continue;
            }

            const int fired = engine.getFiredStepCount();
            // The first pass only takes a baseline. Without it, steps fired before the lanes were
            // followed would all count as new.
            if (!agenda.hasLastFiredStepCount)
            {
                agenda.lastFiredStepCount = fired;
                agenda.hasLastFiredStepCount = true;
                continue;
            }
            // Subtracting as unsigned keeps the difference right when the counter wraps: 10 to 13
            // gives 3, and 2147483647 to -2147483648 gives 1.
            const auto events = (std::uint32_t) fired - (std::uint32_t) agenda.lastFiredStepCount;
            agenda.lastFiredStepCount = fired;
            if (events == 0)
                continue;

            const auto voice = holdVoiceFor (index, -1);
            const int patternBank = holdPatternBank (index, voice, -1, true);
            const auto inputs = holdInputsFor (index, voice, patternBank, snapshot);
            const auto result = runPatternRandomVoicePass (agenda, inputs, events, std::max (1, engine.getStepCount()));
            if (result.scalar)
            {
                runtime.snapshotBank = patternBank;
                engine.setPatternRandomScalarModulation (
                    ::buildPatternRuntimeScalarSnapshot (inputs, ::collectPatternRandomHeldValues (agenda, inputs)));
            }

            bool recompile = result.recompile;
            bool reset = result.resetOnApply;
            if (result.bank)
            {
                // Compared with the bank as it was: choosing it again may store the new one itself.
                const int before = runtime.resolvedMatrixBank;
                // Takes compileModulationLock again while this pass holds it, which works because
                // a JUCE CriticalSection can be re-entered by its own thread.
                const int chosen =
                    resolveMatrixPatternBankForBlock (index, std::clamp (block->state.stepFx.liveBank, 0, 3));
                // Moving from bank 0 to 2 stores 2 and asks for a recompile with reset; landing on
                // 0 again asks for nothing more. A stored -1 differs from any real bank, so a
                // first choice also recompiles.
                if (chosen != before)
                {
                    runtime.resolvedMatrixBank = chosen;
                    recompile = reset = true;
                }
            }
            if (recompile)
            {
                auto& request = recompiles[index];
                request.blockId = block->state.blockId;
                request.reset = request.reset || reset;
            }
            if (result.stepReset)
                stepResets.insert (index);
        }

        // Drops the runtimes of blocks that left the list. The iterator returned by erase carries
        // the loop on, as the erased one is no longer valid.
        for (auto entry = patternRandomRuntimes.begin(); entry != patternRandomRuntimes.end();)
            entry = seen.count (entry->first) == 0 ? patternRandomRuntimes.erase (entry) : std::next (entry);
    }

    if (coordinator == nullptr ||
        (recompiles.empty() && bankRecompiles.empty() && stepResets.empty() && bankStepResets.empty()))
        return;

    // Compiled with the processor lock let go of (the model lock keeps a restore out), each result installed only
    // into the block it was asked for.
    const ScopedModelEdit edit (*this);
    const auto stillThere = [this] (int index, std::uint64_t blockId)
    { return validIndex (blocks, index) && blocks[(size_t) index]->state.blockId == blockId; };

    for (const auto& [index, request] : recompiles)
    {
        CompiledPattern compiled;
        if (!stillThere (index, request.blockId) || !coordinator->compileModulatedPattern (index, compiled))
            continue;
        // Checked again after the compile, so a result is not installed if the block at this index
        // changed meanwhile. Listeners are notified only when the install succeeded.
        if (stillThere (index, request.blockId) &&
            coordinator->applyCompiledModulatedPattern (index, compiled, request.reset))
            coordinator->notifyCompiledPattern (index, compiled);
    }

    for (const auto& [key, request] : bankRecompiles)
    {
        const auto [index, bank] = key;
        CompiledPattern compiled;
        if (!stillThere (index, request.blockId) ||
            !coordinator->compileModulatedPatternBank (index, bank, request.rootNote, compiled))
            continue;
        // A bank given to another note since the pass drops what was compiled for the old one.
        if (stillThere (index, request.blockId) &&
            blocks[(size_t) index]->bankAllocationTokens[(size_t) bank].load() == request.generation &&
            coordinator->applyCompiledModulatedPatternBank (index, bank, compiled, request.reset))
            coordinator->notifyCompiledPattern (index, compiled);
    }

    // Resets follow the recompiles, so they act on patterns already installed. The callback runs
    // only if it is set and the reset was carried out.
    for (const int index : stepResets)
        if (coordinator->resetPatternStep (index) && coordinator->onPatternStepReset)
            coordinator->onPatternStepReset (index);

    // Passes on the token seen during the pass, which ties the reset to the note the bank was
    // playing then.
    for (const auto& [key, generation] : bankStepResets)
        if (coordinator->resetPatternBankStep (key.first, key.second, generation) && coordinator->onPatternStepReset)
            coordinator->onPatternStepReset (key.first);
}
