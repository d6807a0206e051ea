/*
 * Checks when a modulation row counts as active, which depends on several of its fields together.
 * Each table line fills a fresh row and states the expected answer, and neighbouring lines often
 * differ in a single field, so a failure points to the rule that broke. Source, detail and
 * destination are plain numbers whose ranges select the rule.
 */
#include "model/ModMatrixRow.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct RowCase
{
    const char* what;
    std::int32_t source;
    std::int32_t detail;
    std::int32_t amount;
    std::int32_t destination;
    std::int32_t choiceCount;
    bool enabled;
    std::uint64_t sourceBlock;
    std::uint64_t destinationBlock;
    bool active;
};

TEST (ModMatrixRow, DefaultRowIsInactiveWithTheStoredDefaults)
{
    // The row lives on the heap because its choice arrays, which reach at least index 1023, make
    // it large for the stack.
    auto row = std::make_unique<ModMatrixRow>();
    EXPECT_FALSE (row->isActive());
    EXPECT_EQ (row->rangeMax, 127);
    EXPECT_EQ (row->scopeId, 1);
    EXPECT_TRUE (row->enabled);
    EXPECT_EQ (row->eventChoices[1023], 0);
    EXPECT_EQ (row->eventChoiceProbabilities[0], 100);
    EXPECT_EQ (row->eventChoiceProbabilities[1023], 100);
}

TEST (ModMatrixRow, ActivityFollowsSourceDestinationAmountAndChoices)
{
    // Source 10005 and destination 30005 stand for the same pattern, and such a row is inactive.
    // Bound block ids take over from these numbers once both are set: 7 and 9 make the row active
    // although the numbers match, and 7 and 7 make it inactive although 30006 does not. With only
    // one id bound, the numbers still decide.
    const RowCase cases[] = {
        {"no source", 1, 1, 50, 4, 0, true, 0, 0, false},
        {"disabled", 8, 1, 50, 4, 0, false, 0, 0, false},
        {"destination none", 8, 1, 50, 1, 0, true, 0, 0, false},
        {"reserved destination", 8, 1, 50, 10, 0, true, 0, 0, false},
        {"plain source with amount", 8, 1, 50, 4, 0, true, 0, 0, true},
        {"plain source without amount", 8, 1, 0, 4, 0, true, 0, 0, false},
        {"random needs no amount", 3, 1, 0, 4, 0, true, 0, 0, true},
        {"midi cc first controller", 2, 1, 50, 4, 0, true, 0, 0, true},
        {"midi cc last controller", 2, 128, -50, 4, 0, true, 0, 0, true},
        {"midi cc detail 0", 2, 0, 50, 4, 0, true, 0, 0, false},
        {"midi cc detail 129", 2, 129, 50, 4, 0, true, 0, 0, false},
        {"gated row without choices", 10005, 1, 0, 4, 0, true, 0, 0, false},
        {"gated row with a choice", 10005, 1, 0, 4, 1, true, 0, 0, true},
        {"gated one-note detail", 10005, 1127, 0, 7, 1, true, 0, 0, true},
        {"gated pitch-class detail", 10005, 2011, 0, 7, 0, true, 0, 0, false},
        {"gated row to pattern midi in", 10005, 1, 0, 30002, 0, true, 0, 0, true},
        {"gated row to pool toggle", 10005, 1, 0, 50007, 0, true, 0, 0, true},
        {"gated row to madrigal toggle", 10005, 2000, 0, 51003, 0, true, 0, 0, true},
        {"value detail needs an amount", 10005, 5, 0, 4, 0, true, 0, 0, false},
        {"value detail with amount", 10005, 5, 30, 4, 0, true, 0, 0, true},
        {"alternate knob without choices", 8, 1, 50, 19, 0, true, 0, 0, false},
        {"alternate knob with a choice", 8, 1, 50, 19, 1, true, 0, 0, true},
        {"random alternate knob without choices", 3, 1, 0, 19, 0, true, 0, 0, false},
        {"pattern to its own midi in", 10005, 1, 0, 30005, 0, true, 0, 0, false},
        {"pattern to another midi in", 10005, 1, 0, 30006, 0, true, 0, 0, true},
        {"bound ids that differ", 10005, 1, 0, 30005, 0, true, 7, 9, true},
        {"bound ids that are equal", 10005, 1, 0, 30006, 0, true, 7, 7, false},
        {"only the source bound", 10005, 1, 0, 30005, 0, true, 7, 0, false},
        {"cc lane source to midi in", 20003, 1, 40, 30003, 0, true, 0, 0, true},
        {"midi cc to midi in", 2, 0, 40, 30003, 0, true, 0, 0, false},
    };
    auto row = std::make_unique<ModMatrixRow>();
    // The row object is reused, so it goes back to its defaults first; otherwise values from the
    // previous case could carry over.
    for (const auto& c : cases)
    {
        *row = ModMatrixRow{};
        row->sourceId = c.source;
        row->sourceDetailId = c.detail;
        row->amount = c.amount;
        row->destinationId = c.destination;
        row->eventChoiceCount = c.choiceCount;
        row->enabled = c.enabled;
        row->sourceBlockId = c.sourceBlock;
        row->destinationBlockId = c.destinationBlock;
        EXPECT_EQ (row->isActive(), c.active) << c.what;
    }
}
} // namespace
