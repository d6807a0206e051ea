#pragma once

#include "model/ModMatrixRow.h"
#include "model/SequenceSettings.h"
#include "modulation/ModulationEvaluator.h"
#include "modulation/ModulationSourceSnapshot.h"

#include <vector>

// What a void pattern does to a note it passes through: the velocity it sends and the shifts added to the note.
struct VoidPatternModulation
{
    int velocity = 100;    // 0 to 127 (the note hook sends at least 1)
    int octaveShift = 0;   // -2 to 2
    int semitoneShift = 0; // -24 to 24, added on top of the block's own void semitone shift

    bool operator== (const VoidPatternModulation&) const = default;

    // The Global Matrix rows acting on a void block move its values: only rows on Velocity (4) and Oct Shift (15) act,
    // in order, each from where the previous one left them. Random, Round Robin and Pendulum rows set their value
    // outright from the row's held value (held[k] >= 0) or a fresh one; other sources move towards the range's end
    // on their amount's side.
    static VoidPatternModulation evaluate (int baseVelocity, int baseOctaveShift, bool velocityEnabled,
                                           ModulationEvaluator::RowList rows, const ModulationSourceSnapshot& snapshot,
                                           const ModulationEvaluator& evaluator, ModulationEvaluator::HeldValues held);

    // The semitone choices of an Oct Shift row: those within -24..24, each once, with 0, ascending.
    static std::vector<int> selectedVoidTransposeChoices (const ModMatrixRow& row);
    // The semitones a controller at v (0..1) chooses among the row's choices on its amount's side, nearest first;
    // the amount's size decides how far along them the full controller reaches.
    static int controllerVoidTransposeChoice (const ModMatrixRow& row, float v);
};

// A void pattern's own values before any matrix row acts on them: the incoming velocity (clamped to 1 to 127) when
// the pattern passes velocity on, else 100, and its void octave shift clamped to -2 to 2.
VoidPatternModulation unmodulatedVoidPatternValues (const SequenceSettings& settings, int velocity);
