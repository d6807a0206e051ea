/*
 * Checks how a stored pattern state, a set of options and optional hooks become a CompiledPattern.
 * The tests start from the shared init state, change the fields they care about and read the
 * steps, settings and snapshots that come back; one test calls the bank initialiser directly
 * instead. Compiling also writes to the state it is given: it seeds the bank layers and fills a
 * bank on its first use. A test that edits a layer therefore has to seed the layers itself
 * beforehand, and a second compile in the same test sees what the first one left behind.
 */
#include "model/PatternCompiler.h"
#include "support/InitPattern.h"
#include "support/PatternBuildCall.h"

#include <gtest/gtest.h>

namespace
{
using velmo::test::initPatternState;
using velmo::test::notesOf;

// Sets the root alone. The other options keep their defaults, so no bank is requested and the
// state's live bank is used.
PatternCompileOptions onRoot (int rootNote)
{
    PatternCompileOptions options;
    options.rootNote = rootNote;
    return options;
}

// The state comes in by non-const reference because compiling may seed layers and fill banks in
// it.
CompiledPattern compile (PatternState& state, const PatternCompileOptions& options,
                         const PatternCompileHooks& hooks = {}, int blockIndex = 0)
{
    // A generator made anew with seed 1 for each call gives repeated compiles the same random
    // sequence, so no result depends on the calls before it.
    juce::Random random (1);
    return PatternCompiler::compile (state, blockIndex, options, hooks, random);
}

// The velocity serves as a marker: 33 or 77 in a compiled row tells which bank it came from, as
// fresh rows hold 100.
std::vector<IntervalEntry> rowsWithVelocity (std::size_t count, int velocity)
{
    std::vector<IntervalEntry> rows (count);
    for (auto& row : rows)
    {
        row.velocity = velocity;
        row.velocityMode = 1;
    }
    return rows;
}

// The baseline for the whole result. The steps climb in semitones from 60 to 71, and the other
// fields are pinned too, so a changed default shows up here.
TEST (PatternCompiler, InitPatternOnMiddleCPlaysTwelveQuarterNoteSteps)
{
    auto state = initPatternState();
    const auto compiled = compile (state, onRoot (60));
    const auto& build = compiled.build;

    std::vector<int> expectedNotes;
    for (int note = 60; note <= 71; ++note)
        expectedNotes.push_back (note);
    EXPECT_EQ (notesOf (build.steps), expectedNotes);
    for (std::size_t i = 0; i < build.steps.size(); ++i)
    {
        const auto& step = build.steps[i];
        EXPECT_DOUBLE_EQ (step.lengthPpq, 1.0);
        EXPECT_EQ (step.rhythm, 0);
        EXPECT_EQ (step.swingPercent, 55);
        EXPECT_EQ (step.clockBank, 0);
        EXPECT_EQ (step.midiOutCode, 1);
        EXPECT_TRUE (step.hasStepFx) << "each step reads the fresh row the StepFX page shows for it";
        EXPECT_EQ (step.stepFxPosition, (int) i);
        EXPECT_EQ (step.velocity, 100);
        EXPECT_TRUE (step.useInputVelocity);
        // Step 0 alone opens the pass and the cycle: both lengths are 12, so neither starts again
        // within the twelve steps.
        EXPECT_EQ (step.passStart, i == 0);
        EXPECT_EQ (step.cycleBoundary, i == 0);
        EXPECT_EQ (step.stepDirection, 1);
        EXPECT_TRUE (step.stackNotes.empty());
        EXPECT_FALSE (step.rest);
    }

    // The display list is one longer than the steps. It closes on 72, the root an octave up, which
    // is flagged as the cycle end and is not a step of its own.
    expectedNotes.push_back (72);
    EXPECT_EQ (notesOf (build.displayNotes), expectedNotes);
    EXPECT_TRUE (build.displayNotes.back().cycleEnd);
    EXPECT_EQ (build.cycleNotes, expectedNotes);
    // The return set holds both ends of the cycle, 60 and 72, which share pitch class 0 with the
    // root.
    EXPECT_EQ (build.cycleReturnNotes, (std::set<int>{60, 72}));
    EXPECT_EQ (build.patternLength, 12);
    EXPECT_EQ (build.firstNote, 60);
    EXPECT_EQ (build.cycleReturnNote, 72);
    EXPECT_EQ (build.playableStepCount, 12);
    EXPECT_EQ (build.passLength, 12);
    EXPECT_TRUE (build.velocityThrough);
    EXPECT_FALSE (build.perStepDirection);
    EXPECT_FALSE (build.randomDirectionRead);
    EXPECT_EQ (build.directionRead, 0);
    EXPECT_EQ (build.directionStepCount, 1);

    EXPECT_EQ (compiled.bank, 0);
    EXPECT_EQ (compiled.stepFxMode, 1);
    EXPECT_EQ (compiled.stepFxRowCount, 12) << "the rows the page shows, which the bank does not hold yet";
    EXPECT_EQ (compiled.rootPitchClass, 0);
    EXPECT_EQ (compiled.entries.size(), 2u);
    // The asked root lands in both runtime fields of the result.
    EXPECT_EQ (compiled.runtimeState.lastPlayedMidiNote, 60);
    EXPECT_EQ (compiled.runtimeState.midiTransposeRoot, 60);
    EXPECT_EQ (compiled.matrixPinnedBank, -1);
    // With no hooks set, both snapshots stay at their default values.
    EXPECT_TRUE (compiled.runtimeScalarSnapshot == PatternRuntimeScalarSnapshot{});
    EXPECT_TRUE (compiled.eventCadenceSnapshot == PatternEventCadenceSnapshot{});
    EXPECT_TRUE (state.stepFxBankSequenceLayersInitialised); // the bank layers were seeded for the overlay
}

// One logged hook call. The defaulted equality lets a whole log be compared with an expected list,
// order and arguments included.
struct HookCall
{
    std::string hook;
    std::vector<int> arguments;

    bool operator== (const HookCall&) const = default;
};

// Hooks that record their calls; each entry list is told apart by its size.
struct RecordingHooks
{
    std::vector<HookCall> calls;
    PatternCompileHooks hooks;

    // The lambdas capture this, so they log into the object they were built in. Keep that object
    // alive while its hooks are in use and do not copy it: the hooks of a copy would still write
    // to the first object.
    RecordingHooks()
    {
        hooks.resolvePatternBank = [this] (int bank, int blockIndex)
        {
            calls.push_back ({"bank", {bank, blockIndex}});
            // Differs from the banks 1 and 3 that the tests pass in, so the resolved bank can be
            // told from the one that went into the hook.
            return 2;
        };
        hooks.modulateEntries = [this] (std::vector<IntervalEntry>& rows, int blockIndex, int rootNote,
                                        int requestedBank, int resolvedBank) {
            calls.push_back ({"entries", {(int) rows.size(), blockIndex, rootNote, requestedBank, resolvedBank}});
        };
        hooks.modulateSettings = [this] (SequenceSettings&, PatternRuntimeState&, int blockIndex, int patternLength,
                                         int rootNote, int requestedBank, int resolvedBank) {
            calls.push_back ({"settings", {blockIndex, patternLength, rootNote, requestedBank, resolvedBank}});
        };
        hooks.modulateStackRows = [this] (std::vector<IntervalEntry>& rows, const SequenceSettings&, int blockIndex,
                                          int rootNote, int requestedBank, int resolvedBank) {
            calls.push_back ({"stacks", {(int) rows.size(), blockIndex, rootNote, requestedBank, resolvedBank}});
        };
        hooks.buildRuntimeScalarSnapshot = [this] (int blockIndex, int requestedBank, int resolvedBank)
        {
            calls.push_back ({"scalar", {blockIndex, requestedBank, resolvedBank}});
            PatternRuntimeScalarSnapshot snapshot;
            // A marker that shows this snapshot, not a default one, reaches the compiled pattern.
            snapshot.entries[0] = {4, 90};
            return snapshot;
        };
        hooks.buildEventCadenceSnapshot = [this] (int blockIndex, int requestedBank, int resolvedBank)
        {
            calls.push_back ({"cadence", {blockIndex, requestedBank, resolvedBank}});
            PatternEventCadenceSnapshot snapshot;
            snapshot.records[3].sourceId = 10;
            return snapshot;
        };
    }
};

// Bank resolution has to come first, as the later hooks receive its answer. The four entry lists
// follow, then the settings, then the same four lists for the stacks, and the snapshots come last.
TEST (PatternCompiler, HooksRunInOrderWithTheBlockRootAndBanks)
{
    auto state = initPatternState();
    // Every bank gets the same four sizes, so the logged sizes do not depend on which bank is
    // resolved or on whether it is first filled from bank A.
    for (auto& bank : state.stepFx.banks)
    {
        bank.patternEntries.resize (13);
        bank.patternAlt2Entries.resize (14);
        bank.patternAlt3Entries.resize (15);
        bank.patternAlt4Entries.resize (16);
    }
    RecordingHooks recording;
    auto options = onRoot (64);
    options.bank = 1;

    const auto compiled = compile (state, options, recording.hooks, 7);

    // The bank hook takes (bank, block index); everything after it sees the asked bank 1 and the hook's bank 2.
    const std::vector<HookCall> expected{
        {"bank", {1, 7}},
        {"entries", {13, 7, 64, 1, 2}},
        {"entries", {14, 7, 64, 1, 2}},
        {"entries", {15, 7, 64, 1, 2}},
        {"entries", {16, 7, 64, 1, 2}},
        {"settings", {7, 12, 64, 1, 2}},
        {"stacks", {13, 7, 64, 1, 2}},
        {"stacks", {14, 7, 64, 1, 2}},
        {"stacks", {15, 7, 64, 1, 2}},
        {"stacks", {16, 7, 64, 1, 2}},
        {"scalar", {7, 1, 2}},
        {"cadence", {7, 1, 2}},
    };
    EXPECT_EQ (recording.calls, expected);
    EXPECT_EQ (compiled.bank, 2);
    EXPECT_EQ (compiled.runtimeScalarSnapshot.entries[0].value, 90);
    EXPECT_EQ (compiled.eventCadenceSnapshot.records[3].sourceId, 10);
}

// With no bank or root asked for, the bank hook gets the live bank 3, while the settings hook sees
// -1 for both and can tell a default from a request. The pattern length of 5 from the options is
// passed on.
TEST (PatternCompiler, HooksSeeNoRequestedBankAndNoRootWhenNoneWasAsked)
{
    auto state = initPatternState();
    state.stepFx.liveBank = 3;
    RecordingHooks recording;
    PatternCompileOptions options;
    options.patternLength = 5;
    compile (state, options, recording.hooks, 2);

    EXPECT_EQ (recording.calls.front(), (HookCall{"bank", {3, 2}}));
    // Index 5 follows one bank call and four entry calls.
    EXPECT_EQ (recording.calls[5], (HookCall{"settings", {2, 5, -1, -1, 2}}));
}

// Hooks work on copies: a change has to reach the compiled steps but not the stored state. The
// first hook alters row velocities, the second cuts the range.
TEST (PatternCompiler, WhatTheHooksChangeReachesTheSteps)
{
    auto state = initPatternState();
    // Only one row is stored, yet each step must come out at 50, not just the first.
    state.stepFx.banks[0].patternEntries.resize (1);

    PatternCompileHooks velocityHook;
    velocityHook.modulateEntries = [] (std::vector<IntervalEntry>& rows, int, int, int, int)
    {
        for (auto& row : rows)
            row.velocity = 50;
    };
    const auto modulated = compile (state, onRoot (60), velocityHook);
    // With no steps at all, the loop below would pass without checking anything.
    ASSERT_FALSE (modulated.build.steps.empty());
    for (const auto& step : modulated.build.steps)
        EXPECT_EQ (step.velocity, 50);
    EXPECT_EQ (modulated.stepFxEntries[0].velocity, 50);
    EXPECT_EQ (state.stepFx.banks[0].patternEntries[0].velocity, 100); // the stored rows are untouched

    PatternCompileHooks rangeHook;
    rangeHook.modulateSettings = [] (SequenceSettings& settings, PatternRuntimeState&, int, int, int, int, int)
    { settings.rangeOctaves = 0; };
    const auto single = compile (state, onRoot (60), rangeHook);
    // Range 0 leaves a single step, against twelve at the stored range of 4.
    EXPECT_EQ (single.build.steps.size(), 1u);
    EXPECT_EQ (single.settings.rangeOctaves, 0);
    EXPECT_EQ (state.sequenceSettings.rangeOctaves, 4);
}

// Pattern type 1 ends the compile before any hook is called, so a hook must not count on one call
// for each block.
TEST (PatternCompiler, VoidBlockGivesTheDefaultResult)
{
    auto state = initPatternState();
    state.patternType = 1;
    RecordingHooks recording;
    EXPECT_TRUE (compile (state, onRoot (60), recording.hooks) == CompiledPattern{});
    EXPECT_TRUE (recording.calls.empty());
}

// Two banks take part once a prime bank is set: prime bank 2 gives the rows and the sequence
// layer, while the asked bank 0 still decides the MIDI output.
TEST (PatternCompiler, PrimeBankSuppliesRowsAndLayerWhileTheAskedBankSendsTheNotes)
{
    auto state = initPatternState();
    // Seed before editing layer 2. Left to the compile, seeding would copy the main settings over
    // the edit.
    state.resetStepFxBankSequenceLayersFromSequenceSettings();
    state.stepFx.primeBank = 2;
    state.stepFx.banks[2].patternEntries = rowsWithVelocity (1, 33);
    // Marked as initialised so that the compile keeps these rows instead of copying bank A's on
    // first use.
    state.stepFx.banks[2].patternBankInitialised = true;
    state.bankSequenceLayers[2].rangeOctaves = 0;
    // Both banks have an output of their own, 5 and 9, so the code in the step shows which one was
    // read.
    state.stepFx.banks[0].separateMidiOutput = true;
    state.stepFx.banks[0].midiOutChannel = 5;
    state.stepFx.banks[2].separateMidiOutput = true;
    state.stepFx.banks[2].midiOutChannel = 9;

    const auto compiled = compile (state, onRoot (60));

    EXPECT_EQ (compiled.bank, 2);
    ASSERT_EQ (compiled.build.steps.size(), 1u); // bank 2's layer has Range 0
    EXPECT_EQ (compiled.stepFxEntries[0].velocity, 33);
    EXPECT_EQ (compiled.build.steps[0].midiOutCode, 5);
}

// The pinned bank is reported only with input handling 0 and this matrix row enabled; otherwise it
// is -1. The hook's bank 3 is compiled under either input handling.
TEST (PatternCompiler, MatrixPinsTheHooksBankOnlyInMonophonicMode)
{
    auto state = initPatternState();
    state.stepFx.patternMatrix[4].sourceId = 3; // Random
    state.stepFx.patternMatrix[4].destinationId = 3;
    PatternCompileHooks hooks;
    hooks.resolvePatternBank = [] (int, int) { return 3; };

    const auto mono = compile (state, onRoot (60), hooks);
    EXPECT_EQ (mono.matrixPinnedBank, 3);
    EXPECT_EQ (mono.bank, 3);

    state.stepFx.midiInputHandling = 1;
    const auto poly = compile (state, onRoot (60), hooks);
    EXPECT_EQ (poly.matrixPinnedBank, -1);
    EXPECT_EQ (poly.bank, 3);

    state.stepFx.midiInputHandling = 0;
    state.stepFx.patternMatrix[4].enabled = false;
    EXPECT_EQ (compile (state, onRoot (60), hooks).matrixPinnedBank, -1);
}

// The first use of bank 1 takes over bank A's rows and layer but leaves its own MIDI output 4
// alone. The visit is recorded in the state, so the copy is made once.
TEST (PatternCompiler, FirstUseOfABankCopiesBankAAndItsLayer)
{
    auto state = initPatternState();
    state.resetStepFxBankSequenceLayersFromSequenceSettings();
    state.stepFx.banks[0].patternEntries = rowsWithVelocity (2, 77);
    state.bankSequenceLayers[0].sustainState = 1;
    state.stepFx.banks[1].midiOutChannel = 4;
    state.stepFx.banks[1].separateMidiOutput = true;
    auto options = onRoot (60);
    options.bank = 1;

    const auto compiled = compile (state, options);

    ASSERT_EQ (compiled.stepFxEntries.size(), 12u) << "bank A's two rows, then fresh rows to the twelve shown";
    // Index 1 is the last row copied from bank A (77), and index 2 is the first fresh one (100).
    EXPECT_EQ (compiled.stepFxEntries[1].velocity, 77);
    EXPECT_EQ (compiled.stepFxEntries[2].velocity, 100);
    EXPECT_EQ (compiled.settings.sustainState, 1);
    EXPECT_TRUE (state.stepFx.banks[1].patternBankInitialised);
    EXPECT_EQ (state.bankSequenceLayers[1].sustainState, 1);
    EXPECT_EQ (compiled.build.steps[0].midiOutCode, 4);
}

// The index is clamped to 0..3 before the check, so -2 counts as bank A, which is never filled
// from itself, and 9 becomes bank 3. The return value tells whether a copy was made, which is why
// the second call for bank 3 gives false.
TEST (PatternCompiler, InitialisingABankFromAIgnoresBankAAndClampsTheBank)
{
    auto state = initPatternState();
    state.stepFx.banks[0].patternEntries.resize (3);
    EXPECT_FALSE (PatternCompiler::initialiseBankFromAIfUnvisited (state, 0));
    EXPECT_FALSE (PatternCompiler::initialiseBankFromAIfUnvisited (state, -2));

    // Layers not seeded: only the bank is filled.
    EXPECT_TRUE (PatternCompiler::initialiseBankFromAIfUnvisited (state, 9));
    EXPECT_EQ (state.stepFx.banks[3].patternEntries.size(), 3u);
    EXPECT_FALSE (state.stepFxBankSequenceLayersInitialised);
    EXPECT_FALSE (PatternCompiler::initialiseBankFromAIfUnvisited (state, 3));
}

// Covers first what is taken from the state when the options are left at their defaults, then
// options that override it. The second compile runs on layers the first one has already seeded.
TEST (PatternCompiler, OptionsChooseBankRootRowsAndLayer)
{
    auto state = initPatternState();
    state.stepFx.liveBank = 7; // clamped to bank D
    state.stepFx.banks[3].patternBankInitialised = true;
    state.stepFx.banks[3].mode = 0; // older data
    state.stepFx.banks[3].patternEntries.resize (2);
    state.runtimeState.lastPlayedMidiNote = 62;
    state.runtimeState.midiTransposeRoot = 62;
    state.sequenceSettings.sustainState = 2;

    PatternCompileOptions defaults;
    const auto live = compile (state, defaults);
    EXPECT_EQ (live.bank, 3);
    EXPECT_EQ (live.stepFxMode, 1);
    EXPECT_EQ (live.stepFxRowCount, 12) << "the rows the page shows of the twelve steps";
    EXPECT_EQ (live.runtimeState.lastPlayedMidiNote, 62);
    EXPECT_EQ (live.build.firstNote, 62);
    EXPECT_EQ (live.settings.sustainState, 2); // the seeded layer is a copy of the main settings

    // Root 200 is clamped to 127, whose pitch class is 127 % 12 = 7.
    auto options = onRoot (200);
    options.stepFxRowCount = 5;
    options.applyBankSequenceLayer = false;
    // Changed after the layers were seeded, so the main settings hold 1 and the layer still holds
    // 2. Reading 1 back shows that the layer was skipped.
    state.sequenceSettings.sustainState = 1;
    const auto asked = compile (state, options);
    EXPECT_EQ (asked.runtimeState.lastPlayedMidiNote, 127);
    EXPECT_EQ (asked.runtimeState.midiTransposeRoot, 127);
    EXPECT_EQ (asked.rootPitchClass, 7);
    EXPECT_EQ (asked.stepFxRowCount, 5);
    EXPECT_EQ (asked.settings.sustainState, 1);

    // The stored mode 2 has to give way to mode 1 when the option forces it.
    state.stepFx.banks[3].mode = 2;
    options.forceStepFxMode = true;
    EXPECT_EQ (compile (state, options).stepFxMode, 1);
}

// A direction bank with zero step knobs leaves the direction to the single steps. The flag is
// reported on the compiled pattern and in its build, and the two must agree.
TEST (PatternCompiler, DirectionBankWithoutStepsHandsDirectionToTheSteps)
{
    auto state = initPatternState();
    state.sequenceSettings.directionBanks[0].stepKnobCount = 0;
    const auto compiled = compile (state, onRoot (60));
    EXPECT_TRUE (compiled.perStepDirection);
    EXPECT_TRUE (compiled.build.perStepDirection);
}

// One clock setup and the step length it must give, in quarter notes. A length of 0.0 means that
// none is fixed at compile time.
struct ClockDefaultCase
{
    int clockMode;
    int resolution;
    double lengthPpq;
};

// Adds nothing to its base; TEST_P needs a fixture class through which GetParam reaches the case.
class PatternCompilerClockDefaults : public testing::TestWithParam<ClockDefaultCase>
{
};

// Clock mode 0 turns the resolution index into a length and passes the rhythm on. In modes 1 and 2
// both come out as 0, while the swing of 66 is carried over in all three.
TEST_P (PatternCompilerClockDefaults, StepModeGivesStepsWithoutALengthItsDivision)
{
    const auto& c = GetParam();
    auto state = initPatternState();
    auto& bank = state.sequenceSettings.clockBanks[0];
    bank.clockModeState = c.clockMode;
    bank.clockResolutionValue = c.resolution;
    bank.clockRhythmMode = 2;
    bank.clockSwingPercent = 66;

    const auto compiled = compile (state, onRoot (60));

    ASSERT_FALSE (compiled.build.steps.empty());
    for (const auto& step : compiled.build.steps)
    {
        EXPECT_DOUBLE_EQ (step.lengthPpq, c.lengthPpq);
        EXPECT_EQ (step.rhythm, c.clockMode == 0 ? 2 : 0);
        EXPECT_EQ (step.swingPercent, 66);
    }
}

// The index cannot be turned into a length by halving: from 4.0 at index 0 that would give 0.5 at
// index 3, where 1.0 is expected, and the high indices 9 and 14 give long steps again.
INSTANTIATE_TEST_SUITE_P (Cases, PatternCompilerClockDefaults,
                          testing::Values (ClockDefaultCase{0, 5, 0.25}, ClockDefaultCase{0, 0, 4.0},
                                           ClockDefaultCase{0, 3, 1.0}, ClockDefaultCase{0, 9, 12.0},
                                           ClockDefaultCase{0, 14, 16.0},
                                           ClockDefaultCase{1, 5, 0.0},   // LPB: the engine works it out
                                           ClockDefaultCase{2, 5, 0.0})); // Fit likewise

// The rows pick clock bank 1, whose resolution 4 and rhythm 1 give a length of 0.5 and rhythm 1,
// in place of the 1.0 and 0 that the init pattern gets from bank 0.
TEST (PatternCompiler, StepsWithTheirOwnLengthKeepIt)
{
    auto state = initPatternState();
    IntervalEntry row;
    row.clockBanks[0] = 1;
    row.clockBankModes[0] = 1;
    // Twelve equal rows, one for each step of the init pattern, so that no step reads a fresh row.
    state.stepFx.banks[0].patternEntries = std::vector<IntervalEntry> (12, row);
    // Seeded here because the next lines edit the layer, which the compile reads in place of the
    // main settings.
    state.resetStepFxBankSequenceLayersFromSequenceSettings();
    state.bankSequenceLayers[0].clockBanks[1].clockResolutionValue = 4;
    state.bankSequenceLayers[0].clockBanks[1].clockRhythmMode = 1;

    const auto compiled = compile (state, onRoot (60));

    for (const auto& step : compiled.build.steps)
    {
        EXPECT_EQ (step.clockBank, 1);
        EXPECT_DOUBLE_EQ (step.lengthPpq, 0.5);
        EXPECT_EQ (step.rhythm, 1);
    }
}

// Codes 17 and 18 pass through and the others are held to 1..16. This is not a single clamp to
// 1..18: 20 gives 16, not 18.
TEST (PatternCompiler, MidiOutCodeIsAChannelOrOneOfTheTwoRoutes)
{
    const std::vector<std::pair<int, int>> cases{{0, 1}, {20, 16}, {17, 17}, {18, 18}, {-5, 1}, {9, 9}};
    for (const auto& [code, expected] : cases)
    {
        // A new state for each code keeps the layers and banks filled by one compile out of the
        // next.
        auto state = initPatternState();
        state.stepFx.midiOutChannel = code;
        const auto compiled = compile (state, onRoot (60));
        ASSERT_FALSE (compiled.build.steps.empty());
        for (const auto& step : compiled.build.steps)
            EXPECT_EQ (step.midiOutCode, expected) << "code " << code;
    }
}
} // namespace
