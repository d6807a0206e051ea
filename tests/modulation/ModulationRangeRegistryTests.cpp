/*
 * Looks up numeric destination ids in two tables of cases: one gives the text shown for a value,
 * the other the low and high ends of the range. Values beyond a range and unknown ids stand beside
 * ordinary ones, since both lookups must answer for them too.
 */
#include "modulation/ModulationRangeRegistry.h"

#include <gtest/gtest.h>

// The destinations' value ranges and the labels the matrix editors show for their values.

namespace
{
constexpr auto globalStyle = ModMatrixRangeLabelStyle::globalMatrix;
constexpr auto patternStyle = ModMatrixRangeLabelStyle::patternMatrix;

TEST (ModMatrixRangeLabels, WriteEachDestinationsValueAsTheEditorsShowIt)
{
    struct Case
    {
        int destination;
        int value;
        ModMatrixRangeLabelStyle style;
        const char* label;
    };
    // Letters and lanes are held to their ends: 30 shows Z, -4 shows A, and lane 9 shows A4. The
    // pattern style writes destinations 11 and 12 in lower case. The last L case needs value + 1
    // worked out in a type wider than int, or it would overflow.
    const Case cases[] = {
        {1, 64, globalStyle, "64"},        {2, 0, globalStyle, "L1"},
        {3, 1, globalStyle, "B"},          {3, 30, globalStyle, "Z"},
        {3, -4, patternStyle, "A"},        {4, 100, globalStyle, "100"},
        {5, 50, globalStyle, "0.50"},      {6, 100, globalStyle, "1.00"},
        {9, 0, globalStyle, "-"},          {9, 1, globalStyle, "1/8"},
        {9, 7, globalStyle, "8"},          {9, 8, globalStyle, "8"},
        {9, -1, globalStyle, "-1"},        {10, 2, globalStyle, "C"},
        {11, 2, patternStyle, "c"},        {11, 2, globalStyle, "C"},
        {12, 3, patternStyle, "d"},        {13, 24, globalStyle, "24s"},
        {15, 0, globalStyle, "0o"},        {15, 2, globalStyle, "+2o"},
        {15, -1, globalStyle, "-1o"},      {16, 250, globalStyle, "+250"},
        {16, -500, globalStyle, "-500"},   {18, 1, globalStyle, "On"},
        {18, 0, globalStyle, "Off"},       {19, 0, globalStyle, "A1"},
        {19, 9, globalStyle, "A4"},        {30005, 60, globalStyle, "60"},
        {40000, -25, globalStyle, "-25%"}, {40007, 30, globalStyle, "+30%"},
        {52063, 0, globalStyle, "0%"},     {52064, 5, globalStyle, "5"},
        {50000, 3, globalStyle, "3"},      {2, 2147483647, globalStyle, "L2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (labelForModMatrixRangeValue (c.destination, c.value, c.style), juce::String (c.label))
            << "destination " << c.destination << " value " << c.value;
}

TEST (ModMatrixRangeSpecs, GiveEveryDestinationItsRangeAndUnknownIdsTheMidiRange)
{
    struct Case
    {
        int destination, low, high;
    };
    // 52063 is the last id of its percentage group, so 52064 falls back to 0..127. The smallest
    // int is written as a subtraction because 2147483648 does not fit in an int.
    for (const auto& c :
         {Case{30000, 21, 108}, Case{30000 + 9999, 21, 108}, Case{52063, -100, 100}, Case{52064, 0, 127},
          Case{21, 0, 127}, Case{15, -2, 2}, Case{19, 1, 4}, Case{-2147483647 - 1, 0, 127}})
        EXPECT_EQ (getModMatrixRangeSpecForDestination (c.destination), std::make_pair (c.low, c.high))
            << c.destination;
}
} // namespace
