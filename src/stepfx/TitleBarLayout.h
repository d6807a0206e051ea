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
};

// The area is the page's local bounds reduced by 4 px on every side, at most 40 px high.
TitleBarLayout computeTitleBarLayout (juce::Rectangle<int> area, bool voidMode, bool clockMultiplierShown);

// The title area of a page with these local bounds.
juce::Rectangle<int> titleAreaForPage (juce::Rectangle<int> local);
} // namespace stepfx
