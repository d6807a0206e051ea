#pragma once

#include "model/ModMatrixRow.h"
#include "modulation/ModulationEvaluator.h"
#include "modulation/ModulationSourceSnapshot.h"

#include <array>
#include <optional>

// Lane-amount rows: rows aimed at another row's amount (40000 + k for Pattern Matrix row k + 1, 52000 + k for Global
// Matrix row k + 1) set that row's amount from their source before the rows act.

// The held values of a pattern's eight rows for one voice: value01[j] holds while has[j].
struct PatternRandomHeldValues
{
    static constexpr int kRowCount = 8;

    std::array<float, kRowCount> value01{};
    std::array<bool, kRowCount> has{};

    // As the evaluator takes them: the value where one is held, -1 elsewhere.
    std::array<float, kRowCount> asHeldList() const;
};

// A pattern's eight rows as they apply to one pattern bank, after the lane amounts; amountModulated[k] marks a row
// whose amount a lane-amount row set.
struct PatternMatrixEffectiveRows
{
    static constexpr int kRowCount = 8;

    std::array<ModMatrixRow, kRowCount> rows{};
    std::array<bool, kRowCount> amountModulated{};
};

PatternMatrixEffectiveRows resolvePatternMatrixLaneAmounts (const std::array<ModMatrixRow, 8>& rows,
                                                            const ModulationSourceSnapshot& snapshot,
                                                            const PatternRandomHeldValues& held, int patternBank,
                                                            const ModulationEvaluator& evaluator);

// The same as amounts only: amounts[k] starts as row k's amount and takes the lane amounts, without copying the rows.
void applyPatternMatrixLaneAmounts (const std::array<ModMatrixRow, 8>& rows, const ModulationSourceSnapshot& snapshot,
                                    const PatternRandomHeldValues& held, int patternBank,
                                    const ModulationEvaluator& evaluator, std::array<int, 8>& amounts,
                                    std::array<bool, 8>& amountModulated);

// What the Global Matrix's lane-amount rows do to the 64 rows: the lane-amount rows leave the matrix (they never act
// as ordinary rows), and the rows they aim at take new amounts. Every lane-amount row reads the amounts as they were
// before; of two aimed at one row the later wins.
struct GlobalLaneAmounts
{
    static constexpr int kRowCount = 64;

    std::array<bool, kRowCount> disabled{};
    std::array<std::optional<int>, kRowCount> amounts{};
};

// `rows` holds the 64 rows in order; held values as the evaluator takes them.
GlobalLaneAmounts resolveGlobalMatrixLaneAmounts (ModulationEvaluator::RowList rows,
                                                  const ModulationSourceSnapshot& snapshot,
                                                  const ModulationEvaluator& evaluator,
                                                  ModulationEvaluator::HeldValues held);

// The same, written into the rows: lane-amount rows lose `enabled`, their targets take the new amounts.
void resolveGlobalMatrixLaneAmountsInPlace (std::array<ModMatrixRow, 64>& rows,
                                            const ModulationSourceSnapshot& snapshot,
                                            const ModulationEvaluator& evaluator, ModulationEvaluator::HeldValues held);
