#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the Pattern Matrix rows lie on the StepFX page: eight strips down the column left of the page's side panel,
// each holding one row's controls. Sizes shrink, never below zero, on a page too small for them.
namespace patternmatrix
{
struct RowLayout
{
    juce::Rectangle<int> strip, menuButton, source, cadenceMode, detail, amount, destination, bankTarget, rangeMin,
        rangeMax, choose;
};

// Row 0..7 on a page of the given size; the cadence mode and bank target get empty bounds when not shown.
RowLayout rowLayout (int pageWidth, int pageHeight, int row, bool cadenceModeShown, bool bankTargetShown);

// The dark panel behind the rows.
juce::Rectangle<int> panelBounds (int pageWidth, int pageHeight);
} // namespace patternmatrix
