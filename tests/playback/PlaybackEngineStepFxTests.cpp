/*
 * Checks how the engine turns a step's authored StepFX into the values that play, and how
 * modulation then changes them. The fixture gives the StepFX generator a known seed, each test
 * sends steps through the resolver one crossing at a time, and the number of random draws is
 * recovered by replaying that generator. Because the engine keeps running values between
 * crossings, the order of the calls inside a test is part of what it checks. Later tests cover
 * scalar modulation, the bit layout of packed snapshots, and cadence lanes that move on triggers
 * or ratchet hits and hold their place between events.
 */
#include "playback/PlaybackEngine.h"

#include "support/TestSequences.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Values = PlaybackEngine::RuntimeScalarStepValues;

// Must not be zero: a xorshift state of zero stays zero, and the replayed states would then no
// longer match plain shifts from this seed.
constexpr std::uint32_t kStepFxSeed = 0x1234567u;

// Replays one draw of a 32-bit xorshift generator. The shifts only turn zero into zero, so the
// replacement matters for a zero state alone. It is a parameter because the StepFX and event
// cadence generators are replayed with different constants.
std::uint32_t xorshiftStep (std::uint32_t x, std::uint32_t zeroReplacement)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x == 0 ? zeroReplacement : x;
}

// The StepFX generator's state after the given number of draws from the seed.
std::uint32_t stepFxStateAfter (int draws)
{
    // Zero draws give the seed itself, which is how a test recognises that nothing was drawn.
    auto state = kStepFxSeed;
    for (int draw = 0; draw < draws; ++draw)
        state = xorshiftStep (state, 0xA341316Cu);
    return state;
}

// hasStepFx is what makes the resolver look at modes and probabilities; without it a step plays
// its built values. With no mode set, this step shows the running values.
PlaybackStep stepFxStep()
{
    PlaybackStep step;
    step.note = 60;
    step.hasStepFx = true;
    return step;
}

// Fills the bank from the front, so count ends as the number of notes given and also serves as the
// next write position.
StackBankNotes chord (std::initializer_list<int> notes, int arpMs = 0)
{
    StackBankNotes bank;
    for (const int note : notes)
        bank.notes[(size_t) bank.count++] = note;
    bank.arpMs = arpMs;
    return bank;
}

// GoogleTest builds a new fixture for each test, so running values and random states never leak
// from one test to another.
class StepFxResolution : public ::testing::Test
{
protected:
    // Also called by hand to start over within a test. The seed is the value drawsSinceSeed counts
    // from, and the reset comes last so that the first crossing starts from fresh running values.
    void SetUp() override
    {
        engine->setRandomStates ({0, 0, 0, kStepFxSeed});
        engine->setSequence (velmo::test::makeSequenceOfLength (4), false);
        engine->resetStepFxProbabilityRuntime();
    }

    // Finds how many draws lead from the seed to the engine's present state by trying each count
    // from 0 to 63. A result of -1 means no count matched, so a test must stay below 64 draws
    // after seeding.
    int drawsSinceSeed() const
    {
        for (int draws = 0; draws < 64; ++draws)
            if (stepFxStateAfter (draws) == engine->getRandomStates().stepFx)
                return draws;
        return -1;
    }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
};

//======================================================================================================================
// Draws

TEST_F (StepFxResolution, ProbabilitiesDrawOnlyWhereAChanceHasToBeTested)
{
    // Each case edits a fresh step through author, so a case states just the fields that differ
    // from stepFxStep.
    struct Case
    {
        std::string name;
        std::function<void (PlaybackStep&)> author;
        int expectedDraws;
    };

    // A draw is expected where a mode is set and its probability lies strictly between 0 and 1.
    // Certain and impossible chances are decided without touching the generator, which keeps later
    // random results independent of them.
    const std::vector<Case> cases{
        {"nothing authored", [] (PlaybackStep&) {}, 0},
        {"a mode with certain probability", [] (PlaybackStep& s) { s.velocityMode = 1; }, 0},
        {"a mode with probability zero",
         [] (PlaybackStep& s)
         {
             s.gateMode = 2;
             s.probGate = 0.0f;
         },
         0},
        {"a probability without a mode", [] (PlaybackStep& s) { s.probVelocity = 0.5f; }, 0},
        {"velocity, gate and rest by chance",
         [] (PlaybackStep& s)
         {
             // Three modes with open chances cost three draws. Even 0.999 has to be tested, since
             // just an exact 1 counts as certain.
             s.velocityMode = 1;
             s.probVelocity = 0.5f;
             s.gateMode = 2;
             s.probGate = 0.5f;
             s.restMode = 1;
             s.probRest = 0.999f;
         },
         3},
        {"one chance for ratchet count and timing",
         [] (PlaybackStep& s)
         {
             // Count and timing share probRatchet, so they pass or fail together on a single draw.
             s.ratchetCountMode = 1;
             s.ratchetTimingMode = 2;
             s.probRatchet = 0.5f;
         },
         1},
        {"stack slots by chance, then a random pick",
         [] (PlaybackStep& s)
         {
             // Slots 0 and 1 draw once each, slot 2 has no bank and slot 3 lies beyond the count.
             // The random relation then draws once more to pick a slot: 2 + 1 = 3.
             s.stackSlotCount = 3;
             s.stackSlotBanks = {2, 5, -1, 7};
             s.stackSlotModes = {1, 1, 1, 1};
             s.stackSlotProbs = {0.9999f, 0.9999f, 0.5f, 0.5f};
             s.stackSlotRelation = 1;
         },
         3},
        {"stack slots beyond the count never draw",
         [] (PlaybackStep& s)
         {
             // Four banks have an open chance, but a count of 1 admits the first alone, hence one
             // draw.
             s.stackSlotCount = 1;
             s.stackSlotBanks = {2, 5, 6, 7};
             s.stackSlotProbs = {0.5f, 0.5f, 0.5f, 0.5f};
         },
         1},
    };

    for (const auto& testCase : cases)
    {
        // Reseeds before each case; otherwise the draws of earlier cases would add up in the
        // count.
        SetUp();
        auto step = stepFxStep();
        testCase.author (step);
        engine->resolveRuntimeStepFxForCrossing (step);
        EXPECT_EQ (drawsSinceSeed(), testCase.expectedDraws) << testCase.name;
    }
}

// Covers the path for steps without hasStepFx: built fields are copied through within their
// limits, and authored modes are ignored.
TEST_F (StepFxResolution, AStepWithoutStepFxPlaysItsBuiltValuesAndDrawsNothing)
{
    PlaybackStep step;
    step.velocity = 77;
    step.useInputVelocity = true;
    // Longer than a full step, so the resolved gate is held at 1.0.
    step.noteLengthOverride = 1.7f;
    step.rest = true;
    step.ratchetCount = 3;
    step.ratchetTiming = 4;
    // Nine notes against a limit of eight: 84 at index 7 is the last one kept and 88 is dropped.
    step.stackNotes = {64, 67, 70, 72, 76, 79, 82, 84, 88};
    step.arpMs = -30;
    step.stackRatchetMode = 2;
    // With hasStepFx set, this chance together with the mode below would cost a draw; here it must
    // cost none.
    step.probVelocity = 0.5f;
    step.velocityMode = 1;

    const auto values = engine->resolveRuntimeStepFxForCrossing (step);
    EXPECT_EQ (values.velocity, 77);
    EXPECT_TRUE (values.velocityThrough);
    EXPECT_FLOAT_EQ (values.gate, 1.0f);
    EXPECT_TRUE (values.rest);
    EXPECT_EQ (values.ratchetCount, 3);
    EXPECT_EQ (values.ratchetTiming, 4);
    EXPECT_EQ (values.stackNoteCount, 8);
    EXPECT_EQ (values.stackNotes[7], 84);
    EXPECT_EQ (values.arpMs, -30);
    EXPECT_EQ (values.stackRatchetMode, 2);
    EXPECT_EQ (drawsSinceSeed(), 0);
}

//======================================================================================================================
// Sticky values

TEST_F (StepFxResolution, AStickyVelocityCarriesToLaterStepsUntilAStop)
{
    // Turning Velocity Through on in the sequence makes the running default differ from an
    // authored velocity in two ways, so both the number and the flag can be followed.
    auto sequence = velmo::test::makeSequenceOfLength (4);
    sequence.velocityThrough = true;
    engine->setSequence (sequence, false);

    auto authored = stepFxStep();
    // Mode 2 is the Sticky mode: the value plays and also becomes the running value. Mode 1, used
    // in the next test, plays once.
    authored.velocityMode = 2;
    authored.authoredVelocity = 42;
    const auto following = stepFxStep();

    const auto first = engine->resolveRuntimeStepFxForCrossing (following);
    EXPECT_EQ (first.velocity, 100);
    EXPECT_TRUE (first.velocityThrough); // the sequence's Velocity Through is the running default

    EXPECT_EQ (engine->resolveRuntimeStepFxForCrossing (authored).velocity, 42);
    // Two crossings show that reading the running value does not use it up. The authored velocity
    // has also switched Velocity Through off for as long as it holds.
    for (int crossing = 0; crossing < 2; ++crossing)
    {
        const auto values = engine->resolveRuntimeStepFxForCrossing (following);
        EXPECT_EQ (values.velocity, 42);
        EXPECT_FALSE (values.velocityThrough);
    }

    // A stop drops the Sticky 42, and both the velocity and the sequence's Velocity Through return
    // to their defaults.
    engine->stop();
    const auto afterStop = engine->resolveRuntimeStepFxForCrossing (following);
    EXPECT_EQ (afterStop.velocity, 100);
    EXPECT_TRUE (afterStop.velocityThrough);
}

// Mode 1 affects just its own crossing. The step after it takes its gate from the engine's note
// length and its ratchet count from the default of 1.
TEST_F (StepFxResolution, SoftValuesPlayOnceAndLeaveTheRunningValue)
{
    auto soft = stepFxStep();
    soft.gateMode = 1;
    soft.authoredGate = 0.25f;
    soft.ratchetCountMode = 1;
    // Above the limit of 8 ratchets, so 8 is what plays.
    soft.authoredRatchetCount = 12;
    engine->setNoteLength (0.8f);

    const auto played = engine->resolveRuntimeStepFxForCrossing (soft);
    EXPECT_FLOAT_EQ (played.gate, 0.25f);
    EXPECT_EQ (played.ratchetCount, 8);

    const auto next = engine->resolveRuntimeStepFxForCrossing (stepFxStep());
    EXPECT_FLOAT_EQ (next.gate, 0.8f);
    EXPECT_EQ (next.ratchetCount, 1);
}

// The fallback for a failed chance is the running value, 30 here, and neither the authored 120 nor
// the default of 100.
TEST_F (StepFxResolution, AFailedChanceFallsBackToTheRunningValue)
{
    auto sticky = stepFxStep();
    sticky.velocityMode = 2;
    sticky.authoredVelocity = 30;
    engine->resolveRuntimeStepFxForCrossing (sticky);

    auto never = stepFxStep();
    never.velocityMode = 1;
    never.authoredVelocity = 120;
    // Zero makes the failure certain without a draw, so the result does not hang on the seed.
    never.probVelocity = 0.0f;
    EXPECT_EQ (engine->resolveRuntimeStepFxForCrossing (never).velocity, 30);
}

TEST_F (StepFxResolution, AStickySkipSkipsEveryFollowingStepUntilAReset)
{
    auto skip = stepFxStep();
    skip.restMode = 2;
    // A rest value of 2 means skip, and a skipped step also reports rest, so code that looks at
    // rest alone stays silent too.
    skip.authoredRest = 2;

    const auto skipped = engine->resolveRuntimeStepFxForCrossing (skip);
    EXPECT_TRUE (skipped.skip);
    EXPECT_TRUE (skipped.rest);

    // These steps author no rest mode, so the skip can come only from the running value left by
    // the first step.
    for (int crossing = 0; crossing < 3; ++crossing)
        EXPECT_TRUE (engine->resolveRuntimeStepFxForCrossing (stepFxStep()).skip);

    // A step that starts a pass resets the running values before its own resolution.
    auto passStart = stepFxStep();
    passStart.passStart = true;
    const auto reset = engine->resolveRuntimeStepFxForCrossing (passStart);
    EXPECT_FALSE (reset.skip);
    EXPECT_FALSE (reset.rest);
}

// The traversal flags act without any rest mode on the step. A traversal rest sets rest alone,
// while a traversal skip sets both flags.
TEST_F (StepFxResolution, TraversalRestsAndSkipsAlwaysHold)
{
    auto step = stepFxStep();
    step.traversalRest = true;
    auto values = engine->resolveRuntimeStepFxForCrossing (step);
    EXPECT_TRUE (values.rest);
    EXPECT_FALSE (values.skip);

    step.traversalRest = false;
    step.traversalSkip = true;
    values = engine->resolveRuntimeStepFxForCrossing (step);
    EXPECT_TRUE (values.rest);
    EXPECT_TRUE (values.skip);
}

// Counterpart to stop(), which clears the running values: in trigFree this kind of stop leaves the
// Sticky 55 in place for the next trigger.
TEST_F (StepFxResolution, StopPreservingTriggerPositionKeepsTheRunningValuesInTrigModes)
{
    engine->enableMidiOutput (true);
    engine->setSustainMode (PlaybackEngine::SustainMode::trigFree);
    auto sticky = stepFxStep();
    sticky.velocityMode = 2;
    sticky.authoredVelocity = 55;
    engine->resolveRuntimeStepFxForCrossing (sticky);

    engine->stopPreservingTriggerPosition();
    EXPECT_EQ (engine->resolveRuntimeStepFxForCrossing (stepFxStep()).velocity, 55);
}

//======================================================================================================================
// Stack banks

TEST_F (StepFxResolution, SeveralStackSlotsAreSteppedThroughInTurn)
{
    // With the default relation, each crossing moves to the next filled slot and wraps after the
    // last: banks 2, 5, 7, then 2 again. The slot modes differ to show that they do not affect the
    // turn.
    auto step = stepFxStep();
    step.stackSlotCount = 3;
    step.stackSlotBanks = {2, 5, 7, -1};
    step.stackSlotModes = {1, 0, 2, 0};
    step.stackBankNotes[2] = chord ({62});
    step.stackBankNotes[5] = chord ({65, 69}, 40);
    step.stackBankNotes[7] = chord ({67});

    std::vector<int> firstNotes;
    for (int crossing = 0; crossing < 4; ++crossing)
        firstNotes.push_back (engine->resolveRuntimeStepFxForCrossing (step).stackNotes[0]);
    EXPECT_EQ (firstNotes, (std::vector<int>{62, 65, 67, 62}));
    EXPECT_EQ (drawsSinceSeed(), 0);

    // The fifth crossing lands on the second slot. Bank 5 brings its own arp time along with its
    // two notes.
    const auto second = engine->resolveRuntimeStepFxForCrossing (step);
    EXPECT_EQ (second.stackNoteCount, 2);
    EXPECT_EQ (second.arpMs, 40);
}

TEST_F (StepFxResolution, ARandomRelationDrawsOneBankPerCrossing)
{
    // Relation 1 picks at random instead of in turn. Bank b holds the single note 50 + b, so the
    // note heard names the bank that was drawn.
    auto step = stepFxStep();
    step.stackSlotCount = 3;
    step.stackSlotBanks = {2, 5, 7, -1};
    step.stackSlotRelation = 1;
    for (const int bank : {2, 5, 7})
        step.stackBankNotes[(size_t) bank] = chord ({50 + bank});

    std::set<int> seen;
    for (int crossing = 1; crossing <= 30; ++crossing)
    {
        seen.insert (engine->resolveRuntimeStepFxForCrossing (step).stackNotes[0]);
        // Checked on every pass, so a crossing that draws twice or not at all is caught where it
        // happens. Thirty crossings stay within the 63 draws that drawsSinceSeed can recognise.
        ASSERT_EQ (drawsSinceSeed(), crossing);
    }
    EXPECT_EQ (seen, (std::set<int>{52, 55, 57}));
}

// With all four slots at -1, the step's default bank supplies the notes. A default of 40 is out of
// range and still ends at the chord in bank 11.
TEST_F (StepFxResolution, WithoutAnySlotTheDefaultStackBankSounds)
{
    auto step = stepFxStep();
    step.stackSlotBanks = {-1, -1, -1, -1};
    step.stackBankNotes[11] = chord ({71, 74, 78});

    for (const int defaultBank : {11, 40})
    {
        step.defaultStackBank = defaultBank;
        const auto values = engine->resolveRuntimeStepFxForCrossing (step);
        EXPECT_EQ (values.stackNoteCount, 3);
        EXPECT_EQ (values.stackNotes[2], 78);
    }
}

// A slot in mode 2 makes its bank the running one. When the next step's only slot fails its
// chance, bank 4 sounds instead of bank 9.
TEST_F (StepFxResolution, AStickySlotBankIsRememberedForAFailedChance)
{
    auto sticky = stepFxStep();
    sticky.stackSlotBanks = {4, -1, -1, -1};
    sticky.stackSlotModes = {2, 0, 0, 0};
    sticky.stackBankNotes[4] = chord ({64});
    engine->resolveRuntimeStepFxForCrossing (sticky);

    auto unlikely = stepFxStep();
    unlikely.stackSlotBanks = {9, -1, -1, -1};
    unlikely.stackSlotProbs = {0.0f, 1.0f, 1.0f, 1.0f};
    // Both steps hold the same chord in bank 4, so 64 means the remembered bank played, and 69
    // would mean the failed slot did.
    unlikely.stackBankNotes[4] = chord ({64});
    unlikely.stackBankNotes[9] = chord ({69});
    EXPECT_EQ (engine->resolveRuntimeStepFxForCrossing (unlikely).stackNotes[0], 64);
}

//======================================================================================================================
// Scalar modulation

TEST_F (StepFxResolution, LaterScalarPairsOverrideEarlierOnes)
{
    // Each entry is a destination and a value: 4 sets velocity, 6 a gate in percent, 7 the ratchet
    // count and 8 the ratchet timing. Entries apply in index order, so for velocity 30 replaces
    // 90.
    PatternRuntimeScalarSnapshot snapshot;
    snapshot.entries[0] = {4, 90};
    snapshot.entries[1] = {4, 30};
    snapshot.entries[2] = {6, 55};
    snapshot.entries[3] = {7, 3};
    // Beyond the last timing, so it is held at 5.
    snapshot.entries[4] = {8, 9};
    engine->setPatternRandomScalarModulation (snapshot);

    Values values;
    // Set so the test can see modulation clear it: a modulated velocity has to win over the held
    // note's velocity.
    values.velocityThrough = true;
    const auto modulated = engine->applyRuntimeScalarModulation (values);
    EXPECT_EQ (modulated.velocity, 30);
    EXPECT_FALSE (modulated.velocityThrough);
    EXPECT_FLOAT_EQ (modulated.gate, 0.55f);
    EXPECT_EQ (modulated.ratchetCount, 3);
    EXPECT_EQ (modulated.ratchetTiming, 5);
}

// Without Velocity Through the resolved value counts, raised from 0 to 1 because a MIDI note-on
// with velocity 0 acts as a note-off. With it, the velocity of the triggered note, 33, is used.
TEST_F (StepFxResolution, TheEffectiveVelocityFollowsTheHeldNoteOnlyWithVelocityThrough)
{
    engine->enableMidiOutput (true);
    engine->triggerFromMatrix (60, 33);

    Values values;
    values.velocity = 0;
    EXPECT_EQ (engine->effectiveVelocity (values), 1);
    values.velocityThrough = true;
    EXPECT_EQ (engine->effectiveVelocity (values), 33);
}

// Destination 9 is an index into a table of durations, not a length. While the switch is off the
// step's own 2.0 stands; once on, modulation takes its place even when it says none.
TEST_F (StepFxResolution, DurationModulationReplacesTheStepDurationOnlyWhenEnabled)
{
    PlaybackStep step;
    step.noteDurationOverride = 2.0f;

    PatternRuntimeScalarSnapshot snapshot;
    snapshot.entries[0] = {9, 3};
    snapshot.entries[5] = {9, 0};
    engine->setPatternRandomScalarModulation (snapshot);

    EXPECT_FLOAT_EQ (engine->runtimeDurationOverride (step), 2.0f);
    engine->setDurationModulationEnabled (true);
    EXPECT_FLOAT_EQ (engine->runtimeDurationOverride (step), 0.0f); // the later pair, value 0, means none

    // An entry of {1, 0} is neutral, so the pair in entry 0 counts again, and its index 3 stands
    // for a duration of 0.5.
    snapshot.entries[5] = {1, 0};
    engine->setPatternRandomScalarModulation (snapshot);
    EXPECT_FLOAT_EQ (engine->runtimeDurationOverride (step), 0.5f);
}

// Every entry takes one byte. Velocity 0 to 127 becomes 1 to 128, gate 10 to 100 becomes 129 to
// 219, ratchet count 220 to 227, timing 228 to 232 and duration 233 to 240. Code 0 is the neutral
// entry, which other destinations fall back to. Destination 6 shares the gate range, so {6, 50}
// packs as 50 + 119 = 169 and comes back as {5, 50}.
TEST (RuntimeScalarSnapshotPacking, EachDestinationPacksIntoItsOwnCodeRange)
{
    struct Case
    {
        int destination;
        int value;
        int code;
        PatternRuntimeScalarSnapshot::Entry unpacked;
    };

    const std::vector<Case> cases{
        {4, -5, 1, {4, 0}},      {4, 127, 128, {4, 127}}, {4, 300, 128, {4, 127}}, {5, 5, 129, {5, 10}},
        {5, 100, 219, {5, 100}}, {6, 50, 169, {5, 50}},   {7, 0, 220, {7, 1}},     {7, 9, 227, {7, 8}},
        {8, 1, 228, {8, 1}},     {8, 5, 232, {8, 5}},     {9, 0, 233, {9, 0}},     {9, 7, 240, {9, 7}},
        {9, 8, 240, {9, 7}},     {3, 2, 0, {1, 0}},       {11, 4, 0, {1, 0}},      {1, 0, 0, {1, 0}},
    };

    for (const auto& testCase : cases)
    {
        PatternRuntimeScalarSnapshot snapshot;
        // Entry 7 sits in the top byte. Comparing the whole word also proves that the seven
        // untouched entries pack to zero.
        snapshot.entries[7] = {testCase.destination, testCase.value};
        const auto packed = snapshot.toPacked();
        EXPECT_EQ (packed, (std::uint64_t) testCase.code << 56) << testCase.destination << " " << testCase.value;
        EXPECT_EQ (PatternRuntimeScalarSnapshot::fromPacked (packed).entries[7], testCase.unpacked);
    }

    // Codes above 240 name nothing.
    const auto unused = PatternRuntimeScalarSnapshot::fromPacked (0xF1FFull);
    // The low byte, 0xFF, is entry 0, and the next, 0xF1 or 241, is entry 1: the highest possible
    // code and the first one past the duration range.
    EXPECT_EQ (unused.entries[0], (PatternRuntimeScalarSnapshot::Entry{1, 0}));
    EXPECT_EQ (unused.entries[1], (PatternRuntimeScalarSnapshot::Entry{1, 0}));
}

TEST (EventCadencePacking, OnlyUsableTrigAndRatchetLanesPack)
{
    using Record = PatternEventCadenceSnapshot::Record;
    // The fields are source, cadence kind, cadence count, amount, destination and the two ends of
    // the range. The amount is stored with 100 added, so 25 reads as 125, and the count with 1
    // taken off, so 3 reads as 2.
    const Record valid{10, 2, 3, 25, 4, 10, 90};
    const auto packed = PatternEventCadenceSnapshot::packRecord (valid);
    EXPECT_EQ (packed & 0xF, 10u);
    EXPECT_EQ ((packed >> 4) & 0x1F, 4u);
    EXPECT_EQ ((packed >> 9) & 0xFF, 125u);
    EXPECT_EQ ((packed >> 17) & 0xFF, 10u);
    EXPECT_EQ ((packed >> 25) & 0xFF, 90u);
    EXPECT_EQ ((packed >> 33) & 0x7, 2u);
    EXPECT_EQ ((packed >> 36) & 0xFFF, 2u);

    // Out-of-range fields are clamped before packing, so they cannot spill into neighbouring bits:
    // amount -400 becomes -100 and is stored as 0, and count 9000 becomes 4096 and is stored as
    // 4095.
    const auto clamped = PatternEventCadenceSnapshot::packRecord ({3, 3, 9000, -400, 6, -20, 900});
    EXPECT_EQ ((clamped >> 9) & 0xFF, 0u);
    EXPECT_EQ ((clamped >> 17) & 0xFF, 0u);
    EXPECT_EQ ((clamped >> 25) & 0xFF, 255u);
    EXPECT_EQ ((clamped >> 36) & 0xFFF, 4095u);

    const std::vector<Record> unusable{
        {},                        // the neutral record
        {10, 2, 1, 0, 4, 0, 127},  // a walking lane that never moves
        {11, 1, 1, 50, 4, 0, 127}, // a step cadence: the matrix holds it, not the engine
        {3, 2, 1, 0, 7, 1, 8},     // a destination the engine does not modulate per hit
        {2, 2, 1, 50, 4, 0, 127},  // not a held source
    };
    // A packed value of zero marks an empty slot, so a record the engine cannot use must give
    // exactly zero.
    for (const auto& record : unusable)
        EXPECT_EQ (PatternEventCadenceSnapshot::packRecord (record), 0u);

    // A Random lane moves without an amount.
    EXPECT_NE (PatternEventCadenceSnapshot::packRecord ({3, 2, 1, 0, 5, 10, 100}), 0u);
}

//======================================================================================================================
// Event cadence

class EventCadence : public StepFxResolution
{
protected:
    // Changes one slot and hands over the whole snapshot, so lanes set earlier in the test stay in
    // place.
    void setLane (int slot, PatternEventCadenceSnapshot::Record record)
    {
        snapshot.records[(size_t) slot] = record;
        engine->setPatternEventCadenceModulation (snapshot);
    }

    PatternEventCadenceSnapshot snapshot;
};

// A lane plays its present value and moves after the event that completes its count. With a count
// of 3 it moves after the third and sixth triggers: 0 is raised to velocity 1, then 0.25 * 127
// gives 32 and 0.5 * 127 gives 64.
TEST_F (EventCadence, ARoundRobinLaneMovesOnceEveryCadenceCountTriggers)
{
    setLane (0, {10, 2, 3, 25, 4, 0, 127});

    std::vector<int> velocities;
    for (int trigger = 0; trigger < 8; ++trigger)
        velocities.push_back (engine->applyPatternEventCadence (100, 1.0f, false).velocity);

    // The first event plays the prepared value; a quarter of the range per move.
    EXPECT_EQ (velocities, (std::vector<int>{1, 1, 1, 32, 32, 32, 64, 64}));
}

TEST_F (EventCadence, ARatchetLaneIgnoresPlainTriggers)
{
    setLane (3, {11, 3, 1, 100, 5, 20, 80});

    // The last argument tells a ratchet hit from a plain trigger. A plain trigger must neither
    // change the gate nor prepare the lane, or the first hit would not start at the low end.
    const auto trigger = engine->applyPatternEventCadence (100, 0.5f, false);
    EXPECT_FALSE (trigger.gateSet);
    EXPECT_FLOAT_EQ (trigger.gate, 0.5f);
    EXPECT_FALSE (engine->getEventCadenceRuntime (3).configured);

    // A full-amount pendulum swings from one end of the range to the other on every hit.
    for (const float expected : {0.2f, 0.8f, 0.2f, 0.8f})
    {
        const auto result = engine->applyPatternEventCadence (100, 0.5f, true);
        EXPECT_TRUE (result.gateSet);
        EXPECT_NEAR (result.gate, expected, 1.0e-6f);
    }
}

TEST_F (EventCadence, ARandomLaneDrawsOnceToPrepareAndOncePerMove)
{
    // Both ends of the range are 100, so the velocity is the same whatever is drawn and the
    // generator's state becomes the real subject.
    setLane (0, {3, 2, 2, 0, 4, 100, 100});
    const auto seed = engine->getRandomStates().eventCadence;

    for (int trigger = 0; trigger < 4; ++trigger)
        EXPECT_EQ (engine->applyPatternEventCadence (20, 1.0f, false).velocity, 100);

    // One draw prepares the lane, and a count of 2 over four triggers gives two moves, after the
    // second and the fourth: three draws in all.
    auto expected = seed;
    for (int draw = 0; draw < 3; ++draw)
        expected = xorshiftStep (expected, 0x9E3779B9u);
    EXPECT_EQ (engine->getRandomStates().eventCadence, expected);
}

// After two events the lane stands at half its range. The new amount of 50 applies from the next
// move on, so the third event still plays 0.5 * 127, or 64. A changed range end makes it a
// different lane, which starts again at 1.
TEST_F (EventCadence, ALaneKeepsItsPlaceWhenOnlyItsAmountChanges)
{
    setLane (0, {10, 2, 1, 25, 4, 0, 127});
    engine->applyPatternEventCadence (100, 1.0f, false);
    engine->applyPatternEventCadence (100, 1.0f, false);

    setLane (0, {10, 2, 1, 50, 4, 0, 127});
    EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 64);

    setLane (0, {10, 2, 1, 50, 4, 0, 126});
    EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 1);
}

TEST_F (EventCadence, ALaneThatBecomesEmptyIsResetAtTheNextEvent)
{
    setLane (0, {10, 2, 1, 25, 4, 0, 127});
    engine->applyPatternEventCadence (100, 1.0f, false);
    ASSERT_TRUE (engine->getEventCadenceRuntime (0).configured);

    setLane (0, {10, 2, 1, 0, 4, 0, 127}); // Round Robin without an amount counts as empty
    EXPECT_EQ (engine->getPackedEventCadence()[0], 0u);
    // With no lane left the inputs pass through, yet the gate is still held to 1.0. This event is
    // also what clears the slot's runtime.
    const auto result = engine->applyPatternEventCadence (90, 1.5f, false);
    EXPECT_EQ (result.velocity, 90);
    EXPECT_FLOAT_EQ (result.gate, 1.0f);
    EXPECT_FALSE (engine->getEventCadenceRuntime (0).configured);
}

// An emptied slot is cleared by the next event, not by the emptying: a lane refilled as it was before any event
// passed goes on from where it stood, and lanes in the last slots are read like the first.
TEST_F (EventCadence, AnEmptiedLaneIsClearedOnlyByAnEventInBetween)
{
    const PatternEventCadenceSnapshot::Record roundRobin{10, 2, 1, 25, 4, 0, 127};
    const PatternEventCadenceSnapshot::Record empty{10, 2, 1, 0, 4, 0, 127};
    const int lastSlot = PatternEventCadenceSnapshot::kRecordCount - 1;

    for (const int slot : {0, lastSlot})
    {
        // Clears the places left by the previous slot, while the empty snapshot below removes its
        // lane, so the last slot is tested alone.
        engine->clearPatternEventCadenceRuntime();
        snapshot = {};
        setLane (slot, roundRobin);
        EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 1) << slot;
        EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 32) << slot;

        // No event falls between emptying and refilling, so the lane goes on to its third value,
        // 64, as if nothing had happened.
        setLane (slot, empty);
        setLane (slot, roundRobin);
        EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 64) << slot;

        // This time an event passes while the slot is empty. It plays the plain 100 and clears the
        // place, so the refilled lane starts over at 1.
        setLane (slot, empty);
        EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 100) << slot;
        setLane (slot, roundRobin);
        EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 1) << slot;
    }
}

TEST_F (EventCadence, AStopResetsEveryLane)
{
    setLane (0, {10, 2, 1, 25, 4, 0, 127});
    engine->applyPatternEventCadence (100, 1.0f, false);
    engine->applyPatternEventCadence (100, 1.0f, false);

    // Without the stop the third event would play 64; the 1 afterwards shows that the lane was
    // prepared afresh.
    engine->stop();
    EXPECT_FALSE (engine->getEventCadenceRuntime (0).configured);
    EXPECT_EQ (engine->applyPatternEventCadence (100, 1.0f, false).velocity, 1);
}
} // namespace
