#pragma once

#include "model/CompiledPattern.h"
#include "model/PatternCompileHooks.h"
#include "model/PatternCompileOptions.h"
#include "model/PatternState.h"

#include <juce_core/juce_core.h>

// What a compile would write into the block's stored state: the first visit of a bank (filled from bank A, or only
// marked visited) and the seeding of the bank sequence layers. A compile that must not write (one running while the
// audio thread reads the state) returns them instead; applying them later gives the state the in-place compile leaves.
struct PatternCompileSeeds
{
    int visitedBank = -1;       // the bank whose first visit this was, -1 none
    bool layersWritten = false; // the layers (and their initialised flag) changed
    StepFxPattern stepFx;       // the pattern's StepFX after the visit (read by the compile in place of the state's)
    std::array<PatternBankSequenceState, PatternState::kBankCount> layers{};
    bool layersInitialised = false;

    bool any() const { return visitedBank >= 0 || layersWritten; }
};

// Turns one pattern bank of a block into what an engine plays. Works on the block's stored state, so it needs no
// engine; the block engine's forms live with the block engine and hand over its PatternState.
struct PatternCompiler
{
    // Chooses the bank, prepares its StepFX rows and sequence settings, lets modulation in through the hooks and
    // builds the steps. Writes into the state only to initialise an unvisited bank from bank A and to seed the
    // bank sequence layers. Random step choices draw from `random`; the overload without it seeds a fresh one.
    static CompiledPattern compile (PatternState& state, int blockIndex, const PatternCompileOptions& options,
                                    const PatternCompileHooks& hooks, juce::Random& random);
    static CompiledPattern compile (PatternState& state, int blockIndex, const PatternCompileOptions& options,
                                    const PatternCompileHooks& hooks);

    // The same compile without writing: the state is only read (its runtime state not at all: `runtimeState` stands
    // in for it), and what the compile would have written goes into `seeds`. The hooks see the state as it was.
    static CompiledPattern compileWithoutWriting (const PatternState& state, const PatternRuntimeState& runtimeState,
                                                  int blockIndex, const PatternCompileOptions& options,
                                                  const PatternCompileHooks& hooks, juce::Random& random,
                                                  PatternCompileSeeds& seeds);
    // Writes what compileWithoutWriting left in the seeds into the state, by swapping: nothing is allocated.
    static void applySeeds (PatternState& state, PatternCompileSeeds& seeds);

    // Fills bank 1 to 3 (larger counts as 3) from bank A on its first visit, and then its sequence layer from
    // layer A when the layers hold data. Returns whether the bank was filled; bank 0 or less never is.
    static bool initialiseBankFromAIfUnvisited (PatternState& state, int bank);
};
