#include "editor/NaturalSizeSnapConstrainer.h"
#include "support/gui/GuiTestPrinters.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

namespace
{
enum class Edge
{
    left,
    right,
    top,
    bottom
};

// The window at 937 x 659 with its top left at (100, 100), one edge dragged so that the size becomes `size`.
Rect resizeBy (Edge edge, int size)
{
    const Rect natural (100, 100, 937, 659);
    switch (edge)
    {
    case Edge::left:
        return natural.withLeft (natural.getRight() - size);
    case Edge::right:
        return natural.withWidth (size);
    case Edge::top:
        return natural.withTop (natural.getBottom() - size);
    case Edge::bottom:
    default:
        return natural.withHeight (size);
    }
}

Rect checked (Edge edge, int size)
{
    NaturalSizeSnapConstrainer constrainer;
    auto bounds = resizeBy (edge, size);
    constrainer.checkBounds (bounds, {100, 100, 937, 659}, {0, 0, 4000, 4000}, edge == Edge::top, edge == Edge::left,
                             edge == Edge::bottom, edge == Edge::right);
    return bounds;
}
} // namespace

// Within 14 pixels of the natural size the window snaps to it, and the edge opposite the dragged one stays put.
TEST (NaturalSizeSnapConstrainer, SnapsWithin14PixelsOfTheNaturalSizeKeepingTheOppositeEdge)
{
    for (int width = 923; width <= 951; ++width)
    {
        EXPECT_EQ (checked (Edge::right, width), Rect (100, 100, 937, 659)) << width;
        EXPECT_EQ (checked (Edge::left, width), Rect (100, 100, 937, 659)) << width;
    }
    for (int height = 645; height <= 673; ++height)
    {
        EXPECT_EQ (checked (Edge::bottom, height), Rect (100, 100, 937, 659)) << height;
        EXPECT_EQ (checked (Edge::top, height), Rect (100, 100, 937, 659)) << height;
    }
}

TEST (NaturalSizeSnapConstrainer, LeavesOtherSizesAsDragged)
{
    for (int width : {600, 922, 952, 1200})
    {
        EXPECT_EQ (checked (Edge::right, width), resizeBy (Edge::right, width)) << width;
        EXPECT_EQ (checked (Edge::left, width), resizeBy (Edge::left, width)) << width;
    }
    for (int height : {300, 644, 674, 900})
    {
        EXPECT_EQ (checked (Edge::bottom, height), resizeBy (Edge::bottom, height)) << height;
        EXPECT_EQ (checked (Edge::top, height), resizeBy (Edge::top, height)) << height;
    }
}

// A move (no edge stretched) never snaps, whatever the size.
TEST (NaturalSizeSnapConstrainer, AMoveKeepsItsSize)
{
    NaturalSizeSnapConstrainer constrainer;
    Rect bounds (300, 200, 930, 650);
    constrainer.checkBounds (bounds, {100, 100, 930, 650}, {0, 0, 4000, 4000}, false, false, false, false);
    EXPECT_EQ (bounds, Rect (300, 200, 930, 650));
}
