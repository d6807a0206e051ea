/*
 * Works out the header's rectangles from its width, its height and whether it is standalone. The
 * plan first decides which elements stay, estimating the browser width again after each drop; then
 * the cluster is placed at the right end and the branding and plaque share the rest. Estimate and
 * placement are separate sums over the same widths and gaps, so a changed size or margin must be
 * changed in both. Placement cuts widths to the room left, so they do not go negative in a tiny
 * header.
 */
#include "header/PresetHeaderLayout.h"

#include <algorithm>
#include <array>

namespace
{
using Present = PresetHeaderLayout::Present;

// The order in which elements give way to the preset name.
constexpr std::array<bool Present::*, 8> dropOrder{&Present::tempo,      &Present::keyboard,  &Present::transpose,
                                                   &Present::panic,      &Present::signature, &Present::appIcon,
                                                   &Present::navigation, &Present::load};

// Four pixels stay free at each side: a header 600 wide has 592, from x = 4 to 596.
int usableWidth (int width)
{
    return std::max (width - 8, 0);
}

// Places the right cluster from its right edge leftwards, each element cut to what is left.
void placeCluster (PresetHeaderLayout& layout, int width, int height)
{
    const int top = 10;
    const int elementHeight = std::max (height - 20, 0);
    const int clusterWidth = std::clamp (layout.clusterWidth, 0, usableWidth (width));
    int left = clusterWidth;
    // At width 600 with all four elements and 38 pixel knobs this starts at 596, and the left
    // edges come out as Tempo 558, keyboard 500, Transpose 456 and Panic 410.
    int right = usableWidth (width) + 4;
    bool placedOne = false;

    auto place = [&] (bool present, int nominal, juce::Rectangle<int>& bounds)
    {
        // Clearing first leaves an absent element with an empty rectangle.
        bounds = {};
        if (!present)
            return;
        // The gap is taken just before a further element, so none trails after the last one.
        if (placedOne)
        {
            const int gap = std::min (PresetHeaderLayout::kClusterGap, left);
            right -= gap;
            left -= gap;
        }
        const int w = std::min (nominal, left);
        right -= w;
        left -= w;
        bounds = {right, top, w, elementHeight};
        placedOne = true;
    };

    place (layout.present.tempo, layout.knobSize, layout.tempo);
    place (layout.present.keyboard, PresetHeaderLayout::kKeyboardWidth, layout.keyboard);
    place (layout.present.transpose, layout.knobSize, layout.transpose);
    place (layout.present.panic, PresetHeaderLayout::kPanicWidth, layout.panic);
}

// Branding on the left, then the plaque with the browser, the arrows, load and save.
void placeLeftPart (PresetHeaderLayout& layout, int width, int height)
{
    // With the same 600 pixels and a cluster of 186 this is 406. After the gaps and the branding
    // the plaque gets 280 from x = 124 and ends at 404, six pixels before Panic.
    int remaining = usableWidth (width) - std::clamp (layout.clusterWidth, 0, usableWidth (width));
    int x = 4;
    auto takeGap = [&] (int gap, bool advance)
    {
        if (remaining > 0 && layout.gapsAllowed)
        {
            const int taken = std::min (gap, remaining);
            remaining -= taken;
            if (advance)
                x += taken;
        }
    };
    takeGap (PresetHeaderLayout::kClusterGap, false); // before the cluster, at the far end

    layout.appIcon = {};
    if (layout.present.appIcon)
    {
        const int w = std::min (PresetHeaderLayout::kAppIconWidth, remaining);
        layout.appIcon = {4, 6, w, std::max (height - 12, 0)};
        remaining -= w;
        x += w;
        takeGap (2, true);
    }

    layout.signature = {};
    if (layout.present.signature)
    {
        const int w = std::min (PresetHeaderLayout::kSignatureWidth, remaining);
        layout.signature = {x, 0, w, height};
        remaining -= w;
        x += w;
        takeGap (6, true);
    }

    layout.plaque = {x, 10, remaining, std::max (height - 20, 0)};
    const int inner = std::max (remaining - 6, 0);
    const int rowTop = 13;
    const int rowHeight = std::max (height - 26, 0);
    const int endControls = (layout.present.navigation ? PresetHeaderLayout::kNavigationWidth : 0) +
                            (layout.present.load ? PresetHeaderLayout::kIconButtonWidth : 0) +
                            (layout.saveVisible ? PresetHeaderLayout::kIconButtonWidth : 0);

    int rowX = x + 3;
    int left = inner;
    auto take = [&] (int wanted)
    {
        // The upper bound must not be below 0 for clamp, which is why inner is floored at 0 above.
        const int w = std::clamp (wanted, 0, left);
        const juce::Rectangle<int> bounds{rowX, rowTop, w, rowHeight};
        rowX += w;
        left -= w;
        return bounds;
    };

    // The browser takes what the end controls leave, 274 - 82 = 192 in that example. If they want
    // more than there is, the negative request becomes 0 and they are served in order until
    // nothing is left.
    layout.browser = take (inner - endControls);
    layout.previous = layout.next = {};
    if (layout.present.navigation)
    {
        const auto column = take (PresetHeaderLayout::kNavigationWidth);
        // An odd row height gives its spare pixel to next: 33 splits into 16 and 17.
        layout.previous = column.withHeight (rowHeight / 2);
        layout.next = column.withTrimmedTop (rowHeight / 2);
    }
    layout.load = layout.present.load ? take (PresetHeaderLayout::kIconButtonWidth) : juce::Rectangle<int>();
    layout.save = layout.saveVisible ? take (PresetHeaderLayout::kIconButtonWidth) : juce::Rectangle<int>();
}
} // namespace

int presetHeaderKnobSize (int height)
{
    // Ten pixels stay free above and below, so the full 38 is reached from a height of 58.
    return std::min (std::max (height - 20, 0), 38);
}

int presetHeaderClusterWidth (const Present& present, int knobSize)
{
    int total = 0;
    int count = 0;
    for (auto [isPresent, w] : {std::pair{present.tempo, knobSize},
                                {present.keyboard, PresetHeaderLayout::kKeyboardWidth},
                                {present.transpose, knobSize},
                                {present.panic, PresetHeaderLayout::kPanicWidth}})
        if (isPresent)
        {
            total += w;
            ++count;
        }
    // With 38 pixel knobs all four give 168 + 3 x 6 = 186.
    return count > 1 ? total + PresetHeaderLayout::kClusterGap * (count - 1) : total;
}

int presetHeaderBrowserEstimate (const Present& present, int width, int knobSize)
{
    // The result may be negative in a narrow header; the plan only compares it with its minimums.
    int estimate = usableWidth (width) - PresetHeaderLayout::kIconButtonWidth; // the save button
    if (present.appIcon)
        estimate -= PresetHeaderLayout::kAppIconWidth + 2;
    if (present.signature)
        estimate -= PresetHeaderLayout::kSignatureWidth + 6;
    estimate -= 6; // the plaque's margins
    if (present.navigation)
        estimate -= PresetHeaderLayout::kNavigationWidth;
    if (present.load)
        estimate -= PresetHeaderLayout::kIconButtonWidth;
    if (const int cluster = presetHeaderClusterWidth (present, knobSize); cluster > 0)
        estimate -= cluster + PresetHeaderLayout::kClusterGap;
    return estimate;
}

PresetHeaderLayout planPresetHeaderLayout (int width, int height, bool standalone)
{
    PresetHeaderLayout layout;
    layout.knobSize = presetHeaderKnobSize (height);
    layout.gapsAllowed = height >= 21;
    layout.present.tempo = standalone;
    layout.present.keyboard = standalone;

    layout.browserEstimate = presetHeaderBrowserEstimate (layout.present, width, layout.knobSize);
    // A standalone header 520 x 58 starts at 112; dropping Tempo returns 38 + 6 and gives 156,
    // which ends the loop. At 540 the estimate is exactly 132 and everything stays. Outside the
    // standalone application the first two flags are already false, so clearing them changes
    // nothing.
    for (auto flag : dropOrder)
    {
        if (layout.browserEstimate >= PresetHeaderLayout::kMinimumBrowserEstimate)
            break;
        layout.present.*flag = false;
        layout.browserEstimate = presetHeaderBrowserEstimate (layout.present, width, layout.knobSize);
    }
    // The loop ends below 132 only with all eight elements gone, so save is the last to go: the
    // estimate is then the width less 44, and save needs a width of 100.
    layout.saveVisible = layout.browserEstimate >= PresetHeaderLayout::kMinimumEstimateForSave;
    layout.clusterWidth = presetHeaderClusterWidth (layout.present, layout.knobSize);

    placeCluster (layout, width, height);
    placeLeftPart (layout, width, height);
    return layout;
}
