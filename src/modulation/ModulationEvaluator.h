#pragma once

#include "model/IntervalEntry.h"
#include "model/ModMatrixRow.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"
#include "modulation/ModulationSourceSnapshot.h"

#include <juce_core/juce_core.h>

#include <span>
#include <vector>

// Turns matrix rows and a source snapshot into changes of a pattern while it compiles: per-step values of the
// entries, their stack settings, the sequence settings and runtime values, the pattern bank and zone layer choices
// and the step reset gate. Keeps nothing between calls; its Random draws come from the generator it is given.
//
// Rows are passed as a list of pointers in row order, so that callers can hand over the stored rows, or a default
// row in place of one a pass leaves out, without copying them (each row carries 8 KB of choices). A row's position
// in the list is its row index for the held values.
class ModulationEvaluator
{
public:
    using RowList = std::span<const ModMatrixRow* const>;
    // Per row index: the held value of a Random, Round Robin or Pendulum row when >= 0, none when negative. Rows past
    // the end have none.
    using HeldValues = std::span<const float>;

    static constexpr int kGlobalScope = 0;
    static constexpr int kPatternScope = 1;

    // What one Random row holds while a call walks over the entries: one value per cadence counter.
    struct RowRandomState
    {
        int heldCounter = 0;
        float heldValue = 0.5f;
        bool hasValue = false;
    };

    explicit ModulationEvaluator (juce::Random& randomSource) : random (&randomSource) {}

    // The value 0..1 of a plain source; 0 for Round Robin, Pendulum and unknown codes; Random draws anew.
    float getSourceValue01 (const ModulationSourceSnapshot& snapshot, int sourceId, int sourceDetailId) const;

    // The value of a row at one position of a list of stepCount entries: held, or counted by its cadence for
    // Random, Round Robin and Pendulum; the plain source value otherwise.
    float getEntrySourceValue01 (const ModulationSourceSnapshot& snapshot, const ModMatrixRow& row, int rowIndex,
                                 int position, int stepCount, RowRandomState& state, HeldValues held) const;

    // Velocity, gate, ratchet count and type, duration and alternate lane of each entry.
    void applyRowsToEntries (std::vector<IntervalEntry>& entries, RowList rows,
                             const ModulationSourceSnapshot& snapshot, HeldValues held = {}) const;

    // Stack bank choice, stack arpeggio time and stack note gate of each entry, against the given settings.
    void applyPatternStackRows (std::vector<IntervalEntry>& entries, const SequenceSettings& settings, RowList rows,
                                const ModulationSourceSnapshot& snapshot, HeldValues held = {}) const;

    // Direction bank, range, start offsets, octave or semitone shift and root note. Scope: kGlobalScope for
    // Global Matrix rows, kPatternScope for a pattern's own.
    void applyRowsToSettings (SequenceSettings& settings, PatternRuntimeState& runtime, RowList rows,
                              const ModulationSourceSnapshot& snapshot, int blockIndex, int stepCount, int scope,
                              HeldValues held = {}) const;

    // 0..layerCount - 1, from 0 moved by the rows aimed at the layer choice.
    int resolveLayerChoice (RowList rows, const ModulationSourceSnapshot& snapshot, int layerCount) const;
    // 0..bankCount - 1, from the current bank moved by the rows aimed at the pattern bank.
    int resolvePatternBankChoice (RowList rows, const ModulationSourceSnapshot& snapshot, int currentBank,
                                  int bankCount, HeldValues held = {}) const;

    bool isStepResetHigh (const ModMatrixRow& row, const ModulationSourceSnapshot& snapshot) const;
    static bool isStepResetHighForValue (const ModMatrixRow& row, float value);

    // Whether a gated row's gate is open now; true for a row that is not gated.
    static bool isGateOpen (const ModMatrixRow& row, const ModulationSourceSnapshot& snapshot);

private:
    juce::Random* random;

    float rowValue (const ModulationSourceSnapshot& snapshot, const ModMatrixRow& row, int rowIndex, int stepCount,
                    HeldValues held) const;
};

// A row that never acts: what a pass puts in the place of a row it leaves out.
const ModMatrixRow& inactiveMatrixRow();

// The rows of a list in order, as the evaluator takes them.
std::vector<const ModMatrixRow*> matrixRowList (std::span<const ModMatrixRow> rows);

// The chromatic choices of an Oct Shift row: its choices within -24..24, each once, with 0, ascending.
std::vector<int> selectedChromaticOctShiftChoices (const ModMatrixRow& row);
