#include "stepfx/TitleBarLayout.h"

#include "stepfx/StepFxLayout.h"

#include <algorithm>

namespace stepfx
{
namespace
{
// A horizontal span that hands out pieces from its right end, each cut to what is left.
struct RightToLeft
{
    int left = 0;
    int right = 0;

    int remaining() const { return std::max (right - left, 0); }
    // A piece of at most `width` px, ending at the current right end.
    std::pair<int, int> take (int width)
    {
        const int w = std::min (std::max (width, 0), remaining());
        right -= w;
        return {right, w};
    }
    void gap (int width) { right -= std::min (width, remaining()); }
};

juce::Rectangle<int> placed (std::pair<int, int> xw, int y, int h)
{
    return xw.second > 0 && h > 0 ? juce::Rectangle<int> (xw.first, y, xw.second, h) : juce::Rectangle<int>();
}
} // namespace

juce::Rectangle<int> titleAreaForPage (juce::Rectangle<int> local)
{
    auto area = local.reduced (4);
    return area.withHeight (std::min (std::max (area.getHeight(), 0), 40));
}

TitleBarLayout computeTitleBarLayout (juce::Rectangle<int> area, bool voidMode, bool clockMultiplierShown,
                                      TitleTextWidths texts)
{
    TitleBarLayout out;
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int c = std::max (w - 12, 0);
    const int right = x + 6 + c;
    const int h1 = std::max (h - 6, 0);
    const int r1 = std::max (std::min (h1, (h1 - 2) / 2), 0);
    const int row1Y = y + 3;
    const int rowGap = std::min (2, h1 - r1);
    const int row2Y = row1Y + r1 + rowGap;
    const int r2 = std::max (h1 - r1 - rowGap, 0);
    const int clusterHeight = std::max (h - 10, 0);

    if (voidMode)
    {
        RightToLeft row{right - c, right};
        const auto in = row.take (68);
        row.gap (2);
        const auto slot = row.take (26);
        out.midiIn = placed (in, row1Y, r1);
        out.midiOut = placed (in, row2Y, r2);
        out.velocityThrough = placed (slot, row2Y, r2);
        if (slot.second > 0)
            out.octaveShift = juce::Rectangle<int> (slot.first, row1Y, slot.second, r1).withSizeKeepingCentre (22, 22);
        const int labelRoom = std::min (std::max (c - 96, 0), 150);
        out.voidLabel = {x + 14, y + 5, std::max (labelRoom - 16, 0), clusterHeight};
        out.cluster = {x + 6, y + 5, labelRoom, clusterHeight};
        return out;
    }

    const int pw = std::min (c, permanentTitleControlsWidth (false, clockMultiplierShown));
    RightToLeft row1{right - pw, right};
    const auto in = row1.take (68);
    row1.gap (2);
    if (clockMultiplierShown)
    {
        out.clockMultiplier = placed (row1.take (38), row1Y, r1);
        row1.gap (2);
    }
    out.stepReset = placed (row1.take (20), row1Y, r1);
    row1.gap (2);
    out.playMode = placed (row1.take (82), row1Y, r1);
    out.midiIn = placed (in, row1Y, r1);
    out.midiOut = placed (in, row2Y, r2);

    // Row 2 right-aligns against the space left of the MIDI In column.
    RightToLeft row2{right - pw, right - in.second};
    row2.gap (2);
    out.patternSync = placed (row2.take (64), row2Y, r2);
    row2.gap (2);
    out.velocityThrough = placed (row2.take (26), row2Y, r2);

    const int left = x + 6;
    const int cw = std::min (c - pw, kPatternClusterMaxWidth);
    out.cluster = {left, y + 5, cw, clusterHeight};
    RightToLeft cluster{left, left + cw};
    out.rightPanel = placed (cluster.take (26), y + 5, clusterHeight);
    cluster.gap (4);
    out.save = placed (cluster.take (26), y + 5, clusterHeight);
    cluster.gap (4);
    out.load = placed (cluster.take (26), y + 5, clusterHeight);
    cluster.gap (4);
    // The key range takes what the whole name leaves, at most 90 px with its 8 px insets, right-aligned before the
    // icons; it shows whole, or short, or not at all.
    const int k = cluster.remaining();
    const int labelW = std::min (k - (texts.name + 2 * kPatternNamePadding) - 4, 90);
    const int rangeRoom = labelW - 16;
    const int shortest = texts.shortRange > 0 ? std::min (texts.range, texts.shortRange) : texts.range;
    const bool rangeShown = texts.range > 0 && rangeRoom >= shortest;
    if (rangeShown)
    {
        out.keyRangeShort = rangeRoom < texts.range;
        out.keyRange = {left + k - labelW + 8, y + 5, rangeRoom, clusterHeight};
        out.browser = placed ({left, k - labelW - 4}, y + 5, clusterHeight);
    }
    else
    {
        out.browser = placed ({left, k}, y + 5, clusterHeight);
    }
    return out;
}

juce::String shortKeyRangeText (const juce::String& range)
{
    return range.removeCharacters (" ");
}
} // namespace stepfx
