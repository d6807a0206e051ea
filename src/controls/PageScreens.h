#pragma once

#include <juce_graphics/juce_graphics.h>

// The page controls of the XY Loader's paged views (the Global Matrix lanes, the MIDI I/O rows, the pool cards) and the
// screens of a page. A page holds two columns of four lines. Where the view is too low for four lines at a legible
// pitch, a page is shown a screen of two lines, or of one, at a time, and the page controls step through the screens
// before they turn the page, so that every row can be reached at any height that holds one legible line. A view lower
// than that shows no line at all, and its label says why. Pure functions, and the strip's look.
namespace PageScreens
{
inline constexpr int kLinesPerPage = 4;
// The page controls' strip keeps at least this height, their height at the window's default band.
inline constexpr int kLeastStripHeight = 14;
// The page label of a view too low for one legible line: the same words in every paged view.
inline constexpr const char* kTooLowText = "Too low to show: make the XY Loader taller";

// Where the page controls go over a view's grid: in the header strip above the lanes, at most `tallest` of it, while
// that strip is at least kLeastStripHeight high; otherwise they take kLeastStripHeight from the top of the grid (all
// of a lower grid).
juce::Rectangle<int> pageStrip (juce::Rectangle<int> grid, int headerStripHeight, int tallest);
// Whether a strip is high enough for the page controls: lower, their label cannot be read and they are not shown.
bool stripHoldsControls (juce::Rectangle<int> strip);
// Paints the strip under the page controls: a dark band with a faint line below it.
void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip);

// How many lines a screen shows: 4, 2 or 1, the most whose pitch in `height` stays at least `leastPitch`; 0 when not
// even one line is that high, for a line lower than the view's legible pitch is not shown at all.
int linesPerScreen (int height, int leastPitch);

// Where the page controls stand: the page, and the first line of the screen shown.
struct Position
{
    int page = 0;
    int firstLine = 0;
    bool operator== (const Position&) const = default;
};

// The position brought within `pageCount` pages, its first line onto the start of a screen of `lines` lines and, on the
// last page, onto a screen that shows one of its `linesOnLastPage` lines. With no line shown (0) the position is only
// kept in range, so the same rows come back when the view grows.
Position fit (Position at, int pageCount, int lines, int linesOnLastPage = kLinesPerPage);
// One screen on (direction > 0) or back, across pages; nothing beyond the first screen or the last, nor where no line
// is shown.
bool canStep (Position at, int direction, int pageCount, int lines, int linesOnLastPage = kLinesPerPage);
Position step (Position at, int direction, int pageCount, int lines, int linesOnLastPage = kLinesPerPage);

// Whether the screen at `at` shows line (0..3) of its page.
bool showsLine (Position at, int lines, int line);

// The rows a screen shows of `rowCount`, counting eight a page: "1-8 / 64" for a whole page, both columns' lines for a
// screen of a page ("1-2, 5-6 / 64"), and kTooLowText where no line is shown.
juce::String shownRowsText (Position at, int lines, int rowCount);
} // namespace PageScreens
