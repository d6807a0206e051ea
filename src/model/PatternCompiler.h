#pragma once

#include "model/CompiledPattern.h"
#include "model/PatternCompileHooks.h"
#include "model/PatternCompileOptions.h"
#include "model/PatternState.h"

#include <juce_core/juce_core.h>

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

    // Fills bank 1 to 3 (larger counts as 3) from bank A on its first visit, and then its sequence layer from
    // layer A when the layers hold data. Returns whether the bank was filled; bank 0 or less never is.
    static bool initialiseBankFromAIfUnvisited (PatternState& state, int bank);
};
