#include "matrix/PatternMatrixLayout.h"

#include <algorithm>

namespace patternmatrix
{
namespace
{
constexpr int kTop = 76;
constexpr int kLeft = 6;
constexpr int kSideColumn = 182; // the side panel's 170 px, its gap and the page's margins
constexpr int kMaxStripWidth = 524;
constexpr int kStripHeight = 25;
constexpr int kStripGap = 3;

juce::Rectangle<int> stripBounds (int pageWidth, int pageHeight, int row)
{
    const int width = std::min (std::max (pageWidth - kSideColumn, 4), kMaxStripWidth) - 4;
    const int available = pageHeight - 82;
    int y = kTop, used = 0, height = 0;
    for (int r = 0; r <= row; ++r)
    {
        height = std::clamp (available - used, 0, kStripHeight);
        if (r < row)
        {
            used += height + kStripGap;
            y += height + kStripGap;
        }
    }
    return {kLeft, y, width, height};
}

// A combo box or button fills the strip's height but one pixel above and below; a knob sits one pixel inside that.
juce::Rectangle<int> boxIn (juce::Rectangle<int> strip, juce::Rectangle<int> column)
{
    return {column.getX(), strip.getY() + 1, column.getWidth(), std::max (0, strip.getHeight() - 2)};
}

juce::Rectangle<int> knobIn (juce::Rectangle<int> strip, juce::Rectangle<int> cell)
{
    return boxIn (strip, cell).reduced (1);
}
} // namespace

RowLayout rowLayout (int pageWidth, int pageHeight, int row, bool cadenceModeShown, bool bankTargetShown)
{
    RowLayout layout;
    layout.strip = stripBounds (pageWidth, pageHeight, std::clamp (row, 0, 7));
    auto inner = layout.strip.reduced (3, 0);
    const auto gap = [&inner] (int width) { inner.removeFromLeft (width); };

    layout.menuButton = boxIn (layout.strip, inner.removeFromLeft (18));
    gap (3);
    layout.source = boxIn (layout.strip, inner.removeFromLeft (62));
    gap (3);
    if (cadenceModeShown)
    {
        layout.cadenceMode = boxIn (layout.strip, inner.removeFromLeft (54));
        gap (3);
    }
    layout.detail = boxIn (layout.strip, inner.removeFromLeft (cadenceModeShown ? 30 : 48));
    gap (3);
    layout.amount = knobIn (layout.strip, inner.removeFromLeft (22));
    gap (3);

    const auto maxCell = inner.removeFromRight (22);
    inner.removeFromRight (2);
    const auto minCell = inner.removeFromRight (22);
    inner.removeFromRight (3);
    layout.rangeMax = knobIn (layout.strip, maxCell);
    layout.rangeMin = knobIn (layout.strip, minCell);
    layout.choose = boxIn (layout.strip, minCell.getUnion (maxCell));

    if (bankTargetShown)
    {
        layout.bankTarget = boxIn (layout.strip, inner.removeFromRight (42));
        inner.removeFromRight (3);
    }
    layout.destination = boxIn (layout.strip, inner);
    return layout;
}

juce::Rectangle<int> panelBounds (int pageWidth, int pageHeight)
{
    return {4, kTop, std::max (0, pageWidth - 8), std::max (0, pageHeight - kTop - 4)};
}
} // namespace patternmatrix
