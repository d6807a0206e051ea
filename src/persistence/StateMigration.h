#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Brings a copy of an older Patch tree to the current pattern version, so that the reader only ever sees current
// trees. The input is never modified; a tree of another type comes back as an unchanged copy, and one from a newer
// program keeps its version. Pure functions, callable on any thread.
struct StateMigration
{
    static juce::ValueTree migratePatternToCurrent (const juce::ValueTree& tree, int targetVersion);
};
