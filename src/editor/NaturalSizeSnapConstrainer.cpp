/*
 * Applies the ordinary window limits to a resize, then pulls width and height separately to the
 * natural size when they come close to it. Only an axis whose edge is being dragged can snap, so
 * moving the window leaves its size alone.
 */
#include "editor/NaturalSizeSnapConstrainer.h"

#include "editor/WindowLayout.h"

namespace
{
constexpr int kSnapReach = 14;

bool nearNatural (int size, int natural)
{
    // Both ends count: around a natural 937, sizes from 923 to 951 snap.
    return size >= natural - kSnapReach && size <= natural + kSnapReach;
}
} // namespace

void NaturalSizeSnapConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                              const juce::Rectangle<int>& limits, bool isStretchingTop,
                                              bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // The limits go first so that the snap judges the size they allow. They are not applied again
    // afterwards, so the natural size has to lie within them.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    if ((isStretchingLeft || isStretchingRight) && nearNatural (bounds.getWidth(), WindowLayout::kNaturalWidth))
    {
        // With right edge at 1030 and a natural width of 937, dragging the left edge puts it at
        // 93; setWidth would keep the left edge and move the right one.
        if (isStretchingLeft && !isStretchingRight)
            bounds.setLeft (bounds.getRight() - WindowLayout::kNaturalWidth);
        else
            bounds.setWidth (WindowLayout::kNaturalWidth);
    }

    if ((isStretchingTop || isStretchingBottom) && nearNatural (bounds.getHeight(), WindowLayout::kNaturalHeight))
    {
        if (isStretchingTop && !isStretchingBottom)
            bounds.setTop (bounds.getBottom() - WindowLayout::kNaturalHeight);
        else
            bounds.setHeight (WindowLayout::kNaturalHeight);
    }
}

void NaturalSizeSnapConstrainer::copyLimitsFrom (const juce::ComponentBoundsConstrainer& other)
{
    // Copies the values once; later changes to the other constrainer need another call.
    setSizeLimits (other.getMinimumWidth(), other.getMinimumHeight(), other.getMaximumWidth(),
                   other.getMaximumHeight());
    setMinimumOnscreenAmounts (other.getMinimumWhenOffTheTop(), other.getMinimumWhenOffTheLeft(),
                               other.getMinimumWhenOffTheBottom(), other.getMinimumWhenOffTheRight());
    setFixedAspectRatio (other.getFixedAspectRatio());
}
