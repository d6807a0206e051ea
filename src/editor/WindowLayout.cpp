/*
 * Works out the window's rectangles, the panes' heights and the effect of dragging splitters and
 * dividers, from numbers alone. computeRegions cuts the window from the top down into header, top
 * band and lower area, and clamps the chosen splitter values on the way. Its pane area is what
 * stackPanes divides; pane heights are weights there, so they need not add up to the area.
 * shareHeightsForShownPane and dragDivider produce new weights, and the snap functions produce new
 * splitter values.
 */
#include "editor/WindowLayout.h"

#include "panes/PatternSettingsLayout.h"
#include "stepfx/StepFxLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace WindowLayout
{
namespace
{
constexpr int kFrame = 10;
constexpr int kInset = 7;
constexpr int kHeaderHeight = 40;
constexpr int kHeaderGap = 6;
// Two insets and the piano, 14 + 70: at this height nothing is left for xyLoader, which is hidden.
constexpr int kMinTopBand = 84;
constexpr int kPianoHeight = 70;
constexpr int kSplitterThickness = 9;
constexpr int kStatsHeight = 24;
constexpr int kIdentityMaxWidth = 328;
constexpr int kIdentityMinWidth = 244;
constexpr int kIdentityTrim = 216;
constexpr int kSnapDistance = 15;

constexpr int kTextDisplayPane = 1;
// This must stay the highest pane index: stackPanes treats a visible settings pane as the last of
// the stack.
constexpr int kSettingsPane = 3;

juce::Rectangle<int> rect (int x, int y, int w, int h)
{
    return {x, y, std::max (w, 0), std::max (h, 0)};
}
} // namespace

int paneFloor (int pane)
{
    // The settings pane lies inset by 2 px in its share.
    return pane == kSettingsPane ? std::max (kMinPaneHeight, PatternSettingsLayout::heightShowingTwoLines() + 4)
                                 : kMinPaneHeight;
}

int smallestPaneAreaHeight (const PaneFlags& visible)
{
    const auto panes = visiblePanes (visible);
    int height = 0;
    for (int pane : panes)
        height += paneFloor (pane);
    return height + kPaneGap * std::max ((int) panes.size() - 1, 0);
}

Regions computeRegions (int width, int height, int topBandHeight, int rightColumnWidth, bool noPatternSelected,
                        const LowerAreaContent& lowerArea)
{
    Regions r;
    // A window of 937 by 659 gives 917 by 639 inside the frame; after the header and its gap 593
    // px are left, and the band starts at y 56.
    const int iw = std::max (width - 2 * kFrame, 0);
    const int ih = std::max (height - 2 * kFrame, 0);

    const int hh = std::min (ih, kHeaderHeight);
    r.header = rect (kFrame, 4, iw, hh + 12);
    int remaining = ih - hh;
    const int headerGap = std::min (remaining, kHeaderGap);
    remaining -= headerGap;
    const int y0 = kFrame + hh + headerGap;

    // A StepFX page too narrow for its tabs and bank bar side by side sets the bar on a second tab row: the lower area
    // then keeps that row too, so that the page still has a body under its tabs.
    const int clampedRightColumn = std::clamp (rightColumnWidth, 0, std::max (iw - kSmallestLeftAreaWidth, 0));
    const int pageWidth = iw - clampedRightColumn - 2 * kInset;
    const bool bankBarBelow = !noPatternSelected && pageWidth - 8 < stepfx::kTabsWidth + stepfx::kBankBarWidth;
    int lowestLowerArea = 120 + (bankBarBelow ? stepfx::kTabRowHeight + 2 : 0);
    // The band stops where the lower area still shows one whole row of the page's view and the panes at their floors.
    if (!noPatternSelected && pageWidth > 0 && lowerArea.smallestStepFxPageHeight)
        lowestLowerArea = std::max (lowestLowerArea, lowerArea.smallestStepFxPageHeight (pageWidth) + 2 * kInset);
    if (clampedRightColumn > 0)
        lowestLowerArea =
            std::max (lowestLowerArea, 2 * kInset + kStatsHeight + kPaneGap + smallestPaneAreaHeight (lowerArea.panes));
    r.tallestTopBand = std::max (kMinTopBand, std::max (remaining, 204) - lowestLowerArea);
    r.topBandHeight = std::max (kMinTopBand, std::min (topBandHeight, r.tallestTopBand));
    const int th = std::min (remaining, r.topBandHeight);
    r.topBand = rect (kFrame, y0, iw, th);

    const int band = std::max (th - 2 * kInset, 0);
    const int pianoHeight = std::min (band, kPianoHeight);
    r.piano = rect (kFrame + kInset, y0 + kInset, iw - 2 * kInset, pianoHeight);
    r.xyLoaderVisible = band - pianoHeight > 0;
    if (r.xyLoaderVisible)
        r.xyLoader = rect (kFrame + kInset, y0 + kInset + pianoHeight, iw - 2 * kInset, band - pianoHeight);

    r.horizontalSplitter = rect (kFrame, y0 + th - 4, iw, kSplitterThickness);
    const int y1 = y0 + th;
    const int lowerHeight = remaining - th;

    r.rightColumnWidth = clampedRightColumn;
    const int rw = r.rightColumnWidth;
    const int lw = iw - rw;
    r.verticalSplitter = rect (kFrame + iw - r.rightColumnWidth - 4, y1, kSplitterThickness, lowerHeight);
    r.verticalSplitterVisible = !noPatternSelected;

    r.rightColumnShown = r.rightColumnWidth > 0 && rw > 0 && lowerHeight > 0;
    if (r.rightColumnShown)
    {
        const int x2 = kFrame + iw - rw;
        r.rightColumn = rect (x2, y1, rw, lowerHeight);
        const int cx = x2 + kInset;
        const int cy = y1 + kInset;
        const int cw = std::max (rw - 2 * kInset, 0);
        const int ch = std::max (lowerHeight - 2 * kInset, 0);

        const int sh = std::min (ch, kStatsHeight);
        r.stats = rect (cx, cy, cw, sh);

        const int identityRoom = std::min (cw, kIdentityMaxWidth);
        r.identityVisible = identityRoom >= kIdentityMinWidth && !noPatternSelected;
        if (r.identityVisible)
        {
            const int identityWidth = identityRoom - kIdentityTrim;
            // The centre is tried first and then held within the column. A column of 342 leaves
            // just one place, 111 px from its left edge; one of 500 allows 111 to 269 and centres
            // at 194.
            const int lowest = x2 + 111;
            const int highest = std::max (lowest, x2 + cw - identityRoom + 111);
            const int x = std::clamp (cx + cw / 2 - identityWidth / 2, lowest, highest);
            r.identity = rect (x, y1 + 9, identityWidth, std::max (sh, 18) - 4);
        }

        const int gap = std::min (ch - sh, kPaneGap);
        r.paneArea = rect (cx, cy + sh + gap, cw, ch - sh - gap);
    }

    if (noPatternSelected)
    {
        r.leftArea = rect (kFrame, y1, lw, lowerHeight);
        r.verticalSplitterVisible = false;
    }
    else if (lw > 0 && lowerHeight > 0)
    {
        r.leftArea = rect (kFrame, y1, lw, lowerHeight);
        r.stepEffectsVisible = true;
        r.stepEffects = rect (kFrame + kInset, y1 + kInset, lw - 2 * kInset, lowerHeight - 2 * kInset);
    }
    return r;
}

std::vector<int> visiblePanes (const PaneFlags& visible)
{
    std::vector<int> panes;
    for (int pane = 0; pane < kPaneCount; ++pane)
        if (visible[(size_t) pane])
            panes.push_back (pane);
    return panes;
}

PaneStack stackPanes (juce::Rectangle<int> area, const PaneFlags& visible, const PaneHeights& heights)
{
    PaneStack stack;
    stack.heights = heights;
    const auto panes = visiblePanes (visible);
    const int n = (int) panes.size();
    if (n == 0)
        return stack;

    // Holds at least the minimum for each pane even if the area is lower; the excess is cut off at
    // the bottom when the bounds are set.
    const int available = std::max (area.getHeight() - kPaneGap * (n - 1), kMinPaneHeight * n);
    std::int64_t weightSum = 0;
    for (int pane : panes)
        weightSum += std::max (heights[(size_t) pane], kMinPaneHeight);

    PaneHeights shares{};
    int othersSum = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto pane = (size_t) panes[(size_t) i];
        if (i < n - 1)
        {
            // The product is taken in 64 bits so that large heights do not overflow it. With 316
            // px and weights 100, 100 and 200 the shares are 79, 79 and 158; the last pane gets
            // the remainder, which takes up what the divisions round away.
            shares[pane] = std::max ((int) ((std::int64_t) available * heights[pane] / weightSum), kMinPaneHeight);
            othersSum += shares[pane];
        }
        else
            shares[pane] = std::max (available - othersSum, kMinPaneHeight);
    }

    // The settings pane, always the last, keeps its floor while the panes above it have more than theirs.
    const auto settings = (size_t) kSettingsPane;
    if (visible[settings] && n > 1 && shares[settings] < paneFloor (kSettingsPane))
    {
        // What the panes above hold beyond the room the floor leaves them. Were the floor 90, with
        // 200 px shared as 80, 60 and 60, they must give 140 - 110 = 30: the nearer one falls to
        // 30, the other keeps 80 and the settings pane gets 90.
        int toGive = othersSum - (available - paneFloor (kSettingsPane));
        for (int i = n - 2; i >= 0 && toGive > 0; --i)
        {
            const auto pane = (size_t) panes[(size_t) i];
            const int given = std::clamp (shares[pane] - kMinPaneHeight, 0, toGive);
            shares[pane] -= given;
            othersSum -= given;
            toGive -= given;
        }
        shares[settings] = std::max (available - othersSum, kMinPaneHeight);
    }

    int y = area.getY();
    // Counts down the area so that panes and gaps stop at its lower edge; once it is used up, the
    // remaining ones get a height of 0.
    int left = std::max (area.getHeight(), 0);
    for (int i = 0; i < n; ++i)
    {
        const auto pane = (size_t) panes[(size_t) i];
        const int h = std::max (std::min (shares[pane], left), 0);
        stack.heights[pane] = h;
        stack.bounds[pane] = (int) pane == kSettingsPane ? rect (area.getX() + 2, y + 2, area.getWidth() - 4, h - 4)
                                                         : rect (area.getX(), y, area.getWidth(), h);
        y += h;
        left -= h;
        if (i < n - 1)
        {
            const int gap = std::min (kPaneGap, left);
            // Dividers are numbered by their place among the visible panes, not by pane index.
            stack.dividers[(size_t) i] = rect (area.getX(), y, area.getWidth(), gap);
            y += gap;
            left -= gap;
        }
    }
    return stack;
}

PaneHeights shareHeightsForShownPane (int pane, const PaneFlags& visible, const PaneHeights& heights,
                                      juce::Rectangle<int> rightColumn)
{
    PaneHeights result = heights;
    const auto panes = visiblePanes (visible);
    const int n = (int) panes.size();
    std::vector<int> others;
    for (int p : panes)
        if (p != pane)
            others.push_back (p);
    const int otherCount = (int) others.size();

    int share = 0;
    // 43 is what computeRegions takes from the column before the panes: two insets, the stats row
    // and a gap, 14 + 24 + 5. A column of 369 leaves 326. Without a usable column the others'
    // present heights stand in.
    if (!rightColumn.isEmpty() && rightColumn.getHeight() >= 44)
        share = rightColumn.getHeight() - 43;
    else
    {
        for (int p : others)
            share += std::max (heights[(size_t) p], kMinPaneHeight);
        share += kPaneGap * (std::max (otherCount, 1) - 1);
    }
    share -= kPaneGap * (n - 1);
    share = std::max (share, kMinPaneHeight * n);

    // The text display asks for a quarter, another pane for half, rounded to the nearest pixel: of
    // 316 px that is 79 or 158. The clamp leaves the others their minimum.
    const int wanted = pane == kTextDisplayPane ? (share + 2) / 4 : (share + 1) / 2;
    const int shown = std::clamp (wanted, kMinPaneHeight, std::max (share - kMinPaneHeight * (n - 1), kMinPaneHeight));
    result[(size_t) pane] = shown;

    const int rest = std::max (share - shown - kMinPaneHeight * (n - 1), 0);
    std::int64_t excessSum = 0;
    for (int p : others)
        excessSum += std::max (heights[(size_t) p], kMinPaneHeight) - kMinPaneHeight;

    int given = 0;
    std::int64_t runningExcess = 0;
    for (int i = 0; i < otherCount; ++i)
    {
        const auto p = (size_t) others[(size_t) i];
        const bool last = i == otherCount - 1;
        int part = 0;
        if (excessSum == 0)
            part = last ? rest - given : (rest - given) / (otherCount - i);
        else if (last)
            part = rest - given;
        else
        {
            // Rounding the running total instead of each part keeps the parts adding up to the
            // rest exactly. With 102 px and excesses of 72 and 20, the first gets 72 * 102 / 92 =
            // 79 and the last 23, so they end at 107 and 51.
            runningExcess += std::max (heights[p], kMinPaneHeight) - kMinPaneHeight;
            part = (int) (runningExcess * rest / excessSum) - given;
        }
        result[p] = kMinPaneHeight + part;
        given += part;
    }
    return result;
}

// The distance is the whole way from the press, not a step since the last call, so dragging back
// to the start restores the heights at the press.
PaneHeights dragDivider (int divider, int distance, const PaneFlags& visible, const PaneHeights& heightsAtPress)
{
    PaneHeights w = heightsAtPress;
    const auto panes = visiblePanes (visible);
    const int n = (int) panes.size();
    if (divider < 0 || divider + 1 >= n || distance == 0)
        return w;

    auto excess = [&w] (int pane) { return std::max (w[(size_t) pane], kMinPaneHeight) - kMinPaneHeight; };
    auto shrink = [&] (int pane, int& toTake)
    {
        const int taken = std::min (excess (pane), toTake);
        if (taken > 0)
        {
            w[(size_t) pane] = std::max (w[(size_t) pane], kMinPaneHeight) - taken;
            toTake -= taken;
        }
    };

    // The panes below give up height, nearest first, and only the pane just above the divider
    // grows. With 100, 60 and 80, dragging the first divider down by 50 takes 32 from the second
    // and 18 from the third: 150, 28 and 62, still 240 in all.
    if (distance > 0)
    {
        int available = 0;
        for (int i = divider + 1; i < n; ++i)
            available += excess (panes[(size_t) i]);
        const int moved = std::min (distance, available);
        int toTake = moved;
        for (int i = divider + 1; i < n && toTake > 0; ++i)
            shrink (panes[(size_t) i], toTake);
        w[(size_t) panes[(size_t) divider]] += moved;
    }
    else
    {
        int available = 0;
        for (int i = 0; i <= divider; ++i)
            available += excess (panes[(size_t) i]);
        // Upwards mirrors this: the panes above shrink and the one just below grows.
        const int moved = std::min (-distance, available);
        int toTake = moved;
        for (int i = divider; i >= 0 && toTake > 0; --i)
            shrink (panes[(size_t) i], toTake);
        w[(size_t) panes[(size_t) divider + 1]] += moved;
    }
    return w;
}

int snapTopBandHeight (int heightAtPress, int dragDistance, int tallestTopBand)
{
    const int top = std::max (kMinTopBand, tallestTopBand);
    const int h = std::max (kMinTopBand, std::min (heightAtPress + dragDistance, top));
    // The natural height is tried before the ends: 230 becomes 224, but 239 is 15 away and does
    // not snap to it. The smaller value is returned because a low window can stop short of 224:
    // with a top of 215, 212 becomes 215.
    if (std::abs (h - kDefaultTopBandHeight) < kSnapDistance)
        return std::min (kDefaultTopBandHeight, top);
    if (h < kMinTopBand + kSnapDistance)
        return kMinTopBand;
    if (h > top - kSnapDistance)
        return top;
    return h;
}

int snapRightColumnWidth (int widthAtPress, int dragDistance, int windowWidth)
{
    const int widest = std::max (windowWidth - 2 * kFrame - kSmallestLeftAreaWidth, 0);
    // Dragging right narrows the column, hence the minus. In a window of 937 the widest is 603;
    // from 342, a drag of 330 to the right leaves 12, which snaps to 0 and hides the column.
    const int w = std::clamp (widthAtPress - dragDistance, 0, widest);
    if (std::abs (w - kDefaultRightColumnWidth) < kSnapDistance)
        return kDefaultRightColumnWidth;
    if (w < kSnapDistance)
        return 0;
    if (w > widest - kSnapDistance)
        return widest;
    return w;
}
} // namespace WindowLayout
