#pragma once

#include "model/PlaybackSequenceBuilder.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velmo::test
{
// One call of the step list builder with every argument at a neutral value, so a test sets only what it is about.
// Draws come from a generator seeded with `seed`.
struct PatternBuildCall
{
    std::vector<int> legacyIntervals;
    std::vector<IntervalEntry> entries;
    int rootPitchClass = 0;
    SequenceSettings settings{};
    PatternRuntimeState runtimeState{};
    StepFxMode stepFxMode = kStepFxModeFollowPattern;
    std::vector<IntervalEntry> stepFxEntries;
    int stepFxRowCount = -1; // negative: every row of stepFxEntries
    bool userDefinedUsesDirection = false;
    int foldStepCount = 0;
    int cutStepCount = 0;
    bool perStepDirection = false;
    bool velocityThrough = false;
    std::optional<std::vector<IntervalEntry>> alternateLane2, alternateLane3, alternateLane4;
    juce::int64 seed = 1;

    // A pattern on the played note `root` (MIDI Transpose): the Fundamental entry, then one entry per interval.
    static PatternBuildCall forIntervals (const std::vector<int>& semitones, int root = 60)
    {
        PatternBuildCall call;
        call.entries.emplace_back();
        for (int interval : semitones)
        {
            IntervalEntry entry;
            entry.semitones = interval;
            call.entries.push_back (entry);
        }
        call.runtimeState.lastPlayedMidiNote = root;
        call.runtimeState.midiTransposeRoot = root;
        call.rootPitchClass = root % 12;
        return call;
    }

    // `count` ascending notes from 60 (at most 12), one per step, each with its own sequence index.
    static PatternBuildCall forAscendingNotes (int count)
    {
        auto call = forIntervals ({1});
        call.cutStepCount = 12 - count;
        return call;
    }

    DirectionBank& directionBank() { return settings.directionBanks[0]; }

    void setRangeSemitones (int semitones)
    {
        settings.rangeOctaves = semitones / 12;
        settings.rangeSemitones = semitones % 12;
    }

    PatternBuildResult build() const
    {
        juce::Random random (seed);
        return buildPlaybackSequenceForPiano (
            legacyIntervals, entries, rootPitchClass, settings, runtimeState, stepFxMode, stepFxEntries,
            stepFxRowCount < 0 ? (int) stepFxEntries.size() : stepFxRowCount, userDefinedUsesDirection, foldStepCount,
            cutStepCount, perStepDirection, velocityThrough, PatternLoopMode::Once,
            alternateLane2 ? &*alternateLane2 : nullptr, alternateLane3 ? &*alternateLane3 : nullptr,
            alternateLane4 ? &*alternateLane4 : nullptr, random);
    }
};

inline std::vector<int> notesOf (const std::vector<PianoNoteEntry>& notes)
{
    std::vector<int> result;
    for (const auto& note : notes)
        result.push_back (note.note);
    return result;
}

inline std::vector<int> notesOf (const std::vector<PlaybackStep>& steps)
{
    std::vector<int> result;
    for (const auto& step : steps)
        result.push_back (step.note);
    return result;
}
} // namespace velmo::test
