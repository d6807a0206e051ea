#pragma once

#include "model/PatternCompiler.h"
#include "playback/PatternSettingsToEngine.h"
#include "playback/PlaybackEngine.h"

namespace velmo::test
{
// The pattern a new block starts with: Fundamental and one interval row of +1, default settings (MIDI Transpose,
// Loop On, free Pattern Sync, quarter-note steps). On a root it plays the twelve chromatic notes from the root.
inline PatternState initPatternState()
{
    PatternState state;
    IntervalPatternRow row;
    row.semitones = 1;
    state.intervalPattern.rows = {row};
    return state;
}

inline CompiledPattern compileInitPattern (int rootNote)
{
    auto state = initPatternState();
    PatternCompileOptions options;
    options.rootNote = rootNote;
    juce::Random random (1);
    return PatternCompiler::compile (state, 0, options, {}, random);
}

// Gives the engine the Init pattern compiled on the root, with its settings, as the coordinator would.
inline void installInitPattern (PlaybackEngine& engine, int rootNote)
{
    const auto compiled = compileInitPattern (rootNote);
    applySettingsToEngine (engine, compiled.settings, 1, &compiled.runtimeState, 1.0f);
    engine.setSequence (compiled.build, false);
}
} // namespace velmo::test
