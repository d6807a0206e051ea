/*
 * Turns component bounds, notes and lanes into rectangles, and an x position back into a note.
 * Everything starts from regionsFor, which splits the height into toolbar, zone strip and lanes;
 * keyBoundsForNote then places a key in the grid, and bars and zone tabs take their edges from
 * those keys. The contents of a bar depend only on its rectangle and the width its name needs. No
 * state is kept, so results agree as long as callers pass the same bounds and the same name width.
 */
#include "xyloader/XYKeyboardGeometry.h"

#include "model/PositiveModulo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using XYArrangement::kHighestNote;
using XYArrangement::kLowestNote;

// Halves away from zero, as every rectangle of the arrangement rounds.
int roundHalfAway (float value)
{
    return (int) std::lround (value);
}

// Integer division in C++ cuts toward zero, so a negative value with a remainder comes out one too
// high. For -1 / 12 the quotient is 0 and is corrected to -1, which puts note -1 in the octave
// below note 0.
int floorDivide (int value, int divisor)
{
    const int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Toolbar buttons by their offset in the button row and their width.
struct ButtonSlot
{
    int offset;
    int width;
};

// The madrigal part of the row: "-" covers 280 to 304, the tabs start at 308, and each step of 86
// is a tab of 82 plus a gap of 4.
constexpr int kMadrigalFirstTabOffset = 308;
constexpr int kMadrigalTabStep = 86;
constexpr int kMadrigalTabWidth = 82;
constexpr int kMadrigalButtonsOffset = 280;
constexpr int kMadrigalButtonWidth = 24;

juce::Rectangle<int> buttonInRow (juce::Rectangle<int> bounds, ButtonSlot slot)
{
    const auto toolbar = XYKeyboardGeometry::regionsFor (bounds).toolbar;
    const int x0 = bounds.getX() + 5;
    const int y0 = toolbar.getY() + 3;
    const int rowW = std::max (0, bounds.getWidth() - 10);
    const int rowH = std::max (0, toolbar.getHeight() - 6);
    // Both the offset and the width are limited to the row, so a button is cut at the right edge
    // and then vanishes. With bounds 100 px wide the row has 90: the slot {68, 76} gets 22 px, and
    // {148, 76} starts at 90 with width 0.
    const int start = std::min (rowW, slot.offset);
    return {x0 + start, y0, std::min (rowW - start, slot.width), rowH};
}
} // namespace

namespace XYKeyboardGeometry
{
Regions regionsFor (juce::Rectangle<int> bounds)
{
    const int x = bounds.getX();
    const int y = bounds.getY();
    const int w = bounds.getWidth();
    // Height is handed out from the bottom: toolbar first, then up to 104 px of lanes, and the
    // header strip gets what is left. A height of 200 gives 22, 104 and 74; a height of 100 gives
    // 22, 78 and no header.
    const int h = std::max (0, bounds.getHeight());
    const int toolbarHeight = std::min (h, kToolbarHeight);
    const int gridHeight = h - toolbarHeight;
    const int headerHeight = std::max (0, gridHeight - kLaneAreaHeight);

    Regions regions;
    regions.toolbar = {x, y + h - toolbarHeight, w, toolbarHeight};
    regions.grid = {x, y, w, gridHeight};
    regions.headerStrip = {x, y, w, headerHeight};
    regions.laneArea = {x, y + headerHeight, w, gridHeight - headerHeight};
    return regions;
}

int laneTop (juce::Rectangle<int> bounds)
{
    return regionsFor (bounds).laneArea.getY();
}

int whiteKeyIndex (int note)
{
    // White keys below each pitch class; a black key counts the white key above it.
    static constexpr int whiteBelow[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    // Note 21 gives 7 * 1 + 5 = 12 and note 108 gives 7 * 9 + 0 = 63. Note 22, a black key, gives
    // 13, the same as the white note 23 above it.
    return 7 * floorDivide (note, 12) + whiteBelow[pitchClassOf (note)];
}

bool isBlackKey (int note)
{
    const int pitchClass = pitchClassOf (note);
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

juce::Rectangle<float> keyBoundsForNote (juce::Rectangle<int> bounds, int note)
{
    const auto grid = regionsFor (bounds).grid;
    if (grid.getWidth() <= 0 || grid.getHeight() <= 0)
        return {};
    const float whiteWidth = (float) grid.getWidth() / (float) kWhiteKeyCount;
    const float gridHeight = (float) grid.getHeight();
    const float whiteLeft = (float) grid.getX() + (float) (whiteKeyIndex (note) - kFirstWhiteKeyIndex) * whiteWidth;
    if (!isBlackKey (note))
        return {whiteLeft, (float) grid.getY(), whiteWidth, gridHeight};
    // The shift is half the black key's width, which centres it on the line between two white
    // keys. On a grid 520 px wide from x 0, note 61 has its line at 240 and covers 237 to 243.
    return {whiteLeft - 0.3f * whiteWidth, (float) grid.getY(), 0.6f * whiteWidth, kBlackKeyHeightRatio * gridHeight};
}

int noteAtX (juce::Rectangle<int> bounds, int x)
{
    const auto grid = regionsFor (bounds).grid;
    const juce::Point<float> probe ((float) x, (float) (grid.getY() + grid.getHeight() / 2));

    // Black keys overlap their white neighbours, so they must be tested first or the white key
    // would win. The probe at half height still lies within a black key, which reaches down to
    // 0.62 of the grid.
    for (int note = kLowestNote; note <= kHighestNote; ++note)
        if (isBlackKey (note) && keyBoundsForNote (bounds, note).contains (probe))
            return note;
    for (int note = kLowestNote; note <= kHighestNote; ++note)
        if (!isBlackKey (note) && keyBoundsForNote (bounds, note).contains (probe))
            return note;

    // Reached when x lies outside the keys; the right edge itself counts as outside, so x 520 on a
    // 520 px grid ends up here and gives 108. On an empty grid all the distances are equal and the
    // strict comparison keeps note 21.
    int nearest = kLowestNote;
    float nearestDistance = std::numeric_limits<float>::max();
    for (int note = kLowestNote; note <= kHighestNote; ++note)
    {
        const float distance = std::abs (keyBoundsForNote (bounds, note).getCentreX() - (float) x);
        if (distance < nearestDistance)
        {
            nearest = note;
            nearestDistance = distance;
        }
    }
    return nearest;
}

int whiteKeyLineX (juce::Rectangle<int> area, int whiteIndex)
{
    const float whiteWidth = (float) area.getWidth() / (float) kWhiteKeyCount;
    // Rounds the finished position, not the key width, so errors do not add up across the
    // keyboard. At 500 px a key is about 9.6 wide, and the second and third lines fall at 10 and
    // 19.
    return roundHalfAway ((float) area.getX() + whiteWidth * (float) (whiteIndex - kFirstWhiteKeyIndex));
}

juce::Rectangle<float> blockToRect (juce::Rectangle<int> bounds, const XYPatternBlock& block)
{
    const float left = keyBoundsForNote (bounds, block.lowNote).getX();
    const float right = keyBoundsForNote (bounds, block.highNote).getRight();
    // The 2 px offset centres the 22 px bar in its 26 px lane. Lane 1 therefore starts its bar 28
    // px below the lane top.
    const float top = (float) (laneTop (bounds) + kLaneHeight * block.lane + 2);
    // A bar below the minimum grows to the right only; its left edge stays on the low key.
    return {left, top, std::max (right - left, kMinimumBlockWidth), (float) kBlockHeight};
}

int roundedBlockWidth (juce::Rectangle<float> bar)
{
    return roundHalfAway (bar.getWidth());
}

namespace
{
// Where the label starts on a bar.
int labelLeft (juce::Rectangle<float> bar)
{
    return roundHalfAway (bar.getX()) + 8;
}
} // namespace

juce::Rectangle<int> typeButtonBounds (juce::Rectangle<float> bar, int nameWidth)
{
    const int width = roundedBlockWidth (bar);
    if (width < kTypeButtonMinimumBlockWidth)
        return {};
    const juce::Rectangle<int> button (roundHalfAway (bar.getX()) + width - 49, roundHalfAway (bar.getY()) + 1, 42, 20);
    // The name's room runs from the label's start to 3 px before the button. A bar of 100 px at x
    // 0 has its button at 51, which leaves 51 - 3 - 8 = 40 px; a name needing 41 removes the
    // button.
    if (button.getX() - 3 - labelLeft (bar) < nameWidth)
        return {};
    return button;
}

bool barComboBounds (juce::Rectangle<float> bar, juce::Rectangle<int>& midiIn, juce::Rectangle<int>& midiOut,
                     int nameWidth)
{
    // Cleared first, so both early returns leave the caller with two empty boxes.
    midiIn = {};
    midiOut = {};
    const int inner = std::max (0, roundedBlockWidth (bar) - 14);
    if (inner < kBarComboMinimumInnerWidth)
        return false;
    const int left = roundHalfAway (bar.getX());
    const int top = roundHalfAway (bar.getY());
    // The room left here is the bar's width minus 136, against minus 60 for the type button, so
    // the boxes give way first. A name of 80 px needs a bar of 216 px to keep the boxes but only
    // 140 px to keep the button.
    if (left + inner - 111 - 3 - labelLeft (bar) < nameWidth)
        return false;
    midiIn = {left + inner - 111, top + 2, 42, 18};
    midiOut = {left + inner - 67, top + 2, 30, 18};
    return true;
}

juce::Rectangle<int> blockLabelBounds (juce::Rectangle<float> bar, int nameWidth)
{
    const int width = roundedBlockWidth (bar);
    juce::Rectangle<int> box (labelLeft (bar), roundHalfAway (bar.getY()) + 1, std::max (0, width - 16), 20);
    juce::Rectangle<int> midiIn, midiOut;
    int limit = box.getRight();
    // Asks the same functions that place the controls, so the label stops where they begin. On a
    // 200 px bar at x 0, a name of 80 px rules out the boxes, and the label runs from 8 to 148,
    // before the type button at 151.
    if (barComboBounds (bar, midiIn, midiOut, nameWidth))
        limit = std::min (limit, midiIn.getX() - 3);
    else if (const auto type = typeButtonBounds (bar, nameWidth); !type.isEmpty())
        limit = std::min (limit, type.getX() - 3);
    return box.withWidth (std::max (0, limit - box.getX()));
}

juce::Rectangle<int> zoneTabBounds (juce::Rectangle<int> bounds, int startNote, int endNote, int nextStartNote)
{
    const auto header = regionsFor (bounds).headerStrip;
    if (header.getHeight() <= 2 || bounds.getWidth() <= 0)
        return {};
    const int left = roundHalfAway (keyBoundsForNote (bounds, startNote).getX());
    int right = roundHalfAway (keyBoundsForNote (bounds, endNote).getRight());
    // A black key starts left of the white key's right edge, so neighbouring zones would overlap
    // without this cut. On a 520 px grid, a zone ending on note 60 would reach 240, but a next
    // zone from note 61 cuts it at 237.
    if (nextStartNote >= 0)
        right = std::min (right, roundHalfAway (keyBoundsForNote (bounds, nextStartNote).getX()));
    // The cut can leave no width or a negative one; these become 3 px as well.
    const int width = right - left < 4 ? 3 : right - left;
    return {left, bounds.getY() + 1, width, header.getHeight() - 2};
}

juce::Rectangle<int> toolbarButtonBounds (juce::Rectangle<int> bounds, ToolbarButton button, int madrigalCount)
{
    switch (button)
    {
    case ToolbarButton::select:
        return buttonInRow (bounds, {0, 30});
    case ToolbarButton::draw:
        return buttonInRow (bounds, {34, 30});
    case ToolbarButton::matrix:
        return buttonInRow (bounds, {68, 76});
    case ToolbarButton::midiIo:
        return buttonInRow (bounds, {148, 76});
    case ToolbarButton::pools:
        return buttonInRow (bounds, {228, 48});
    case ToolbarButton::madrigalMinus:
        if (madrigalCount <= 0)
            return {};
        return buttonInRow (bounds, {kMadrigalButtonsOffset, kMadrigalButtonWidth});
    case ToolbarButton::madrigalPlus:
        if (madrigalCount >= MadrigalState::kMaxMadrigals)
            return {};
        // Without madrigals "+" takes the place of the absent "-". Otherwise it follows the last
        // tab: with two, 308 + 172 = 480, 4 px after the second tab ends.
        return buttonInRow (bounds, {madrigalCount <= 0 ? kMadrigalButtonsOffset
                                                        : kMadrigalFirstTabOffset + kMadrigalTabStep * madrigalCount,
                                     kMadrigalButtonWidth});
    }
    return {};
}

juce::Rectangle<int> madrigalTabBounds (juce::Rectangle<int> bounds, int tab, int madrigalCount)
{
    if (tab < 0 || tab >= madrigalCount)
        return {};
    return buttonInRow (bounds, {kMadrigalFirstTabOffset + kMadrigalTabStep * tab, kMadrigalTabWidth});
}
} // namespace XYKeyboardGeometry
