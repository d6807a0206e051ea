/*
 * Computes the StepFX page's rectangles and column positions from its size, view and a few state
 * flags. computePageLayout cuts the page into bands from the top down, and the tab row, lane
 * header and grid column functions then divide such areas further. The page height functions run
 * the same layout on a very tall page and read positions back from it, so a change to a band
 * carries through to them. Nothing is stored between calls, and areas that run out of room shrink
 * to empty instead of going negative.
 */
#include "stepfx/StepFxLayout.h"

#include <algorithm>

namespace stepfx
{
namespace
{
// Takes up to n pixels from the left of the area (never more than is left).
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int n)
{
    // The area is passed by reference and shrinks with each call, so the order of the calls is the
    // order on screen, and a discarded result is a gap.
    return area.removeFromLeft (std::clamp (n, 0, area.getWidth()));
}

juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int n)
{
    return area.removeFromTop (std::clamp (n, 0, area.getHeight()));
}

// Below 6 pixels the result is an empty rectangle, so a squeezed button vanishes instead of
// becoming a speck.
juce::Rectangle<int> centredSquare (juce::Rectangle<int> cell)
{
    const int side = std::min (cell.getWidth(), cell.getHeight());
    if (side < 6)
        return {};
    return cell.withSizeKeepingCentre (side, side);
}
} // namespace

// Columns that a view does not place keep width 0, which getRequiredRowWidth takes as absent. The
// first column starts at 84, 4 pixels after the 80-pixel label.
ColLayout computeLayout (int view, bool perStepDirection, bool durationLocked, int midiLaneCount)
{
    ColLayout layout;
    auto place = [&layout] (int column, int x) { layout.columns[(size_t) column] = {x, kKnobSize}; };
    switch (view)
    {
    case 1:
    {
        // The direction column takes the slot at 84 and moves the other seven one 31-pixel step
        // right, to 115; without it they start at 84 themselves.
        const int b = perStepDirection ? 115 : 84;
        if (perStepDirection)
            place (directionColumn, 84);
        const int order[] = {velocityColumn,     restColumn,        gateColumn,       durationColumn,
                             ratchetCountColumn, ratchetTypeColumn, alternativeColumn};
        for (int i = 0; i < 7; ++i)
            place (order[i], b + 31 * i);
        break;
    }
    case 2:
        if (!durationLocked)
            place (durationColumn, 84);
        place (alternativeColumn, durationLocked ? 84 : 115);
        break;
    case 3:
        place (ratchetCountColumn, 84);
        place (ratchetTypeColumn, 114);
        place (stackBankColumn, 144);
        place (stackGateColumn, 174);
        place (alternativeColumn, 204);
        break;
    case 4:
    {
        const int lanes = std::clamp (midiLaneCount, 0, kLaneColumnCount);
        for (int k = 0; k < lanes; ++k)
            place (laneColumn (k), 84 + 30 * k);
        // The alternative column follows the last lane: three lanes sit at 84, 114 and 144, so it
        // lands at 174.
        place (alternativeColumn, 84 + 30 * lanes);
        break;
    }
    default:
        break;
    }
    return layout;
}

int getRequiredRowWidth (const ColLayout& layout)
{
    int right = layout.label.x + layout.label.width;
    for (const auto& slot : layout.columns)
        if (slot.width > 0)
            right = std::max (right, slot.x + slot.width);
    return right + 6;
}

// Row 0 starts at 3 and row 1 at 34, which makes getRowY (1) the height that one whole row needs.
int getRowY (int row)
{
    return 3 + kRowPitch * row;
}

TabRowLayout computeTabRow (juce::Rectangle<int> row, bool bankBarShown)
{
    TabRowLayout tabs;
    // Caps the height at one tab so that the tabs stay on the first row when the row is two tall.
    // Their widths and gaps add up to kTabsWidth: 68 + 2 + 16 + 2 + 52 + 2 + 48 + 2 + 42 + 2 + 56
    // = 292.
    auto area = row.withHeight (std::min (row.getHeight(), kTabRowHeight));
    tabs.intervals = takeLeft (area, 68);
    takeLeft (area, 2);
    tabs.separator = takeLeft (area, 16);
    takeLeft (area, 2);
    tabs.steps = takeLeft (area, 52);
    takeLeft (area, 2);
    tabs.stacks = takeLeft (area, 48);
    takeLeft (area, 2);
    tabs.midi = takeLeft (area, 42);
    takeLeft (area, 2);
    tabs.matrix = takeLeft (area, 56);

    // A row two rows tall holds the bank bar on its second row, at the right.
    if (row.getHeight() > kTabRowHeight)
        area = row.withTrimmedTop (row.getHeight() - kTabRowHeight);
    if (!bankBarShown || area.getWidth() <= 0)
        return tabs;
    // The parts add up to kBankBarWidth: 22 + 1 + 22 + 2 + 82 + 2 + 4 * 20 = 211. In a narrower
    // block the last bank buttons lose their width first.
    auto block = area.removeFromRight (std::min (area.getWidth(), kBankBarWidth));
    tabs.cut = centredSquare (takeLeft (block, 22));
    takeLeft (block, 1);
    tabs.fold = centredSquare (takeLeft (block, 22));
    takeLeft (block, 2);
    tabs.monoPoly = takeLeft (block, 82).reduced (0, 1);
    // The bank buttons stand edge to edge after a 2-pixel gap.
    takeLeft (block, 2);
    for (auto& bank : tabs.banks)
        bank = takeLeft (block, 20);
    return tabs;
}

PageLayout computePageLayout (juce::Rectangle<int> local, int view)
{
    PageLayout page;
    auto area = local.reduced (4);
    area.setSize (std::max (area.getWidth(), 0), std::max (area.getHeight(), 0));
    page.title = takeTop (area, 40);
    // With the 4-pixel margins the tabs and bar fit side by side from a page width of 511 (292 +
    // 211 + 8). Below that the body of views 0 to 5 starts at y 98 instead of 74.
    takeTop (area, 4);
    // A page too narrow for the tabs and the bank bar side by side sets the bar below the tabs, so that both keep
    // their size.
    const bool bankBarBelow = view < 6 && area.getWidth() < kTabsWidth + kBankBarWidth;
    page.tabRow = takeTop (area, bankBarBelow ? 2 * kTabRowHeight + 2 : kTabRowHeight);
    takeTop (area, 4);
    page.body = area;
    if (view == 0)
        page.embedded = area;
    else if (view >= 1 && view <= 5)
    {
        // The right-hand column goes to the embedded panel, or in view 4 to the lane controls, so
        // one of the two stays empty. View 5 gets a body but no viewport.
        auto body = area;
        if (view != 4)
            page.embedded = body.removeFromRight (std::min (body.getWidth(), kEmbeddedColumnWidth));
        else
            page.laneColumn = body.removeFromRight (std::min (body.getWidth(), kEmbeddedColumnWidth));
        body.removeFromRight (std::min (body.getWidth(), 4));
        page.body = body;
        if (view <= 4)
        {
            // The viewport is a copy, so page.body still includes the header strip that is cut
            // from the viewport.
            page.viewport = body;
            takeTop (page.viewport, kHeaderStripHeight);
        }
    }
    return page;
}

namespace
{
// Tall enough that nothing of the page is squeezed: every band gets its full height.
PageLayout unsqueezedPage (int view, int pageWidth)
{
    return computePageLayout ({0, 0, std::max (pageWidth, 0), 10000}, view);
}

constexpr int kPageMargin = 4;
} // namespace

// Adds the body's top, the wanted height and the bottom margin. On a wide page 100 pixels of body
// need 74 + 100 + 4 = 178. kPageMargin has to match the reduced (4) in computePageLayout.
int pageHeightForBody (int view, int pageWidth, int bodyHeight)
{
    return unsqueezedPage (view, pageWidth).body.getY() + std::max (bodyHeight, 0) + kPageMargin;
}

int pageHeightForOneGridRow (int view, int pageWidth, int sidewaysBarThickness)
{
    return unsqueezedPage (view, pageWidth).viewport.getY() + getRowY (1) + std::max (sidewaysBarThickness, 0) +
           kPageMargin;
}

LaneHeaderLayout computeLaneHeaderLayout (juce::Rectangle<int> laneColumn)
{
    LaneHeaderLayout lanes;
    // Only what fits whole: a clipped button or knob would be unreadable.
    auto fitted = [&laneColumn] (int x, int y, int size)
    {
        const juce::Rectangle<int> r (laneColumn.getX() + x, laneColumn.getY() + y, size, size);
        return laneColumn.contains (r) ? r : juce::Rectangle<int>();
    };
    lanes.remove = fitted (0, 0, 22);
    lanes.add = fitted (24, 0, 22);
    // Lane 5 falls in the second row's second place: x 30, y 26 + 30 = 56.
    for (int k = 0; k < kLaneColumnCount; ++k)
        lanes.headers[(size_t) k] = fitted (30 * (k % 4), 26 + 30 * (k / 4), kKnobSize);
    return lanes;
}

// View 4 falls to the default 0, in step with computePageLayout, which leaves its embedded
// rectangle empty.
int embeddedPanelModeForView (int view)
{
    switch (view)
    {
    case 0:
        return 1;
    case 1:
    case 2:
    case 5:
        return 2;
    case 3:
        return 4;
    default:
        return 0;
    }
}

juce::Rectangle<int> embeddedPanelBounds (juce::Rectangle<int> local, int view)
{
    // The page's own layout, so that a tab row that holds the bank bar on a second row pushes the panel down too.
    return computePageLayout (local, view).embedded;
}

juce::Rectangle<int> patternTitleBarBounds (juce::Rectangle<int> local, int permanentControlsWidth, bool voidMode)
{
    const int available = std::max (local.getWidth() - 20, 0);
    // Subtracting at most what is available keeps the width from going negative. A 600-pixel page
    // with 214 of controls leaves 580 - 214 = 366, which the next line caps at 334.
    int width = available - std::min (available, permanentControlsWidth);
    width = std::min (width, voidMode ? 150 : kPatternClusterMaxWidth);
    // The title band's height as computePageLayout makes it, less 5 pixels at the top and bottom:
    // 30 on a page of normal height.
    const int height = std::max (std::min (std::max (local.getHeight() - 8, 0), 40) - 10, 0);
    return {local.getX() + 10, local.getY() + 9, width, height};
}

int permanentTitleControlsWidth (bool voidMode, bool clockMultiplierShown)
{
    if (voidMode)
        return 96;
    return clockMultiplierShown ? 214 : 174;
}

int rowCountForBank (int entryCount, int foldStepCount)
{
    const int n = std::clamp (entryCount, 1, kMaxRows);
    if (foldStepCount <= 0)
        return n;
    // Finds the largest divisor of n that is no greater than the fold, so the folded rows repeat a
    // whole number of times: 12 entries with a fold of 5 give 4, and 7 entries with a fold of 4
    // give 1.
    for (int d = std::min (foldStepCount, n); d > 1; --d)
        if (n % d == 0)
            return d;
    return 1;
}
} // namespace stepfx
