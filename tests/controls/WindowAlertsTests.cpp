#include "controls/WindowAlerts.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

// A box stays where the framework put it while it lies whole inside the window and 8 px from its edges; otherwise it
// moves the least that brings it in, and along a side where the window is too small for it, it is centred.
TEST (WindowAlerts, ABoxIsPlacedWholeInsideItsWindow)
{
    const Rect window (10, 10, 937, 659);
    struct Case
    {
        const char* what;
        Rect box, expected;
    };
    const Case cases[] = {
        {"inside", {300, 200, 400, 180}, {300, 200, 400, 180}},
        {"past the right and bottom edges", {600, 550, 400, 180}, {539, 481, 400, 180}},
        {"past the left and top edges", {-50, 0, 400, 180}, {18, 18, 400, 180}},
        {"touching the right margin", {539, 200, 400, 180}, {539, 200, 400, 180}},
        {"wider and taller than the window", {0, 0, 1000, 700}, {-21, -10, 1000, 700}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowAlerts::placedWithin (c.box, window), c.expected) << c.what;
}

// The icon lies whole in its column left of the text, below the box's top edge, on boxes of every usual height.
TEST (WindowAlerts, TheIconLiesWholeInItsColumn)
{
    for (int height : {120, 160, 230, 400})
    {
        const Rect box (0, 0, 420, height);
        const auto icon = WindowAlerts::iconArea (box);
        EXPECT_FALSE (icon.isEmpty()) << height;
        EXPECT_TRUE (box.reduced (8).contains (icon)) << height;
        EXPECT_LT (icon.getRight(), WindowAlerts::kTextLeft) << height;
    }
    EXPECT_TRUE (WindowAlerts::iconArea ({0, 0, 420, 40}).isEmpty()) << "no icon on a box too short for it";
}
