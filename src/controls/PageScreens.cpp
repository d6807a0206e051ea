/*
 * Works out which rows of a paged grid fit on screen and how to move through them. A page is cut
 * into screens of 4, 2 or 1 lines, and a position is a page plus the first line of its screen.
 * Positions are snapped to a screen start before a step, which runs on into the neighbouring page.
 */
#include "controls/PageScreens.h"

#include <algorithm>

namespace PageScreens
{
namespace
{
// 4, 2, 1, or 0: no line shown.
int validLines (int lines)
{
    // Rounds down to a count that divides the page evenly: 3 gives 2, 7 gives 4, -1 gives 0.
    return lines >= kLinesPerPage ? kLinesPerPage : lines >= 2 ? 2 : std::max (lines, 0);
}

int linesOnPage (int page, int pageCount, int linesOnLastPage)
{
    return page == pageCount - 1 ? std::clamp (linesOnLastPage, 1, kLinesPerPage) : kLinesPerPage;
}

// The first line of the last screen of a page (lines > 0).
int lastScreenStart (int page, int pageCount, int lines, int linesOnLastPage)
{
    // Integer division snaps to a screen start: 3 lines shown 2 at a time give (3 - 1) / 2 * 2 =
    // 2.
    return (linesOnPage (page, pageCount, linesOnLastPage) - 1) / lines * lines;
}
} // namespace

juce::Rectangle<int> pageStrip (juce::Rectangle<int> grid, int headerStripHeight, int tallest)
{
    // A header too low for the controls gives way to the least height, cut to what the grid has.
    const int height = headerStripHeight >= kLeastStripHeight ? std::min (headerStripHeight, tallest)
                                                              : std::min (kLeastStripHeight, grid.getHeight());
    return grid.withHeight (std::max (height, 0));
}

bool stripHoldsControls (juce::Rectangle<int> strip)
{
    return strip.getHeight() >= kLeastStripHeight;
}

void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    g.setColour (juce::Colour (0xff191a1c));
    g.fillRect (strip);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.fillRect (strip.getX(), strip.getBottom(), strip.getWidth(), 1);
}

int linesPerScreen (int height, int leastPitch)
{
    // A height of 100 with a least pitch of 30 fails at 4 lines (25) and settles on 2 (50).
    for (int lines : {kLinesPerPage, 2, 1})
        if (height / lines >= leastPitch)
            return lines;
    return 0;
}

Position fit (Position at, int pageCount, int lines, int linesOnLastPage)
{
    lines = validLines (lines);
    pageCount = std::max (pageCount, 1);
    at.page = std::clamp (at.page, 0, pageCount - 1);
    at.firstLine = std::clamp (at.firstLine, 0, kLinesPerPage - 1);
    // Returns before the divisions below, which zero lines would break; the first line is kept.
    if (lines == 0)
        return at;
    at.firstLine = at.firstLine / lines * lines;
    at.firstLine = std::min (at.firstLine, lastScreenStart (at.page, pageCount, lines, linesOnLastPage));
    return at;
}

bool canStep (Position at, int direction, int pageCount, int lines, int linesOnLastPage)
{
    // Measured against the fitted position, since snapping alone would otherwise count as a step.
    return step (at, direction, pageCount, lines, linesOnLastPage) != fit (at, pageCount, lines, linesOnLastPage);
}

Position step (Position at, int direction, int pageCount, int lines, int linesOnLastPage)
{
    lines = validLines (lines);
    pageCount = std::max (pageCount, 1);
    at = fit (at, pageCount, lines, linesOnLastPage);
    if (lines == 0)
        return at;
    if (direction > 0)
    {
        if (at.firstLine < lastScreenStart (at.page, pageCount, lines, linesOnLastPage))
            at.firstLine += lines;
        else if (at.page + 1 < pageCount)
            at = {at.page + 1, 0};
    }
    else if (direction < 0)
    {
        if (at.firstLine > 0)
            at.firstLine -= lines;
        else if (at.page > 0)
            at = {at.page - 1, lastScreenStart (at.page - 1, pageCount, lines, linesOnLastPage)};
    }
    return at;
}

bool showsLine (Position at, int lines, int line)
{
    lines = validLines (lines);
    return line >= at.firstLine && line < at.firstLine + lines;
}

juce::String shownRowsText (Position at, int lines, int rowCount)
{
    lines = validLines (lines);
    if (lines == 0)
        return kTooLowText;
    const auto span = [] (int first, int last)
    { return first == last ? juce::String (first) : juce::String (first) + "-" + juce::String (last); };
    const auto ofAll = " / " + juce::String (rowCount);
    const int first = at.page * 2 * kLinesPerPage + 1;
    if (lines == kLinesPerPage)
        return span (first, std::min (first + 2 * kLinesPerPage - 1, rowCount)) + ofAll;
    const int left = first + at.firstLine;
    const int right = left + kLinesPerPage;
    return span (left, left + lines - 1) + ", " + span (right, right + lines - 1) + ofAll;
}
} // namespace PageScreens
