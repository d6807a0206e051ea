/*
 * Pins down the value rules behind the step rows: how a pattern is cut and folded into visible
 * rows, how ratchet delays and their menu are labelled, and how a stack bank's size limits its
 * note gate. The tests pass literal inputs to free functions and compare results, so no window or
 * processor is involved and no state passes between tests. Out-of-range inputs sit beside ordinary
 * ones because clamping is part of the rules.
 */
#include "stepfx/PatternFollowRows.h"
#include "stepfx/RatchetDelay.h"
#include "stepfx/StackGateRules.h"
#include "stepfx/StepFxLabels.h"
#include "support/gui/GuiTestPrinters.h"

#include <gtest/gtest.h>

using namespace stepfx;

namespace
{
// Builds the expected text from a code point, since the note symbols used here lie above 0xFFFF
// and need the wide character type.
juce::String glyphOf (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

// Starts at MIDI note 60, a C, so index i should be labelled with number i + 1 and the pitch i
// semitones above C.
std::vector<int> chromatic (int n)
{
    std::vector<int> notes;
    for (int i = 0; i < n; ++i)
        notes.push_back (60 + i);
    return notes;
}
} // namespace

TEST (PatternFollowRows, TheCutIsCorrectedAgainstThePatternLength)
{
    struct Case
    {
        int notes, cut, source;
        EffectiveStepCount expected;
    };
    // The cut is first taken from the source length, then restated against the notes present: 16
    // notes, cut 4, source 12 keeps 12 - 4 = 8, so the cut becomes 16 - 8 = 8. With 6 notes those
    // 8 kept steps exceed the pattern, giving 6 kept and no cut. A source of 0 falls back on the
    // note count, as in 12 - 5 = 7. A negative cut keeps all 12 notes even though the source says
    // 9, and an empty pattern still reports one step.
    const Case cases[] = {
        {12, 0, 0, {12, 0, 12}},   {1, 3, 12, {1, 0, 1}},  {16, 4, 12, {8, 8, 16}},
        {6, 4, 12, {6, 0, 6}},     {12, 5, 0, {7, 5, 12}}, {12, 11, 0, {12, 0, 12}},
        {12, 20, 12, {1, 11, 12}}, {0, 0, 0, {1, 0, 0}},   {12, -4, 9, {12, 0, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (effectivePatternStepCount (c.notes, c.cut, c.source), c.expected)
            << c.notes << ", " << c.cut << ", " << c.source;
}

TEST (PatternFollowRows, FoldSnapsToADivisorOfTheKeptSteps)
{
    EXPECT_EQ (validFoldValuesForMax (12), (std::vector<int>{1, 2, 3, 4, 6, 12}));
    EXPECT_EQ (validFoldValuesForMax (0), std::vector<int>{1});
    EXPECT_EQ (validFoldValuesForMax (7), (std::vector<int>{1, 7}));

    struct Case
    {
        int kept, fold, length, index;
    };
    // A fold of 0, or one above the kept steps, means the full length. Otherwise the largest
    // divisor not above the request is used: 12 kept with fold 5 gives 4, which sits at index 3 of
    // {1, 2, 3, 4, 6, 12}. For 7 kept steps, fold 5 drops to 1 because 7 is prime.
    const Case cases[] = {{12, 0, 12, 5}, {12, 5, 4, 3}, {12, 12, 12, 5}, {12, 40, 12, 5},
                          {7, 5, 1, 0},   {8, 8, 8, 3},  {1, 3, 1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ (foldLengthFor (c.kept, c.fold), c.length) << c.kept << " fold " << c.fold;
        EXPECT_EQ (foldIndexFor (c.kept, c.length), c.index) << c.kept << " fold " << c.fold;
    }
    EXPECT_EQ (foldIndexFor (12, 5), 5) << "a length that is no divisor takes the last index";
}

TEST (PatternFollowRows, LabelsShowTheWindowThatIsPlaying)
{
    const auto twelve = chromatic (12);
    EXPECT_EQ (patternFollowLabels (twelve, 12, 12).size(), 12);
    EXPECT_EQ (patternFollowLabels (twelve, 12, 12)[0], "1. C");
    EXPECT_EQ (patternFollowLabels (twelve, 12, 12)[11], "12. B");
    EXPECT_EQ (patternFollowLabels (twelve, 8, 4), (juce::StringArray{"1. C", "2. C#", "3. D", "4. D#"}));
    EXPECT_EQ (patternFollowLabels ({}, 1, 1), juce::StringArray{"1"});
    // The list stops at 64 labels however many steps are kept.
    EXPECT_EQ (patternFollowLabels (chromatic (100), 100, 100).size(), 64);
    // A note outside the MIDI range keeps its step number and shows a question mark for the pitch.
    EXPECT_EQ (patternFollowLabels ({-3}, 1, 1), juce::StringArray{"1. ?"});

    // Fold 4 of 12, step 9 (0-based 8) playing: rows show pattern steps 9 to 12.
    juce::StringArray window;
    for (int row = 0; row < 4; ++row)
        window.add (patternFollowLabelForRow (twelve, 12, 4, 8, row));
    EXPECT_EQ (window, (juce::StringArray{"9. G#", "10. A", "11. A#", "12. B"}));
    // A negative step means nothing is playing yet, so the rows show the first window.
    EXPECT_EQ (patternFollowLabelForRow (twelve, 12, 4, -1, 0), "1. C");
    // Step 9 wraps to 9 - 8 = 1, which lies in the window starting at 0, so row 1 shows pattern
    // step 2.
    EXPECT_EQ (patternFollowLabelForRow (twelve, 8, 4, 9, 1), "2. C#") << "the step wraps within the kept steps";
    EXPECT_EQ (patternFollowLabelForRow (twelve, 12, 4, 8, 4), "") << "beyond the window";
    EXPECT_EQ (patternFollowLabelForRow (twelve, 12, 4, 8, -1), "");
    EXPECT_EQ (patternFollowLabelForRow ({}, 12, 4, 8, 0), "");
}

TEST (RatchetDelay, LabelsOfTheDelayAndItsNoteValues)
{
    // The unit changes from milliseconds to seconds at exactly 1000, and values are clamped to 0
    // to 5000 before being formatted.
    const std::pair<int, const char*> delays[] = {{999, "999ms"},  {1000, "1.00s"}, {1500, "1.50s"},
                                                  {5000, "5.00s"}, {-3, "0ms"},     {9000, "5.00s"}};
    for (const auto& [ms, text] : delays)
        EXPECT_EQ (ratDelayLabel (ms), juce::String (text)) << ms;

    EXPECT_EQ (ratchetDelaySyncMenuLabel (0), "Free (milliseconds)");
    EXPECT_EQ (ratchetDelaySyncMenuLabel (-2), "Free (milliseconds)");
    // Values 9 to 16 are the triplets of 1 to 8, so 12 is the triplet of 4. The 20 below is
    // clamped to 16 first, which makes it the triplet of 8, the double whole note.
    EXPECT_EQ (ratchetDelaySyncMenuLabel (12), glyphOf (0x1D160) + "  Eighth note triplet");
    EXPECT_EQ (ratchetDelaySyncMenuLabel (4), glyphOf (0x1D160) + "  Eighth note");
    EXPECT_EQ (ratchetDelaySyncMenuLabel (20), glyphOf (0x1D15C) + "  Double whole note triplet");
    EXPECT_EQ (ratchetDelaySyncMenuLabel (1), glyphOf (0x1D15D) + "  Whole note");

    // Ratchet type 5 shows the plain delay text while its sync value is 0. With a sync value it
    // shows the note symbol instead, followed by a 3 for a triplet.
    EXPECT_EQ (ratchetTypeLabel (5, 0), "del");
    EXPECT_EQ (ratchetTypeLabel (5, 4), glyphOf (0x1D160));
    EXPECT_EQ (ratchetTypeLabel (5, 12), glyphOf (0x1D160) + "3");
}

TEST (RatchetDelay, TheMenuListsShortestFirstEachWithItsTripletAndMapsItsResults)
{
    const auto menu = ratchetDelaySyncMenu (12);
    std::vector<int> ids;
    // Separators are recorded as -1 so that their position is checked too, whatever id they hold.
    for (const auto& item : menu)
        ids.push_back (item.kind == MenuItemSpec::separator ? -1 : item.id);
    // Ids are 100 plus the sync value, with each triplet 8 above its plain note. The order follows
    // note length rather than number, which is why 108, the double whole note, comes after 101,
    // the whole note.
    EXPECT_EQ (
        ids, (std::vector<int>{1, -1, 107, 115, 106, 114, 105, 113, 104, 112, 103, 111, 102, 110, 101, 109, 108, 116}));
    for (const auto& item : menu)
        EXPECT_EQ (item.ticked, item.id == 112) << item.id;
    EXPECT_TRUE (ratchetDelaySyncMenu (0)[0].ticked);
    EXPECT_TRUE (ratchetDelaySyncMenu (-4)[0].ticked);
    EXPECT_TRUE (ratchetDelaySyncMenu (30).back().ticked) << "stored values are clamped to 16";

    // Reverses the id scheme: 1 is the free setting and 112 gives sync 12, while 120 is clamped to
    // 16. Results that name no entry, including the 0 JUCE returns for a dismissed menu, give no
    // value, so they can't be mistaken for choosing sync 0.
    const std::pair<int, std::optional<int>> results[] = {
        {1, 0}, {112, 12}, {116, 16}, {120, 16}, {0, std::nullopt}, {-1, std::nullopt}, {50, std::nullopt}};
    for (const auto& [result, sync] : results)
        EXPECT_EQ (ratchetDelaySyncForMenuResult (result), sync) << result;
}

TEST (StackGateRules, BankSizesBoundTheGate)
{
    EXPECT_EQ (stackGateMaxForBank (-1, {}), 0);
    EXPECT_EQ (stackGateMaxForBank (3, {}), 8);
    // Starts at a value the lookup is never asked for here, so the later check also proves that
    // the callback ran.
    int asked = -1;
    EXPECT_EQ (stackGateMaxForBank (14,
                                    [&] (int bank)
                                    {
                                        asked = bank;
                                        return 11;
                                    }),
               8);
    EXPECT_EQ (asked, 11) << "banks above 11 ask for bank 11";
    // A negative size from the lookup is raised to 0, just as the 11 above was lowered to 8.
    EXPECT_EQ (stackGateMaxForBank (2, [] (int) { return -3; }), 0);

    // The stored value is one higher than the bank index, leaving 0 for no bank: 12 selects bank
    // 11, and 13 is held at that last bank.
    const std::pair<int, int> banks[] = {{0, -1}, {1, 0}, {12, 11}, {13, 11}, {-2, -1}};
    for (const auto& [value, bank] : banks)
        EXPECT_EQ (selectedStackBankForGateValue (value), bank) << value;

    EXPECT_EQ (stackGateKnobState (-1, 5, 3, false), (StackGateKnobState{false, 0.34f, 2, 0, 0}));
    // A gate of -1 means no override, so the knob shows the full bank size of 5.
    EXPECT_EQ (stackGateKnobState (2, 5, -1, false), (StackGateKnobState{true, 1.0f, 0, 5, 5}));
    // An override above the bank size is lowered to it, here from 6 to 4.
    EXPECT_EQ (stackGateKnobState (2, 4, 6, false).value, 4);
    EXPECT_EQ (stackGateKnobState (2, 5, 2, false).value, 2);
    EXPECT_EQ (stackGateKnobState (2, 5, 2, true).value, 5) << "a new bank starts with all its notes";
    EXPECT_EQ (stackGateKnobState (2, 12, -1, false).maximum, 8);
}

TEST (StackGateRules, SnappingWritesMatchingEntriesAndSnapshotsOfTheShownRows)
{
    // Four entries, of which the first call covers three. Bank 2 is placed in both fields that can
    // name a bank, on the entries themselves and inside snapshots, so each place is tested
    // separately.
    std::vector<IntervalEntry> entries (4);
    entries[0].stackBankA = 2;
    entries[1].stackBanks[0] = 2;
    entries[2].stackBankA = 5;
    entries[2].altSnapsInited = true;
    entries[2].altSnapshots[1].stackBankA = 2;
    entries[2].altSnapshots[3].stackBanks[0] = 2;
    entries[3].stackBankA = 2; // beyond the rows shown

    EXPECT_TRUE (snapStackGateOverridesForBankInEntries (entries, 2, 5, 3));
    EXPECT_EQ (entries[0].stackNoteGateOverride, 5);
    EXPECT_EQ (entries[1].stackNoteGateOverride, 5);
    // The entry's own bank is 5, so its gate stays unset even though two of its snapshots match
    // and are written.
    EXPECT_EQ (entries[2].stackNoteGateOverride, -1);
    EXPECT_EQ (entries[2].altSnapshots[1].stackNoteGateOverride, 5);
    EXPECT_EQ (entries[2].altSnapshots[3].stackNoteGateOverride, 5);
    EXPECT_EQ (entries[2].altSnapshots[0].stackNoteGateOverride, -1);
    EXPECT_EQ (entries[3].stackNoteGateOverride, -1);

    // The gate written by the first call is cleared here, otherwise the old 5 would hide whether
    // the last call skipped the snapshots.
    entries[2].altSnapsInited = false;
    entries[2].altSnapshots[1].stackNoteGateOverride = -1;
    // No entry uses bank 9, so nothing is written and the result is false.
    EXPECT_FALSE (snapStackGateOverridesForBankInEntries (entries, 9, 3, 4));
    EXPECT_TRUE (snapStackGateOverridesForBankInEntries (entries, 2, 12, 4));
    EXPECT_EQ (entries[3].stackNoteGateOverride, 8) << "sizes are clamped to 8";
    EXPECT_EQ (entries[2].altSnapshots[1].stackNoteGateOverride, -1) << "uninitialised snapshots are left alone";
}
