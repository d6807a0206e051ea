#pragma once

#include "model/MadrigalState.h"
#include "model/ModMatrixRow.h"
#include "modulation/ModMatrixRouting.h"
#include "modulation/ModulationEvaluator.h"
#include "modulation/ModulationSourceSnapshot.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Which Global Matrix rows act on which block, and the rows as they act now: with the choices the event selections
// made for them and the amounts their lane-amount rows set.

// What the Global Matrix's targets know of the block list: one id and one range per slot (id 0 for an empty slot),
// and the madrigals.
struct GlobalMatrixArrangement
{
    std::span<const std::uint64_t> blockIds;
    std::span<const ModMatrixPatternRange> ranges;
    std::span<const MadrigalState> madrigals;
};

// Whether the row acts on the block when it plays the note (-1: any note).
bool globalModMatrixRowTargetsBlock (const ModMatrixRow& row, int blockIndex, int note,
                                     const GlobalMatrixArrangement& arrangement);
// Whether the row acts on whatever plays the note without naming a block: rows for all patterns, and zone rows
// whose zone holds the note.
bool globalModMatrixRowTargetsNoteOnly (const ModMatrixRow& row, int note, const GlobalMatrixArrangement& arrangement);

// What the event selections chose: per row its resolved choice (kNoResolvedChoice for none) and the alternate steps
// chosen among its choices (bit k for choice k). An empty list means no row has a selection.
struct GlobalMatrixSelections
{
    static constexpr std::int32_t kNoResolvedChoice = INT32_MIN;

    std::span<const std::int32_t> resolvedChoices;
    std::span<const std::bitset<ModMatrixRow::kMaxEventChoices>> alternateSteps;
};

// The 64 rows as they act: each the stored row, a changed copy of it, or, for a row that does not act, an inactive
// row in its place. Only changed rows are copied (a row carries 8 KB of choices), so it is cheap to build for every
// compile. The stored rows must outlive it.
class EffectiveGlobalModMatrixRows
{
public:
    static constexpr int kRowCount = 64;

    explicit EffectiveGlobalModMatrixRows (const std::array<ModMatrixRow, kRowCount>& storedRows);

    const ModMatrixRow& row (int index) const { return *rows[(size_t) index]; }
    ModulationEvaluator::RowList list() const { return rows; }

    void disable (int index);
    // The row to change: copied on the first change, so that the stored row stays as it is.
    ModMatrixRow& edit (int index);
    bool isDisabled (int index) const;
    bool anyActive() const;

    // Leaves acting only the rows that reach the block at the note (-1: any note).
    void keepRowsReachingBlock (int blockIndex, int note, const GlobalMatrixArrangement& arrangement);
    // Leaves acting only the rows that reach whatever plays the note.
    void keepRowsReachingNote (int note, const GlobalMatrixArrangement& arrangement);

private:
    std::array<const ModMatrixRow*, kRowCount> rows{};
    std::vector<std::unique_ptr<ModMatrixRow>> copies;
};

// The rows with their event selections applied (event rows without a selection stop acting, others act at their
// chosen value) and the lane amounts resolved, for the held values given (-1: none).
EffectiveGlobalModMatrixRows buildEffectiveGlobalModMatrixRows (const std::array<ModMatrixRow, 64>& storedRows,
                                                                const GlobalMatrixSelections& selections,
                                                                const ModulationSourceSnapshot& snapshot,
                                                                const ModulationEvaluator& evaluator,
                                                                ModulationEvaluator::HeldValues held);
