/*
 * Checks the rules that keep a stored modulation row and the page's picture of it, its face, in
 * agreement. A sync carries rows to faces and repairs bad stored values on the way. A simulated
 * user choice goes the other way: it is written to the face, an apply function works out its
 * consequences, and capture rounds and clamps the result into the row. The fixture owns the
 * pattern, the faces and the context they share, and tests that simulate choices sync first so the
 * faces start from the rows. The last test calls the row editing helpers on bare rows, without any
 * face.
 */
#include "matrix/PatternMatrixRules.h"
#include "modulation/ModulationRangeRegistry.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace patternmatrix;

namespace
{
// One pattern's rows and their faces, driven as the page's handlers drive them.
struct Rules
{
    explicit Rules (int steps = 8)
    {
        // The context points at this object's own pattern, so a copied Rules would still refer to
        // the pattern of the one it was copied from. Build a new one per case instead.
        context.pattern = &pattern;
        context.rowCount = steps;
        context.fullStepCount = steps;
        // The entries must exist before setAlternates runs, because it indexes them directly by
        // step.
        for (auto& bank : pattern.banks)
            bank.patternEntries.resize ((size_t) steps);
    }

    ModMatrixRow& row (int r) { return pattern.patternMatrix[(size_t) r]; }
    PatternMatrixRowFace& face (int r) { return faces[(size_t) r]; }

    // Goes from row to face, but is not read-only for the row: ranges, choice lists and retired
    // destinations are corrected in the stored pattern too. When the two disagree, the row's
    // values win over what the face showed before.
    void sync()
    {
        for (int r = 0; r < kRowCount; ++r)
            syncRow (face (r), row (r), context, r);
    }
    // The order matters: the face takes the new source first, applySourceChoice then adjusts face
    // and row to it, and capture stores the result. Capturing before the apply step would store
    // the new source alongside details that belong to the old one.
    void chooseSource (int r, int source)
    {
        face (r).sourceId = source;
        applySourceChoice (face (r), &row (r), context);
        capture (face (r), row (r), context);
    }
    void chooseDestination (int r, int destination)
    {
        face (r).destinationId = destination;
        applyDestinationChoice (face (r), &row (r), context);
        capture (face (r), row (r), context);
    }
    // Unlike the source and destination choices, this captures first, so the row already holds the
    // new target when the apply step looks at it. A second capture is needed only when that step
    // reports true. Item ids are one above the stored target: item 3 is stored as 2.
    void chooseBankTarget (int r, int itemId)
    {
        face (r).bankTargetId = itemId;
        capture (face (r), row (r), context);
        if (applyBankTargetChoice (face (r), row (r), context))
            capture (face (r), row (r), context);
    }
    void turnAmount (int r, double value)
    {
        face (r).amount = value;
        capture (face (r), row (r), context);
    }
    // A step of bank 0..3 with its alternate lanes and how it picks one.
    void setAlternates (int bank, int step, int mask, int mode = 0)
    {
        auto& entry = pattern.banks[(size_t) bank].patternEntries.write()[(size_t) step];
        entry.alternateActiveMask = mask;
        entry.alternatePlaybackMode = mode;
    }
    // Only the first eventChoiceCount slots are live. The count must not exceed the array, so use
    // this on rows whose list was written or synced by the rules.
    std::vector<int> choices (int r)
    {
        const auto& stored = row (r);
        return {stored.eventChoices.begin(), stored.eventChoices.begin() + stored.eventChoiceCount};
    }
    std::vector<int> ids (const std::vector<ComboItem>& items)
    {
        std::vector<int> result;
        for (const auto& item : items)
            result.push_back (item.id);
        return result;
    }

    StepFxPattern pattern;
    PatternMatrixContext context;
    std::array<PatternMatrixRowFace, kRowCount> faces;
};

// The full list of semitone shifts, -24 to 24 with both ends, which is 24 + 1 + 24 = 49 values.
std::vector<int> allShifts()
{
    std::vector<int> shifts (49);
    std::iota (shifts.begin(), shifts.end(), -24);
    return shifts;
}
} // namespace

// The expected unit limits are half the number of values the destination has: 1..8 has eight
// values and gives 4, 0..1 has two and gives 1, and offsets over 12 steps give 6. Velocity and
// lane amounts use percent, and a controller source keeps a plain -100..100 even on the ratchet
// count.
TEST (PatternMatrixRules, RoundRobinAndPendulumStepInTheDestinationsUnitsOrInPercent)
{
    struct Case
    {
        int source, destination, steps;
        int low, high;
        AmountLabel label;
        int shownValue;
        const char* text;
    };
    const Case cases[] = {
        {kSourceRoundRobin, 7, 8, -4, 4, AmountLabel::signedUnits, 4, "+4"},    // ratchet count 1..8
        {kSourceRoundRobin, 18, 8, -1, 1, AmountLabel::signedUnits, 1, "+1"},   // step reset 0..1
        {kSourceRoundRobin, 4, 8, -100, 100, AmountLabel::percent, 25, "+25%"}, // velocity
        {kSourcePendulum, kDestinationOffset, 12, -6, 6, AmountLabel::signedUnits, -6, "-6"},
        {kSourcePendulum, 40001, 8, -100, 100, AmountLabel::percent, -25, "-25%"},
        {kSourceMidiCc, 7, 8, -100, 100, AmountLabel::plain, 25, "25"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " on " + juce::String (c.destination));
        Rules rules (c.steps);
        // Lane amount ids are 40000 plus the zero-based row, so the 40001 case aims at this row. A
        // row without a source is not offered as a target, so the source has to be set before the
        // destination is chosen.
        rules.row (1).sourceId = 5; // gives row 0 a lane amount to aim at
        rules.sync();
        rules.chooseSource (0, c.source);
        rules.chooseDestination (0, c.destination);
        const auto& face = rules.face (0);
        EXPECT_EQ (face.amountLow, c.low);
        EXPECT_EQ (face.amountHigh, c.high);
        EXPECT_EQ (face.amountLabel, c.label);
        EXPECT_TRUE (face.amountActive);
        EXPECT_EQ (amountText (face.amountLabel, c.shownValue), c.text);
        // Zero is shown as a dash under all three labels used here, not as "0", "+0" or "0%".
        EXPECT_EQ (amountText (face.amountLabel, 0), "-");
    }
    // The offsets reach as far as the pattern has notes.
    Rules twelve (12);
    twelve.sync();
    twelve.chooseDestination (0, kDestinationOffset);
    EXPECT_EQ (twelve.face (0).rangeLow, 1);
    EXPECT_EQ (twelve.face (0).rangeHigh, 12);
    EXPECT_EQ (twelve.row (0).rangeMax, 12);
}

TEST (PatternMatrixRules, ARangeResetsOnANewDestinationAndIsClampedOnSync)
{
    Rules rules;
    rules.sync();
    rules.chooseDestination (0, 4);
    // These values show that choosing a destination resets the range rather than clamping it:
    // 20..90 clamped into 1..8 would collapse to 8..8, but the full 1..8 is expected.
    rules.face (0).rangeMin = 20;
    rules.face (0).rangeMax = 90;
    capture (rules.face (0), rules.row (0), rules.context);
    rules.chooseDestination (0, 7);
    EXPECT_EQ (std::make_pair (rules.row (0).rangeMin, rules.row (0).rangeMax), std::make_pair (1, 8));
    EXPECT_EQ (std::make_pair (rules.face (0).rangeLow, rules.face (0).rangeHigh), std::make_pair (1, 8));
    EXPECT_EQ (rules.face (0).rangeLabelDestination, 7);

    rules.row (1).destinationId = 4;
    rules.row (1).rangeMin = 0;
    rules.row (1).rangeMax = 200;
    rules.row (2).destinationId = 4;
    rules.row (2).rangeMin = 90;
    rules.row (2).rangeMax = 30; // a maximum below the minimum is raised to it
    rules.sync();
    EXPECT_EQ (std::make_pair (rules.row (1).rangeMin, rules.row (1).rangeMax), std::make_pair (0, 127));
    EXPECT_EQ (std::make_pair (rules.row (2).rangeMin, rules.row (2).rangeMax), std::make_pair (90, 90));
    // The face must show the repaired maximum, not the 200 that was stored.
    EXPECT_EQ (rules.face (1).rangeMax, 127.0);
}

TEST (PatternMatrixRules, OctShiftRowsCarrySemitoneChoices)
{
    Rules rules;
    rules.sync();
    // Moves the amount off 100 first, so that the 100 expected below can only come from choosing
    // the destination.
    rules.turnAmount (0, 30);
    rules.chooseDestination (0, kDestinationOctShift);
    EXPECT_EQ (rules.choices (0), allShifts());
    EXPECT_EQ (rules.row (0).amount, 100);
    // The range of a shift row is pinned to the full -24..24. What the row may pick is held by its
    // choice list alone.
    EXPECT_EQ (std::make_pair (rules.row (0).rangeMin, rules.row (0).rangeMax), std::make_pair (-24, 24));
    EXPECT_EQ (rules.face (0).amount, 100.0);

    struct Stored
    {
        std::vector<int> choices;
        int rangeMin, rangeMax;
        std::vector<int> expected;
    };
    // With an empty list the stored range is read as octaves and turned into multiples of 12. For
    // 5..-9 the ends are swapped to -9..5, cut to -2..2 and become -24, -12, 0, 12, 24. A list
    // that has choices is filtered, sorted and given a 0 if it lacks one.
    const Stored stored[] = {
        {{}, -1, 1, {-12, 0, 12}},             // an octave range from before semitone choices
        {{}, 0, 0, {0}},                       //
        {{}, 5, -9, {-24, -12, 0, 12, 24}},    // reversed and beyond two octaves
        {{7, -5}, -24, 24, {-5, 0, 7}},        // 0 stays reachable
        {{7, 40, 7, -30, 0}, -24, 24, {0, 7}}, // out-of-range and repeated shifts go
    };
    for (const auto& s : stored)
    {
        Rules again;
        auto& row = again.row (3);
        row.destinationId = kDestinationOctShift;
        // A value other than 100 separates loading from choosing: picking this destination sets
        // the amount to 100, while syncing a stored row must leave it alone.
        row.amount = 60;
        row.rangeMin = s.rangeMin;
        row.rangeMax = s.rangeMax;
        matrixedits::writeChoiceList (row, s.choices);
        again.sync();
        EXPECT_EQ (again.choices (3), s.expected);
        EXPECT_EQ (row.amount, 60) << "a stored shift row keeps its amount";
        EXPECT_EQ (std::make_pair (row.rangeMin, row.rangeMax), std::make_pair (-24, 24));
    }
}

// A step is eligible when its mode is 0 and its mask is valid and reaches past lane 1. The row's
// choices are those steps, and its amount is the highest lane it may reach, so both depend on the
// targeted bank. Bank 0 in the queries means all banks.
TEST (PatternMatrixRules, AlternateKnobRowsChooseTheEligibleStepsOfTheTargetedBanks)
{
    Rules rules;
    rules.setAlternates (0, 1, 0b0011);    // A: step 2 reaches lane 2
    rules.setAlternates (0, 4, 0b0111);    // A: step 5 lane 3
    rules.setAlternates (1, 2, 0b1001);    // B: step 3 lane 4
    rules.setAlternates (1, 4, 0b0011);    // B: step 5 again, listed once
    rules.setAlternates (0, 6, 0b1111, 1); // Random: never eligible
    rules.setAlternates (2, 6, 0b1111, 2); // Round Robin: never eligible
    rules.setAlternates (3, 3, 0b0001);    // only lane 1: never eligible
    // As a bit pattern -3 has the bits of lanes 3 and 4 set, so testing bits alone would accept
    // it. The mask has to be rejected as a whole.
    rules.setAlternates (3, 7, -3);        // a broken mask: never eligible
    EXPECT_EQ (eligibleAlternateSteps (&rules.pattern, 0, 8), (std::vector<int>{2, 3, 5}));
    // Lane 4 comes from step 3 of B alone; the fuller masks in the other modes do not count.
    EXPECT_EQ (highestAlternate (&rules.pattern, 0, 8), 4);
    EXPECT_EQ (eligibleAlternateSteps (&rules.pattern, 0, 4), (std::vector<int>{2, 3})) << "only the page's rows";
    EXPECT_EQ (eligibleAlternateSteps (nullptr, 0, 8), std::vector<int>{});
    // With nothing to choose from the answer is 1, not 0, which keeps the amount's limits at a
    // valid 1..1.
    EXPECT_EQ (highestAlternate (nullptr, 0, 8), 1);

    rules.sync();
    rules.chooseDestination (0, kDestinationAlternateKnob);
    EXPECT_EQ (rules.choices (0), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ (rules.row (0).amount, 4);
    EXPECT_EQ (rules.face (0).amountHigh, 4);
    EXPECT_EQ (amountText (rules.face (0).amountLabel, 4), "A4");
    EXPECT_TRUE (rules.face (0).amountActive);

    rules.chooseBankTarget (0, 3); // "B"
    EXPECT_EQ (rules.row (0).destinationBankTargetId, 2);
    EXPECT_EQ (rules.choices (0), (std::vector<int>{3, 5}));
    EXPECT_EQ (rules.row (0).amount, 4);
    rules.chooseBankTarget (0, 2); // "A"
    // Step 2 returns although B's list did not have it, so a change of bank builds the list anew
    // instead of filtering the old one. The amount drops from 4 to 3 because A reaches no further
    // than lane 3.
    EXPECT_EQ (rules.choices (0), (std::vector<int>{2, 5}));
    EXPECT_EQ (rules.row (0).amount, 3);
    EXPECT_EQ (std::make_pair (rules.row (0).rangeMin, rules.row (0).rangeMax), std::make_pair (1, 3));
    rules.turnAmount (0, 9);
    EXPECT_EQ (rules.row (0).amount, 3) << "no lane above the highest";
    rules.turnAmount (0, -2);
    EXPECT_EQ (rules.row (0).amount, 1);

    // A stored choice that is no longer eligible goes at the next sync; the rest keep their order.
    matrixedits::writeChoiceList (rules.row (0), {5, 4, 2, 5});
    rules.sync();
    // Step 4 is not eligible in A and the second 5 is a repeat, so both go. The order is kept as
    // stored, whereas a sync sorts semitone shifts.
    EXPECT_EQ (rules.choices (0), (std::vector<int>{5, 2}));

    // With no eligible step in the pattern the list is empty and the limits meet at 1, so the
    // amount is inactive even on the destination that otherwise keeps it active for Random.
    Rules nothing;
    nothing.sync();
    nothing.chooseSource (0, kSourceRandom);
    nothing.chooseDestination (0, kDestinationAlternateKnob);
    EXPECT_EQ (nothing.row (0).eventChoiceCount, 0);
    EXPECT_EQ (std::make_pair (nothing.face (0).amountLow, nothing.face (0).amountHigh), std::make_pair (1, 1));
    EXPECT_FALSE (nothing.face (0).amountActive);
}

TEST (PatternMatrixRules, ARandomRowsAmountIsInactiveExceptOnTheAlternateKnob)
{
    Rules rules;
    // One eligible step is needed for the last check of the Random row; without it the amount
    // would be inactive on the alternate knob as well.
    rules.setAlternates (0, 0, 0b0011);
    rules.sync();
    rules.chooseSource (0, kSourceRandom);
    EXPECT_EQ (rules.row (0).amount, 0) << "Random keeps a zero amount";
    for (const int destination : {4, 7, kDestinationOctShift})
    {
        rules.chooseDestination (0, destination);
        EXPECT_FALSE (rules.face (0).amountActive) << destination;
    }
    rules.chooseDestination (0, kDestinationAlternateKnob);
    EXPECT_TRUE (rules.face (0).amountActive);

    rules.chooseSource (1, kSourceRoundRobin);
    EXPECT_EQ (rules.row (1).amount, 1) << "a Round Robin row never starts at a zero step";
    EXPECT_EQ (rules.row (1).sourceDetailId, 1);
    EXPECT_EQ (rules.row (1).sourceDetail2Id, 1);
}

TEST (PatternMatrixRules, CaptureRoundsKnobsHalvesAwayFromZero)
{
    Rules rules;
    rules.sync();
    rules.chooseDestination (0, 4);
    // The halves 2.5 and -2.5 go to 3 and -3, away from zero in both directions, and 2.49 goes
    // down to 2. The 250 is cut to the limit of 100.
    for (const auto& [knob, stored] : std::vector<std::pair<double, int>>{{2.5, 3}, {-2.5, -3}, {2.49, 2}, {250, 100}})
    {
        rules.turnAmount (0, knob);
        EXPECT_EQ (rules.row (0).amount, stored) << knob;
    }
    rules.face (0).rangeMin = 10.5;
    rules.face (0).rangeMax = 200;
    capture (rules.face (0), rules.row (0), rules.context);
    EXPECT_EQ (std::make_pair (rules.row (0).rangeMin, rules.row (0).rangeMax), std::make_pair (11, 127));
    EXPECT_EQ (rules.face (0).rangeMax, 127.0) << "the stored range goes back onto the knobs";

    // The end being moved wins and drags the other along only when they would cross. A minimum of
    // 120 stays under 127 and moves nothing, a maximum of 60 pulls the minimum down from 120, and
    // a minimum of 90 then pushes the maximum up from 60.
    applyRangeMinChoice (rules.face (0), 120);
    EXPECT_EQ (rules.face (0).rangeMax, 127.0);
    applyRangeMaxChoice (rules.face (0), 60);
    EXPECT_EQ (rules.face (0).rangeMin, 60.0);
    applyRangeMinChoice (rules.face (0), 90);
    EXPECT_EQ (rules.face (0).rangeMax, 90.0);
}

TEST (PatternMatrixRules, DestinationListsFollowThePatternAndTheOtherRows)
{
    Rules rules;
    auto destinations = [&] (int r) { return rules.ids (destinationItems (&rules.pattern, r)); };
    auto offers = [&] (int r, int id)
    {
        const auto list = destinations (r);
        return std::find (list.begin(), list.end(), id) != list.end();
    };

    EXPECT_TRUE (offers (0, kDestinationPatternBank));
    EXPECT_TRUE (rules.ids (destinationItems (nullptr, 0)) == destinations (0)) << "no rows offer a lane amount yet";
    rules.pattern.midiInputHandling = 1;
    EXPECT_FALSE (offers (0, kDestinationPatternBank));
    // Without a pattern there is no input handling to consult, so the Pattern Bank entry stays in
    // the list.
    EXPECT_EQ (rules.ids (destinationItems (nullptr, 0))[1], kDestinationPatternBank);

    rules.row (0).sourceId = kSourceRoundRobin;
    rules.row (1).sourceId = kSourceRandom;
    rules.row (2).sourceId = kSourceMidiCc;
    rules.row (2).sourceDetailId = matrixedits::kNoControllerItemId;
    rules.row (3).sourceId = 9;
    rules.row (4).sourceId = 10000; // no source of this matrix
    // Seen from row 3, only row 0 qualifies. A row's amount is offered when its source is known
    // and uses an amount, when a controller source has a controller assigned, and when it is not
    // the asking row itself.
    const auto items = destinationItems (&rules.pattern, 3);
    std::vector<int> lanes;
    int separators = 0;
    for (const auto& item : items)
    {
        separators += item.separatorBefore ? 1 : 0;
        if (item.id >= kDestinationFirstLaneAmount)
            lanes.push_back (item.id);
    }
    EXPECT_EQ (lanes, std::vector<int>{40000}) << "Round Robin yes; Random, a controller without one and itself no";
    EXPECT_EQ (separators, 1);
    // The one separator stands before the first lane entry, which is also the last item here
    // because a single lane qualifies.
    EXPECT_TRUE (items[items.size() - 1].separatorBefore);
    EXPECT_EQ (items.back().text, "Lane 1 Source Amount");

    rules.row (2).sourceDetailId = matrixedits::controllerItemId (5);
    // Giving row 2 a controller is enough to make its amount a target. Row 3 is offered to row 0
    // but still not to itself, so a row cannot modulate its own amount.
    EXPECT_TRUE (offers (3, 40002));
    EXPECT_TRUE (offers (0, 40003));
    EXPECT_FALSE (offers (3, 40003));
}

TEST (PatternMatrixRules, CadenceListsFollowTheDestinationAndKeepAStoredQuantity)
{
    // Five steps give the quantities 1 to 5 checked at the end. The five cadence modes do not
    // depend on this count: destination 9 has three of them in the same pattern.
    Rules rules (5);
    rules.sync();
    rules.chooseSource (0, kSourcePendulum);
    rules.chooseDestination (0, 4);
    EXPECT_EQ (rules.ids (rules.face (0).cadenceModeItems), (std::vector<int>{1, 2, 3, 4, 5}));
    rules.face (0).cadenceModeId = 2; // "Trig"
    capture (rules.face (0), rules.row (0), rules.context);
    EXPECT_EQ (rules.row (0).sourceDetailId, 2);
    rules.chooseDestination (0, 9);
    EXPECT_EQ (rules.ids (rules.face (0).cadenceModeItems), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ (rules.face (0).cadenceModeId, 1);
    EXPECT_EQ (rules.row (0).sourceDetailId, 1) << "Trig falls back to Step Qty";

    rules.row (1).sourceId = kSourceRandom;
    // A quantity of 9 is beyond the five steps. It is added to the list as an extra item so that
    // the face can show it and the stored value is not lost.
    rules.row (1).sourceDetail2Id = 9;
    rules.sync();
    EXPECT_EQ (rules.ids (rules.face (1).detailItems), (std::vector<int>{1, 2, 3, 4, 5, 9}));
    EXPECT_EQ (rules.face (1).detailId, 9);
    EXPECT_EQ (rules.row (1).sourceDetail2Id, 9);
}

// A stored "Trig" on Velocity must survive loading into a page whose destination combo showed something else.
TEST (PatternMatrixRules, AStoredTrigModeSurvivesTheFirstSync)
{
    Rules rules;
    auto& row = rules.row (0);
    row.sourceId = kSourceRoundRobin;
    row.sourceDetailId = 2;
    row.sourceDetail2Id = 3;
    row.destinationId = 4;
    row.amount = 10;
    // Destination 9 has no Trig mode, so judging the stored mode 2 against this stale face would
    // turn it into 1. Sync has to go by the row's destination before it checks the mode.
    rules.face (0).destinationId = 9; // what the combo showed before
    rules.sync();
    EXPECT_EQ (row.sourceDetailId, 2);
    EXPECT_EQ (rules.face (0).cadenceModeId, 2);
    EXPECT_EQ (row.sourceDetail2Id, 3);
}

TEST (PatternMatrixRules, RepairsAndBadStoredValues)
{
    Rules rules;
    auto& r = rules.pattern.patternMatrix;
    r[0].destinationId = kDestinationRetired;
    r[0].sourceId = 4;
    r[1].sourceId = 10000;
    r[2].destinationId = 30002;
    r[3].destinationBankTargetId = 9;
    r[3].destinationId = 4;
    r[4].amount = 500;
    r[5].sourceId = kSourceMidiCc;
    // Controller items run from 1 to 128, so this 0 and the 129 below sit just outside either end.
    // Both show as no controller.
    r[5].sourceDetailId = 0;
    r[6].sourceId = kSourceMidiCc;
    r[6].sourceDetailId = 129;
    r[7].sourceId = kSourceMidiCc;
    r[7].sourceDetailId = matrixedits::kLearnItemId; // saved while waiting
    rules.sync();

    EXPECT_EQ (r[0], ModMatrixRow{}) << "a retired destination gives the default row";
    EXPECT_EQ (rules.face (1).sourceId, 0) << "an unknown source shows nothing";
    EXPECT_EQ (rules.face (1).detailItems, noDetailItems());
    EXPECT_EQ (rules.face (2).destinationId, kDestinationNone);
    EXPECT_EQ (r[2].destinationId, kDestinationNone);
    // The stored target 9 is too high and shows as the last item, 5, which stands for a stored 4.
    EXPECT_EQ (rules.face (3).bankTargetId, 5);
    EXPECT_EQ (rules.face (4).amount, 100.0);
    EXPECT_EQ (rules.face (5).detailId, matrixedits::kNoControllerItemId);
    EXPECT_EQ (rules.face (6).detailId, matrixedits::kNoControllerItemId);
    EXPECT_EQ (rules.face (7).detailId, matrixedits::kLearnItemId);

    // A polyphonic pattern has no bank to switch: its Pattern Bank rows become default rows.
    r[1].destinationId = kDestinationPatternBank;
    r[1].sourceId = 8;
    rules.pattern.midiInputHandling = 1;
    rules.sync();
    EXPECT_EQ (r[1], ModMatrixRow{});
}

// Syncing or capturing a finished row must change nothing, otherwise merely showing a pattern
// would alter it. Each source is paired with destinations that follow different rules: plain
// values, shifts, alternate lanes and another row's amount.
TEST (PatternMatrixRules, RowsThePageProducesComeThroughSyncAndCaptureUnchanged)
{
    const int destinations[] = {4, 9, kDestinationOctShift, kDestinationAlternateKnob, 40005};
    for (const auto& source : sourceItems())
        for (const int destination : destinations)
        {
            SCOPED_TRACE (source.text + " on " + juce::String (destination));
            Rules rules;
            // Gives B, the bank targeted below, an eligible step, so that the alternate knob row
            // has a choice to keep. The source on row 5 does the same for destination 40005.
            rules.setAlternates (1, 2, 0b0111);
            rules.row (5).sourceId = 8;
            rules.sync();
            rules.chooseSource (0, source.id);
            if (source.id == kSourceMidiCc)
            {
                rules.face (0).detailId = matrixedits::controllerItemId (74);
                capture (rules.face (0), rules.row (0), rules.context);
            }
            rules.chooseDestination (0, destination);
            rules.chooseBankTarget (0, 3);
            rules.turnAmount (0, 1);
            // This has to be a copy, since a reference would follow the row and the comparisons
            // below could never fail.
            const auto produced = rules.row (0);

            rules.sync();
            EXPECT_EQ (rules.row (0), produced) << "sync";
            capture (rules.face (0), rules.row (0), rules.context);
            EXPECT_EQ (rules.row (0), produced) << "capture";
        }
}

TEST (MatrixRowEdits, ChoiceListsPasteAndControllerItems)
{
    ModMatrixRow row;
    matrixedits::writeChoiceList (row, std::vector<int> (1500, 3));
    EXPECT_EQ (row.eventChoiceCount, 1024);
    // Slot 7 lies beyond the two-entry list written next, so it shows that rewriting also puts
    // unused probabilities back to 100.
    row.eventChoiceProbabilities[7] = 20;
    matrixedits::writeChoiceList (row, {5, 6});
    EXPECT_EQ (row.eventChoiceCount, 2);
    EXPECT_EQ (row.eventChoices[2], 0) << "nothing of the longer list is left";
    EXPECT_EQ (row.eventChoiceProbabilities[7], 100);

    row.eventChoiceCount = 5000; // a count a file got wrong
    // The oversized count is cut to the array, so the cleared slots after 5 and 6 are read too and
    // add a single 0. The result keeps the stored order; it is not sorted here.
    EXPECT_EQ (matrixedits::collectOctShiftChoices (row), (std::vector<int>{5, 6, 0}));

    ModMatrixRow copied;
    copied.destinationId = 40004;
    copied.amount = 33;
    // The second argument is the lane amount id of the row being pasted into. A row that would end
    // up aiming at itself gets destination 1 and keeps its amount, while any other lane target is
    // left as copied.
    EXPECT_EQ (matrixedits::pastedRow (copied, 40004).destinationId, 1);
    EXPECT_EQ (matrixedits::pastedRow (copied, 40004).amount, 33);
    EXPECT_EQ (matrixedits::pastedRow (copied, 40002).destinationId, 40004);

    // An item id is the controller number plus one, after the number is held to 0..127: 74 gives
    // 75, 200 gives 128 and -3 gives 1.
    EXPECT_EQ (matrixedits::controllerItemId (74), 75);
    EXPECT_EQ (matrixedits::controllerItemId (200), 128);
    EXPECT_EQ (matrixedits::controllerItemId (-3), 1);
    EXPECT_EQ (matrixedits::cadenceModeItems (false).size(), 3u);
}
