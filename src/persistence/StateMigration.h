#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Brings a copy of an older Patch tree to the current pattern version and a copy of an older Preset tree to the
// current preset version, so that the readers only ever see current trees. The input is never modified; a tree
// of another type comes back as an unchanged copy, and one from a newer program keeps its version. Pure
// functions, callable on any thread.
struct StateMigration
{
    static juce::ValueTree migratePatternToCurrent (const juce::ValueTree& tree, int targetVersion);

    // Also migrates the first Patch of every Block.
    static juce::ValueTree migratePresetToCurrent (const juce::ValueTree& tree, int targetVersion);

    // The same steps on a tree the caller alone holds (one it read itself, or its own copy), changed where it stands:
    // a big preset is not worth copying only to add a key or two.
    static void migratePatternInPlace (juce::ValueTree& tree, int targetVersion);
    static void migratePresetInPlace (juce::ValueTree& tree, int targetVersion);
};
