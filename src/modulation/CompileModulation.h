#pragma once

#include "model/PatternState.h"
#include "modulation/EffectiveGlobalMatrixRows.h"
#include "modulation/MatrixLaneAmounts.h"
#include "modulation/ModulationEvaluator.h"

#include <array>
#include <optional>

// What one compile of one block is modulated by, gathered once and shared by its hooks (the four entry lists, the
// settings and the four stack passes): the Global Matrix rows that reach the block at its note, then the block's own
// Pattern Matrix rows for the compiled bank, over one snapshot of the sources. The Global Matrix always acts first,
// so a pattern's own rows act on what the Global Matrix left.
class CompileModulation
{
public:
    struct Inputs
    {
        int blockIndex = 0;
        int rootNote = -1;      // -1: any note
        int requestedBank = -1; // -1: none asked for
        int resolvedBank = 0;
        const PatternState* pattern = nullptr;
        const std::array<ModMatrixRow, 64>* globalRows = nullptr;
        GlobalMatrixSelections selections;
        GlobalMatrixArrangement arrangement;
        ModulationEvaluator::HeldValues globalHeld;
        PatternRandomHeldValues patternHeld;
    };

    // The snapshot is kept whole; the pattern and the stored rows are only read while it is built, except the
    // Global Matrix rows, which must outlive it.
    CompileModulation (const ModulationEvaluator& evaluator, const ModulationSourceSnapshot& snapshot,
                       const Inputs& inputs);

    // Whether any row acts at all; when none does the passes change nothing.
    bool modulatesAnything() const { return anyGlobal || anyPattern; }

    void modulateEntries (std::vector<IntervalEntry>& entries) const;
    void modulateSettings (SequenceSettings& settings, PatternRuntimeState& runtime, int stepCount) const;
    void modulateStackRows (std::vector<IntervalEntry>& entries, const SequenceSettings& settings) const;

    // The pattern bank the pattern's own rows choose for a monophonic block (the requested bank when no row aims at
    // the bank); a polyphonic block keeps the requested bank.
    // laneAmountBank is the bank whose lane-amount rows apply.
    static int resolvePatternBank (const PatternState& pattern, int requestedBank, int laneAmountBank,
                                   const ModulationSourceSnapshot& snapshot, const ModulationEvaluator& evaluator,
                                   const PatternRandomHeldValues& held);

    // Whether the block has rows that may act on it: its own active rows, or active Global Matrix rows that reach
    // it for some note.
    // `globalRows` are the effective rows for no particular block.
    static bool isModulated (const PatternState& pattern, int blockIndex,
                             const EffectiveGlobalModMatrixRows& globalRows,
                             const GlobalMatrixArrangement& arrangement);

private:
    using RowPointers = std::array<const ModMatrixRow*, 64>;

    const ModulationEvaluator& evaluator;
    ModulationSourceSnapshot snapshot;
    int blockIndex = 0;
    bool anyGlobal = false;
    bool anyPattern = false;
    bool anyGlobalStackRow = false;

    std::optional<EffectiveGlobalModMatrixRows> globalRows;
    std::array<float, 64> globalHeld{};
    RowPointers globalEntryRows{};
    RowPointers globalStackRows{};

    PatternMatrixEffectiveRows patternRows;
    std::array<float, 8> patternHeld{};
    std::array<const ModMatrixRow*, 8> patternEntryRows{};
    std::array<const ModMatrixRow*, 8> patternSettingsRows{};
    std::array<const ModMatrixRow*, 8> patternStackRows{};
};

// The layer (0..layerCount - 1) a note plays in an Ignore zone: chosen by the Global Matrix rows that reach the note
// and aim at the layer choice; 0 when none does.
int resolveGlobalLayerChoice (const std::array<ModMatrixRow, 64>& globalRows, const GlobalMatrixSelections& selections,
                              const GlobalMatrixArrangement& arrangement, int note, int layerCount,
                              const ModulationSourceSnapshot& snapshot, const ModulationEvaluator& evaluator);
