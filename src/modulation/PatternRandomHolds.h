#pragma once

#include "model/ModMatrixRow.h"
#include "model/ModulationSnapshots.h"
#include "modulation/MatrixLaneAmounts.h"
#include "modulation/ModulationEvaluator.h"
#include "modulation/ModulationSourceSnapshot.h"
#include "modulation/PatternRandomLaneRuntime.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// The held values of Random, Round Robin and Pendulum rows: one lane per row and voice (a block's monophonic voice or
// one of its poly banks A to D), collected for a compile and advanced by the hold pass as the voice fires steps.
// Lanes 0 to 7 are the Pattern Matrix rows, lanes 8 to 71 the Global Matrix rows.
//
// Everything here is plain data and functions: the caller owns the lanes, reads the engines' counters, supplies the
// random source and decides what an advance causes. Rows are read, never copied whole (a row carries 8 KB of
// choices); where a row's amount changes, a scratch row with its scalar fields stands in for it.

struct PatternRandomVoiceAgenda
{
    static constexpr int kPatternLaneCount = 8;
    static constexpr int kGlobalLaneBase = 8;
    static constexpr int kLaneCount = 72;

    std::array<PatternRandomLaneRuntime, kLaneCount> lanes{};
    int lastFiredStepCount = 0; // the main engine's fired-step count at the last pass (monophonic voice)
    bool hasLastFiredStepCount = false;
    unsigned int bankGeneration = 0; // the bank allocation the lanes belong to (poly voices)

    // Every lane and the fired-step baseline; the bank generation stays.
    void reset();
    void resetLanes();
};

struct PatternRandomBlockRuntime
{
    static constexpr int kVoiceCount = 5; // 0 the monophonic voice, 1 to 4 the poly banks A to D

    std::array<PatternRandomVoiceAgenda, kVoiceCount> agendas{};
    int resolvedMatrixBank = -1; // the bank the Pattern Matrix last chose for a monophonic block
    int snapshotBank = -1;       // the bank of the last runtime scalar snapshot of a monophonic block
};

// The held values of the 64 Global Matrix rows for one voice.
struct GlobalCadenceHeldValues
{
    static constexpr int kRowCount = 64;

    std::array<float, kRowCount> value01{};
    std::array<bool, kRowCount> has{};

    // As the evaluator takes them: the value where one is held, -1 elsewhere.
    std::array<float, kRowCount> asHeldList() const;
};

// What a voice's engine has counted, read from its atomics by the caller.
struct HoldVoiceCounters
{
    static constexpr int kRowCount = 64;

    bool hasEngine = false;
    int firedStepCount = 0;
    std::array<int, kRowCount> rowFireCounts{};

    // The fire count a Specific row watches: step row `quantity` (1 to 64), 0 beyond.
    int specificCount (int quantity) const;
};

// The lane-amount rows' effect on a pattern's eight rows, without copying them.
struct PatternLaneAmountValues
{
    std::array<int, 8> amounts{};
    std::array<bool, 8> amountModulated{};
};

PatternLaneAmountValues resolvePatternMatrixLaneAmountValues (const std::array<ModMatrixRow, 8>& rows,
                                                              const ModulationSourceSnapshot& snapshot,
                                                              const PatternRandomHeldValues& held, int patternBank,
                                                              const ModulationEvaluator& evaluator);

// The scalar fields of a row (every field but the choice lists): enough for the lanes, eligibility and mapping.
void copyMatrixRowScalars (ModMatrixRow& into, const ModMatrixRow& from);

int clampCadenceQuantity (int quantity);

// Whether a Pattern Matrix row applies to the pattern bank (0..3): rows for one bank only apply to it.
bool patternRowMatchesBank (const ModMatrixRow& row, int patternBank);

// Whether the held value, mapped into the row's destination, differs.
bool patternRandomStructuralHeldValueChanged (const ModMatrixRow& row, float previous, float next);

// The held value 0..1 as a value of the row's destination (Random by floor, Round Robin and Pendulum by rounding).
int mapPatternRandomHeldValue (const ModMatrixRow& row, float value01);

// Whether a Pattern Matrix row gets a lane.
bool isPatternRandomCadenceRowWithEffectiveAmount (const ModMatrixRow& row, bool polyphonic, bool amountModulated);

// Whether a Global Matrix row that reaches the block gets a lane.
bool isGlobalCadenceLaneRow (const ModMatrixRow& row, bool polyphonic);

// What the collectors and the pass need besides the lanes. `globalTargets[k]` tells whether Global Matrix row k acts
// on the voice's block at its note.
struct PatternRandomHoldInputs
{
    const std::array<ModMatrixRow, 8>* patternRows = nullptr;
    const std::array<ModMatrixRow, 64>* globalRows = nullptr;
    std::array<bool, 64> globalTargets{};
    bool polyphonic = false;
    int patternBank = 0;
    HoldVoiceCounters counters;
    const ModulationSourceSnapshot* snapshot = nullptr;
    const ModulationEvaluator* evaluator = nullptr;
    juce::Random* random = nullptr;
};

// The held values of the eight Pattern Matrix rows (lanes are visited: reset when their row changed or is not
// eligible, prepared on their first visit).
PatternRandomHeldValues collectPatternRandomHeldValues (PatternRandomVoiceAgenda& agenda,
                                                        const PatternRandomHoldInputs& inputs);
// The held values of the 64 Global Matrix rows.
GlobalCadenceHeldValues collectGlobalCadenceHeldValues (PatternRandomVoiceAgenda& agenda,
                                                        const PatternRandomHoldInputs& inputs);

// The per-step values the engine applies without a recompile, from held values already collected.
PatternRuntimeScalarSnapshot buildPatternRuntimeScalarSnapshot (const PatternRandomHoldInputs& inputs,
                                                                const PatternRandomHeldValues& held);
// The Trig and Ratchet rows the engine counts itself.
PatternEventCadenceSnapshot buildPatternEventCadenceSnapshot (const PatternRandomHoldInputs& inputs,
                                                              const PatternRandomHeldValues& held,
                                                              const GlobalCadenceHeldValues& globalHeld);

// What one pass over one voice's lanes asks for.
struct HoldVoicePassResult
{
    bool recompile = false;    // the voice's pattern (monophonic) or bank (poly) recompiles
    bool resetOnApply = false; // ... from step 0
    bool scalar = false;       // a new runtime scalar snapshot for the voice's engine
    bool bank = false;         // the monophonic block chooses its pattern bank again
    bool stepReset = false;    // the voice's step position resets
};

// Advances the voice's lanes by `events` fired steps (a Rotation counts `sequenceSteps` per pass of the pattern).
HoldVoicePassResult runPatternRandomVoicePass (PatternRandomVoiceAgenda& agenda, const PatternRandomHoldInputs& inputs,
                                               std::uint32_t events, int sequenceSteps);

// The same for the Global Matrix lanes alone: a void pattern has no steps and no Pattern Matrix of its own, so each
// note it passes counts as one event.
HoldVoicePassResult runGlobalCadenceVoicePass (PatternRandomVoiceAgenda& agenda, const PatternRandomHoldInputs& inputs,
                                               std::uint32_t events);
