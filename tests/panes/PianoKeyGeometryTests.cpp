#include "panes/PianoKeyGeometry.h"

#include <gtest/gtest.h>

// A 520 x 100 piano: white keys 10 px wide, black keys 6 px wide and 62 px high.
namespace
{
constexpr float kWidth = 520.0f;
constexpr float kHeight = 100.0f;
} // namespace

TEST (PianoKeyGeometry, KeysLieEdgeToEdgeFromA0ToC8)
{
    struct Case
    {
        int note;
        float left, right, height;
    };
    const Case cases[] = {
        {21, 0.0f, 10.0f, 100.0f},    // A0, the first key
        {22, 7.0f, 13.0f, 62.0f},     // A#0 straddles A0 | B0
        {60, 230.0f, 240.0f, 100.0f}, // C4
        {61, 237.0f, 243.0f, 62.0f},  // C#4
        {62, 240.0f, 250.0f, 100.0f}, // D4
        {108, 510.0f, 520.0f, 100.0f} // C8, the 52nd white key
    };
    for (const auto& c : cases)
    {
        const auto key = PianoKeyGeometry::keyBounds (c.note, kWidth, kHeight);
        EXPECT_FLOAT_EQ (key.getX(), c.left) << c.note;
        EXPECT_FLOAT_EQ (key.getRight(), c.right) << c.note;
        EXPECT_FLOAT_EQ (key.getHeight(), c.height) << c.note;
        EXPECT_FLOAT_EQ (key.getY(), 0.0f) << c.note;
    }

    int whites = 0;
    for (int note = 21; note <= 108; ++note)
        whites += PianoKeyGeometry::isBlackKey (note) ? 0 : 1;
    EXPECT_EQ (whites, 52);
}

TEST (PianoKeyGeometry, APointHitsTheBlackKeyOnTopElseTheWhiteKeyBelowElseNothing)
{
    struct Case
    {
        float x, y;
        int note;
    };
    const Case cases[] = {
        {238.0f, 30.0f, 61},  // on C#4
        {236.9f, 30.0f, 60},  // just left of C#4: C4
        {243.0f, 30.0f, 62},  // C#4's right edge belongs to D4
        {240.0f, 70.0f, 62},  // below the black keys the white key wins
        {238.0f, 62.0f, 60},  // the black key ends at 62 px
        {0.0f, 99.9f, 21},    // A0's corner
        {519.9f, 50.0f, 108}, // C8's right edge
        {-1.0f, 10.0f, -1},   // left of the piano
        {520.0f, 10.0f, -1},  // right of it
        {10.0f, 100.0f, -1},  // below it
        {10.0f, -0.5f, -1},   // above it
    };
    for (const auto& c : cases)
        EXPECT_EQ (PianoKeyGeometry::noteAtPoint ({c.x, c.y}, kWidth, kHeight), c.note) << c.x << ", " << c.y;

    // Every key is hit at its own centre.
    for (int note = 21; note <= 108; ++note)
    {
        const auto key = PianoKeyGeometry::keyBounds (note, kWidth, kHeight);
        const float y = PianoKeyGeometry::isBlackKey (note) ? key.getCentreY() : 90.0f;
        EXPECT_EQ (PianoKeyGeometry::noteAtPoint ({key.getCentreX(), y}, kWidth, kHeight), note);
    }
}

TEST (PianoKeyGeometry, VelocityFallsFrom127AtTheTopEdgeTo1AtTheBottom)
{
    struct Case
    {
        int note;
        float y, height;
        int velocity;
    };
    const Case cases[] = {
        {60, 0.0f, 100.0f, 127},  // top of a white key
        {60, -5.0f, 100.0f, 127}, // above it counts as the top
        {60, 100.0f, 100.0f, 1},  // its bottom edge
        {61, 62.0f, 100.0f, 1},   // a black key's bottom edge is its own
        {61, 31.0f, 100.0f, 64},  // half a black key
        {60, 63.5f, 126.0f, 64},  // v = 62.5 rounds away from zero
        {60, 50.0f, 0.0f, 1},     // no height
        {20, 0.0f, 100.0f, 1},    // off the keyboard
        {109, 0.0f, 100.0f, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PianoKeyGeometry::velocityAtHeight (c.note, c.y, c.height), c.velocity)
            << c.note << " at " << c.y << " of " << c.height;
}
