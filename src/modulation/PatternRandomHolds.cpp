/*
 * Keeps one lane of held state per matrix row whose source steps through values on a cadence.
 * Lanes 0 to 7 of an agenda belong to the Pattern Matrix rows, those from kGlobalLaneBase on to
 * the Global Matrix rows. The collect functions serve a compile: they start missing lanes and read
 * the held values without counting ticks. The voice passes take the fired events, advance the
 * lanes and report what has to be redone. In both, rows that set the amounts of other rows go
 * first, because the remaining rows are judged by the amounts that result.
 */
#include "modulation/PatternRandomHolds.h"

#include "modulation/MatrixArithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Destination ids. Their order matters: 4 to 9 is tested as one range for the runtime scalars and
// 4 to 6 as another for the event cadences, so the bounds cannot be renumbered alone.
constexpr int kPatternBank = 3;
constexpr int kVelocity = 4;
constexpr int kGateShort = 6;
constexpr int kDuration = 9;
constexpr int kStackNoteGate = 17;
constexpr int kStepReset = 18;
constexpr int kAlternateKnob = 19;
// Values of sourceDetailId. Specific follows the firing count of one row, named by
// sourceDetail2Id; Rotation multiplies the quantity by the number of sequence steps.
constexpr int kCadenceSpecific = 4;
constexpr int kCadenceRotation = 5;
constexpr int kMaxQuantity = 4096;
// Far more ticks than one pass can meet in practice; a counter that jumped (a wrap, a restart) must not make a pass
// spin for billions of draws.
constexpr std::int64_t kMaxAdvancesPerPass = 1024;

bool isPatternLaneAmountDestination (int destination)
{
    return destination >= 40000 && destination <= 40007;
}

bool isGlobalLaneAmountDestination (int destination)
{
    return destination >= 52000 && destination <= 52063;
}

// Rows with these modes get no lane here. Those aimed at destinations 4 to 6 are handed on as
// records by buildPatternEventCadenceSnapshot instead.
bool isEventCadence (int mode)
{
    return mode == 2 || mode == 3;
}

bool isRuntimeScalarDestination (int destination)
{
    return destination >= kVelocity && destination <= kDuration;
}

bool isStructuralDestination (int destination)
{
    return destination == kPatternBank || (destination >= 11 && destination <= kStackNoteGate) ||
           destination == kAlternateKnob || destination == 20;
}

// Changes of these destinations set resetOnApply next to the recompile request. The others in the
// structural group, such as 13 or 17, ask for the recompile alone.
bool resetsOnApply (int destination)
{
    return destination == kPatternBank || destination == 12 || destination == 14 || destination == 20;
}

// A destination a held value may move.
bool isHoldDestination (int destination, bool polyphonic)
{
    return isRuntimeScalarDestination (destination) || (destination >= 11 && destination <= 20) ||
           isPatternLaneAmountDestination (destination) || isGlobalLaneAmountDestination (destination) ||
           (destination == kPatternBank && !polyphonic);
}

// What a change of a lane's value costs: a scalar refresh, a recompile or a step reset. VoicePass
// picks the flags of its result by this class for the Pattern Matrix lanes.
enum class LaneClass
{
    none,
    runtimeScalar,
    structural,
    stepReset,
    laneAmount
};

// Global lane amounts (52000 to 52063) fall through to none, as do 1, 2 and 10. The global lanes
// do not use this class: globalLaneStep asks for a recompile whatever the destination.
LaneClass classOf (int destination)
{
    if (isRuntimeScalarDestination (destination))
        return LaneClass::runtimeScalar;
    if (destination == kStepReset)
        return LaneClass::stepReset;
    if (isStructuralDestination (destination))
        return LaneClass::structural;
    if (isPatternLaneAmountDestination (destination))
        return LaneClass::laneAmount;
    return LaneClass::none;
}

// The fields that make a lane belong to a row. Amount, switch and bank target are left out, so
// moving an amount from 50 to 80 keeps the held value and the place in the cadence, while a new
// range or quantity starts the lane over.
bool signatureMatches (const PatternRandomLaneRuntime& lane, const ModMatrixRow& row)
{
    return lane.hasSignature && lane.signatureSourceId == row.sourceId &&
           lane.signatureDestinationId == row.destinationId && lane.signatureSourceDetailId == row.sourceDetailId &&
           lane.signatureSourceDetail2Id == row.sourceDetail2Id && lane.signatureRangeMin == row.rangeMin &&
           lane.signatureRangeMax == row.rangeMax;
}

// Must store the same fields that signatureMatches compares. A field compared but not stored would
// make the lane look changed on each visit and start over each time.
void storeSignature (PatternRandomLaneRuntime& lane, const ModMatrixRow& row)
{
    lane.signatureSourceId = row.sourceId;
    lane.signatureDestinationId = row.destinationId;
    lane.signatureSourceDetailId = row.sourceDetailId;
    lane.signatureSourceDetail2Id = row.sourceDetail2Id;
    lane.signatureRangeMin = row.rangeMin;
    lane.signatureRangeMax = row.rangeMax;
    lane.hasSignature = true;
}

// Without a generator the draw is 0, so lanes can still be prepared and advanced, from a constant
// input.
float freshUnit (const PatternRandomHoldInputs& inputs)
{
    return inputs.random != nullptr ? inputs.random->nextFloat() : 0.0f;
}

// A lane visited for a compile: a changed row starts over, a new lane takes its first value.
bool visitLane (PatternRandomLaneRuntime& lane, const ModMatrixRow& row, const PatternRandomHoldInputs& inputs)
{
    if (!signatureMatches (lane, row))
    {
        lane.reset();
        storeSignature (lane, row);
    }
    // A Specific lane counts from the present firing count, so firings before its first visit are
    // not ticks. Without an engine there is no count to start from and the baseline stays open for
    // a later visit or pass.
    if (row.sourceDetailId == kCadenceSpecific && !lane.hasSpecificBaseline && inputs.counters.hasEngine)
    {
        lane.specificBaseline = inputs.counters.specificCount (clampCadenceQuantity (row.sourceDetail2Id));
        lane.hasSpecificBaseline = true;
    }
    // A Step Reset lane gets no first value here. Its values come from ticks in
    // VoicePass::advance, which is also where a high one is noticed, so this function returns
    // false for it until then.
    if (row.destinationId != kStepReset && !lane.prepared)
        lane.prepareCadenceSourceFromUnit (row, freshUnit (inputs), true);
    return lane.prepared;
}

// Takes the fired step count once, for a monophonic agenda with an engine; later calls leave it
// alone until PatternRandomVoiceAgenda::reset() clears the flag.
void takeFiredStepBaseline (PatternRandomVoiceAgenda& agenda, const PatternRandomHoldInputs& inputs)
{
    if (!inputs.polyphonic && inputs.counters.hasEngine && !agenda.hasLastFiredStepCount)
    {
        agenda.lastFiredStepCount = inputs.counters.firedStepCount;
        agenda.hasLastFiredStepCount = true;
    }
}

// The first test keeps out a row aimed at its own amount: row 2 with destination 40002 gets no
// lane, with 40005 it may get one.
bool isLaneAmountLaneRow (const ModMatrixRow& row, int rowIndex, int patternBank)
{
    return row.destinationId - 40000 != rowIndex && row.isActive() && patternRowMatchesBank (row, patternBank) &&
           ModMatrixRow::isCadenceSource (row.sourceId) && !isEventCadence (row.sourceDetailId);
}

// Rows that stand in for a row whose amount or switch changed: made once per thread, as a row is 8 KB to build.
ModMatrixRow& patternScratchRow()
{
    // One row per thread, overwritten for the next row that needs it. A reference to it is good
    // for the current row only and must not be kept.
    thread_local ModMatrixRow row;
    return row;
}

ModMatrixRow& globalScratchRow()
{
    thread_local ModMatrixRow row;
    return row;
}

// Visits Global Matrix row k as it acts after the lane amounts (lane-amount rows themselves are left out): the stored
// row where unchanged, the scratch row where its amount moved or it was switched off.
template <typename Visit>
void forEachGlobalRowAfterLaneAmounts (const PatternRandomHoldInputs& inputs, const std::array<float, 64>& held,
                                       ModMatrixRow& scratch, Visit&& visit)
{
    // The resolver takes the whole list, lane-amount rows included, because those are the rows
    // that do the moving. The list holds pointers, so no row is copied for it.
    const auto& stored = *inputs.globalRows;
    std::array<const ModMatrixRow*, 64> list{};
    for (size_t k = 0; k < list.size(); ++k)
        list[k] = &stored[k];
    const auto lanes = resolveGlobalMatrixLaneAmounts (list, *inputs.snapshot, *inputs.evaluator, held);

    for (int k = 0; k < 64; ++k)
    {
        const auto& row = stored[(size_t) k];
        if (isGlobalLaneAmountDestination (row.destinationId))
            continue;
        // An untouched row goes out as stored. From here on the visitor gets the scratch row,
        // which carries the scalar fields but not the stored row's choices.
        if (!lanes.disabled[(size_t) k] && !lanes.amounts[(size_t) k].has_value())
        {
            visit (k, row);
            continue;
        }
        copyMatrixRowScalars (scratch, row);
        // The two changes are independent: a row can be switched off, get a new amount, or both.
        if (lanes.disabled[(size_t) k])
            scratch.enabled = false;
        if (lanes.amounts[(size_t) k].has_value())
            scratch.amount = *lanes.amounts[(size_t) k];
        visit (k, scratch);
    }
}

// The row passed in must be the one that acts after the lane amounts, since isGlobalCadenceLaneRow
// looks at its activity. A stored row could be judged by an amount that no longer applies.
bool globalRowGetsLane (const ModMatrixRow& row, bool targets, bool polyphonic)
{
    return targets && isGlobalCadenceLaneRow (row, polyphonic);
}

bool globalLaneAmountRowGetsLane (const ModMatrixRow& row, bool targets)
{
    return targets && row.isActive() && ModMatrixRow::isCadenceSource (row.sourceId) &&
           !isEventCadence (row.sourceDetailId);
}

// The quantity is clamped to 1..4096 on the way in, so a stored 0 is recorded as 1 and a reader
// can divide by it.
PatternEventCadenceSnapshot::Record cadenceRecordOf (const ModMatrixRow& row)
{
    return {row.sourceId, row.sourceDetailId, clampCadenceQuantity (row.sourceDetail2Id), row.amount, row.destinationId,
            row.rangeMin, row.rangeMax};
}

bool isEventCadenceRow (const ModMatrixRow& row)
{
    return ModMatrixRow::isCadenceSource (row.sourceId) && isEventCadence (row.sourceDetailId) &&
           row.destinationId >= kVelocity && row.destinationId <= kGateShort;
}

//======================================================================================================================
// The hold pass over one voice

class VoicePass
{
public:
    // The step count is raised to at least 1, so an empty sequence cannot make the Rotation
    // divisor in countTicks zero. Agenda and inputs are held by reference and must outlive the
    // pass.
    VoicePass (PatternRandomVoiceAgenda& agendaToAdvance, const PatternRandomHoldInputs& passInputs,
               std::uint32_t firedEvents, int steps)
        : agenda (agendaToAdvance), inputs (passInputs), events (firedEvents), sequenceSteps (std::max (1, steps))
    {
    }

    // Both halves write into the same result. Flags are only ever raised during a pass, so one
    // lane cannot take back what another has asked for.
    HoldVoicePassResult run()
    {
        runPatternLanes();
        runGlobalLanes();
        return result;
    }

    HoldVoicePassResult runGlobalOnly()
    {
        runGlobalLanes();
        return result;
    }

private:
    PatternRandomVoiceAgenda& agenda;
    const PatternRandomHoldInputs& inputs;
    const std::uint32_t events;
    const int sequenceSteps;
    HoldVoicePassResult result;

    // A monophonic bank change is reported by its own flag, without a recompile or a reset. In a
    // polyphonic pass the bank is treated like the other structural destinations.
    void recompileFor (int destination)
    {
        if (destination == kPatternBank && !inputs.polyphonic)
        {
            result.bank = true;
            return;
        }
        result.recompile = true;
        result.resetOnApply = result.resetOnApply || resetsOnApply (destination);
    }

    // Asks for whatever removes the effect of a lane that goes away or changes its row: a
    // recompile for values compiled into the pattern, a scalar refresh for runtime values. A Step
    // Reset lane leaves nothing behind to remove.
    void undo (int oldDestination)
    {
        switch (classOf (oldDestination))
        {
        case LaneClass::laneAmount:
        case LaneClass::structural:
            recompileFor (oldDestination);
            break;
        case LaneClass::runtimeScalar:
            result.scalar = true;
            break;
        case LaneClass::stepReset:
        case LaneClass::none:
            break;
        }
    }

    // How many ticks the lane has met since the last pass.
    std::int64_t countTicks (PatternRandomLaneRuntime& lane, const ModMatrixRow& row, bool signatureStored) const
    {
        // Two ways of counting follow. Specific compares a firing count with the one kept from the
        // last pass and ignores the events argument; the other modes divide the events and carry
        // the rest over.
        const int quantity = clampCadenceQuantity (row.sourceDetail2Id);
        if (row.sourceDetailId == kCadenceSpecific)
        {
            const int current = inputs.counters.specificCount (quantity);
            // A lane that has just been given its row starts from the present count. Without this
            // the whole count so far would arrive as ticks at once.
            if (signatureStored || !lane.hasSpecificBaseline)
            {
                lane.specificBaseline = current;
                lane.hasSpecificBaseline = true;
                return 0;
            }
            // Counts only grow, and wrap: the difference in unsigned arithmetic is the number of firings.
            const auto fired = (std::uint32_t) current - (std::uint32_t) lane.specificBaseline;
            lane.specificBaseline = current;
            return (std::int64_t) fired;
        }
        // The events of the pass in which a row changed are not counted, nor carried over, so the
        // new cadence begins with the next pass.
        if (signatureStored)
            return 0;

        // Worked in 64 bits, so that quantity times steps and events plus remainder cannot
        // overflow an int. With quantity 2 and 8 steps in Rotation the divisor is 16: a remainder
        // of 13 and 20 new events make 33, which gives 2 ticks and leaves 1.
        const std::int64_t divisor = std::max<std::int64_t> (
            1, (std::int64_t) quantity * (row.sourceDetailId == kCadenceRotation ? sequenceSteps : 1));
        const std::int64_t total = (std::int64_t) events + std::max (lane.eventRemainder, 0);
        lane.eventRemainder = (int) (total % divisor);
        return total / divisor;
    }

    // Advances the lane `ticks` times; true when a Step Reset lane went high on one of them.
    bool advance (PatternRandomLaneRuntime& lane, const ModMatrixRow& row, std::int64_t ticks)
    {
        bool high = false;
        for (std::int64_t tick = 0; tick < std::min (ticks, kMaxAdvancesPerPass); ++tick)
        {
            const float value = lane.advanceCadenceSourceFromUnit (row, freshUnit (inputs));
            if (row.destinationId == kStepReset && ModulationEvaluator::isStepResetHighForValue (row, value))
                high = true;
        }
        return high;
    }

    // A Pattern Matrix lane: a lane-amount row's (firstKind) or any other row's.
    void patternLaneStep (int j, const ModMatrixRow& row, bool firstKind, bool amountModulated)
    {
        auto& lane = agenda.lanes[(size_t) j];
        // Destination 1 stands for no earlier row: its class is none, so undo() does nothing for a
        // lane that was not in use.
        const int oldDestination = lane.hasSignature ? lane.signatureDestinationId : 1;

        // A row that chooses the pattern bank acts whatever bank it is tied to; the others act
        // while their bank is the current one.
        const bool bankMatches = row.destinationId == kPatternBank || patternRowMatchesBank (row, inputs.patternBank);
        const bool eligible =
            bankMatches &&
            (firstKind ? isLaneAmountLaneRow (row, j, inputs.patternBank)
                       : isPatternRandomCadenceRowWithEffectiveAmount (row, inputs.polyphonic, amountModulated));
        // The old destination is undone before the lane is cleared, as the clearing would lose the
        // record of what the lane was moving.
        if (!eligible)
        {
            undo (oldDestination);
            lane.reset();
            return;
        }

        // A changed row undoes its old destination here and acts on the new one below, so moving a
        // row from velocity to the offset raises both the scalar and the recompile flag.
        bool signatureStored = false;
        if (!signatureMatches (lane, row))
        {
            lane.reset();
            storeSignature (lane, row);
            signatureStored = true;
            undo (oldDestination);
        }

        const int destination = row.destinationId;
        const auto laneClass = classOf (destination);
        bool newlyPrepared = false;
        // The value before this pass's ticks, or -1 for none; it is what the structural comparison
        // below sets against the new value.
        float previous = -1.0f;
        if (destination == kStepReset)
            previous = lane.prepared ? lane.value01 : -1.0f;
        else if (lane.prepared)
            previous = lane.value01;
        else
        {
            // A first value that feeds a runtime scalar is a change in itself and is reported even
            // when no tick has come. Structural and lane-amount rows are dealt with further down.
            lane.prepareCadenceSourceFromUnit (row, freshUnit (inputs), true);
            newlyPrepared = lane.prepared;
            previous = lane.prepared ? lane.value01 : -1.0f;
            if (!firstKind && laneClass != LaneClass::structural)
                result.scalar = true;
        }

        // Ticks are counted after the preparation, so a lane that gets its first value and has
        // ticks in the same pass moves on from that first value.
        const auto ticks = countTicks (lane, row, signatureStored);
        const bool advanced = ticks > 0;
        if (advanced && advance (lane, row, ticks) && !firstKind)
            result.stepReset = true;

        // A moved lane amount is not compared with the old one: a new row, a tick or a first value
        // asks for the recompile, since the amounts of other rows depend on it.
        if (firstKind)
        {
            if (signatureStored || advanced || newlyPrepared)
                recompileFor (destination);
            return;
        }

        // Ticks that land on the same whole value cause no recompile, which keeps a narrow range
        // from recompiling on each tick.
        if (laneClass == LaneClass::structural && lane.prepared)
        {
            if (signatureStored || (advanced && patternRandomStructuralHeldValueChanged (row, previous, lane.value01)))
                recompileFor (destination);
        }
        if (advanced && (laneClass == LaneClass::runtimeScalar || laneClass == LaneClass::none))
            result.scalar = true;
    }

    // Two rounds over the eight rows. The first advances the lane-amount rows, whose new values
    // then give the amounts by which the second round judges the others; in one round a row could
    // be judged by the amount of the previous pass.
    void runPatternLanes()
    {
        const auto& rows = *inputs.patternRows;
        PatternRandomHeldValues held;
        for (int j = 0; j < 8; ++j)
        {
            const auto& row = rows[(size_t) j];
            if (!isPatternLaneAmountDestination (row.destinationId))
                continue;
            patternLaneStep (j, row, true, false);
            // A lane without a value stays marked as not held, so that the resolver does not take
            // its leftover number for a real one.
            if (agenda.lanes[(size_t) j].prepared)
            {
                held.has[(size_t) j] = true;
                held.value01[(size_t) j] = agenda.lanes[(size_t) j].value01;
            }
        }

        const auto amounts =
            resolvePatternMatrixLaneAmountValues (rows, *inputs.snapshot, held, inputs.patternBank, *inputs.evaluator);
        for (int j = 0; j < 8; ++j)
        {
            const auto& row = rows[(size_t) j];
            if (isPatternLaneAmountDestination (row.destinationId))
                continue;
            // The stored row is used unless its amount was moved. The signature ignores the
            // amount, so switching between the two does not start the lane over.
            const ModMatrixRow* effective = &row;
            if (amounts.amountModulated[(size_t) j])
            {
                auto& scratch = patternScratchRow();
                copyMatrixRowScalars (scratch, row);
                scratch.amount = amounts.amounts[(size_t) j];
                effective = &scratch;
            }
            patternLaneStep (j, *effective, false, amounts.amountModulated[(size_t) j]);
        }
    }

    // Unlike recompileFor, this makes no exception for the pattern bank: a global lane that moves
    // it asks for a recompile and a reset in monophonic passes as well.
    void laneChanged (int destination)
    {
        result.recompile = true;
        result.resetOnApply = result.resetOnApply || resetsOnApply (destination);
    }

    // The global counterpart of patternLaneStep, with coarser reporting: a tick asks for a
    // recompile without comparing old and new values, and runtime scalars such as velocity
    // recompile too.
    void globalLaneStep (int k, const ModMatrixRow& row, bool eligible)
    {
        auto& lane = agenda.lanes[(size_t) (PatternRandomVoiceAgenda::kGlobalLaneBase + k)];
        if (!eligible)
        {
            // Only a lane that had a row has something to undo. Without this test an unused lane
            // would ask for a recompile in each pass.
            if (lane.hasSignature)
                laneChanged (lane.signatureDestinationId);
            lane.reset();
            return;
        }

        bool signatureStored = false;
        if (!signatureMatches (lane, row))
        {
            if (lane.hasSignature)
                laneChanged (lane.signatureDestinationId);
            lane.reset();
            storeSignature (lane, row);
            signatureStored = true;
        }

        bool newlyPrepared = false;
        // As in visitLane, a Step Reset lane waits for its first tick; a first value of another
        // destination is reported below as a change.
        if (row.destinationId != kStepReset && !lane.prepared)
        {
            lane.prepareCadenceSourceFromUnit (row, freshUnit (inputs), true);
            newlyPrepared = lane.prepared;
        }

        const auto ticks = countTicks (lane, row, signatureStored);
        const bool advanced = ticks > 0;
        if (advanced && advance (lane, row, ticks))
            result.stepReset = true;

        // Ticks of a Step Reset lane are reported through stepReset, and just when one went high,
        // so they do not recompile the pattern.
        if (row.destinationId != kStepReset && (advanced || newlyPrepared || signatureStored))
            laneChanged (row.destinationId);
    }

    // The same two rounds as for the Pattern Matrix: lane amounts first, then the remaining rows
    // as they act with those amounts.
    void runGlobalLanes()
    {
        const auto& rows = *inputs.globalRows;
        std::array<float, 64> held{};
        // Negative means no held value. Zero would not do, as it is a valid held value at the low
        // end.
        held.fill (-1.0f);
        for (int k = 0; k < 64; ++k)
        {
            const auto& row = rows[(size_t) k];
            if (!isGlobalLaneAmountDestination (row.destinationId))
                continue;
            globalLaneStep (k, row, globalLaneAmountRowGetsLane (row, inputs.globalTargets[(size_t) k]));
            if (const auto& lane = agenda.lanes[(size_t) (PatternRandomVoiceAgenda::kGlobalLaneBase + k)];
                lane.prepared)
                held[(size_t) k] = lane.value01;
        }

        forEachGlobalRowAfterLaneAmounts (
            inputs, held, globalScratchRow(),
            [this] (int k, const ModMatrixRow& row)
            { globalLaneStep (k, row, globalRowGetsLane (row, inputs.globalTargets[(size_t) k], inputs.polyphonic)); });
    }
};
} // namespace

//======================================================================================================================

void PatternRandomVoiceAgenda::resetLanes()
{
    for (auto& lane : lanes)
        lane.reset();
}

void PatternRandomVoiceAgenda::reset()
{
    resetLanes();
    lastFiredStepCount = 0;
    hasLastFiredStepCount = false;
}

// Turns flags and values into the single list the evaluator takes, where a negative number means
// none: a row without a value becomes -1, even if a number is still stored for it.
std::array<float, GlobalCadenceHeldValues::kRowCount> GlobalCadenceHeldValues::asHeldList() const
{
    std::array<float, kRowCount> list{};
    for (int row = 0; row < kRowCount; ++row)
        list[(size_t) row] = has[(size_t) row] ? value01[(size_t) row] : -1.0f;
    return list;
}

// The quantity is a row number counted from 1, so 1 reads index 0. Numbers beyond the rows, which
// the clamp to 4096 lets through, read a constant 0 and so never tick.
int HoldVoiceCounters::specificCount (int quantity) const
{
    return quantity >= 1 && quantity <= kRowCount ? rowFireCounts[(size_t) (quantity - 1)] : 0;
}

int clampCadenceQuantity (int quantity)
{
    return std::clamp (quantity, 1, kMaxQuantity);
}

// Leaves the 8 KB of choices out: eventChoiceCount then speaks for the source row while the
// choices in the target are not its own. A scalar field added to the row has to be added here too,
// or a scratch row would keep the value of the row before it.
void copyMatrixRowScalars (ModMatrixRow& into, const ModMatrixRow& from)
{
    into.sourceId = from.sourceId;
    into.sourceDetailId = from.sourceDetailId;
    into.sourceDetail2Id = from.sourceDetail2Id;
    into.amount = from.amount;
    into.destinationId = from.destinationId;
    into.destinationBankTargetId = from.destinationBankTargetId;
    into.rangeMin = from.rangeMin;
    into.rangeMax = from.rangeMax;
    into.enabled = from.enabled;
    into.eventBehaviorId = from.eventBehaviorId;
    into.eventSelectionMethodId = from.eventSelectionMethodId;
    into.eventChoiceCount = from.eventChoiceCount;
    into.eventPersistence = from.eventPersistence;
    into.sourceBlockId = from.sourceBlockId;
    into.destinationBlockId = from.destinationBlockId;
    into.targetTypeId = from.targetTypeId;
    into.targetBlockId = from.targetBlockId;
    into.targetMadrigalId = from.targetMadrigalId;
    into.targetZoneBlocks = from.targetZoneBlocks;
    into.targetZoneBlockCount = from.targetZoneBlockCount;
    into.scopeId = from.scopeId;
}

// Targets 1 to 4 tie a row to one bank; other numbers mean it acts in all of them. Banks count
// from 0, so target 2 matches bank 1.
bool patternRowMatchesBank (const ModMatrixRow& row, int patternBank)
{
    const int target = row.destinationBankTargetId;
    return target < 1 || target > 4 || target == std::clamp (patternBank, 0, 3) + 1;
}

// Source 3 splits 0..1 into equal parts, one per whole value, while the others round along the
// span. For a range of 1..4 and 0.3, source 3 gives 1 + floor (4 * 0.3) = 2; for 0.5 another
// source gives 1 + 3 * 0.5 = 2.5, rounded to 3.
int mapPatternRandomHeldValue (const ModMatrixRow& row, float value01)
{
    const auto range = patternRandomEffectiveRange (row);
    const double x = MatrixArithmetic::clamp01 (value01);
    if (row.sourceId == 3)
    {
        const int count = range.span() > 0 ? range.span() + 1 : 1;
        // Holding x just below 1 keeps a full 1.0 in the last part: for 1..4 it gives 4, where 1 +
        // 4 would leave the range.
        const int value = range.low + (int) std::floor (count * std::min (x, MatrixArithmetic::kBelowOne));
        return std::min (value, range.high);
    }
    return std::clamp ((int) std::lround (range.low + range.span() * x), range.low, range.high);
}

// Compares what the values map to. With source 3 and a range of 1..4, 0.30 and 0.45 both give 2,
// so nothing has changed. The stack note gate is compared unmapped, so there a small move counts
// too.
bool patternRandomStructuralHeldValueChanged (const ModMatrixRow& row, float previous, float next)
{
    if (row.destinationId == kStackNoteGate)
        return previous != next;
    // A lane that had no value before is taken to have stood at 0.
    const float before = previous < 0.0f ? 0.0f : previous;
    return mapPatternRandomHeldValue (row, before) != mapPatternRandomHeldValue (row, next);
}

bool isPatternRandomCadenceRowWithEffectiveAmount (const ModMatrixRow& row, bool polyphonic, bool amountModulated)
{
    if (!row.enabled || !ModMatrixRow::isCadenceSource (row.sourceId) || row.destinationId == 1 ||
        row.destinationId == 10)
        return false;
    // An amount of 0 silences a row, with two exceptions: source 3 stays in use, and sources 10
    // and 11 stay while another row moves their amount, so their lane keeps its place when the
    // amount passes through 0.
    const bool walking = row.sourceId == 10 || row.sourceId == 11;
    if (row.amount == 0 && row.sourceId != 3 && !(walking && amountModulated))
        return false;
    // The alternate knob needs at least one choice; a row without one gets no lane.
    if (row.destinationId == kAlternateKnob && row.eventChoiceCount < 1)
        return false;
    return !isEventCadence (row.sourceDetailId) && isHoldDestination (row.destinationId, polyphonic);
}

bool isGlobalCadenceLaneRow (const ModMatrixRow& row, bool polyphonic)
{
    return row.isActive() && ModMatrixRow::isCadenceSource (row.sourceId) && !isEventCadence (row.sourceDetailId) &&
           isHoldDestination (row.destinationId, polyphonic);
}

PatternLaneAmountValues resolvePatternMatrixLaneAmountValues (const std::array<ModMatrixRow, 8>& rows,
                                                              const ModulationSourceSnapshot& snapshot,
                                                              const PatternRandomHeldValues& held, int patternBank,
                                                              const ModulationEvaluator& evaluator)
{
    // Starts from the rows' own amounts, so a row that no lane amount touches keeps its amount and
    // a false flag.
    PatternLaneAmountValues values;
    for (size_t k = 0; k < rows.size(); ++k)
        values.amounts[k] = rows[k].amount;
    applyPatternMatrixLaneAmounts (rows, snapshot, held, patternBank, evaluator, values.amounts,
                                   values.amountModulated);
    return values;
}

// Brings the pattern lanes in line with the rows and reads their values for a compile. No ticks
// are counted, so compiling again with the same rows and amounts gives the same values. With
// patternRows set, snapshot and evaluator must be set too.
PatternRandomHeldValues collectPatternRandomHeldValues (PatternRandomVoiceAgenda& agenda,
                                                        const PatternRandomHoldInputs& inputs)
{
    PatternRandomHeldValues held;
    if (inputs.patternRows == nullptr)
        return held;
    takeFiredStepBaseline (agenda, inputs);

    const auto& rows = *inputs.patternRows;
    for (int j = 0; j < 8; ++j)
    {
        const auto& row = rows[(size_t) j];
        if (!isPatternLaneAmountDestination (row.destinationId))
            continue;
        auto& lane = agenda.lanes[(size_t) j];
        // A row that no longer qualifies loses its lane at once, so it starts with a new value if
        // it qualifies again.
        if (!isLaneAmountLaneRow (row, j, inputs.patternBank))
            lane.reset();
        else if (visitLane (lane, row, inputs))
        {
            held.has[(size_t) j] = true;
            held.value01[(size_t) j] = lane.value01;
        }
    }

    // From here the amounts include the held values just read, which is why the lane-amount rows
    // had to be visited first.
    const auto amounts =
        resolvePatternMatrixLaneAmountValues (rows, *inputs.snapshot, held, inputs.patternBank, *inputs.evaluator);
    auto& scratch = patternScratchRow();
    for (int j = 0; j < 8; ++j)
    {
        const auto& stored = rows[(size_t) j];
        if (isPatternLaneAmountDestination (stored.destinationId))
            continue;
        const ModMatrixRow* row = &stored;
        if (amounts.amountModulated[(size_t) j])
        {
            copyMatrixRowScalars (scratch, stored);
            scratch.amount = amounts.amounts[(size_t) j];
            row = &scratch;
        }

        auto& lane = agenda.lanes[(size_t) j];
        // Must agree with the test in VoicePass::patternLaneStep. If one accepted a row that the
        // other refuses, compile and pass would keep creating and clearing the same lane.
        const bool bankMatches = row->destinationId == kPatternBank || patternRowMatchesBank (*row, inputs.patternBank);
        if (bankMatches &&
            isPatternRandomCadenceRowWithEffectiveAmount (*row, inputs.polyphonic, amounts.amountModulated[(size_t) j]))
        {
            if (visitLane (lane, *row, inputs))
            {
                held.has[(size_t) j] = true;
                held.value01[(size_t) j] = lane.value01;
            }
        }
        else
            lane.reset();
    }
    return held;
}

// The same for the global lanes, which sit from kGlobalLaneBase on in the same agenda. Rows that
// do not target this pattern give up their lanes.
GlobalCadenceHeldValues collectGlobalCadenceHeldValues (PatternRandomVoiceAgenda& agenda,
                                                        const PatternRandomHoldInputs& inputs)
{
    GlobalCadenceHeldValues held;
    if (inputs.globalRows == nullptr)
        return held;
    takeFiredStepBaseline (agenda, inputs);

    const auto& rows = *inputs.globalRows;
    const auto laneOf = [&agenda] (int k) -> PatternRandomLaneRuntime&
    { return agenda.lanes[(size_t) (PatternRandomVoiceAgenda::kGlobalLaneBase + k)]; };

    // The list holds the lane-amount values alone, for the resolver; held gathers the values of
    // both rounds.
    std::array<float, 64> heldList{};
    heldList.fill (-1.0f);
    for (int k = 0; k < 64; ++k)
    {
        const auto& row = rows[(size_t) k];
        if (!isGlobalLaneAmountDestination (row.destinationId))
            continue;
        if (globalLaneAmountRowGetsLane (row, inputs.globalTargets[(size_t) k]))
        {
            if (visitLane (laneOf (k), row, inputs))
            {
                held.has[(size_t) k] = true;
                held.value01[(size_t) k] = heldList[(size_t) k] = laneOf (k).value01;
            }
        }
        else
            laneOf (k).reset();
    }

    forEachGlobalRowAfterLaneAmounts (
        inputs, heldList, globalScratchRow(),
        [&] (int k, const ModMatrixRow& row)
        {
            auto& lane = laneOf (k);
            if (!globalRowGetsLane (row, inputs.globalTargets[(size_t) k], inputs.polyphonic))
            {
                lane.reset();
                return;
            }
            if (visitLane (lane, row, inputs))
            {
                held.has[(size_t) k] = true;
                held.value01[(size_t) k] = lane.value01;
            }
        });
    return held;
}

// Turns the held values of destinations 4 to 9 into whole destination units, so that they can be
// applied without a compile. Rows left out keep their default entry. The held values must come
// from the same agenda and rows, as they are matched by row index.
PatternRuntimeScalarSnapshot buildPatternRuntimeScalarSnapshot (const PatternRandomHoldInputs& inputs,
                                                                const PatternRandomHeldValues& held)
{
    PatternRuntimeScalarSnapshot snapshot;
    if (inputs.patternRows == nullptr)
        return snapshot;

    const auto& rows = *inputs.patternRows;
    const auto amounts =
        resolvePatternMatrixLaneAmountValues (rows, *inputs.snapshot, held, inputs.patternBank, *inputs.evaluator);
    auto& scratch = patternScratchRow();
    for (int k = 0; k < 8; ++k)
    {
        const auto& stored = rows[(size_t) k];
        if (!held.has[(size_t) k] || !isRuntimeScalarDestination (stored.destinationId) ||
            !ModMatrixRow::isCadenceSource (stored.sourceId) || !patternRowMatchesBank (stored, inputs.patternBank))
            continue;
        // The activity test needs the amount after the lane amounts, so it runs on the scratch
        // row; the cheap tests above spare the copy for rows that cannot qualify.
        copyMatrixRowScalars (scratch, stored);
        scratch.amount = amounts.amounts[(size_t) k];
        if (!isPatternRandomCadenceRowWithEffectiveAmount (scratch, inputs.polyphonic,
                                                           amounts.amountModulated[(size_t) k]))
            continue;
        snapshot.entries[(size_t) k] = {stored.destinationId,
                                        mapPatternRandomHeldValue (scratch, held.value01[(size_t) k])};
    }
    return snapshot;
}

// Records the rows whose cadence is answered per event, with their effective amounts. Records use
// the same indices as the lanes: pattern rows from 0, global rows from kGlobalLaneBase. Either
// matrix may be absent, and its records then keep their defaults.
PatternEventCadenceSnapshot buildPatternEventCadenceSnapshot (const PatternRandomHoldInputs& inputs,
                                                              const PatternRandomHeldValues& held,
                                                              const GlobalCadenceHeldValues& globalHeld)
{
    PatternEventCadenceSnapshot snapshot;
    if (inputs.patternRows != nullptr)
    {
        const auto& rows = *inputs.patternRows;
        const auto amounts =
            resolvePatternMatrixLaneAmountValues (rows, *inputs.snapshot, held, inputs.patternBank, *inputs.evaluator);
        for (int k = 0; k < 8; ++k)
        {
            const auto& row = rows[(size_t) k];
            const int amount = amounts.amounts[(size_t) k];
            const bool walking = row.sourceId == 10 || row.sourceId == 11;
            if (!row.enabled || !isEventCadenceRow (row) || !patternRowMatchesBank (row, inputs.patternBank))
                continue;
            // The same zero-amount rule as for the lanes. It is written out because
            // isPatternRandomCadenceRowWithEffectiveAmount refuses the event modes.
            if (amount == 0 && row.sourceId != 3 && !(walking && amounts.amountModulated[(size_t) k]))
                continue;
            auto record = cadenceRecordOf (row);
            record.amount = amount;
            snapshot.records[(size_t) k] = record;
        }
    }

    if (inputs.globalRows != nullptr)
    {
        forEachGlobalRowAfterLaneAmounts (
            inputs, globalHeld.asHeldList(), globalScratchRow(),
            [&] (int k, const ModMatrixRow& row)
            {
                if (inputs.globalTargets[(size_t) k] && row.isActive() && isEventCadenceRow (row))
                    snapshot.records[(size_t) (PatternRandomVoiceAgenda::kGlobalLaneBase + k)] = cadenceRecordOf (row);
            });
    }
    return snapshot;
}

// Advances both matrices for one voice. If a needed input is null, the agenda is left untouched
// and no flag is raised. With 0 events the pass still picks up edited rows and the firings of
// Specific lanes.
HoldVoicePassResult runPatternRandomVoicePass (PatternRandomVoiceAgenda& agenda, const PatternRandomHoldInputs& inputs,
                                               std::uint32_t events, int sequenceSteps)
{
    if (inputs.patternRows == nullptr || inputs.globalRows == nullptr || inputs.snapshot == nullptr ||
        inputs.evaluator == nullptr)
        return {};
    return VoicePass (agenda, inputs, events, sequenceSteps).run();
}

// Leaves the pattern lanes alone, so patternRows may be null. The step count is given as 1, so a
// Rotation row ticks here once per quantity of events: with quantity 4, on each fourth one.
HoldVoicePassResult runGlobalCadenceVoicePass (PatternRandomVoiceAgenda& agenda, const PatternRandomHoldInputs& inputs,
                                               std::uint32_t events)
{
    if (inputs.globalRows == nullptr || inputs.snapshot == nullptr || inputs.evaluator == nullptr)
        return {};
    return VoicePass (agenda, inputs, events, 1).runGlobalOnly();
}
