/*
 * Decides what a crossed step plays. Resolving a crossing rolls the chance of the step's effects
 * against running values left by earlier sticky steps, picks a stack bank, and lays the scalar
 * modulation over the result. Later, applyPatternEventCadence adjusts velocity and gate note by
 * note from lanes that advance as events are counted. Step effects, cadence and direction draw
 * from separate random states, so an extra draw in one does not shift the others, but within one
 * the order of draws decides the outcome. The running values start over at a pass start or when a
 * reset is pending.
 */
#include "playback/PlaybackEngine.h"

#include "modulation/ModulationRangeRegistry.h"
#include "playback/Chance.h"
#include "playback/Xorshift.h"

#include <algorithm>
#include <cmath>

namespace
{
// A mode that is neither off nor sticky applies to the current crossing alone; sticky also stores
// the value for the steps that follow.
constexpr int kModeOff = 0;
constexpr int kModeSticky = 2;
constexpr int kRelationRandom = 1;
constexpr int kRestSkip = 2;

constexpr int kSourceRandom = 3;
constexpr int kCadenceRatchet = 3;
constexpr int kDestinationVelocity = 4;
constexpr int kDestinationGate = 5;
// Scalar modulation treats both gate ids alike.
constexpr int kDestinationGateSecondId = 6;
constexpr int kDestinationRatchetCount = 7;
constexpr int kDestinationRatchetType = 8;
constexpr int kDestinationDuration = 9;

constexpr float kLargestUnitBelowOne = 1.0f - 5.9604645e-8f; // 1 - 2^-24

// A fraction of 0 or less means the step sets no gate of its own and takes the note length
// unchanged. Any other is held within 0.1 to 1, so 0.05 becomes 0.1.
float gateOfFraction (float fraction, float noteLength)
{
    return fraction > 0.0f ? std::clamp (fraction, 0.1f, 1.0f) : noteLength;
}

// The values 1 to 7 double from one to the next: 1 gives 0.125, 4 gives 1 and 7 gives 8. Values
// outside that range give 0.
float durationMultiplierOfModulationValue (int value)
{
    constexpr std::array<float, 7> multipliers{0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
    return value >= 1 && value <= 7 ? multipliers[(size_t) (value - 1)] : 0.0f;
}

// The fields of one packed event-cadence word.
struct EventCadenceLane
{
    int source = 1;
    int destination = 1;
    int amount = 0;
    int rangeMin = 0;
    int rangeMax = 0;
    int cadenceMode = 0;
    int cadenceCount = 1;
};

// The fields lie from the lowest bit upward with widths of 4, 5, 8, 8, 8, 3 and 12 bits, 48 in
// all. This must match PatternEventCadenceSnapshot::packRecord, which builds the word.
EventCadenceLane unpackEventCadence (std::uint64_t word)
{
    EventCadenceLane lane;
    lane.source = (int) (word & 0xFu);
    lane.destination = (int) ((word >> 4) & 0x1Fu);
    // Stored with 100 added so that negative amounts fit an unsigned field: 150 means 50 and 60
    // means -40.
    lane.amount = (int) ((word >> 9) & 0xFFu) - 100;
    lane.rangeMin = (int) ((word >> 17) & 0xFFu);
    lane.rangeMax = (int) ((word >> 25) & 0xFFu);
    lane.cadenceMode = (int) ((word >> 33) & 0x7u);
    // Stored as one less than the count, so the result is at least 1. The division and remainder
    // in applyPatternEventCadence depend on that.
    lane.cadenceCount = (int) ((word >> 36) & 0xFFFu) + 1;
    return lane;
}

// A slot that was not configured counts as different, so a lane's first use takes the same path as
// a changed one.
bool configurationDiffers (const PlaybackEngine::EventCadenceRuntime& runtime, const EventCadenceLane& lane)
{
    return !runtime.configured || runtime.source != lane.source || runtime.destination != lane.destination ||
           runtime.cadenceMode != lane.cadenceMode || runtime.cadenceCount != lane.cadenceCount ||
           runtime.rangeMin != lane.rangeMin || runtime.rangeMax != lane.rangeMax;
}

// Maps a held value onto the lane's range, whose ends may come in either order. A random source
// splits the range into equal shares, while other sources are scaled and rounded. For the range 10
// to 13 and a held value of 0.8, random gives 10 + floor(3.2) = 13 and the others give round(12.4)
// = 12.
int heldValueInRange (const EventCadenceLane& lane, float held)
{
    const auto [low, high] = getModMatrixRangeSpecForDestination (lane.destination);
    const int first = std::clamp (lane.rangeMin, low, high);
    const int second = std::clamp (lane.rangeMax, low, high);
    const int bottom = std::min (first, second);
    const int top = std::max (first, second);

    if (lane.source == kSourceRandom)
    {
        // A held value of exactly 1 would floor to one past the top: for 10 to 12, 3 * 1 gives
        // offset 3. Just below 1 it gives 2, the last valid offset.
        const float unit = std::min (std::clamp (held, 0.0f, 1.0f), kLargestUnitBelowOne);
        const int offset = (int) std::floor ((double) (top - bottom + 1) * unit);
        return std::min (top, bottom + offset);
    }

    const auto value = (int) std::round (bottom + (top - bottom) * (double) held);
    return std::clamp (value, bottom, top);
}
} // namespace

//======================================================================================================================
// Generators

void PlaybackEngine::setRandomStates (const RandomStates& states)
{
    // An xorshift generator at 0 yields 0 forever, so a zero state is replaced by that generator's
    // own constant.
    random.ratchet = states.ratchet != 0 ? states.ratchet : RandomStates::kRatchetConstant;
    random.eventCadence = states.eventCadence != 0 ? states.eventCadence : RandomStates::kEventCadenceConstant;
    random.direction = states.direction != 0 ? states.direction : RandomStates::kDirectionConstant;
    random.stepFx = states.stepFx != 0 ? states.stepFx : RandomStates::kStepFxConstant;
}

float PlaybackEngine::nextStepFxProbabilityFloat()
{
    const auto x = Xorshift::next (random.stepFx, RandomStates::kStepFxConstant);
    // All 32 bits are scaled in double and then narrowed to float, so the largest draws can round
    // up to 1.0. Code that turns this into an index has to allow for that.
    return (float) ((double) x * (1.0 / 4294967296.0));
}

bool PlaybackEngine::stepFxChance (float probability)
{
    return chanceHits (probability, [this] { return nextStepFxProbabilityFloat(); });
}

float PlaybackEngine::nextPatternEventRandomFloat()
{
    return (float) Xorshift::unitFromLow24Bits (
        Xorshift::next (random.eventCadence, RandomStates::kEventCadenceConstant));
}

int PlaybackEngine::nextDirectionRandomIndex (int count)
{
    // With fewer than two choices nothing is drawn, so the direction sequence does not move.
    if (count < 2)
        return 0;

    const auto x = Xorshift::next (random.direction, RandomStates::kDirectionConstant);
    // Scales the draw to 0 through count - 1 without a remainder: count 4 with a draw of 2^31
    // gives 2. The 64-bit product is needed because count times a 32-bit draw would overflow.
    return (int) (((std::uint64_t) count * x) >> 32);
}

//======================================================================================================================
// Crossing resolution

void PlaybackEngine::resetStepFxProbabilityRuntime()
{
    // Forgets what sticky steps stored. Whether velocity follows the input is taken from the
    // sequence again, and the round robin starts over at its first candidate.
    sticky = StepFxRunningValues{};
    sticky.velocityThrough = sequence.velocityThrough;
    stackRoundRobin = 0;
    stepFxResetPending = false;
}

// Resolves one crossing. It can draw random numbers and change the running values, so calling it
// twice for the same crossing could give a different result and disturb later steps.
[[gnu::hot]] PlaybackEngine::RuntimeScalarStepValues
PlaybackEngine::resolveRuntimeStepFxForCrossing (const PlaybackStep& step)
{
    if (stepFxResetPending || step.passStart)
        resetStepFxProbabilityRuntime();

    RuntimeScalarStepValues values;

    // Such a step carries finished values: it rolls no chance here and neither reads nor changes
    // the running values.
    if (!step.hasStepFx)
    {
        values.velocity = step.velocity;
        values.velocityThrough = step.useInputVelocity;
        values.gate = gateOfFraction (step.noteLengthOverride, clock.noteLength);
        values.rest = step.rest;
        values.skip = step.skip;
        values.ratchetCount = step.ratchetCount;
        values.ratchetTiming = step.ratchetTiming;
        values.ratchetDelayMs = step.ratchetDelayMs;
        values.ratchetDelaySyncValue = step.ratchetDelaySyncValue;
        // The step's list may be longer than the fixed array, so extra notes are dropped.
        values.stackNoteCount = std::min ((int) step.stackNotes.size(), StackBankNotes::kMaxNotes);
        for (int index = 0; index < values.stackNoteCount; ++index)
            values.stackNotes[(size_t) index] = step.stackNotes[(size_t) index];
        values.arpMs = step.arpMs;
        values.stackRatchet = step.stackRatchet;
        values.stackRatchetMode = step.stackRatchetMode;
        return applyRuntimeScalarModulation (values);
    }

    // The order of the chance tests below fixes the random sequence: velocity, gate, rest, ratchet, stack slots,
    // stack bank choice.
    if (step.velocityMode == kModeOff || !stepFxChance (step.probVelocity))
    {
        // Reached when the mode is off, where no chance is rolled, or when the roll misses. After
        // a sticky step at velocity 90, a step with velocity off also plays 90.
        values.velocity = sticky.velocity;
        values.velocityThrough = sticky.velocityThrough;
    }
    else
    {
        values.velocity = step.authoredVelocity;
        values.velocityThrough = false;
        if (step.velocityMode == kModeSticky)
        {
            sticky.velocity = values.velocity;
            sticky.velocityThrough = false;
        }
    }

    float gate = sticky.gate;
    if (step.gateMode != kModeOff && stepFxChance (step.probGate))
    {
        gate = step.authoredGate;
        if (step.gateMode == kModeSticky)
            sticky.gate = gate;
    }
    // The running gate is kept unconverted, so a stored 0 picks up the current note length at each
    // crossing instead of freezing an old one.
    values.gate = gateOfFraction (gate, clock.noteLength);

    int rest = sticky.rest;
    if (step.restMode != kModeOff && stepFxChance (step.probRest))
    {
        rest = std::clamp (step.authoredRest, 0, 2);
        if (step.restMode == kModeSticky)
            sticky.rest = rest;
    }
    // A skip also counts as a rest: rest value 1 rests without skipping, 2 does both. The
    // traversal flags win over any rolled value.
    values.skip = step.traversalSkip || rest == kRestSkip;
    values.rest = step.traversalRest || values.skip || rest != 0;

    values.ratchetCount = sticky.ratchetCount;
    values.ratchetTiming = sticky.ratchetTiming;
    values.ratchetDelayMs = sticky.ratchetDelayMs;
    values.ratchetDelaySyncValue = sticky.ratchetDelaySyncValue;
    // Count and timing share a single roll. If one of them is off, it keeps its running value even
    // when the roll hits.
    const bool ratchetAuthored = step.ratchetCountMode != kModeOff || step.ratchetTimingMode != kModeOff;
    if (ratchetAuthored && stepFxChance (step.probRatchet))
    {
        if (step.ratchetCountMode != kModeOff)
        {
            values.ratchetCount = std::clamp (step.authoredRatchetCount, 1, 8);
            if (step.ratchetCountMode == kModeSticky)
                sticky.ratchetCount = values.ratchetCount;
        }
        if (step.ratchetTimingMode != kModeOff)
        {
            values.ratchetTiming = std::clamp (step.authoredRatchetTiming, 1, 5);
            values.ratchetDelayMs = step.authoredRatchetDelayMs;
            values.ratchetDelaySyncValue = step.authoredRatchetDelaySyncValue;
            // The delay distance belongs to the timing, so all three are stored together;
            // otherwise a later step could pair this timing with an older distance.
            if (step.ratchetTimingMode == kModeSticky)
            {
                sticky.ratchetTiming = values.ratchetTiming;
                sticky.ratchetDelayMs = values.ratchetDelayMs;
                sticky.ratchetDelaySyncValue = values.ratchetDelaySyncValue;
            }
        }
    }

    chooseStackBank (step, values);
    return applyRuntimeScalarModulation (values);
}

// Collects one candidate bank per usable slot, picks one by the slot relation, and copies that
// bank's notes and settings into the values.
void PlaybackEngine::chooseStackBank (const PlaybackStep& step, RuntimeScalarStepValues& values)
{
    const int slotCount = std::clamp (step.stackSlotCount, 1, 4);
    std::array<int, 4> candidates{};
    int candidateCount = 0;

    for (int slot = 0; slot < slotCount; ++slot)
    {
        const int bank = step.stackSlotBanks[(size_t) slot];
        // An empty slot is passed over without a roll, so it uses up no random number.
        if (bank < 0)
            continue;

        // A slot always has its own bank: mode 0 counts as Soft.
        const int mode = std::clamp (step.stackSlotModes[(size_t) slot], 0, 2);
        // On a miss the slot offers the bank it stored earlier, kept separately for each slot. A
        // stored value outside the bank range makes no candidate.
        int yielded = sticky.stackBanks[(size_t) slot];
        if (stepFxChance (step.stackSlotProbs[(size_t) slot]))
        {
            yielded = bank;
            if (mode == kModeSticky)
                sticky.stackBanks[(size_t) slot] = bank;
        }

        if (yielded >= 0 && yielded < PlaybackStep::kStackBankCount)
            candidates[(size_t) candidateCount++] = yielded;
    }

    int chosenBank = 0;
    if (candidateCount == 0)
    {
        // With no candidate from the slots, the step's default bank is used, so a bank is chosen
        // in every case.
        chosenBank = std::clamp (step.defaultStackBank, 0, PlaybackStep::kStackBankCount - 1);
    }
    else if (candidateCount == 1)
    {
        chosenBank = candidates[0];
    }
    else if (step.stackSlotRelation == kRelationRandom)
    {
        const auto index = (int) std::floor ((double) candidateCount * nextStepFxProbabilityFloat());
        // The clamp is needed because the draw can round to 1.0, which would give an index equal
        // to candidateCount.
        chosenBank = candidates[(size_t) std::clamp (index, 0, candidateCount - 1)];
    }
    else
    {
        // The number of candidates can differ between crossings, so the counter is wrapped before
        // use: a counter of 2 with two candidates picks index 0 and moves on to 1.
        const int index = stackRoundRobin % candidateCount;
        stackRoundRobin = (stackRoundRobin + 1) % candidateCount;
        chosenBank = candidates[(size_t) index];
    }

    const auto& bankNotes = step.stackBankNotes[(size_t) chosenBank];
    values.stackNoteCount = std::clamp (bankNotes.count, 0, StackBankNotes::kMaxNotes);
    for (int index = 0; index < values.stackNoteCount; ++index)
        values.stackNotes[(size_t) index] = bankNotes.notes[(size_t) index];
    // Arpeggio time and ratchet settings come with the bank, so a change of bank changes them as
    // well as the notes.
    values.arpMs = bankNotes.arpMs;
    values.stackRatchet = bankNotes.ratchet;
    values.stackRatchetMode = bankNotes.ratchetModeStack;
}

// Runs last, so modulation overrides both authored and running values. It works on a copy and
// leaves the running values alone. If two entries share a destination, the later one wins.
[[gnu::hot]] PlaybackEngine::RuntimeScalarStepValues
PlaybackEngine::applyRuntimeScalarModulation (RuntimeScalarStepValues values) const
{
    if (packedScalarModulation == 0)
        return values;

    const auto snapshot = PatternRuntimeScalarSnapshot::fromPacked (packedScalarModulation);
    for (const auto& pair : snapshot.entries)
    {
        switch (pair.destinationId)
        {
        case kDestinationVelocity:
            values.velocity = std::clamp (pair.value, 0, 127);
            // Without this, effectiveVelocity would play the held velocity and ignore the
            // modulated one.
            values.velocityThrough = false;
            break;
        case kDestinationGate:
        case kDestinationGateSecondId:
            // Gate arrives as a percentage from 10 to 100, so 45 becomes 0.45.
            values.gate = (float) std::clamp (pair.value, 10, 100) * 0.01f;
            break;
        case kDestinationRatchetCount:
            values.ratchetCount = std::clamp (pair.value, 1, 8);
            break;
        case kDestinationRatchetType:
            values.ratchetTiming = std::clamp (pair.value, 1, 5);
            break;
        default:
            break;
        }
    }
    return values;
}

[[gnu::hot]] int PlaybackEngine::effectiveVelocity (const RuntimeScalarStepValues& values) const
{
    // The floor is 1 because MIDI reads a note-on with velocity 0 as a note-off. A modulated
    // velocity of 0 therefore still sounds, at 1.
    return std::clamp (values.velocityThrough ? heldVelocity : values.velocity, 1, 127);
}

[[gnu::hot]] float PlaybackEngine::runtimeDurationOverride (const PlaybackStep& step) const
{
    float duration = step.noteDurationOverride;
    // This switch affects the duration entry alone; the other destinations are applied in
    // applyRuntimeScalarModulation regardless of it.
    if (!durationModulationEnabled)
        return duration;

    const auto snapshot = PatternRuntimeScalarSnapshot::fromPacked (packedScalarModulation);
    for (const auto& pair : snapshot.entries)
        if (pair.destinationId == kDestinationDuration)
            duration = durationMultiplierOfModulationValue (pair.value);

    return duration;
}

//======================================================================================================================
// Modulation snapshots

void PlaybackEngine::setPatternRandomScalarModulation (const PatternRuntimeScalarSnapshot& snapshot)
{
    packedScalarModulation = snapshot.toPacked();
}

void PlaybackEngine::setPatternEventCadenceModulation (const PatternEventCadenceSnapshot& snapshot)
{
    for (int slot = 0; slot < kEventCadenceSlots; ++slot)
    {
        const auto word = PatternEventCadenceSnapshot::packRecord (snapshot.records[(size_t) slot]);
        packedEventCadence[(size_t) slot] = word;
        // A slot whose word is now 0 stays marked while its runtime is configured, so
        // applyPatternEventCadence visits it once more to reset that runtime and clear the mark.
        cadenceSlotsInUse[(size_t) slot] = word != 0 || eventCadenceRuntime[(size_t) slot].configured;
    }
}

const PlaybackEngine::EventCadenceRuntime& PlaybackEngine::getEventCadenceRuntime (int slot) const
{
    return eventCadenceRuntime[(size_t) std::clamp (slot, 0, kEventCadenceSlots - 1)];
}

// Restarts the lanes without removing them: the packed words stay, so a lane still present is
// prepared afresh at its next event.
void PlaybackEngine::clearPatternEventCadenceRuntime()
{
    for (int slot = 0; slot < kEventCadenceSlots; ++slot)
    {
        eventCadenceRuntime[(size_t) slot].reset();
        cadenceSlotsInUse[(size_t) slot] = packedEventCadence[(size_t) slot] != 0;
    }
}

// Returns the velocity and gate for one event and counts that event in the lanes it reaches.
// Because lanes move on, call it once per note: an extra call would shift what all later notes
// get. When several lanes share a destination, the highest slot decides.
[[gnu::hot]] PlaybackEngine::EventCadenceResult PlaybackEngine::applyPatternEventCadence (int velocity, float gate,
                                                                                          bool ratchetHit)
{
    EventCadenceResult result;
    result.velocity = std::clamp (velocity, 1, 127);
    // A NaN would pass through the clamp, since its comparisons are all false, so it is turned
    // into a full gate first.
    result.gate = std::isnan (gate) ? 1.0f : std::clamp (gate, 0.1f, 1.0f);

    // Most patterns have no cadence lane, and then there is nothing to read.
    if (cadenceSlotsInUse.none())
        return result;

    for (int slot = 0; slot < kEventCadenceSlots; ++slot)
    {
        if (!cadenceSlotsInUse[(size_t) slot])
            continue;

        auto& runtime = eventCadenceRuntime[(size_t) slot];
        const auto word = packedEventCadence[(size_t) slot];

        // A record that is not a usable lane packs as 0; the lane it had before starts afresh if it comes back.
        if (word == 0)
        {
            runtime.reset();
            cadenceSlotsInUse[(size_t) slot] = false;
            continue;
        }

        const auto lane = unpackEventCadence (word);

        // The lane is left without reading or counting, so plain events do not use up its cadence.
        if (lane.cadenceMode == kCadenceRatchet && !ratchetHit)
            continue;

        // One member row is refilled for each lane, so it must be complete before the prepare and
        // advance calls below read it.
        cadenceLaneRow.sourceId = lane.source;
        cadenceLaneRow.sourceDetailId = lane.cadenceMode;
        cadenceLaneRow.sourceDetail2Id = lane.cadenceCount;
        cadenceLaneRow.amount = lane.amount;
        cadenceLaneRow.destinationId = lane.destination;
        cadenceLaneRow.rangeMin = lane.rangeMin;
        cadenceLaneRow.rangeMax = lane.rangeMax;
        cadenceLaneRow.enabled = true;

        // A change of the amount alone keeps the lane where it is.
        if (configurationDiffers (runtime, lane))
        {
            runtime.lane.reset();
            runtime.source = lane.source;
            runtime.destination = lane.destination;
            runtime.cadenceMode = lane.cadenceMode;
            runtime.cadenceCount = lane.cadenceCount;
            runtime.rangeMin = lane.rangeMin;
            runtime.rangeMax = lane.rangeMax;
            runtime.configured = true;
        }

        // Preparing a lane takes one draw and each advance another, so the draws depend on the
        // order in which the slots are visited.
        if (!runtime.lane.prepared)
            runtime.lane.prepareCadenceSourceFromUnit (cadenceLaneRow, nextPatternEventRandomFloat(), true);

        // The event plays the value held before the lane advances.
        if (runtime.lane.prepared)
        {
            const int value = heldValueInRange (lane, runtime.lane.value01);
            if (lane.destination == kDestinationVelocity)
            {
                result.velocity = std::clamp (value, 1, 127);
            }
            else
            {
                result.gate = (float) std::clamp (value, 10, 100) * 0.01f;
                // Tells the caller that the gate came from a lane. The step-firing code uses it to
                // give the note its own end instead of the chord's common one.
                result.gateSet = true;
            }
        }

        // Counts events up to the cadence. With a count of 4, a remainder of 2 becomes 3 and the
        // lane holds; at the next event counted is 4, the remainder returns to 0 and the lane
        // advances once. With a count of 1 it advances at each event it counts.
        const int counted = std::max (runtime.lane.eventRemainder, 0) + 1;
        runtime.lane.eventRemainder = counted % lane.cadenceCount;
        for (int advance = 0; advance < counted / lane.cadenceCount; ++advance)
            runtime.lane.advanceCadenceSourceFromUnit (cadenceLaneRow, nextPatternEventRandomFloat());
    }

    return result;
}
