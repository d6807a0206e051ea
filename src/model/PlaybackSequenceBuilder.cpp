/*
 * Builds a pattern's steps in two stages: a traversal walks the intervals, then its outcome
 * decides how steps are made from it. Both overloads end in the same build, and one result object
 * is handed through the stages and returned. The only difference between the overloads is where
 * the random generator comes from.
 */
#include "model/PlaybackSequenceBuilder.h"

#include "model/StepBuildInputs.h"
#include "model/StepFxAssignment.h"
#include "model/StepTraversal.h"

// The loop mode is left unnamed because nothing here reads it; passing another value does not
// change the build.
PatternBuildResult buildPlaybackSequenceForPiano (
    const std::vector<int>& legacyIntervals, const std::vector<IntervalEntry>& entries, int rootPitchClass,
    const SequenceSettings& settings, const PatternRuntimeState& runtimeState, StepFxMode stepFxMode,
    const std::vector<IntervalEntry>& stepFxEntries, int stepFxRowCount, bool userDefinedUsesDirection,
    int foldStepCount, int cutStepCount, bool perStepDirection, bool velocityThrough, PatternLoopMode,
    const std::vector<IntervalEntry>* alternateLane2, const std::vector<IntervalEntry>* alternateLane3,
    const std::vector<IntervalEntry>* alternateLane4, juce::Random& random)
{
    // Filled by position, so the order must match the fields of StepBuildInputs. Swapping
    // neighbours of one type, such as the fold and cut counts, would still compile. The three
    // alternate lanes go in as pointers and may be null.
    const StepBuildInputs inputs{legacyIntervals,
                                 entries,
                                 rootPitchClass,
                                 settings,
                                 runtimeState,
                                 stepFxMode,
                                 stepFxEntries,
                                 stepFxRowCount,
                                 userDefinedUsesDirection,
                                 foldStepCount,
                                 cutStepCount,
                                 perStepDirection,
                                 velocityThrough,
                                 {alternateLane2, alternateLane3, alternateLane4}};

    PatternBuildResult result;
    // Must run before the switch: it gets the result by reference as well as returning the
    // traversal that the cases below build from.
    const auto traversal = traverseIntervalPattern (inputs, result);
    switch (traversal.outcome)
    {
    // No step is added here, so the caller gets the result as the traversal left it.
    case StepTraversal::Outcome::Nothing:
        break;
    // Adds one step directly, without the StepFX assignment and without drawing from the random
    // generator.
    case StepTraversal::Outcome::SingleStep:
        result.steps.push_back (buildSingleStep (inputs, traversal));
        break;
    // The one case that is given the random generator, so a caller that passes a generator with a
    // known seed can repeat its choices.
    case StepTraversal::Outcome::Steps:
        assignStepFx (inputs, traversal, random, result);
        break;
    }
    return result;
}

PatternBuildResult buildPlaybackSequenceForPiano (
    const std::vector<int>& legacyIntervals, const std::vector<IntervalEntry>& entries, int rootPitchClass,
    const SequenceSettings& settings, const PatternRuntimeState& runtimeState, StepFxMode stepFxMode,
    const std::vector<IntervalEntry>& stepFxEntries, int stepFxRowCount, bool userDefinedUsesDirection,
    int foldStepCount, int cutStepCount, bool perStepDirection, bool velocityThrough, PatternLoopMode loopMode,
    const std::vector<IntervalEntry>* alternateLane2, const std::vector<IntervalEntry>* alternateLane3,
    const std::vector<IntervalEntry>* alternateLane4)
{
    // Lives until the call below returns. Two builds from equal inputs can therefore differ
    // wherever a random choice is made.
    juce::Random random; // seeded afresh for every build
    return buildPlaybackSequenceForPiano (legacyIntervals, entries, rootPitchClass, settings, runtimeState, stepFxMode,
                                          stepFxEntries, stepFxRowCount, userDefinedUsesDirection, foldStepCount,
                                          cutStepCount, perStepDirection, velocityThrough, loopMode, alternateLane2,
                                          alternateLane3, alternateLane4, random);
}
