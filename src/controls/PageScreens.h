#pragma once

#include <juce_graphics/juce_graphics.h>

// The page controls of the XY Loader's paged views (the Global Matrix lanes, the MIDI I/O rows) and the screens of a
// page. A page holds two columns of four lines. Where the view is too low for four lines at a legible pitch, a page is
// shown a screen of two lines, or of one, at a time, and the page controls step through the screens before they turn
// the page, so that every row can be reached at any height that holds one line. Pure functions, and the strip's look.
namespace PageScreens
{
inline constexpr int kLinesPerPage = 4;
// The page controls' strip keeps at least this height, their height at the window's default band.
inline constexpr int kLeastStripHeight = 14;

// Where the page controls go over a view's grid: in the header strip above the lanes, at most `tallest` of it, while
// that strip is at least kLeastStripHeight high; otherwise they take kLeastStripHeight from the top of the grid (all
// of a lower grid).
juce::Rectangle<int> pageStrip (juce::Rectangle<int> grid, int headerStripHeight, int tallest);
// Paints the strip under the page controls: a dark band with a faint line below it.
void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip);

// How many lines a screen shows: 4, 2 or 1, the most whose pitch in `height` stays at least `leastPitch` (1 when not
// even one line is that high).
int linesPerScreen (int height, int leastPitch);

// Where the page controls stand: the page, and the first line of the screen shown.
struct Position
{
    int page = 0;
    int firstLine = 0;
    bool operator== (const Position&) const = default;
};

// The position brought within `pageCount` pages, its first line onto the start of a screen of `lines` lines and, on the
// last page, onto a screen that shows one of its `linesOnLastPage` lines.
Position fit (Position at, int pageCount, int lines, int linesOnLastPage = kLinesPerPage);
// One screen on (direction > 0) or back, across pages; nothing beyond the first screen or the last.
bool canStep (Position at, int direction, int pageCount, int lines, int linesOnLastPage = kLinesPerPage);
Position step (Position at, int direction, int pageCount, int lines, int linesOnLastPage = kLinesPerPage);

// Whether the screen at `at` shows line (0..3) of its page.
bool showsLine (Position at, int lines, int line);
} // namespace PageScreens
