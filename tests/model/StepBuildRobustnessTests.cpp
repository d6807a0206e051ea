/*
 * Feeds random inputs, many of them far out of range, into a build and checks that the result
 * stays within fixed limits. pickValue and pickProbability supply single values, scrambledEntry
 * fills a row with them, and scrambledCall fills a whole build call. The first test builds that
 * call directly, while the second moves parts of it into a PatternState and goes through the
 * compiler. Each test takes its inputs from one stream of draws with a fixed seed, so adding,
 * removing or moving a draw changes what the later rounds get.
 */
#include "model/PatternCompiler.h"
#include "support/PatternBuildCall.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velmo::test::PatternBuildCall;

// Values a damaged or hand-edited pattern file could hold.
int pickValue (juce::Random& random)
{
    // The two int limits overflow under plain negation or addition, so a build has to clamp before
    // it calculates. The small values land inside or just past short ranges: of the four clock
    // banks, 3 is the last and 7 is beyond them.
    static const int values[] = {
        std::numeric_limits<int>::min(), -1000000, -13, -2, -1, 0, 1, 2, 3, 7, 9, 12, 13, 1000000,
        std::numeric_limits<int>::max()};
    return values[random.nextInt ((int) std::size (values))];
}

float pickProbability (juce::Random& random)
{
    // -1 and 7 lie outside a valid probability, and 0.999 can still lose its draw where 1 should
    // not.
    static const float values[] = {-1.0f, 0.0f, 0.25f, 0.999f, 1.0f, 7.0f};
    return values[random.nextInt ((int) std::size (values))];
}

IntervalEntry scrambledEntry (juce::Random& random)
{
    IntervalEntry e;
    // The end of the range is excluded, so about half of the entries move by -14 to 14. Extreme
    // values alone would seldom give a pattern that walks over several notes.
    e.semitones = random.nextBool() ? pickValue (random) : random.nextInt ({-14, 15});
    e.skipRest = pickValue (random);
    e.velocity = pickValue (random);
    e.noteLengthOverride = (float) random.nextInt ({-2, 3});
    e.noteDurationOverride = (float) random.nextInt ({-2, 9});
    e.stackBankA = pickValue (random);
    e.stackBankB = pickValue (random);
    for (int d = 0; d < 4; ++d)
    {
        e.stackBanks[(std::size_t) d] = pickValue (random);
        e.stackBankModes[(std::size_t) d] = pickValue (random);
        e.probStackBanks[(std::size_t) d] = pickProbability (random);
        // Negative codes can stand for a draw among several banks, so about half of these keep to
        // -13 to 4. That covers such codes, the four real banks and the first number past them.
        e.clockBanks[(std::size_t) d] = random.nextBool() ? pickValue (random) : random.nextInt ({-13, 5});
        e.clockBankModes[(std::size_t) d] = pickValue (random);
        e.probClockBanks[(std::size_t) d] = pickProbability (random);
    }
    e.stackBankCount = pickValue (random);
    e.stackNoteGateOverride = pickValue (random);
    e.arpOverrideMs = pickValue (random);
    e.ratchetCount = pickValue (random);
    e.ratchetTiming = pickValue (random);
    e.stepDirection = pickValue (random);
    e.stepRest = pickValue (random);
    e.alternateIndex = pickValue (random);
    e.alternateIndexMode = pickValue (random);
    e.alternatePlaybackMode = pickValue (random);
    e.alternateActiveMask = pickValue (random);
    e.velocityMode = pickValue (random);
    e.gateMode = pickValue (random);
    e.durationMode = pickValue (random);
    e.restMode = pickValue (random);
    e.ratchetCountMode = pickValue (random);
    e.ratchetTimingMode = pickValue (random);
    e.ratchetMode = pickValue (random);
    e.stackRelation = pickValue (random);
    e.clockBankOverride = pickValue (random);
    e.clockBankB = pickValue (random);
    e.clockBankCount = pickValue (random);
    e.clockRelation = pickValue (random);
    e.probVelocity = pickProbability (random);
    e.midiCcLaneCount = pickValue (random);
    e.midiOutChannel = pickValue (random);
    // The lane count was drawn on its own above, so it can be negative or claim far more lanes
    // than are filled here.
    for (auto& lane : e.ccLanes)
    {
        lane.ccNumber = pickValue (random);
        lane.ccShape = pickValue (random);
        lane.ccValue = pickValue (random);
        lane.ccProb = pickProbability (random);
    }
    return e;
}

PatternBuildCall scrambledCall (juce::Random& random)
{
    PatternBuildCall call;
    const int rows = random.nextInt ({0, 6});
    // The bound is inclusive, so there are one to six entries and the pattern is not empty. The
    // step rows below can be.
    for (int i = 0; i <= rows; ++i)
        call.entries.push_back (scrambledEntry (random));
    for (int i = random.nextInt ({0, 6}); i > 0; --i)
        call.stepFxEntries.push_back (scrambledEntry (random));
    // Lane 2 gets one entry however many rows there are, so it is often shorter than the list it
    // belongs to.
    call.alternateLane2 = std::vector<IntervalEntry>{scrambledEntry (random)};
    call.stepFxRowCount = pickValue (random);
    call.stepFxMode = random.nextInt ({-1, 4});
    call.foldStepCount = pickValue (random);
    call.cutStepCount = pickValue (random);
    call.perStepDirection = random.nextBool();
    call.userDefinedUsesDirection = random.nextBool();
    call.velocityThrough = random.nextBool();
    call.rootPitchClass = pickValue (random);
    call.seed = random.nextInt64();

    auto& s = call.settings;
    s.fundamentalPC = pickValue (random);
    s.midiTransposeActive = random.nextBool();
    s.optimizeOffset = random.nextBool();
    s.savedStartingOctave = pickValue (random);
    s.rootStartOffset = pickValue (random);
    for (auto& offset : s.midiTransposeStartOffsets)
        offset = pickValue (random);
    s.midiOctaveShift = pickValue (random);
    s.midiSemitoneShift = pickValue (random);
    s.sustainState = pickValue (random);
    s.rangeOctaves = pickValue (random);
    s.rangeSemitones = pickValue (random);
    s.selectedDirBank = pickValue (random);
    s.globalDirBankIdx = pickValue (random);
    s.globalClkBankIdx = pickValue (random);
    s.globalStkBankIdx = pickValue (random);
    s.selectedStkBank = pickValue (random);
    s.midiXposeDirBanks[0] = pickValue (random);
    s.midiXposeClkBanks[0] = pickValue (random);
    for (auto& bank : s.directionBanks)
    {
        bank.directionState = pickValue (random);
        bank.stepKnobCount = random.nextInt ({-1, 4}); // longer Pendulums only make the run slower
        for (auto& value : bank.stepValues)
            value = pickValue (random);
        bank.rangeOctaves = pickValue (random);
        bank.loopState = random.nextInt ({0, 3});
    }
    for (auto& bank : s.clockBanks)
    {
        // Draws the modes 0, 1 and 2 and one number on either side of them.
        bank.clockModeState = random.nextInt ({-1, 4});
        bank.clockResolutionValue = pickValue (random);
        bank.clockFitValue = pickValue (random);
        bank.clockLpbBeatUnit = pickValue (random);
        bank.clockReadValue = pickValue (random);
        bank.clockTotalSteps = pickValue (random);
        bank.clockRhythmMode = pickValue (random);
        bank.clockSwingPercent = pickValue (random);
        for (auto& circle : bank.clockCircles)
            circle = random.nextBool();
    }
    for (auto& bank : s.stackBanks)
    {
        // Zero to three entries, so some banks have nothing to stack.
        for (int i = random.nextInt ({0, 4}); i > 0; --i)
            bank.entries.push_back ({pickValue (random), random.nextBool()});
        bank.arpMs = pickValue (random);
        bank.gateCount = pickValue (random);
        bank.method = random.nextInt ({-1, 3});
        bank.reachIgnoresMethod = random.nextBool();
    }
    call.runtimeState.lastPlayedMidiNote = pickValue (random);
    call.runtimeState.midiTransposeRoot = pickValue (random);
    return call;
}

// Whatever the stored values, a build ends and every note it hands to playback is on the keyboard.
TEST (StepBuildRobustness, DamagedValuesStillBuildKeyboardNotes)
{
    // The fixed seed makes a failing round come back under the same number on the next run.
    juce::Random random (20261212);
    for (int round = 0; round < 300; ++round)
    {
        const auto call = scrambledCall (random);
        const auto result = call.build();
        // Adds the round to a failure message. An ASSERT leaves the test at once, so the round
        // named is the first bad one.
        SCOPED_TRACE ("round " + std::to_string (round));

        for (const auto& note : result.displayNotes)
            ASSERT_TRUE (note.note >= 21 && note.note <= 108) << note.note;
        for (const auto& step : result.steps)
        {
            ASSERT_TRUE (step.note >= 21 && step.note <= 108) << step.note;
            // Eight is the most stack notes a step may carry, whatever the entry and gate counts
            // say.
            ASSERT_LE (step.stackNotes.size(), 8u);
            for (int note : step.stackNotes)
                ASSERT_TRUE (note >= 21 && note <= 108) << note;
            ASSERT_TRUE (step.clockBank >= 0 && step.clockBank <= 3);
            ASSERT_TRUE (step.ccLaneCount >= 0 && step.ccLaneCount <= 12);
            // Codes 17 and 18 are valid next to the sixteen channels.
            ASSERT_TRUE (step.midiOutCode >= 1 && step.midiOutCode <= 18);
            ASSERT_TRUE (step.velocity >= 0 && step.velocity <= 127);
            ASSERT_TRUE (step.ratchetCount >= 1 && step.ratchetCount <= 8);
            ASSERT_TRUE (step.alternateIndex >= 1 && step.alternateIndex <= 4);
            // This also catches a length that is not a number, because NaN fails the comparison.
            ASSERT_GE (step.lengthPpq, 0.0);
        }
    }
}

// Takes the way through the compiler, with the bank number, root note, row count and pattern
// length damaged as well. Of the scrambled call only the settings, the runtime state and the step
// rows are used. Bank 1 receives the rows and the other banks keep their defaults, so both filled
// and untouched banks can be compiled.
TEST (StepBuildRobustness, DamagedBlockStateStillCompiles)
{
    juce::Random random (77);
    for (int round = 0; round < 100; ++round)
    {
        const auto call = scrambledCall (random);
        PatternState state;
        state.sequenceSettings = call.settings;
        state.runtimeState = call.runtimeState;
        // Zero to four rows, so an empty pattern is among the inputs.
        state.intervalPattern.rows.resize ((std::size_t) random.nextInt ({0, 5}));
        for (auto& row : state.intervalPattern.rows)
            row.semitones = pickValue (random);
        state.stepFx.liveBank = pickValue (random);
        state.stepFx.primeBank = pickValue (random);
        state.stepFx.midiOutChannel = pickValue (random);
        state.stepFx.banks[1].patternEntries = call.stepFxEntries;
        state.stepFx.banks[1].mode = pickValue (random);
        state.stepFx.banks[1].patternFoldStepCount = pickValue (random);
        state.stepFx.banks[1].patternCutStepCount = pickValue (random);
        PatternCompileOptions options;
        options.bank = pickValue (random);
        options.rootNote = pickValue (random);
        options.stepFxRowCount = pickValue (random);
        options.patternLength = pickValue (random);
        SCOPED_TRACE ("round " + std::to_string (round));

        // The compiler gets a generator of its own. However many numbers it draws, the scrambled
        // input of the next round stays the same.
        juce::Random draws (round);
        const auto compiled = PatternCompiler::compile (state, round, options, {}, draws);

        // The bank asked for can be as low as the int minimum, so it has to be brought into range
        // before it can serve as an index.
        ASSERT_TRUE (compiled.bank >= 0 && compiled.bank <= 3);
        ASSERT_TRUE (compiled.rootPitchClass >= 0 && compiled.rootPitchClass <= 11);
        for (const auto& step : compiled.build.steps)
        {
            ASSERT_TRUE (step.note >= 21 && step.note <= 108);
            ASSERT_TRUE (step.midiOutCode >= 1 && step.midiOutCode <= 18);
        }
    }
}
} // namespace
