#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the Pattern Matrix rows lie on the StepFX page: eight strips down the column left of the page's side panel,
// each holding one row's controls. On a short or narrow page the strips shrink to a floor that keeps their text
// legible, and what still does not fit scrolls: the rows lie in a scrolled area, in page coordinates as if it were not
// scrolled.
namespace patternmatrix
{
struct RowLayout
{
    juce::Rectangle<int> strip, menuButton, source, cadenceMode, detail, amount, destination, bankTarget, rangeMin,
        rangeMax, choose;
};

// Row 0..7 on a page of the given size; the cadence mode and bank target get empty bounds when not shown.
RowLayout rowLayout (int pageWidth, int pageHeight, int row, bool cadenceModeShown, bool bankTargetShown);

// The scrolled area the rows lie in (on the page), and the height of the eight strips with the gaps between them.
juce::Rectangle<int> rowsViewport (int pageWidth, int pageHeight, int scrollBarThickness);
int rowsHeight (int pageHeight);
// The width of the strips with their margins; on a narrow page the strips keep a floor and the area scrolls sideways.
int rowsWidth (int pageWidth);
// The least page height at a width that shows the first strip whole (with the sideways bar a narrow page needs).
int smallestPageHeightShowingOneRow (int pageWidth, int scrollBarThickness);

// The dark panel behind the rows.
juce::Rectangle<int> panelBounds (int pageWidth, int pageHeight);
} // namespace patternmatrix
