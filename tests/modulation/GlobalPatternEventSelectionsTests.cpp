/*
 * Plays notes into a source pattern and checks which choice each event row holds afterwards. Every
 * note writes a pitch and raises a serial for its block; a refresh then compares serials, draws
 * where a row's note matches and keeps, drops or blocks choices according to persistence.
 * Single-choice rows store the chosen value, and rows that pick several steps store a bit mask
 * instead. Round-robin positions, last serials and expiry serials live in the shared state between
 * refreshes, so the refresh has to follow each note.
 */
#include "modulation/GlobalPatternEventSelections.h"
#include "support/MatrixRowMaker.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

// Event rows draw their choices on their source pattern's notes and keep them as their persistence says.

namespace
{
using velmo::test::makeRow;

constexpr int kSourceBlock = 2;
constexpr int kOctShift = 15;
constexpr int kAlternateKnob = 19;
constexpr int kFixed = 0;
constexpr int kRoundRobin = 2;
constexpr int kSticky = -1;
constexpr int kSoft = 0;
constexpr std::int32_t kNone = GlobalPatternEventState::kNoResolvedChoice;

// Builds a row that listens to the source block and is aimed at block 77. Choices without a given
// probability get 100, so a draw fails only where a test asks for it.
ModMatrixRow eventRow (int detail, std::vector<int> choices, int behaviour, int persistence,
                       std::vector<int> probabilities = {})
{
    auto row = makeRow (10000 + kSourceBlock, detail, 0, kOctShift, 0, 0);
    for (size_t c = 0; c < choices.size(); ++c)
    {
        row.eventChoices[c] = choices[c];
        row.eventChoiceProbabilities[c] = c < probabilities.size() ? probabilities[c] : 100;
    }
    row.eventChoiceCount = (int) choices.size();
    row.eventBehaviorId = behaviour;
    row.eventPersistence = persistence;
    row.targetTypeId = 1;
    row.targetBlockId = 77;
    return row;
}

// The source pattern's notes as the note callbacks publish them, refreshed after each note like the message thread.
struct Selections
{
    std::array<ModMatrixRow, 64> rows{};
    GlobalPatternEventState state;
    std::array<float, 64> notes{};
    std::array<std::uint32_t, 64> serials{};
    juce::Random random{11};

    // The serial rises even when the same pitch is repeated, which is how a repeated note still
    // counts as a new event. Note 0 is stored as 0.0, the same value as no note at all.
    void play (int note, int block = kSourceBlock)
    {
        notes[(size_t) block] = (float) note / 127.0f;
        ++serials[(size_t) block];
        refresh();
    }
    // Can also be called without a new note, to let a change to the rows themselves take effect.
    void refresh() { refreshGlobalPatternEventSelections (state, rows, {notes, serials}, random); }
    std::int32_t choice (int row = 0) const { return state.globalPatternEventResolvedChoices[(size_t) row]; }

    // The choice row 0 holds after each of the notes.
    std::vector<std::int32_t> choicesAfter (const std::vector<int>& notesPlayed)
    {
        std::vector<std::int32_t> seen;
        for (const int note : notesPlayed)
        {
            play (note);
            seen.push_back (choice());
        }
        return seen;
    }
};

TEST (GlobalPatternEventSelections, PersistenceDecidesHowLongAChoiceHolds)
{
    struct Case
    {
        const char* what;
        ModMatrixRow row;
        std::vector<int> notes;
        std::vector<std::int32_t> expected;
    };
    // Traces for a persistence of 2: the first note draws 10, notes two and three are held, and
    // the fourth draws 20. With detail 1060 the hold ends on the fourth note as well, but 61 does
    // not match, so the row has no choice until 60 comes again. A failed round-robin draw still
    // uses up its turn, which is why the Soft row is back at 10 on the third note. Detail 2000
    // matches notes 0, 12, 24 and so on; note 73 does not match and leaves the 10 from note 72 in
    // place.
    const std::vector<Case> cases{
        {"a counted row draws, holds through two notes and draws on the third after",
         eventRow (1, {10, 20, 30}, kRoundRobin, 2),
         {60, 61, 62, 63, 64, 65, 66},
         {10, 10, 10, 20, 20, 20, 30}},
        {"non-matching notes count toward the expiry; a draw needs a matching note",
         eventRow (1060, {10, 20, 30}, kRoundRobin, 2),
         {60, 61, 62, 61, 60},
         {10, 10, 10, kNone, 20}},
        {"a Soft Round Robin row takes its choices in turn",
         eventRow (1, {10, 20, 30}, kRoundRobin, kSoft),
         {60, 61, 62, 63},
         {10, 20, 30, 10}},
        {"a Sticky row keeps its choice when a draw fails",
         eventRow (1, {10, 20}, kRoundRobin, kSticky, {100, 0}),
         {60, 61, 62, 63},
         {10, 10, 10, 10}},
        {"a Soft row has none when a draw fails",
         eventRow (1, {10, 20}, kRoundRobin, kSoft, {100, 0}),
         {60, 61, 62, 63},
         {10, kNone, 10, kNone}},
        {"a pitch-class row reacts only to its pitch class; note 0 is no note",
         eventRow (2000, {10, 20, 30}, kRoundRobin, kSoft),
         {0, 61, 72, 73, 48},
         {kNone, kNone, 10, 10, 20}},
        {"Toggle picks by the amount",
         []
         {
             auto row = eventRow (1, {10, 20, 30}, 3, kSoft);
             // The amount counts choices from 1, so 2 selects the second one, 20.
             row.amount = 2;
             return row;
         }(),
         {60},
         {20}},
    };
    for (const auto& c : cases)
    {
        // A new object per case restarts serials, positions and the random sequence, so no case
        // depends on the ones before it.
        Selections selections;
        selections.rows[0] = c.row;
        EXPECT_EQ (selections.choicesAfter (c.notes), c.expected) << c.what;
    }
}

TEST (GlobalPatternEventSelections, ACountedRowHoldsItsTargetAgainstTheOtherRows)
{
    Selections selections;
    // Row 0 holds through three further notes, and meanwhile blocks row 1, which has the same
    // destination and target block. Row 2 differs in its target block alone.
    selections.rows[0] = eventRow (1, {5}, kFixed, 3);
    selections.rows[1] = eventRow (1, {9}, kFixed, kSoft);
    auto elsewhere = eventRow (1, {9}, kFixed, kSoft);
    elsewhere.targetBlockId = 78;
    selections.rows[2] = elsewhere;

    // Four notes: the one that draws and the three that are held.
    for (int note = 60; note < 64; ++note)
    {
        selections.play (note);
        EXPECT_EQ (selections.choice (0), 5);
        EXPECT_EQ (selections.choice (1), kNone) << "blocked on note " << note;
        EXPECT_EQ (selections.choice (2), 9) << "another target draws freely";
        EXPECT_EQ (selections.state.globalPatternEventLastSerials[1], selections.serials[kSourceBlock])
            << "the blocked row still takes note of the event";
    }
    // The hold ends on this note. Row 0 comes first and draws again at once, which starts a new
    // hold.
    selections.play (64);
    EXPECT_EQ (selections.choice (0), 5) << "expired and drew again";

    // A Soft row that drew first loses its choice to the counted row's draw on the same note.
    Selections later;
    later.rows[0] = eventRow (1, {9}, kFixed, kSoft);
    later.rows[1] = eventRow (1, {5}, kFixed, 3);
    // Rows are handled in order, so row 0 has already drawn 9 when row 1 draws 5. Row 1 then has
    // to clear the earlier choice, or both would act on the same target.
    later.play (60);
    EXPECT_EQ (later.choice (0), kNone);
    EXPECT_EQ (later.choice (1), 5);
}

TEST (GlobalPatternEventSelections, AnAlternateRowDrawsEachStepOnItsOwn)
{
    Selections selections;
    // A Soft row draws on each note, so 400 notes give 400 independent masks. With a chance of 50
    // for each of the four steps, a step should come up about 200 times.
    auto row = eventRow (1, {1, 2, 3, 4}, kFixed, kSoft, {50, 50, 50, 50});
    row.destinationId = kAlternateKnob;
    selections.rows[0] = row;

    std::array<int, 4> chosen{};
    int empty = 0;
    constexpr int kNotes = 400;
    for (int n = 0; n < kNotes; ++n)
    {
        selections.play (60 + n % 12);
        const auto& mask = selections.state.globalPatternEventChoiceMasks[0];
        // This kind of row answers through its mask, so its single choice has to stay empty even
        // when steps were drawn.
        EXPECT_EQ (selections.choice(), kNone);
        // Bit 4 is the first position past the four choices.
        EXPECT_FALSE (mask.test (4));
        for (size_t c = 0; c < chosen.size(); ++c)
            chosen[c] += mask.test (c) ? 1 : 0;
        empty += mask.none() ? 1 : 0;
        EXPECT_EQ (selections.state.hasSelection (0), mask.any());
    }
    for (const int count : chosen)
    {
        // The limits are 160 and 240. The standard deviation is 10, so they lie four deviations
        // from the mean of 200, and the fixed seed gives the same counts on every run.
        EXPECT_GT (count, kNotes * 4 / 10);
        EXPECT_LT (count, kNotes * 6 / 10);
    }
    // Four failures in a row have a chance of 1 in 16, which makes about 25 of the 400 notes.
    EXPECT_GT (empty, 5) << "about one note in sixteen draws none";
    EXPECT_LT (empty, 50);
}

TEST (GlobalPatternEventSelections, OnlyRowsWithChoicesOnAPatternsNotesAreEventRows)
{
    // The rows below each change one thing that makes this row an event row, except for the
    // alternate rows, where the target type decides.
    auto plain = eventRow (1, {3}, kFixed, kSoft);
    auto controller = plain;
    controller.sourceId = 8;
    auto noChoices = plain;
    noChoices.eventChoiceCount = 0;
    auto valueDetail = plain;
    valueDetail.sourceDetailId = 3;
    auto toPatternInput = plain;
    toPatternInput.destinationId = 30001;
    auto alternateForAll = plain;
    alternateForAll.destinationId = kAlternateKnob;
    alternateForAll.targetTypeId = 0;
    auto alternateForOne = plain;
    alternateForOne.destinationId = kAlternateKnob;

    EXPECT_EQ (globalEventRowKind (plain), GlobalEventRowKind::singleChoice);
    EXPECT_EQ (globalEventRowKind (alternateForOne), GlobalEventRowKind::multiChoice);
    for (const auto& row : {controller, noChoices, valueDetail, toPatternInput, alternateForAll})
        EXPECT_EQ (globalEventRowKind (row), GlobalEventRowKind::none);

    // A row that stops being an event row forgets everything.
    Selections selections;
    selections.rows[0] = eventRow (1, {10, 20}, kRoundRobin, 4);
    selections.play (60);
    ASSERT_EQ (selections.choice(), 10);
    selections.rows[0].eventChoiceCount = 0;
    // No note is played here. The serials are unchanged, so the clearing has to come from the
    // row's new kind and not from a new event.
    selections.refresh();
    EXPECT_EQ (selections.choice(), kNone);
    EXPECT_EQ (selections.state.globalPatternEventLastSerials[0], 0u);
    // If the position survived, a row set up again in this slot would start with 20 instead of its
    // first choice.
    EXPECT_EQ (selections.state.globalPatternEventRoundRobinPositions[0], 0);
    EXPECT_EQ (selections.state.globalPatternEventExpirySerials[0], 0u);
}

TEST (GlobalPatternEventSelections, SerialsThatWrapStillCountTheNotes)
{
    Selections selections;
    selections.rows[0] = eventRow (1, {10, 20, 30}, kRoundRobin, 2);
    // play raises the serial before refreshing, so the notes get 0xfffffffe, 0xffffffff, 0, 1 and
    // 2. The draw on the first is held across the wrap and the next one falls on serial 1. A plain
    // less-than comparison would take the small serials after the wrap for older ones.
    selections.serials[kSourceBlock] = 0xfffffffdu; // the count has run for a long time
    EXPECT_EQ (selections.choicesAfter ({60, 61, 62, 63, 64}), (std::vector<std::int32_t>{10, 10, 10, 20, 20}));
}

TEST (GlobalPatternEventSelections, HostileRowsOnlyEverChooseTheirOwnChoices)
{
    juce::Random random (3);
    for (int round = 0; round < 300; ++round)
    {
        Selections selections;
        for (auto& row : selections.rows)
        {
            // One row in eight gets an extreme source id. The others run from 10000 to 10069, so a
            // few lie past the 64 blocks and must not be used as an index.
            row.sourceId = random.nextInt (8) == 0 ? std::array{INT_MIN, INT_MAX, -10000}[(size_t) random.nextInt (3)]
                                                   : 10000 + random.nextInt (70);
            row.sourceDetailId = std::array{1, 1060, 2000, 2005, 5, 999}[(size_t) random.nextInt (6)];
            row.destinationId = std::array{kOctShift, kAlternateKnob, 4, 50001, 30000}[(size_t) random.nextInt (5)];
            row.targetTypeId = random.nextInt (5) - 1;
            row.targetBlockId = (std::uint64_t) random.nextInt (3);
            row.targetZoneBlockCount = random.nextInt (7) - 1;
            // Half the counts are 0 to 4, so real draws do happen; the rest can be any int,
            // negative or far longer than the array.
            row.eventChoiceCount = random.nextBool() ? random.nextInt (5) : random.nextInt();
            row.eventBehaviorId = random.nextInt();
            row.eventPersistence = random.nextBool() ? random.nextInt (20) - 2 : random.nextInt();
            row.amount = random.nextInt();
            for (int c = 0; c < 8; ++c)
            {
                // Each position holds a different value within its row, so a choice read from
                // beyond the row's count cannot pass for a valid one.
                row.eventChoices[(size_t) c] = 1000 * round + c;
                row.eventChoiceProbabilities[(size_t) c] = random.nextInt (140) - 20;
            }
            for (size_t c = 8; c < row.eventChoices.size(); ++c)
                row.eventChoices[c] = 1000 * round + (int) c;
        }
        for (int note = 0; note < 40; ++note)
        {
            const int block = random.nextInt (64);
            // Sometimes the serial jumps to an arbitrary value, forwards or backwards, so expiry
            // has to cope with gaps that single notes never produce.
            if (random.nextInt (10) == 0)
                selections.serials[(size_t) block] = (std::uint32_t) random.nextInt();
            selections.play (random.nextInt (128), block);
            for (int r = 0; r < 64; ++r)
            {
                const auto choice = selections.choice (r);
                const auto& row = selections.rows[(size_t) r];
                if (choice != kNone)
                {
                    // The count is limited before it is added to begin(), since an iterator past
                    // the end of the array would be undefined behaviour in the test itself.
                    const int count = std::clamp ((int) row.eventChoiceCount, 1, ModMatrixRow::kMaxEventChoices);
                    EXPECT_TRUE (std::find (row.eventChoices.begin(), row.eventChoices.begin() + count, choice) !=
                                 row.eventChoices.begin() + count);
                }
                const auto& mask = selections.state.globalPatternEventChoiceMasks[(size_t) r];
                // For a count of zero or less this walks the whole mask, which then must be empty.
                for (int c = std::clamp ((int) row.eventChoiceCount, 0, 1024); c < 1024; ++c)
                    ASSERT_FALSE (mask.test ((size_t) c));
            }
        }
    }
}
} // namespace
