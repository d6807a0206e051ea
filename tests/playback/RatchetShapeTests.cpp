/*
 * Checks how a step is divided into ratchet hits: where each hit starts, how long it lasts and how
 * many there are. A table runs the fixed shapes through one parameterised test, and two separate
 * tests cover the gate and the timing with random lengths. The random source is passed in as a
 * callable, which lets the tests count the draws and choose their values.
 */
#include "playback/RatchetShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ShapeCase
{
    const char* name;
    int count;
    int timing;
    std::vector<double> offsets;
    std::vector<double> lengths;
};

// Over a step of 1.0 and an open gate.
const ShapeCase shapeCases[] = {
    {"ruff: two thirds, then the rest packed",
     4,
     RatchetShape::ruff,
     {0.0, 2.0 / 3.0, 7.0 / 9.0, 8.0 / 9.0},
     {2.0 / 3.0, 1.0 / 9.0, 1.0 / 9.0, 1.0 / 9.0}},
    {"swing: long, short, long", 3, RatchetShape::swing, {0.0, 1.0 / 3.0, 0.5}, {1.0 / 3.0, 1.0 / 6.0, 1.0 / 3.0}},
    {"swing with an even count",
     4,
     RatchetShape::swing,
     {0.0, 1.0 / 3.0, 0.5, 5.0 / 6.0},
     {1.0 / 3.0, 1.0 / 6.0, 1.0 / 3.0, 1.0 / 6.0}},
    {"even", 4, RatchetShape::even, {0.0, 0.25, 0.5, 0.75}, {0.25, 0.25, 0.25, 0.25}},
    {"delay timing shapes evenly", 2, RatchetShape::delay, {0.0, 0.5}, {0.5, 0.5}},
    {"unknown timing shapes evenly", 2, 9, {0.0, 0.5}, {0.5, 0.5}},
    {"count above 8 plays 8",
     12,
     RatchetShape::even,
     {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875},
     std::vector<double> (8, 0.125)},
    {"one hit has no shape", 1, RatchetShape::ruff, {0.0}, {0.0}},
    {"count below 1 plays one hit", -4, RatchetShape::even, {0.0}, {0.0}},
};

class RatchetShapes : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P (RatchetShapes, PlaceEachHit)
{
    const auto& expected = GetParam();
    int draws = 0;
    // The comma expression counts the draw and still returns 0.5, so an unwanted draw shows up in
    // the counter and not as a failure inside the shape.
    const auto shape = makeRatchetShape (expected.count, expected.timing, 1.0, 1.0f, [&] { return ++draws, 0.5; });

    // An assertion that ends the test, because the loop below indexes the expected vectors by
    // shape.count.
    ASSERT_EQ (shape.count, (int) expected.offsets.size()) << expected.name;
    for (int k = 0; k < shape.count; ++k)
    {
        EXPECT_NEAR (shape.offsets[(size_t) k], expected.offsets[(size_t) k], 1.0e-12) << expected.name << " hit " << k;
        EXPECT_NEAR (shape.lengths[(size_t) k], expected.lengths[(size_t) k], 1.0e-12) << expected.name << " hit " << k;
    }
    EXPECT_EQ (draws, 0) << "only Fr draws";
}

INSTANTIATE_TEST_SUITE_P (Timings, RatchetShapes, ::testing::ValuesIn (shapeCases));

TEST (RatchetShape, GateScalesTheLengthsButNotTheOnsets)
{
    // Step 2.0 and gate 0.5: the second onset is 2/3 x 2 = 4/3, untouched by the gate, while the
    // first length is 2/3 x 2 x 0.5 = 2/3.
    const auto shape = makeRatchetShape (4, RatchetShape::ruff, 2.0, 0.5f, [] { return 0.0; });
    EXPECT_DOUBLE_EQ (shape.offsets[1], 4.0 / 3.0);
    EXPECT_DOUBLE_EQ (shape.lengths[0], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ (shape.lengths[1], 1.0 / 9.0);
}

TEST (RatchetShape, FrKeepsEvenOnsetsAndVariesEachLengthWithinFifteenPercent)
{
    // The first two values reach the ends of the range: 0.0 gives 0.85 of the spacing and 0.999999
    // just under 1.15. The third, 0.5, leaves the length unchanged.
    const std::vector<double> units{0.0, 0.999999, 0.5, 0.25, 0.75, 0.1, 0.9, 0.6};
    size_t next = 0;
    const auto shape = makeRatchetShape (8, RatchetShape::fr, 1.0, 1.0f, [&] { return units[next++]; });

    EXPECT_EQ (next, 8u) << "one draw per hit";
    for (int k = 0; k < 8; ++k)
    {
        const double spacing = 1.0 / 8.0;
        EXPECT_DOUBLE_EQ (shape.offsets[(size_t) k], k * spacing);
        // For a draw of 0.25 the factor is 1 + (0.5 - 1) x 0.15 = 0.925, so the length is 0.125 x
        // 0.925 = 0.115625.
        EXPECT_NEAR (shape.lengths[(size_t) k], spacing * (1.0 + (2.0 * units[(size_t) k] - 1.0) * 0.15), 1.0e-12);
        EXPECT_GE (shape.lengths[(size_t) k], 0.85 * spacing - 1.0e-12);
        EXPECT_LE (shape.lengths[(size_t) k], 1.15 * spacing + 1.0e-12);
    }
}
} // namespace
