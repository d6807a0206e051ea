/*
 * Drives a PianoDisplayState directly, with no window, and checks what it stores, what it reports
 * through callbacks and which setters answer that a repaint is due. Interval entries go in and a
 * rebuild turns them into display notes and steps, but only once both providers are connected.
 * Playback steps are then looked up in those built steps to find the row, clock tick, stack notes
 * and per-bank voices. Trigger and held notes are kept apart from the build, so those tests use a
 * bare state without the rig.
 */
#include "panes/PianoDisplayState.h"
#include "support/PatternBuildCall.h"

#include <gtest/gtest.h>

using velmo::test::notesOf;
using velmo::test::PatternBuildCall;

namespace
{
// The piano's state fed like the window feeds it, over the real step builder: the providers return the call's
// settings and runtime state, the entries are the call's.
struct StateRig
{
    // Providers are left unconnected here so that a test can look at the state before it is able
    // to build anything.
    explicit StateRig (PatternBuildCall buildCall = PatternBuildCall::forIntervals ({4, 4, 4}))
        : call (std::move (buildCall))
    {
        call.setRangeSemitones (48);
        state.onDisplayLengthChanged = [this] (int length) { lengths.push_back (length); };
        // Row and tick events go into one list, which lets a test check their order as well as
        // their values.
        state.onPlaybackRowChanged = [this] (int row) { events.push_back ("row " + std::to_string (row)); };
        state.onActiveClockTickChanged = [this] (int tick) { events.push_back ("tick " + std::to_string (tick)); };
        state.millisecondCounter = [this] { return now; };
    }

    void connectProviders()
    {
        // Both lambdas return references into call, so a test can change settings or runtime state
        // later and the next read sees it without reconnecting.
        state.sequenceSettingsProvider = [this]() -> const SequenceSettings& { return call.settings; };
        state.patternRuntimeStateProvider = [this]() -> const PatternRuntimeState& { return call.runtimeState; };
    }

    // With the providers connected this also rebuilds, so connectProviders has to come first if
    // the test expects notes.
    void pushEntries() { state.setIntervalEntries (call.entries, call.rootPitchClass); }

    // Declared before state so that it is destroyed after it: the providers held by state refer to
    // this object.
    PatternBuildCall call;
    PianoDisplayState state;
    std::vector<int> lengths;
    std::vector<std::string> events;
    // Read through the lambda at each call, so a test sets the time simply by assigning it.
    juce::uint32 now = 1234;

    // The callbacks capture this; in a copy they would still write to the original rig's lists.
    JUCE_DECLARE_NON_COPYABLE (StateRig)
};

IntervalEntry entryOf (int semitones)
{
    IntervalEntry entry;
    entry.semitones = semitones;
    return entry;
}
} // namespace

//======================================================================================================================
// Rebuild

TEST (PianoDisplayRebuild, WithoutProvidersTheKeysStayEmptyAndNoLengthIsReported)
{
    StateRig rig;
    rig.pushEntries();
    rig.state.setIntervals ({2, 2}, 0);
    rig.state.setStepFxPlaybackData (1, {}, 4, false, 0, false, 0, nullptr, nullptr, nullptr);
    rig.state.rebuild();
    EXPECT_TRUE (rig.state.displayNotes.empty());
    EXPECT_TRUE (rig.state.steps.steps.empty());
    EXPECT_EQ (rig.state.displayLength, 0);
    EXPECT_TRUE (rig.lengths.empty());

    // Only the settings are connected now, so the rebuild still lacks the runtime state and must
    // leave the keys empty.
    rig.state.sequenceSettingsProvider = [&rig]() -> const SequenceSettings& { return rig.call.settings; };
    rig.state.rebuild();
    EXPECT_TRUE (rig.state.displayNotes.empty()) << "one provider is not enough";
}

TEST (PianoDisplayRebuild, TheFundamentalRowIsNoInterval)
{
    struct Case
    {
        std::vector<int> entries;
        std::vector<int> intervals;
    };
    // Only a zero in first place is dropped: {0, 4, 3} gives {4, 3}, {2, 4, 3} stays whole, and
    // {0, 0} loses just its first zero.
    const Case cases[] = {{{0, 4, 3}, {4, 3}}, {{2, 4, 3}, {2, 4, 3}}, {{}, {}}, {{0, 0}, {0}}};
    for (const auto& c : cases)
    {
        PianoDisplayState state;
        std::vector<IntervalEntry> entries;
        for (int s : c.entries)
            entries.push_back (entryOf (s));
        state.setIntervalEntries (entries, 0);
        EXPECT_EQ (state.intervals, c.intervals);
        // The entries keep the fundamental row that intervals leaves out, so after a leading zero
        // the two lists are offset by one.
        EXPECT_EQ (state.intervalEntries.size(), entries.size());
    }
}

TEST (PianoDisplayRebuild, StepFxDataIsStoredWithinItsLimits)
{
    PianoDisplayState state;
    const std::vector<IntervalEntry> lane{entryOf (5)};
    // Filled beforehand so that the null passed for this lane has something to empty.
    state.alternateEntries[1] = lane;
    // The negative counts -3, -1 and -7 are all raised to 0, and mode 0 to 1. Each lane pointer
    // fills the alternate list at its own position.
    state.setStepFxPlaybackData (0, {entryOf (1)}, -3, true, -1, true, -7, &lane, nullptr, &lane);
    EXPECT_EQ (state.stepFxMode, kStepFxModeFollowPattern) << "mode 0 is stored as 1";
    EXPECT_EQ (state.fullPatternStepCount, 0);
    EXPECT_EQ (state.patternFoldStepCount, 0);
    EXPECT_EQ (state.patternCutStepCount, 0);
    EXPECT_TRUE (state.userDefinedUsesDirection);
    EXPECT_TRUE (state.noDirectionSteps);
    EXPECT_EQ (state.alternateEntries[0].size(), 1u);
    EXPECT_TRUE (state.alternateEntries[1].empty()) << "a lane passed as null empties it";
    EXPECT_EQ (state.alternateEntries[2].size(), 1u);

    // Values already in range pass through unchanged, which also shows which argument lands in
    // which count: 8 full, 2 fold, 1 cut.
    state.setStepFxPlaybackData (3, {}, 8, false, 2, false, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ (state.stepFxMode, 3);
    EXPECT_EQ (state.fullPatternStepCount, 8);
    EXPECT_EQ (state.patternFoldStepCount, 2);
    EXPECT_EQ (state.patternCutStepCount, 1);
}

TEST (PianoDisplayRebuild, MajorThirdsShowTheReturnAnOctaveUpAndReportThreeSteps)
{
    StateRig rig;
    rig.connectProviders();
    rig.pushEntries();

    // Three intervals of 4 from 60 give 64, 68 and 72. The closing 72 is shown as the cycle end
    // but is not a step, hence four display notes against a length of 3.
    EXPECT_EQ (notesOf (rig.state.displayNotes), (std::vector<int>{60, 64, 68, 72}));
    ASSERT_EQ (rig.state.displayNotes.size(), 4u);
    EXPECT_TRUE (rig.state.displayNotes[3].cycleEnd);
    EXPECT_FALSE (rig.state.displayNotes[2].cycleEnd);
    EXPECT_EQ (rig.state.rootNotes, (std::set<int>{60, 72}));
    EXPECT_EQ (rig.state.displayBaseNote, 60);
    EXPECT_EQ (rig.state.displayLength, 3);
    EXPECT_EQ (notesOf (rig.state.steps.steps), (std::vector<int>{60, 64, 68}));
    // One report although rebuild() was not called yet: setting the entries did the build.
    EXPECT_EQ (rig.lengths, (std::vector<int>{3}));

    rig.state.rebuild();
    EXPECT_EQ (rig.lengths, (std::vector<int>{3, 3})) << "once per rebuild";

    rig.state.setIntervalEntries ({}, 0);
    EXPECT_TRUE (rig.state.displayNotes.empty());
    EXPECT_EQ (rig.state.displayBaseNote, -1);
    EXPECT_EQ (rig.lengths.size(), 2u) << "an empty build reports no length";
}

TEST (PianoDisplayRebuild, RandomChoicesAreTheSameOnEveryRebuild)
{
    // Twelve steps, each drawing clock bank C or D.
    auto call = PatternBuildCall::forAscendingNotes (12);
    IntervalEntry row;
    row.clockBanks[0] = -7;
    row.clockBankModes[0] = 1;
    StateRig rig (call);
    rig.connectProviders();
    // Set before the entries are pushed, so the first full build already draws its banks from this
    // row.
    rig.state.setStepFxPlaybackData (1, {row}, 1, false, 0, false, rig.call.cutStepCount, nullptr, nullptr, nullptr);
    rig.pushEntries();
    // Without this check, two empty builds would compare equal and the test would prove nothing.
    ASSERT_EQ (rig.state.steps.steps.size(), 12u);
    // A copy, not a reference, since each rebuild below writes to the same member.
    const auto first = rig.state.steps;
    for (int i = 0; i < 4; ++i)
    {
        rig.state.rebuild();
        EXPECT_EQ (rig.state.steps, first);
    }
}

//======================================================================================================================
// Step changes

namespace
{
// Three built steps; step 1 plays StepFX row 5 in clock bank 2.
void giveThreeSteps (StateRig& rig)
{
    rig.connectProviders();
    // The steps are written straight into the state instead of being built, so a rebuild after
    // this point would replace them.
    rig.state.steps.steps.resize (3);
    rig.state.steps.steps[1].stepFxRow = 5;
    rig.state.steps.steps[1].clockBank = 2;
    rig.state.steps.steps[1].stackNotes = {64, 67};
    // With one read every step gives tick 0, so a non-zero tick can only come from a bank that was
    // given more reads.
    for (auto& bank : rig.call.settings.clockBanks)
        bank.clockReadValue = 1;
    rig.call.settings.clockBanks[2].clockReadValue = 4;
}
} // namespace

TEST (PianoDisplayStepChange, ReportsTheRowThenTheClockTick)
{
    struct Case
    {
        const char* name;
        int step;
        int clockReads; // of the global bank 0; -1 keeps the rig's
        std::vector<std::string> events;
    };
    // The tick is the step modulo the bank's reads, with the reads held to 1..32. Step 13 over 4
    // reads gives 1; step 40 over 40 reads is taken modulo 32 and gives 8, where an unlimited
    // count would give 0. Step 1 uses its own bank 2, so 1 mod 4 is 1, while bank 0 would give 0.
    const Case cases[] = {
        {"a built step names its StepFX row and ticks in its own bank", 1, -1, {"row 5", "tick 1"}},
        {"a step beyond the built ones is its own row", 7, 1, {"row 7", "tick 0"}},
        {"13 steps over 4 reads", 13, 4, {"row 13", "tick 1"}},
        {"no reads count as one", 13, 0, {"row 13", "tick 0"}},
        {"one read", 13, 1, {"row 13", "tick 0"}},
        {"reads beyond 32 count as 32", 40, 40, {"row 40", "tick 8"}},
        {"stopped", -1, 4, {"row -1", "tick -1"}},
    };
    for (const auto& c : cases)
    {
        StateRig rig;
        giveThreeSteps (rig);
        // Drops whatever the setup may have reported, leaving only the events of the step change.
        rig.events.clear();
        // Zero is itself a tested read count, so a negative number has to mark "leave as is".
        if (c.clockReads >= 0)
            rig.call.settings.clockBanks[0].clockReadValue = c.clockReads;
        // The last argument is a voice's clock bank; -1 marks a step of the main sequence.
        rig.state.playbackStepChanged (60, c.step, -1);
        EXPECT_EQ (rig.events, c.events) << c.name;
        EXPECT_EQ (rig.state.playingStep, c.step) << c.name;
        EXPECT_EQ (rig.state.playingNote, 60) << c.name;
        // Only built step 1 was given stack notes; a step past the built ones, or a stop, leaves
        // the list empty.
        const std::vector<int> stack = c.step == 1 ? std::vector<int>{64, 67} : std::vector<int>{};
        EXPECT_EQ (rig.state.playingStackNotes, stack) << c.name;
    }
}

TEST (PianoDisplayStepChange, AStepWithoutABankTakesThePlayedNotesBankElseTheGlobalOne)
{
    StateRig rig;
    giveThreeSteps (rig);
    rig.call.settings.clockBanks[3].clockReadValue = 3;
    rig.call.settings.midiXposeClkBanks[0] = 3; // C plays clock bank 3
    // Note 48 has pitch class 0, so it selects the entry set above. Step 5 lies past the three
    // built steps and has no bank of its own.
    rig.call.runtimeState.lastPlayedMidiNote = 48;
    rig.events.clear();
    rig.state.playbackStepChanged (60, 5, -1);
    EXPECT_EQ (rig.events.back(), "tick 2") << "5 mod 3";

    // With no played note the lookup falls through to the global index.
    rig.call.runtimeState.lastPlayedMidiNote = -1;
    rig.call.settings.globalClkBankIdx = 9; // clamped to bank 3
    // Step 4 instead of 5 makes the expected tick 1, so a stale "tick 2" cannot pass.
    rig.state.playbackStepChanged (60, 4, -1);
    EXPECT_EQ (rig.events.back(), "tick 1") << "4 mod 3";

    rig.state.sequenceSettingsProvider = nullptr;
    rig.state.playbackStepChanged (60, 4, -1);
    EXPECT_EQ (rig.events.back(), "tick -1") << "no provider, no tick";
}

TEST (PianoDisplayStepChange, PolyphonicVoicesFollowTheirBanks)
{
    StateRig rig;
    giveThreeSteps (rig);
    rig.state.polyphonicDisplayMode = true;
    rig.now = 777;
    rig.state.playbackStepChanged (64, 1, 2);
    // A step for one bank creates all four voices; the other three hold the idle values.
    ASSERT_EQ (rig.state.polyVoices.size(), 4u);
    for (int bank = 0; bank < 4; ++bank)
    {
        const auto& voice = rig.state.polyVoices[(size_t) bank];
        EXPECT_EQ (voice.bank, bank);
        // A voice holds its bank, note, step, stack notes and start time, here 777 from the rig's
        // clock. The stack comes from built step 1.
        if (bank == 2)
            EXPECT_EQ (voice, (PianoDisplayState::PolyVoice{2, 64, 1, {64, 67}, 777}));
        else
            EXPECT_EQ (voice, (PianoDisplayState::PolyVoice{bank, -1, -1, {}, 0}));
    }

    rig.state.playbackStepChanged (62, 0, -1);
    EXPECT_EQ (rig.state.polyVoices.size(), 4u) << "a main step leaves the voices";
    // The same stop values act on one voice or on all of them, depending on whether a bank is
    // given.
    rig.state.playbackStepChanged (-1, -1, 2);
    EXPECT_EQ (rig.state.polyVoices[2], (PianoDisplayState::PolyVoice{2, -1, -1, {}, 0})) << "bank 2 stopped";
    rig.state.playbackStepChanged (-1, -1, -1);
    EXPECT_TRUE (rig.state.polyVoices.empty()) << "a main stop empties them";

    // Assigned directly rather than through the setter, so the empty list below is due to the step
    // change alone.
    rig.state.polyphonicDisplayMode = false;
    rig.state.playbackStepChanged (64, 1, 2);
    EXPECT_TRUE (rig.state.polyVoices.empty()) << "not polyphonic: no voices";
}

//======================================================================================================================
// Trigger notes and held notes

TEST (PianoDisplayTriggers, TriggerNotesAreClampedDistinctAndAtMostFour)
{
    PianoDisplayState state;
    EXPECT_TRUE (state.setTriggerNotes ({64, 64, 200, 60, 62, 65, 67}));
    // The second 64 is dropped, 200 becomes 127, and order is kept. The list is full after 62, so
    // 65 and 67 are left out.
    EXPECT_EQ (state.polyphonicTriggerNotes, (std::vector<int>{64, 127, 60, 62}));
    EXPECT_FALSE (state.setTriggerNotes ({64, 127, 60, 62})) << "the same list: no repaint";
}

TEST (PianoDisplayTriggers, TheShownTriggerIsTheIncomingNoteElseTheNewestNewOne)
{
    PianoDisplayState state;
    state.midiInputNoteOn (60);
    // Both notes are new to the list; 60 is shown only because it was the last to come in.
    state.setTriggerNotes ({60, 64});
    EXPECT_EQ (state.shownTriggerNote, 60) << "the note that just came in";

    // This state has had no incoming note, so the choice rests on comparing each list with the one
    // before.
    PianoDisplayState other;
    other.setTriggerNotes ({60});
    EXPECT_EQ (other.shownTriggerNote, 60);
    other.setTriggerNotes ({60, 64});
    EXPECT_EQ (other.shownTriggerNote, 64) << "the note that is new";
    // 60 was already in the previous list, so 64 stays shown although it is no longer a trigger.
    other.setTriggerNotes ({60});
    EXPECT_EQ (other.shownTriggerNote, 64) << "no new note keeps the shown one";
    other.setTriggerNotes ({});
    EXPECT_EQ (other.shownTriggerNote, 64) << "an empty list keeps it";
}

TEST (PianoDisplayTriggers, BankTriggersResetTheChangedVoicesAndTheHighestChangedBankIsShown)
{
    PianoDisplayState state;
    state.polyVoices.assign (4, {});
    // Every voice gets non-idle contents so that a reset can be told from a voice left alone.
    for (int bank = 0; bank < 4; ++bank)
        state.polyVoices[(size_t) bank] = {bank, 50 + bank, 3, {1}, 99};

    // Unlike the plain trigger list, an out-of-range note here becomes -1 instead of being clamped
    // to 127. Bank 2 was already -1, so only banks 0 and 3 change, and 3 is the one shown.
    EXPECT_TRUE (state.setBankTriggerNotes ({60, -1, 200, 64}));
    EXPECT_EQ (state.bankTriggerNotes, (std::array<int, 4>{60, -1, -1, 64}));
    EXPECT_EQ (state.polyVoices[0], (PianoDisplayState::PolyVoice{0, -1, -1, {}, 0}));
    EXPECT_EQ (state.polyVoices[1].note, 51) << "unchanged banks keep their voices";
    EXPECT_EQ (state.polyVoices[2].note, 52) << "200 is no note: bank 2 did not change";
    EXPECT_EQ (state.polyVoices[3], (PianoDisplayState::PolyVoice{3, -1, -1, {}, 0}));
    EXPECT_EQ (state.shownTriggerNote, 64);
    EXPECT_EQ (state.shownTriggerBank, 3);

    // -5 is stored as -1 too, so the comparison finds no difference.
    EXPECT_FALSE (state.setBankTriggerNotes ({60, -5, -1, 64})) << "the same notes: nothing";
}

TEST (PianoDisplayHeldNotes, IncomingNotesAreHeldWithinTheMidiRange)
{
    PianoDisplayState state;
    state.midiInputNoteOn (60);
    state.midiInputNoteOn (-5);
    // Note -5 was clamped to 0 and held as such.
    EXPECT_EQ (state.heldMidiInputNotes, (std::set<int>{0, 60}));
    EXPECT_EQ (state.lastIncomingMidiNote, 0);

    state.midiInputNoteOn (200);
    // Note-on and note-off clamp alike, so 200 is held and released as 127; otherwise the key
    // would stay held.
    state.midiInputNoteOff (200);
    EXPECT_EQ (state.heldMidiInputNotes, (std::set<int>{0, 60})) << "a note-off beyond the range releases 127";
    state.midiInputNoteOff (-5);
    state.midiInputNoteOff (60);
    EXPECT_TRUE (state.heldMidiInputNotes.empty());
    EXPECT_EQ (state.lastIncomingMidiNote, 127) << "a note-off leaves the last incoming note";
}

TEST (PianoDisplayHeldNotes, AllNotesOffForgetsEveryHeldAndTriggerNote)
{
    PianoDisplayState state;
    state.polyphonicDisplayMode = true;
    state.midiInputNoteOn (61);
    state.setTriggerNotes ({61});
    state.setBankTriggerNotes ({61, -1, -1, -1});
    state.voidSoundingNotes = {40};

    EXPECT_TRUE (state.allMidiInputNotesOff());
    EXPECT_TRUE (state.heldMidiInputNotes.empty());
    EXPECT_TRUE (state.polyphonicTriggerNotes.empty());
    EXPECT_TRUE (state.polyVoices.empty());
    EXPECT_TRUE (state.voidSoundingNotes.empty());
    EXPECT_EQ (state.bankTriggerNotes, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ (state.shownTriggerNote, -1);
    // The shown bank goes back to 0, while the notes use -1 for none.
    EXPECT_EQ (state.shownTriggerBank, 0);
    EXPECT_EQ (state.lastIncomingMidiNote, -1);
    EXPECT_FALSE (state.allMidiInputNotesOff()) << "nothing left: no repaint";
}

TEST (PianoDisplayHeldNotes, LeavingPolyphonicModeClearsTheTriggers)
{
    PianoDisplayState state;
    EXPECT_TRUE (state.setPolyphonicDisplayMode (true));
    state.midiInputNoteOn (62);
    state.setTriggerNotes ({62});
    state.setBankTriggerNotes ({-1, 62, -1, -1});
    // The setter answers true only when the mode changes; setting it again must not disturb the
    // triggers.
    EXPECT_FALSE (state.setPolyphonicDisplayMode (true));
    EXPECT_EQ (state.polyVoices.size(), 4u);

    EXPECT_TRUE (state.setPolyphonicDisplayMode (false));
    EXPECT_TRUE (state.polyphonicTriggerNotes.empty());
    EXPECT_EQ (state.bankTriggerNotes, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ (state.shownTriggerNote, -1);
    EXPECT_EQ (state.lastIncomingMidiNote, -1);
    EXPECT_TRUE (state.polyVoices.empty());
    // Unlike all-notes-off, leaving the mode keeps held keys, since their note-offs are still to
    // come.
    EXPECT_EQ (state.heldMidiInputNotes, (std::set<int>{62})) << "the keys are still held";
}
