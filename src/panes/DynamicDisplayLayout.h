#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <vector>

// The dynamic display's arithmetic: the pattern's notes as absolute pitches, and where each key of the rows of
// two-octave keyboards lies. Notes are 64-bit, so no pattern the pages allow (or worse) can overflow them.
namespace DynamicDisplayLayout
{
constexpr int kRowHeight = 54;
// A pane lower than a row shows its rows at the pane's height, down to this, so that the labels stay in sight.
constexpr int kSmallestRowHeight = 28;
constexpr int kWhiteKeysPerRow = 14;
constexpr int kMaxHeight = 1 << 22; // a pane taller than this would be no use and costly to lay out
constexpr float kBlackWidthRatio = 0.6f;
constexpr float kBlackHeightRatio = 0.62f;

using Note = std::int64_t;

// One cycle walked from `fundamental`: `length` notes (only the generated sequence's length is used) plus the note
// one interval past the last. Empty without intervals or length.
std::vector<Note> walkedNotes (const std::vector<int>& intervals, Note fundamental, size_t length);

// An override list of notes with its closing note one interval past its last. Empty without notes or intervals.
std::vector<Note> overrideNotes (const std::vector<int>& notes, const std::vector<int>& intervals);

Note floorDiv (Note value, Note divisor);
Note ceilDiv (Note value, Note divisor);
bool isBlackKey (Note note);
Note whiteIndex (Note note);

struct Layout
{
    Note start = 0; // first note shown, a C
    Note end = 0;   // one past the last note shown, a C
    Note base = 0;  // white index of `start`
    Note rows = 1;
    float keyWidth = 0.0f;
    int rowHeight = kRowHeight;
    int height = kRowHeight;

    // The key's rectangle on the pane.
    juce::Rectangle<float> keyBounds (Note note) const;
    // The rows that meet a vertical span of the pane, clamped to the rows there are.
    juce::Range<Note> rowsMeeting (float top, float bottom) const;
    // The notes whose keys lie in a row, white and black, from its first C to one before the next row's.
    juce::Range<Note> notesOfRow (Note row) const;
};

// Rows, keys and height for the notes at a display width and a row height (clamped to kSmallestRowHeight ..
// kRowHeight). With no notes: one empty row.
Layout computeLayout (const std::vector<Note>& notes, int displayWidth, int rowHeight = kRowHeight);

// The row height for a pane: the full row when it holds one, else the pane's own height, so that a low pane shows
// its keys whole, labels included, instead of their tops.
int rowHeightForPane (int paneHeight);

// For every visited pitch, the orders (from 1) at which the walk reaches it, in visiting order.
std::map<Note, std::vector<int>> ordersByNote (const std::vector<Note>& notes);

// "*" for the closing note (the last order), else the order's number.
juce::String orderLabel (int order, int closingOrder);

// The least height of a key's slot: an 8 px label and a pixel above and below it.
constexpr float kSmallestLabelSlot = 10.0f;

// The labels a key shows for its orders (in visiting order), top to bottom, one per slot of the key's height: every
// order while the slots stay kSmallestLabelSlot tall; else the first ones, "+n" for the n left out, and the last
// (with two slots, the first and "+n"; with one, "+n" alone).
std::vector<juce::String> keyLabels (const std::vector<int>& orders, int closingOrder, float keyHeight);
} // namespace DynamicDisplayLayout

// A label drawn at the bottom of a rectangle, shrunk until it fits its width, never below 8 px; one still too wide
// there is squeezed.
void drawFittedBottomLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                            juce::Colour colour);

// The height the label ends at for a text and an inner width, 0 when nothing is drawn.
float fittedBottomLabelHeight (const juce::String& text, juce::Rectangle<float> area);
