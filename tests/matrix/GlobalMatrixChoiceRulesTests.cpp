/*
 * Checks the plain functions that turn a matrix row and a drag or popup report into stored values:
 * persistence steps, grid sizes, choice lists, the selected amount, which popup opens and its
 * range. Most tests walk a table of inputs and expected results, and stream the inputs into the
 * failure text so that a failing row can be told from its neighbours. The choice tests work on a
 * ModMatrixRow in memory, writing it with one function and then reading its counts and arrays
 * directly. No widget or loader is needed.
 */
#include "matrix/GlobalMatrixChoiceRules.h"

#include <gtest/gtest.h>

using namespace globalmatrixchoices;

namespace
{
// One step is 7 pixels, and up is positive. The drag walks Soft, Sticky, 1 to 16, which is not the
// numeric order, since Sticky is stored as -1 and Soft as 0. From Soft, 14 pixels are two steps
// and reach 1, and 7 * 17 pixels are the seventeen steps that reach 16.
TEST (GlobalMatrixChoiceRules, PersistenceDragWalksSoftStickyThenCounts)
{
    // An empty shown means the drag was too short to count. A drag stopped by an end of the scale
    // still reports a value, so 16 dragged up by 50 gives 16.
    struct Case
    {
        int from;
        float upPixels;
        std::optional<int> shown;
    };
    const Case cases[] = {
        {kSoft, 3.0f, std::nullopt}, // under half a step: nothing changes, nothing is written
        {kSoft, 4.0f, kSticky},
        {kSoft, 7.0f, kSticky},
        {kSoft, 3.5f, kSticky}, // a half step rounds up
        {kSoft, 14.0f, 1},
        {kSoft, -20.0f, kSoft},
        {kSticky, -7.0f, kSoft},
        {kSticky, 7.0f, 1},
        {16, 50.0f, 16},
        {5, -7.0f, 4},
        {1, -7.0f, kSticky},
        {1, -3.5f, kSticky},
        {kSoft, 7.0f * 17, 16},
        {-9, 7.0f, kSticky}, // a stored value below Soft starts from Soft
        {40, -7.0f, 15},     // one above 16 starts from 16
    };
    for (const auto& c : cases)
        EXPECT_EQ (persistenceAfterDrag (c.from, c.upPixels), c.shown) << "from " << c.from << " up " << c.upPixels;
}

// Clamping does not go to the nearest legal number: -1 stays as Sticky, while anything lower
// becomes 0, which is Soft. The label follows the same rule, so -7 reads "Soft".
TEST (GlobalMatrixChoiceRules, PersistenceLabelsAndClamps)
{
    EXPECT_EQ (persistenceLabel (kSticky), "Sticky");
    EXPECT_EQ (persistenceLabel (kSoft), "Soft");
    EXPECT_EQ (persistenceLabel (-7), "Soft");
    EXPECT_EQ (persistenceLabel (12), "12");
    EXPECT_EQ (clampPersistence (-1), -1);
    EXPECT_EQ (clampPersistence (-7), 0);
    EXPECT_EQ (clampPersistence (99), 16);
}

TEST (GlobalMatrixChoiceRules, ValueGridColumnsAndIdealSizes)
{
    struct Case
    {
        int min, max, columns;
        GridSize size;
    };
    // The widths fit columns * 62 + 18, kept to at least 180: 8 columns give 496 + 18 = 514. The
    // heights fit rows * 22 + 38, kept within 70 to 330: the 49 values of -24..24 fill 7 rows, so
    // 154 + 38 = 192.
    const Case cases[] = {
        {0, 127, 8, {514, 330}}, // Velocity: 16 rows scroll under a 292 px view
        {0, 7, 8, {514, 70}},    // 8 values, one row
        {0, 8, 4, {266, 104}},   // 9 values
        {0, 3, 4, {266, 70}},    // Pattern Bank A..D
        {-24, 24, 8, {514, 192}},   {5, 5, 1, {180, 70}},
        {9, 2, 1, {180, 70}}, // an inverted range still has its one value
        {-500, 500, 8, {514, 330}},
    };
    for (const auto& c : cases)
    {
        const int columns = valueGridColumns (c.min, c.max);
        EXPECT_EQ (columns, c.columns) << c.min << ".." << c.max;
        // Both ends belong to the range, hence the + 1. For 9..2 the difference is negative, so
        // max gives 0 and the count is 1.
        const int count = std::max (0, c.max - c.min) + 1;
        EXPECT_EQ (idealViewportGridSize (62, columns, count), c.size) << c.min << ".." << c.max;
    }
}

TEST (GlobalMatrixChoiceRules, EightStepColumnsFitTheViewportBesideItsBar)
{
    // Eight cells of 68 would need 544 pixels, more than the popup's width of 520, so the cells
    // have to shrink.
    const auto size = idealViewportGridSize (68, 8, 8);
    EXPECT_EQ (size, (GridSize{520, 70}));
    const int viewportWidth = size.width - 10;
    // The viewport is 510 wide and 12 of that goes to the bar, leaving 498. Divided by 8 this
    // gives 62 whole pixels, and 8 * 62 = 496 still fits.
    const int cell = fittedCellWidth (68, 8, viewportWidth);
    EXPECT_LE (8 * cell, viewportWidth - 12);
    EXPECT_EQ (cell, 62);
    EXPECT_EQ (fittedCellWidth (68, 3, 500), 68); // room to spare keeps the preferred width
    // With no width at all the cell still gets 1 pixel, never 0 or a negative width.
    EXPECT_EQ (fittedCellWidth (68, 8, 0), 1);
}

TEST (GlobalMatrixChoiceRules, StoredChoicesAreBoundedFilteredAndClamped)
{
    ModMatrixRow row;
    // The stored count is larger than the arrays, so reading must stop at their 1024 entries.
    row.eventChoiceCount = 5000;
    for (int i = 0; i < ModMatrixRow::kMaxEventChoices; ++i)
        row.eventChoices[(size_t) i] = i % 4;
    // Probabilities are percentages: -7 is read as 0 and 300 as 100.
    row.eventChoiceProbabilities[0] = -7;
    row.eventChoiceProbabilities[1] = 300;
    const auto all = readStoredChoices (row, [] (int) { return true; });
    ASSERT_EQ (all.size(), 1024u);
    EXPECT_EQ (all[0], (Choice{0, 0}));
    EXPECT_EQ (all[1], (Choice{1, 100}));

    row.eventChoiceCount = -3;
    EXPECT_TRUE (readStoredChoices (row, [] (int) { return true; }).empty());

    // The first four slots hold 0, 1, 2, 3 and the filter drops the first two. Each kept value
    // brings its own probability, here the default 100, not the changed ones of slots 0 and 1.
    row.eventChoiceCount = 4;
    const auto inRange = readStoredChoices (row, [] (int v) { return v >= 2; });
    EXPECT_EQ (inRange, (std::vector<Choice>{{2, 100}, {3, 100}}));
}

TEST (GlobalMatrixChoiceRules, WritingChoicesLeavesNothingOfTheOldList)
{
    ModMatrixRow row;
    writeChoices (row, {7, 8, 9, 10}, {50, 40, 30, 20});
    // The second list is one shorter than the first, so slot 3 still holds 10 and 20 unless the
    // write resets it to 0 and 100. It also has fewer probabilities than choices.
    writeChoices (row, {3, 5, 6}, {100, -4});
    EXPECT_EQ (row.eventChoiceCount, 3);
    EXPECT_EQ (row.eventChoices[0], 3);
    EXPECT_EQ (row.eventChoices[3], 0);
    EXPECT_EQ (row.eventChoiceProbabilities[1], 0);
    EXPECT_EQ (row.eventChoiceProbabilities[2], 100); // no probability given
    EXPECT_EQ (row.eventChoiceProbabilities[3], 100);
}

// For behaviour 3 the amount is a position in the choice list, counted from 1. When the list
// changes, the amount moves with the value it selected: 20 is second in 10, 20, 30 but first in
// 20, 30. If that value is gone, the old position stays, limited to the new length and never below
// 1.
TEST (GlobalMatrixChoiceRules, ToggleAmountFollowsTheSelectedValue)
{
    struct Case
    {
        int behaviour;
        std::vector<int> newValues;
        int amount;
    };
    // Choices 10, 20, 30 with amount 2 selecting 20.
    const Case cases[] = {
        {3, {20, 30}, 1},         {3, {10, 30}, 2}, {3, {}, 1}, {3, {30, 20, 10}, 2},
        {3, {10, 20, 30, 40}, 2}, {3, {40}, 1},     {0, {}, 2}, // other behaviours never touch the amount
    };
    for (const auto& c : cases)
    {
        ModMatrixRow row;
        row.eventBehaviorId = c.behaviour;
        writeChoices (row, {10, 20, 30}, {});
        // Set before the report, because the selected value has to be looked up in the old list.
        row.amount = 2;
        applyValueGridReport (row, c.newValues, {});
        EXPECT_EQ (row.amount, c.amount) << "behaviour " << c.behaviour << ", " << c.newValues.size() << " values";
        EXPECT_EQ (row.eventChoiceCount, (int) c.newValues.size());
    }

    ModMatrixRow empty;
    empty.eventBehaviorId = 3;
    empty.amount = 5;
    applyValueGridReport (empty, {4, 6}, {});
    EXPECT_EQ (empty.amount, 2); // nothing was selected: the old amount, clamped into the list
}

TEST (GlobalMatrixChoiceRules, OctShiftReportClampsAndOpensTheFullRange)
{
    ModMatrixRow row;
    row.rangeMin = -12;
    row.rangeMax = 12;
    row.eventPersistence = 4;
    // Values beyond two octaves are clamped here, not dropped, so all four remain. The range grows
    // from -12..12 to -24..24, and the persistence is left alone.
    applyOctShiftReport (row, {-30, 0, 7, 40});
    EXPECT_EQ (row.eventChoiceCount, 4);
    EXPECT_EQ (row.eventChoices[0], -24);
    EXPECT_EQ (row.eventChoices[3], 24);
    EXPECT_EQ (row.rangeMin, -24);
    EXPECT_EQ (row.rangeMax, 24);
    EXPECT_EQ (row.eventPersistence, 4);
}
TEST (GlobalMatrixChoiceRules, TheRowDecidesWhichGridOpensAndItsRange)
{
    struct Case
    {
        const char* name;
        int source, detail, destination, targetType;
        std::uint64_t target;
        Popup popup;
    };
    // Destination 15 opens the semitone popup only for a controller aimed at one pattern, while a
    // note event there gets the value grid. Destination 19 opens its own popup for either source.
    // Elsewhere only note events open a grid, and not on "-" or on the route and toggle
    // destinations.
    const Case cases[] = {
        {"oct shift, one pattern, cc", 2, 5, 15, 1, 42, Popup::octShift},
        {"oct shift, one pattern, notes", 10003, 1, 15, 1, 42, Popup::valueGrid},
        {"oct shift, no pattern, cc", 2, 5, 15, 1, 0, Popup::none},
        {"alternate knob, cc", 2, 5, 19, 1, 42, Popup::alternateSteps},
        {"alternate knob, notes", 10003, 1060, 19, 1, 42, Popup::alternateSteps},
        {"notes on -", 10003, 1, 1, 0, 0, Popup::none},
        {"notes on a MIDI In", 10003, 1, 30002, 0, 0, Popup::none},
        {"notes on a pool toggle", 10003, 2005, 50003, 0, 0, Popup::none},
        {"notes on a madrigal toggle", 10003, 1, 51001, 0, 0, Popup::none},
        {"cc on velocity", 2, 5, 4, 0, 0, Popup::none},
        {"notes on velocity", 10003, 1127, 4, 0, 0, Popup::valueGrid},
        {"pattern lane (not a note event) on velocity", 10003, 7, 4, 0, 0, Popup::none},
    };
    for (const auto& c : cases)
    {
        ModMatrixRow row;
        row.sourceId = c.source;
        row.sourceDetailId = c.detail;
        row.destinationId = c.destination;
        row.targetTypeId = c.targetType;
        row.targetBlockId = c.target;
        EXPECT_EQ (popupFor (row), c.popup) << c.name;
    }

    ModMatrixRow offset;
    offset.sourceId = 10000;
    offset.sourceDetailId = 1;
    offset.destinationId = 14;
    offset.targetTypeId = 1;
    offset.targetBlockId = 9;
    MatrixPort port;
    port.blockId = 9;
    port.cycleLength = 12;
    // The upper end comes from the port whose block id matches the row's target.
    EXPECT_EQ (valueGridRange (offset, {port}), (std::pair{1, 12}));
    // A cycle of length 0 still leaves the one value 1, not an inverted range.
    port.cycleLength = 0;
    EXPECT_EQ (valueGridRange (offset, {port}), (std::pair{1, 1}));
    offset.destinationId = 15;
    // Destination 15 has a fixed range, so an empty port list is enough.
    EXPECT_EQ (valueGridRange (offset, {}), (std::pair{-24, 24}));
    // Positive semitones carry a plus sign, zero carries none.
    EXPECT_EQ (valueLabel (15, 7), "+7");
    EXPECT_EQ (valueLabel (15, -5), "-5");
    EXPECT_EQ (valueLabel (15, 0), "0");
}
} // namespace
