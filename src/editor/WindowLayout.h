#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

// The window's arithmetic, kept free of components so that it can be checked by tables: where the regions go for
// a window size and the two splitter values, how the right column's panes share their height, and how the
// splitters and pane dividers snap and move. The window applies the results to its children.
namespace WindowLayout
{
inline constexpr int kNaturalWidth = 937;
inline constexpr int kNaturalHeight = 659;
inline constexpr int kDefaultTopBandHeight = 224;
inline constexpr int kDefaultRightColumnWidth = 342;
inline constexpr int kMinPaneHeight = 28;
inline constexpr int kPaneGap = 5;
inline constexpr int kPaneCount = 4;
// The left pages keep at least this width: the StepFX page's view tabs (292 px) inside the page's 4 px margins and
// the left area's 7 px inset. The right column's splitter stops there rather than hide the pages.
inline constexpr int kSmallestLeftAreaWidth = 314;

using PaneFlags = std::array<bool, kPaneCount>;
using PaneHeights = std::array<int, kPaneCount>;

// What the lower area keeps however tall the top band grows: the StepFX page down to one whole row of its current view
// (the page's least height at a page width) and the shown panes at their floors, a shown settings pane with two lines
// of its controls. Without these the lower area keeps a fixed 120 px.
struct LowerAreaContent
{
    std::function<int (int pageWidth)> smallestStepFxPageHeight;
    PaneFlags panes{};
};

// A pane's least height in the stack: the settings pane keeps its tab row and two lines of controls.
int paneFloor (int pane);
// The least height of the pane area that stacks the shown panes at their floors with the gaps between them.
int smallestPaneAreaHeight (const PaneFlags& visible);

// Every rectangle of the window for one size. Widths and heights are never negative; a region with nothing to
// show is marked hidden and has empty bounds.
struct Regions
{
    int topBandHeight = kDefaultTopBandHeight;       // the band's height as shown: the chosen one, clamped
    int rightColumnWidth = kDefaultRightColumnWidth; // likewise
    int tallestTopBand = 0;                          // where the top band's range stops

    juce::Rectangle<int> header;
    juce::Rectangle<int> topBand;
    juce::Rectangle<int> piano;
    juce::Rectangle<int> xyLoader;
    bool xyLoaderVisible = false;
    juce::Rectangle<int> horizontalSplitter;
    juce::Rectangle<int> verticalSplitter;
    bool verticalSplitterVisible = false;

    bool rightColumnShown = false;
    juce::Rectangle<int> rightColumn;
    juce::Rectangle<int> stats;
    juce::Rectangle<int> identity;
    bool identityVisible = false;
    juce::Rectangle<int> paneArea;

    juce::Rectangle<int> leftArea;
    bool stepEffectsVisible = false;
    juce::Rectangle<int> stepEffects;
};

Regions computeRegions (int width, int height, int topBandHeight, int rightColumnWidth, bool noPatternSelected,
                        const LowerAreaContent& lowerArea = {});

// The visible panes in their fixed order.
std::vector<int> visiblePanes (const PaneFlags& visible);

// The right column's panes stacked in an area: their bounds (empty when hidden; the settings pane inset by 2),
// the gaps between them, and the heights actually given, which become the next weights. A settings pane whose share
// falls below its floor takes what it lacks from the panes above it, nearest first, down to their floors.
struct PaneStack
{
    std::array<juce::Rectangle<int>, kPaneCount> bounds;
    std::array<juce::Rectangle<int>, kPaneCount - 1> dividers;
    PaneHeights heights{};
};

PaneStack stackPanes (juce::Rectangle<int> area, const PaneFlags& visible, const PaneHeights& heights);

// The heights after `pane` was switched on (it must be visible in `visible` already): it takes a share of the
// column, the others keep their order and give up their excess over the minimum in proportion.
PaneHeights shareHeightsForShownPane (int pane, const PaneFlags& visible, const PaneHeights& heights,
                                      juce::Rectangle<int> rightColumn);

// The heights after divider k was dragged by `distance` pixels (down positive) from the heights at the press.
PaneHeights dragDivider (int divider, int distance, const PaneFlags& visible, const PaneHeights& heightsAtPress);

// A splitter drag from the value at its press, with the snapping of the natural values and the ends (the top band's
// tallest as the layout gives it).
int snapTopBandHeight (int heightAtPress, int dragDistance, int tallestTopBand);
int snapRightColumnWidth (int widthAtPress, int dragDistance, int windowWidth);
} // namespace WindowLayout
