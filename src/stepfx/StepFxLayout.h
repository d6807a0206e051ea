#pragma once

#include "stepfx/StepGridModel.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the StepFX page puts things: the columns of a row, the rows, the tab row with the bank bar, the body and the
// embedded sequence panel. Pure geometry of the page's size and state.
namespace stepfx
{
inline constexpr int kKnobSize = 26;
inline constexpr int kRowPitch = 31;
inline constexpr int kLabelColumnWidth = 80;
inline constexpr int kEmbeddedColumnWidth = 170;
inline constexpr int kHeaderStripHeight = 18;
// The widest pattern cluster: the browser and key range as wide as they get, then Load, Save and the right-panel
// button with their gaps.
inline constexpr int kPatternClusterMaxWidth = 334;

// An (x, width) pair per grid column, relative to the row area; width 0 means the column is absent.
struct ColLayout
{
    struct Slot
    {
        int x = 0;
        int width = 0;
        bool operator== (const Slot&) const = default;
    };
    Slot label{0, kLabelColumnWidth};
    std::array<Slot, kColumnCount> columns{};

    const Slot& operator[] (int column) const { return columns[(size_t) column]; }
};

// The columns of a view: 1 Steps, 2 Clock (Duration unless locked), 3 Stacks, 4 MIDI (the cue bank's lanes, at most
// 8); views 0 and 5 have only the label column.
ColLayout computeLayout (int view, bool perStepDirection, bool durationLocked, int midiLaneCount);
int getRequiredRowWidth (const ColLayout& layout);
int getRowY (int row);

// The tab row and the bank bar within it; a row taller than one tab holds the bar on a second row.
inline constexpr int kTabRowHeight = 22;
inline constexpr int kTabsWidth = 292;    // the five tabs and their separator
inline constexpr int kBankBarWidth = 211; // Cut, Fold, Mono / Poly and the four bank buttons
struct TabRowLayout
{
    juce::Rectangle<int> intervals, separator, steps, stacks, midi, matrix;
    juce::Rectangle<int> cut, fold, monoPoly;
    std::array<juce::Rectangle<int>, 4> banks{};
};
TabRowLayout computeTabRow (juce::Rectangle<int> row, bool bankBarShown);

// The page's bands, from its local bounds.
struct PageLayout
{
    // laneColumn: the MIDI view's right column, which holds the CC lane buttons and headers.
    juce::Rectangle<int> title, tabRow, body, viewport, embedded, laneColumn;
};
PageLayout computePageLayout (juce::Rectangle<int> local, int view);

// The least page height, at a page width, whose body holds `bodyHeight` under the title and tab rows (the page's
// bottom margin included).
int pageHeightForBody (int view, int pageWidth, int bodyHeight);
// The least page height that shows the first grid row of view 1 to 4 whole under its header strip, with room for a
// sideways scroll bar of the given thickness (0 when the rows fit the width).
int pageHeightForOneGridRow (int view, int pageWidth, int sidewaysBarThickness);

// The MIDI view's lane controls at the top of its right column: "-" and "+", then the eight header knobs in lane
// order, four to a row. Parts that do not fit the column are empty.
struct LaneHeaderLayout
{
    juce::Rectangle<int> remove, add;
    std::array<juce::Rectangle<int>, kLaneColumnCount> headers{};
};
LaneHeaderLayout computeLaneHeaderLayout (juce::Rectangle<int> laneColumn);

// The sequence panel the window embeds for a view: 0 none, 1 the Intervals page, 2 and 4 the panel in that mode.
int embeddedPanelModeForView (int view);
// The sequence panel's rectangle for a view, in the page's local coordinates (empty in the MIDI view).
juce::Rectangle<int> embeddedPanelBounds (juce::Rectangle<int> local, int view);

// The title plate of the pattern cluster, left of the permanent sequence controls.
juce::Rectangle<int> patternTitleBarBounds (juce::Rectangle<int> local, int permanentControlsWidth, bool voidMode);
int permanentTitleControlsWidth (bool voidMode, bool clockMultiplierShown);

// The row count a compile plays for a bank that the page does not show: its entries, folded.
int rowCountForBank (int entryCount, int foldStepCount);
} // namespace stepfx
