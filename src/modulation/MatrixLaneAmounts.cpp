#include "modulation/MatrixLaneAmounts.h"

#include "modulation/MatrixArithmetic.h"
#include "modulation/ModulationRangeRegistry.h"

#include <algorithm>

using namespace MatrixArithmetic;

namespace
{
constexpr int kPatternLaneAmountBase = 40000;
constexpr int kGlobalLaneAmountBase = 52000;
constexpr int kLaneAmountLimit = 100;
constexpr int kCountChoicesBehaviour = 3; // the amount counts how many event choices the row may reach

// The row a lane-amount destination aims at, -1 for any other destination.
int laneAmountTarget (int destinationId, int base, int rowCount)
{
    return destinationId >= base && destinationId < base + rowCount ? destinationId - base : -1;
}

bool isRoundRobinOrPendulum (int sourceId)
{
    return sourceId == 10 || sourceId == 11;
}

// A Round Robin or Pendulum row steps in whole units of its destination: its amount reaches only half the
// destination's span, and a lane's target is scaled down to that.
int amountLimitFor (int sourceId, int destinationId)
{
    if (!isRoundRobinOrPendulum (sourceId) || isPercentageScaledDestination (destinationId))
        return kLaneAmountLimit;
    const auto [low, high] = getModMatrixRangeSpecForDestination (destinationId);
    return std::max ((std::abs (high - low) + 1) / 2, 1);
}

int scaledTarget (int target, int limit)
{
    return limit <= 99 ? roundToInt (limit * (double) target / 100.0) : target;
}

// What one Global Matrix row was before the lane amounts: the reads of the whole pass come from these.
struct RowBefore
{
    const ModMatrixRow* row = nullptr;
    bool active = false;
    bool gated = false;
    bool amountModulatable = false;
};

RowBefore rowBefore (const ModMatrixRow& row)
{
    RowBefore before{&row, row.isActive(), row.isGated(), true};
    if (row.sourceId == 1 || row.sourceId == 3)
        before.amountModulatable = false;
    else if (row.sourceId == 2)
        before.amountModulatable = row.sourceDetailId >= 1 && row.sourceDetailId <= 128;
    else if (before.gated)
        before.amountModulatable = !ModMatrixRow::isRoutingDestination (row.destinationId) &&
                                   row.eventBehaviorId == kCountChoicesBehaviour && row.eventChoiceCount >= 1;
    return before;
}

// A choice-count amount: the lane moves the count of choices the row may reach, 1 to E, as a position on -100..100.
int movedChoiceCount (const ModMatrixRow& target, double u, int laneTarget)
{
    const int choices = std::clamp (target.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
    if (choices < 2)
        return 1;
    const int count = target.amount < 2 ? 1 : target.amount;
    const double position = (std::min (choices, count) - 1) * 200.0 / (choices - 1) - 100.0;
    const double moved = clamp01 ((position + u * (laneTarget - position) + 100.0) * 0.005) * (choices - 1);
    return std::clamp (roundToInt (moved) + 1, 1, choices);
}
} // namespace

std::array<float, PatternRandomHeldValues::kRowCount> PatternRandomHeldValues::asHeldList() const
{
    std::array<float, kRowCount> list{};
    for (int row = 0; row < kRowCount; ++row)
        list[(size_t) row] = has[(size_t) row] ? value01[(size_t) row] : -1.0f;
    return list;
}

void applyPatternMatrixLaneAmounts (const std::array<ModMatrixRow, 8>& rows, const ModulationSourceSnapshot& snapshot,
                                    const PatternRandomHeldValues& held, int patternBank,
                                    const ModulationEvaluator& evaluator, std::array<int, 8>& amounts,
                                    std::array<bool, 8>& amountModulated)
{
    const int bankTarget = std::clamp (patternBank, 0, 3) + 1;

    for (int j = 0; j < PatternMatrixEffectiveRows::kRowCount; ++j)
    {
        const auto& row = rows[(size_t) j];
        const auto aimed =
            laneAmountTarget (row.destinationId, kPatternLaneAmountBase, PatternMatrixEffectiveRows::kRowCount);
        if (aimed < 0 || aimed == j || !row.isActive())
            continue;
        if (row.destinationBankTargetId >= 1 && row.destinationBankTargetId <= 4 &&
            row.destinationBankTargetId != bankTarget)
            continue;

        double f = 0.0;
        double u = 1.0;
        if (ModMatrixRow::isCadenceSource (row.sourceId))
        {
            if (!held.has[(size_t) j])
                continue;
            f = clamp01 (held.value01[(size_t) j]);
        }
        else
        {
            f = clamp01 (evaluator.getSourceValue01 (snapshot, row.sourceId, row.sourceDetailId));
            u = clamp01 (magnitude (row.amount) / 100.0);
            if (row.amount < 0)
                f = 1.0 - f;
        }

        const auto& target = rows[(size_t) aimed];
        auto& amount = amounts[(size_t) aimed];
        const int limit = amountLimitFor (target.sourceId, target.destinationId);
        const int laneTarget = scaledTarget (targetInRange (row, f, rowRangeWithin (row, -100, 100)), limit);
        amount = clampInt (roundToInt (amount + (laneTarget - (double) amount) * u), -limit, limit);
        amountModulated[(size_t) aimed] = true;
    }
}

PatternMatrixEffectiveRows resolvePatternMatrixLaneAmounts (const std::array<ModMatrixRow, 8>& rows,
                                                            const ModulationSourceSnapshot& snapshot,
                                                            const PatternRandomHeldValues& held, int patternBank,
                                                            const ModulationEvaluator& evaluator)
{
    PatternMatrixEffectiveRows result;
    result.rows = rows;
    std::array<int, 8> amounts{};
    for (size_t k = 0; k < amounts.size(); ++k)
        amounts[k] = rows[k].amount;
    applyPatternMatrixLaneAmounts (rows, snapshot, held, patternBank, evaluator, amounts, result.amountModulated);
    for (size_t k = 0; k < amounts.size(); ++k)
        result.rows[k].amount = amounts[k];
    return result;
}

GlobalLaneAmounts resolveGlobalMatrixLaneAmounts (ModulationEvaluator::RowList rows,
                                                  const ModulationSourceSnapshot& snapshot,
                                                  const ModulationEvaluator& evaluator,
                                                  ModulationEvaluator::HeldValues held)
{
    GlobalLaneAmounts result;
    std::array<RowBefore, GlobalLaneAmounts::kRowCount> before{};
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = rowBefore (i < rows.size() && rows[i] != nullptr ? *rows[i] : inactiveMatrixRow());

    for (int j = 0; j < GlobalLaneAmounts::kRowCount; ++j)
    {
        const auto& lane = before[(size_t) j];
        const int aimed =
            laneAmountTarget (lane.row->destinationId, kGlobalLaneAmountBase, GlobalLaneAmounts::kRowCount);
        if (aimed < 0)
            continue;

        result.disabled[(size_t) j] = true; // never an ordinary row
        const auto& target = before[(size_t) aimed];
        if (aimed == j || !target.amountModulatable || !lane.active ||
            !ModulationEvaluator::isGateOpen (*lane.row, snapshot))
            continue;

        float value = 0.0f;
        if (ModMatrixRow::isCadenceSource (lane.row->sourceId) && (size_t) j < held.size() && held[(size_t) j] >= 0.0f)
            value = held[(size_t) j];
        else
            value = evaluator.getSourceValue01 (snapshot, lane.row->sourceId, lane.row->sourceDetailId);

        const auto depth = depthOf (*lane.row, value);
        int laneTarget = targetInRange (*lane.row, depth.f, rowRangeWithin (*lane.row, -100, 100));

        const auto& aimedRow = *target.row;
        if (target.gated && aimedRow.eventBehaviorId == kCountChoicesBehaviour)
        {
            result.amounts[(size_t) aimed] = movedChoiceCount (aimedRow, depth.u, laneTarget);
            continue;
        }

        const int limit = amountLimitFor (aimedRow.sourceId, aimedRow.destinationId);
        laneTarget = scaledTarget (laneTarget, limit);
        const int current = std::clamp (aimedRow.amount, -limit, limit);
        result.amounts[(size_t) aimed] = moveToward (current, laneTarget, depth.u, -limit, limit);
    }
    return result;
}

void resolveGlobalMatrixLaneAmountsInPlace (std::array<ModMatrixRow, 64>& rows,
                                            const ModulationSourceSnapshot& snapshot,
                                            const ModulationEvaluator& evaluator, ModulationEvaluator::HeldValues held)
{
    const auto list = matrixRowList (rows);
    const auto lanes = resolveGlobalMatrixLaneAmounts (list, snapshot, evaluator, held);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (lanes.disabled[i])
            rows[i].enabled = false;
        if (lanes.amounts[i].has_value())
            rows[i].amount = *lanes.amounts[i];
    }
}
