/*
 * Checks the conversions between stored settings and the values the engine works with. Two tables
 * swap a pair of codes and send unknown codes to 0, while the clock conversions pull odd input to
 * the nearest allowed entry below or at the end.
 */
#include "model/ModelConversions.h"

#include <gtest/gtest.h>

namespace
{
TEST (StoredModeTables, PlayModeSwapsTrigFreeAndTrigCycle)
{
    const struct
    {
        int stored, engine;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {7, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ (enginePlayModeFromStoredSustainState (c.stored), c.engine) << c.stored;
    // Going there and back must return the stored code: 3 becomes 4 and then 3 again.
    for (int stored = 0; stored < 5; ++stored)
        EXPECT_EQ (storedSustainStateFromEnginePlayMode (enginePlayModeFromStoredSustainState (stored)), stored);
}

TEST (StoredModeTables, ClockModeSwapsLpbAndFit)
{
    const struct
    {
        int stored, engine;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {-2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ (engineClockModeFromStoredClockMode (c.stored), c.engine) << c.stored;
    for (int stored = 0; stored < 3; ++stored)
        EXPECT_EQ (storedClockModeFromEngineClockMode (engineClockModeFromStoredClockMode (stored)), stored);
}

TEST (ClockMultiplier, NormalisesToOneTwoFourOrEight)
{
    const struct
    {
        // The result is the largest of 1, 2, 4 and 8 that does not exceed the input, so 7 gives 4;
        // anything below 1 gives 1.
        int given, normalised;
    } cases[] = {
        {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {7, 4}, {8, 8}, {1000, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ (normaliseClockMultiplier (c.given), c.normalised) << c.given;
}

TEST (ClockResolution, DivisionTableInQuarterNotesWithClampedIndex)
{
    const struct
    {
        // Indices are clamped to 1..10: 0 reads as 1 and gives 4 beats, 42 reads as 10 and gives
        // 16.
        int resolution;
        double beats;
    } cases[] = {
        {1, 4.0},    {2, 2.0}, {3, 1.0},  {4, 0.5},   {5, 0.25}, {6, 0.125},
        {7, 0.0625}, {8, 8.0}, {9, 12.0}, {10, 16.0}, {0, 4.0},  {42, 16.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (stepLengthBeatsForClockResolution (c.resolution), c.beats) << c.resolution;
}
} // namespace
