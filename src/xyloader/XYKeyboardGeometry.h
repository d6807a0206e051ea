#pragma once

#include "xyloader/XYArrangement.h"

#include <juce_graphics/juce_graphics.h>

// Where everything of the keyboard arrangement goes, computed from the component's local bounds on every call
// (nothing is cached): the regions, the 88 keys A0..C8 as 52 white keys across the width, the bars in their four
// lanes with the type button and the MIDI boxes inside them, the zone tabs and the toolbar buttons. Pure
// functions; the component's paint, layout and hit tests only call them.
namespace XYKeyboardGeometry
{
inline constexpr int kToolbarHeight = 22;
inline constexpr int kLaneHeight = 26;
inline constexpr int kLaneAreaHeight = XYArrangement::kLaneCount * kLaneHeight; // 104
inline constexpr int kBlockHeight = 22;
inline constexpr int kWhiteKeyCount = 52;
inline constexpr int kFirstWhiteKeyIndex = 12; // A0: 7 x octave 1 + five white keys below A
inline constexpr float kBlackKeyHeightRatio = 0.62f;
inline constexpr float kMinimumBlockWidth = 8.0f;
inline constexpr int kTypeButtonMinimumBlockWidth = 92;
inline constexpr int kBarComboMinimumInnerWidth = 122; // blocks of 136 px and wider

struct Regions
{
    juce::Rectangle<int> toolbar;     // the bottom 22 px (less when the component is lower)
    juce::Rectangle<int> grid;        // everything above the toolbar
    juce::Rectangle<int> headerStrip; // the top of the grid beyond 104 px: the zone tabs' strip
    juce::Rectangle<int> laneArea;    // the rest of the grid, at most four lanes of 26 px
};

Regions regionsFor (juce::Rectangle<int> bounds);

// Top of lane 0.
int laneTop (juce::Rectangle<int> bounds);

// The white-key position of a note: 7 per octave, A0 at 12 and C8 at 63; a black key counts the white key above it.
int whiteKeyIndex (int note);
bool isBlackKey (int note);

// A key's rectangle over the grid's height (a black key 0.6 of a white key wide and 0.62 of the grid tall,
// centred on the left edge of the white key above it); empty when the grid has no size.
juce::Rectangle<float> keyBoundsForNote (juce::Rectangle<int> bounds, int note);

// The key under x at half the grid's height: a black key first, then a white key, else the nearest key centre
// (the lowest note on a tie). Always 21..108.
int noteAtX (juce::Rectangle<int> bounds, int x);

// The x of white key h's left edge, rounded, for the grid's key lines.
int whiteKeyLineX (juce::Rectangle<int> area, int whiteIndex);

// The bar of a block: from its low key's left edge to its high key's right edge, at least 8 px wide, 22 px tall in
// its lane.
juce::Rectangle<float> blockToRect (juce::Rectangle<int> bounds, const XYPatternBlock& block);

// The bar's width as the bar's contents count it.
int roundedBlockWidth (juce::Rectangle<float> bar);

// The name comes first on a bar: `nameWidth` is what the pattern's name (with its "[Off] ") needs, and the MIDI boxes,
// then the type button, give way on a bar that would leave the name less room than that.

// The type button at the bar's right end (42 x 20, 7 px in); empty on bars narrower than 92 px.
juce::Rectangle<int> typeButtonBounds (juce::Rectangle<float> bar, int nameWidth = 0);

// The MIDI In and Out boxes left of the type button, on bars of 136 px and wider; false (both empty) otherwise.
bool barComboBounds (juce::Rectangle<float> bar, juce::Rectangle<int>& midiIn, juce::Rectangle<int>& midiOut,
                     int nameWidth = 0);

// The label's box: 8 px in from the left, ending 3 px before the MIDI In box, else before the type button.
juce::Rectangle<int> blockLabelBounds (juce::Rectangle<float> bar, int nameWidth = 0);

// A zone tab in the header strip over the zone's keys, cut at the next zone's first key (nextStartNote < 0: none);
// 3 px wide at least; empty when the strip is 2 px or less.
juce::Rectangle<int> zoneTabBounds (juce::Rectangle<int> bounds, int startNote, int endNote, int nextStartNote);

enum class ToolbarButton
{
    select,
    draw,
    matrix,
    midiIo,
    pools,
    madrigalMinus,
    madrigalPlus
};

// A toolbar button for the number of madrigals: empty where the button is absent ("-" without madrigals, "+" with
// four) or where the toolbar has run out of width.
juce::Rectangle<int> toolbarButtonBounds (juce::Rectangle<int> bounds, ToolbarButton button, int madrigalCount);

// Madrigal tab i; empty unless i < madrigalCount.
juce::Rectangle<int> madrigalTabBounds (juce::Rectangle<int> bounds, int tab, int madrigalCount);
} // namespace XYKeyboardGeometry
