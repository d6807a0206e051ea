/*
 * Turns interval walks into absolute notes, lays them on rows of two-octave keyboards and fits
 * labels to the keys. walkedNotes or overrideNotes yields the note list, computeLayout takes only
 * its lowest and highest note to fix the rows, and the Layout methods then map notes to rectangles
 * and pane spans to rows. ordersByNote and keyLabels decide what is written on a key,
 * independently of its position. No state is kept between calls, but keyBounds, rowsMeeting and
 * notesOfRow rely on the fields computeLayout set together.
 */
#include "panes/DynamicDisplayLayout.h"

#include "model/PositiveModulo.h"

#include <algorithm>
#include <cmath>

namespace DynamicDisplayLayout
{
namespace
{
// White keys of the octave strictly below each pitch class; a black key therefore gets the index
// of the white key just above it.
constexpr int kWhitesBelow[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
} // namespace

std::vector<Note> walkedNotes (const std::vector<int>& intervals, Note fundamental, size_t length)
{
    std::vector<Note> notes;
    if (intervals.empty() || length == 0)
        return notes;
    notes.reserve (length + 1);
    Note note = fundamental;
    notes.push_back (note);
    for (size_t j = 1; j <= length; ++j)
    {
        // The intervals repeat when the walk is longer than their list: {2, 3} from 60 with length
        // 3 gives 60, 62, 65, 67.
        note += intervals[(j - 1) % intervals.size()];
        notes.push_back (note);
    }
    return notes;
}

std::vector<Note> overrideNotes (const std::vector<int>& list, const std::vector<int>& intervals)
{
    std::vector<Note> notes (list.begin(), list.end());
    if (notes.empty() || intervals.empty())
        return notes;
    // The interval is picked by the last note's position, wrapped: {60, 64, 67} with {4, 3} uses
    // index 2 % 2 = 0 and closes on 71.
    notes.push_back (notes.back() + intervals[(list.size() - 1) % intervals.size()]);
    return notes;
}

Note floorDiv (Note value, Note divisor)
{
    // Integer division truncates toward zero, so a negative inexact quotient is lowered by one: -1
    // / 12 gives -1, not 0. This keeps notes below zero in the right octave.
    const Note q = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? q - 1 : q;
}

Note ceilDiv (Note value, Note divisor)
{
    return -floorDiv (-value, divisor);
}

bool isBlackKey (Note note)
{
    const int pc = pitchClassOf (note);
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

Note whiteIndex (Note note)
{
    return 7 * floorDiv (note, 12) + kWhitesBelow[pitchClassOf (note)];
}

int rowHeightForPane (int paneHeight)
{
    return std::clamp (paneHeight, kSmallestRowHeight, kRowHeight);
}

Layout computeLayout (const std::vector<Note>& notes, int displayWidth, int rowHeight)
{
    Layout layout;
    layout.keyWidth = (float) std::max (displayWidth, 0) / (float) kWhiteKeysPerRow;
    layout.rowHeight = std::clamp (rowHeight, kSmallestRowHeight, kRowHeight);
    layout.height = layout.rowHeight;
    if (notes.empty())
        return layout;
    const auto [lo, hi] = std::minmax_element (notes.begin(), notes.end());
    // Both ends widen to whole octaves. The + 1 makes the upper end exclusive, so a highest note
    // that is a C still gets its own octave: notes 59 to 72 span 48 to 84, three octaves and thus
    // two rows.
    const Note octaves = ceilDiv (*hi + 1, 12) - floorDiv (*lo, 12);
    layout.rows = std::max<Note> (ceilDiv (octaves, 2), 1);
    layout.start = 12 * floorDiv (*lo, 12);
    layout.end = 12 * ceilDiv (*hi + 1, 12);
    layout.base = 7 * floorDiv (*lo, 12);
    // Only the pixel height is capped, which also keeps the narrowing to int in range; the row
    // count stays as computed.
    layout.height = (int) std::min<Note> (layout.rows * layout.rowHeight, kMaxHeight);
    return layout;
}

juce::Rectangle<float> Layout::keyBounds (Note note) const
{
    const bool black = isBlackKey (note);
    // For a black key, step back to the white key on its left, whose right edge it straddles. With
    // base 28, note 61 has white index 36, so r is 7 and the key is centred on x = 8 key widths.
    const Note r = whiteIndex (note) - base - (black ? 1 : 0);
    const Note row = floorDiv (r, kWhiteKeysPerRow);
    const Note column = r - kWhiteKeysPerRow * row;
    const float y = (float) (row * rowHeight);
    if (black)
        return {(float) (column + 1) * keyWidth - 0.5f * kBlackWidthRatio * keyWidth, y, kBlackWidthRatio * keyWidth,
                kBlackHeightRatio * (float) rowHeight};
    return {(float) column * keyWidth, y, keyWidth, (float) rowHeight};
}

juce::Range<Note> Layout::rowsMeeting (float top, float bottom) const
{
    // Floor and ceiling make a half-open range that includes partly covered rows: with 54 px rows,
    // a span of 60 to 108 gives {1, 2}. Rows that merely touch the bottom edge stay out.
    const Note first = std::clamp<Note> ((Note) std::floor (top / (float) rowHeight), 0, rows);
    const Note last = std::clamp<Note> ((Note) std::ceil (bottom / (float) rowHeight), 0, rows);
    return {first, std::max (first, last)};
}

juce::Range<Note> Layout::notesOfRow (Note row) const
{
    // Each row holds two octaves from a C, because `start` is a C.
    const Note first = start + 24 * row;
    // With an odd number of octaves the last row holds just one, so its range stops at `end`: for
    // 48 to 84, row 1 is 72 to 84.
    return {std::max (first, start), std::min (first + 24, end)};
}

std::map<Note, std::vector<int>> ordersByNote (const std::vector<Note>& notes)
{
    std::map<Note, std::vector<int>> orders;
    for (size_t i = 0; i < notes.size(); ++i)
        orders[notes[i]].push_back ((int) i + 1);
    return orders;
}

juce::String orderLabel (int order, int closingOrder)
{
    return order == closingOrder ? juce::String ("*") : juce::String (order);
}

std::vector<juce::String> keyLabels (const std::vector<int>& orders, int closingOrder, float keyHeight)
{
    std::vector<juce::String> labels;
    const int visits = (int) orders.size();
    if (visits == 0)
        return labels;
    // At least one slot, so even a very low key that was visited shows something.
    const int slots = std::max ((int) std::floor (keyHeight / kSmallestLabelSlot), 1);
    const auto label = [&orders, closingOrder] (int i) { return orderLabel (orders[(size_t) i], closingOrder); };
    if (visits <= slots)
    {
        for (int i = 0; i < visits; ++i)
            labels.push_back (label (i));
        return labels;
    }
    // The last visit stays in sight where there is room: it may be the closing note.
    const int last = slots >= 3 ? 1 : 0;
    // One slot is kept for the "+n" label and one for the last visit if it is shown. Seven visits
    // in five slots give the first three, "+3" and the seventh.
    const int first = slots - 1 - last;
    for (int i = 0; i < first; ++i)
        labels.push_back (label (i));
    labels.push_back ("+" + juce::String (visits - first - last));
    if (last > 0)
        labels.push_back (label (visits - 1));
    return labels;
}
} // namespace DynamicDisplayLayout

namespace
{
// No label under 8 px: a narrow key squeezes it instead, to 0.6 at most.
constexpr float kSmallestLabelHeight = 8.0f;
constexpr float kSmallestLabelSquash = 0.6f;

juce::Rectangle<float> labelInner (juce::Rectangle<float> area)
{
    return {area.getX() + 1.0f, area.getY() + 1.0f, std::max (area.getWidth() - 2.0f, 0.0f),
            std::max (area.getHeight() - 2.0f, 0.0f)};
}

juce::Font boldAt (float height)
{
    return juce::Font (height, juce::Font::bold);
}
} // namespace

float fittedBottomLabelHeight (const juce::String& text, juce::Rectangle<float> area)
{
    if (text.isEmpty() || area.getWidth() <= 1.0f || area.getHeight() <= 1.0f)
        return 0.0f;
    const auto inner = labelInner (area);
    if (inner.getWidth() <= 1.0f || inner.getHeight() <= 1.0f)
        return 0.0f;
    // Starts at 72% of the inner height, at most 13 px, and steps down by half a pixel. The lower
    // bound wins over the area's height, so a very low area still gets 8 px.
    float h = std::max (std::min (13.0f, 0.72f * inner.getHeight()), kSmallestLabelHeight);
    while (h > kSmallestLabelHeight && boldAt (h).getStringWidthFloat (text) > inner.getWidth())
        h = std::max (h - 0.5f, kSmallestLabelHeight);
    return h;
}

void drawFittedBottomLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                            juce::Colour colour)
{
    const float h = fittedBottomLabelHeight (text, area);
    if (h <= 0.0f)
        return;
    // At the smallest height a label still too wide is squeezed, as far as its figures stay apart.
    const auto inner = labelInner (area);
    const float width = boldAt (h).getStringWidthFloat (text);
    // A text 40 px wide in 30 px is scaled by 0.75; in 20 px the scale stops at 0.6 and the text
    // stays wider than its area.
    const float squash = width > inner.getWidth() ? std::max (inner.getWidth() / width, kSmallestLabelSquash) : 1.0f;
    g.setColour (colour);
    g.setFont (boldAt (h).withHorizontalScale (squash));
    g.drawText (text, inner, juce::Justification::centredBottom, false);
}
