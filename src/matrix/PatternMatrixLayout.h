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

// The page the rows lie on: its size and the top of its body, below its title and tab rows. A narrow page sets its
// bank bar on a second tab row, and the body, with the rows, starts lower.
struct Page
{
    int width = 0;
    int height = 0;
    int bodyTop = 0;
};

// Row 0..7 on the page; the cadence mode and bank target get empty bounds when not shown.
RowLayout rowLayout (Page page, int row, bool cadenceModeShown, bool bankTargetShown);

// The scrolled area the rows lie in (on the page), and the height of the eight strips with the gaps between them.
juce::Rectangle<int> rowsViewport (Page page, int scrollBarThickness);
int rowsHeight (Page page);
// The width of the strips with their margins; on a narrow page the strips keep a floor and the area scrolls sideways.
int rowsWidth (int pageWidth);
// The least page height at the page's width and body top that shows the first strip whole (with the sideways bar a
// narrow page needs); the page's own height does not count.
int smallestPageHeightShowingOneRow (Page page, int scrollBarThickness);

// The dark panel behind the rows.
juce::Rectangle<int> panelBounds (Page page);
} // namespace patternmatrix
