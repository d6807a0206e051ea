/*
 * Splits the matrix rows that reach one block into separate lists for the entry, settings and
 * stack passes, then runs each pass with the global list before the pattern list. The constructor
 * does all the choosing and sets flags that tell whether a list has work; the passes only read
 * what it left. A row that a pass must skip has its slot filled by the shared inactive row, so the
 * remaining rows keep their indices. The static and free functions need no such object and answer
 * single questions about bank, layer or modulation.
 */
#include "modulation/CompileModulation.h"

#include <algorithm>

namespace
{
// kPolyphonic is compared with midiInputHandling, the other four with a row's destinationId.
constexpr int kPolyphonic = 1;
constexpr int kPatternBank = 3;
constexpr int kStackBankChoice = 11;
constexpr int kStackArpAmount = 16;
constexpr int kStackNoteGate = 17;

bool isStackDestination (int destinationId)
{
    return destinationId == kStackBankChoice || destinationId == kStackArpAmount || destinationId == kStackNoteGate;
}

bool isPatternLaneAmountDestination (int destinationId)
{
    return destinationId >= 40000 && destinationId <= 40007;
}

// Trig and Ratchet cadences count hits inside the engine, so such rows reach velocity and gate at each hit instead.
bool actsPerHit (const ModMatrixRow& row)
{
    return ModMatrixRow::isCadenceSource (row.sourceId) && (row.sourceDetailId == 2 || row.sourceDetailId == 3) &&
           row.destinationId >= 4 && row.destinationId <= 6;
}

// Random, Round Robin and Pendulum rows of a pattern reach the step values through its held values at each step.
bool actsPerStep (const ModMatrixRow& row)
{
    // Wider than actsPerHit: the source detail does not matter here, and destinations 7 to 9 count
    // too.
    return ModMatrixRow::isCadenceSource (row.sourceId) && row.destinationId >= 4 && row.destinationId <= 9;
}

// A pattern row for another bank, and a lane-amount row (already applied), take no part in the passes.
bool isForOtherBank (const ModMatrixRow& row, int bank)
{
    // A Pattern Bank row counts for every bank; its own bank target is not looked at.
    if (row.destinationId == kPatternBank)
        return false;
    const int target = row.destinationBankTargetId;
    // Targets count from 1 and banks from 0, so target 3 belongs to bank 2 and is dropped for bank
    // 0. A target outside 1 to 4 belongs to every bank.
    return (target >= 1 && target <= 4 && target != bank + 1) || isPatternLaneAmountDestination (row.destinationId);
}

template <typename Rows>
bool anyActive (const Rows& rows)
{
    return std::any_of (rows.begin(), rows.end(), [] (const auto& row) { return row.isActive(); });
}

template <size_t N>
bool anyActivePointer (const std::array<const ModMatrixRow*, N>& rows)
{
    // The pointers are followed without a null test, so a list must be filled before it is passed
    // in.
    return std::any_of (rows.begin(), rows.end(), [] (const ModMatrixRow* row) { return row->isActive(); });
}
} // namespace

// The evaluator is held by reference and must outlive this object.
CompileModulation::CompileModulation (const ModulationEvaluator& evaluatorToUse,
                                      const ModulationSourceSnapshot& sources, const Inputs& inputs)
    : evaluator (evaluatorToUse), snapshot (sources), blockIndex (inputs.blockIndex)
{
    // Slots the caller gives no value for stay at -1: with 10 values given, slots 10 to 63 do.
    globalHeld.fill (-1.0f);
    for (size_t i = 0; i < std::min (inputs.globalHeld.size(), globalHeld.size()); ++i)
        globalHeld[i] = inputs.globalHeld[i];

    // Without an active global row the pointer lists stay null and the flags false, which is what
    // keeps the passes away from them.
    if (inputs.globalRows != nullptr && anyActive (*inputs.globalRows))
    {
        // Choices and lane amounts are settled over the whole matrix first; only then are the rows
        // narrowed to this block and note.
        globalRows.emplace (
            buildEffectiveGlobalModMatrixRows (*inputs.globalRows, inputs.selections, snapshot, evaluator, globalHeld));
        globalRows->keepRowsReachingBlock (blockIndex, inputs.rootNote, inputs.arrangement);
        for (int i = 0; i < EffectiveGlobalModMatrixRows::kRowCount; ++i)
        {
            const auto& row = globalRows->row (i);
            const bool stackRow = isStackDestination (row.destinationId);
            // This list feeds the settings pass as well as the entry pass, so a per-hit row is
            // kept out of both.
            globalEntryRows[(size_t) i] = stackRow || actsPerHit (row) ? &inactiveMatrixRow() : &row;
            globalStackRows[(size_t) i] = stackRow ? &row : &inactiveMatrixRow();
        }
        anyGlobalStackRow = anyActivePointer (globalStackRows);
        anyGlobal = anyGlobalStackRow || anyActivePointer (globalEntryRows);
    }

    if (inputs.pattern == nullptr || !anyActive (inputs.pattern->stepFx.patternMatrix))
        return;

    const int requested = inputs.requestedBank;
    // The first bank that is not negative wins: resolved -1 with requested 2 gives 2, while
    // resolved 0 beats requested 2. The clamp then brings a 5 down to 3.
    const int bank = std::clamp (inputs.resolvedBank >= 0 ? inputs.resolvedBank
                                 : requested >= 0         ? requested
                                                          : inputs.pattern->stepFx.liveBank,
                                 0, 3);
    // The lists below point into patternRows, so it must be assigned before they are filled and
    // left alone afterwards.
    patternRows = resolvePatternMatrixLaneAmounts (inputs.pattern->stepFx.patternMatrix, snapshot, inputs.patternHeld,
                                                   bank, evaluator);
    patternHeld = inputs.patternHeld.asHeldList();
    for (size_t k = 0; k < patternRows.rows.size(); ++k)
    {
        const auto& row = patternRows.rows[k];
        const bool otherBank = isForOtherBank (row, bank);
        const bool stackRow = isStackDestination (row.destinationId);
        // Per-step rows are held back from the entries only; the settings list keeps them.
        patternEntryRows[k] = otherBank || stackRow || actsPerStep (row) ? &inactiveMatrixRow() : &row;
        patternSettingsRows[k] = otherBank || stackRow ? &inactiveMatrixRow() : &row;
        // Keeps all rows of this bank, whatever their destination, unlike the global stack list,
        // which holds stack rows alone.
        patternStackRows[k] = otherBank ? &inactiveMatrixRow() : &row;
    }
    // The entry list needs no test of its own, as each row in it is also in the settings list.
    anyPattern = anyActivePointer (patternSettingsRows) || anyActivePointer (patternStackRows);
}

void CompileModulation::modulateEntries (std::vector<IntervalEntry>& entries) const
{
    if (entries.empty())
        return;
    if (anyGlobal)
        evaluator.applyRowsToEntries (entries, globalEntryRows, snapshot, globalHeld);
    if (anyPattern)
        evaluator.applyRowsToEntries (entries, patternEntryRows, snapshot, patternHeld);
}

void CompileModulation::modulateSettings (SequenceSettings& settings, PatternRuntimeState& runtime, int stepCount) const
{
    if (anyGlobal)
        evaluator.applyRowsToSettings (settings, runtime, globalEntryRows, snapshot, blockIndex, stepCount,
                                       ModulationEvaluator::kGlobalScope, globalHeld);
    // The scope argument is the only thing besides the lists and held values that tells the two
    // calls apart.
    if (anyPattern)
        evaluator.applyRowsToSettings (settings, runtime, patternSettingsRows, snapshot, blockIndex, stepCount,
                                       ModulationEvaluator::kPatternScope, patternHeld);
}

void CompileModulation::modulateStackRows (std::vector<IntervalEntry>& entries, const SequenceSettings& settings) const
{
    if (entries.empty())
        return;
    // Asks for the stack flag, since anyGlobal is also true when only entry rows are active.
    if (anyGlobalStackRow)
        evaluator.applyPatternStackRows (entries, settings, globalStackRows, snapshot, globalHeld);
    if (anyPattern)
        evaluator.applyPatternStackRows (entries, settings, patternStackRows, snapshot, patternHeld);
}

int CompileModulation::resolvePatternBank (const PatternState& pattern, int requestedBank, int laneAmountBank,
                                           const ModulationSourceSnapshot& snapshot,
                                           const ModulationEvaluator& evaluator, const PatternRandomHeldValues& held)
{
    // Handed back as it came, without the clamp used below: a requested -1 stays -1 here but
    // becomes 0 for a monophonic block.
    if (pattern.stepFx.midiInputHandling == kPolyphonic)
        return requestedBank;
    // Lane amounts change amounts, never destinations: without a Pattern Bank row (even one a lane amount has yet to
    // wake) nothing can move the bank, and the 64 KB of effective rows need not be built.
    const auto& stored = pattern.stepFx.patternMatrix;
    if (std::none_of (stored.begin(), stored.end(),
                      [] (const ModMatrixRow& row) { return row.destinationId == kPatternBank; }))
        return std::clamp (requestedBank, 0, 3);

    auto effective =
        resolvePatternMatrixLaneAmounts (pattern.stepFx.patternMatrix, snapshot, held, laneAmountBank, evaluator);
    std::array<const ModMatrixRow*, 8> rows{};
    // Only lane-amount rows are masked, their work being done in the call above. Rows aimed at
    // another bank stay in, unlike in the constructor.
    for (size_t k = 0; k < rows.size(); ++k)
        rows[k] = isPatternLaneAmountDestination (effective.rows[k].destinationId) ? &inactiveMatrixRow()
                                                                                   : &effective.rows[k];
    const auto heldList = held.asHeldList();
    return evaluator.resolvePatternBankChoice (rows, snapshot, requestedBank, 4, heldList);
}

bool CompileModulation::isModulated (const PatternState& pattern, int blockIndex,
                                     const EffectiveGlobalModMatrixRows& globalRows,
                                     const GlobalMatrixArrangement& arrangement)
{
    // One active row of its own is enough, whichever bank it aims at.
    if (anyActive (pattern.stepFx.patternMatrix))
        return true;
    // Note -1 lets a zone row count as soon as the block is among its blocks, whatever zones exist
    // now.
    for (int i = 0; i < EffectiveGlobalModMatrixRows::kRowCount; ++i)
        if (const auto& row = globalRows.row (i);
            row.isActive() && globalModMatrixRowTargetsBlock (row, blockIndex, -1, arrangement))
            return true;
    return false;
}

int resolveGlobalLayerChoice (const std::array<ModMatrixRow, 64>& globalRows, const GlobalMatrixSelections& selections,
                              const GlobalMatrixArrangement& arrangement, int note, int layerCount,
                              const ModulationSourceSnapshot& snapshot, const ModulationEvaluator& evaluator)
{
    // With one layer or none, or no active row, the answer is 0 and the effective rows are not
    // built.
    if (layerCount <= 1 || !anyActive (globalRows))
        return 0;
    auto rows = buildEffectiveGlobalModMatrixRows (globalRows, selections, snapshot, evaluator, {});
    // The choice belongs to a note and not to a block, so rows aimed at one pattern or at a
    // madrigal drop out here.
    rows.keepRowsReachingNote (note, arrangement);
    return evaluator.resolveLayerChoice (rows.list(), snapshot, layerCount);
}
