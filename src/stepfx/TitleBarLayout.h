#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the StepFX title row puts its controls: the pattern cluster at the left (browser, key range, Load, Save and the
// right-panel button) and the permanent sequence controls in two rows at the right; a void pattern keeps only its
// routing, Vel and Oct Shift.
// Pure geometry of the title area and the page's state; a control that is absent gets empty bounds.
namespace stepfx
{
struct TitleBarLayout
{
    juce::Rectangle<int> playMode, stepReset, clockMultiplier, midiIn, midiOut, patternSync, velocityThrough;
    juce::Rectangle<int> octaveShift, browser, keyRange, load, save, rightPanel, voidLabel;
    // The pattern cluster's rectangle, on which the page paints its title plate.
    juce::Rectangle<int> cluster;
    // The key range shows its short form.
    bool keyRangeShort = false;
};

// The widths, at their fonts, of the texts the pattern cluster shows: the pattern's name, and its key range whole and
// in its short form.
struct TitleTextWidths
{
    int name = 0;
    int range = 0;
    int shortRange = 0;
};

// The browser keeps this much room on either side of the name while it has the width.
inline constexpr int kPatternNamePadding = 12;

// The area is the page's local bounds reduced by 4 px on every side, at most 40 px high. The icons keep their room
// first, then the name, then the key range: as the cluster narrows, the range takes its short form, then goes, and only
// then is the name shortened.
TitleBarLayout computeTitleBarLayout (juce::Rectangle<int> area, bool voidMode, bool clockMultiplierShown,
                                      TitleTextWidths texts);

// "A0 - C8" as "A0-C8": the key range's short form.
juce::String shortKeyRangeText (const juce::String& range);

// The title area of a page with these local bounds.
juce::Rectangle<int> titleAreaForPage (juce::Rectangle<int> local);
} // namespace stepfx
