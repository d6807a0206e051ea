#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The mandala's arithmetic: the pattern's walk around the twelve pitch classes, the octave bands it covers and
// where each note's cell lies.
namespace MandalaWalk
{
constexpr int kMaxBands = 4096; // beyond this a band is far under a pixel wide

struct NoteEvent
{
    std::int64_t note = 0; // semitones from C of octave 0; the first note is the fundamental pitch class
    int order = 1;
    bool last = false; // the closing note, one interval past the sequence's last

    bool operator== (const NoteEvent&) const = default;
};

// `length` notes from the fundamental pitch class (the interval count + 1 when length is 0), then the closing note.
std::vector<NoteEvent> walk (const std::vector<int>& intervals, int fundamentalPitchClass, size_t length);

struct Bands
{
    std::int64_t lowestOctave = 0;
    int count = 1;
    float width = 0.0f; // s
    float inner = 0.0f; // b0, the inner edge of the first band
    float outer = 0.0f; // R

    int bandOf (std::int64_t note) const;
};

Bands bandsFor (const std::vector<NoteEvent>& notes, float radius);

// One note's cell: band, pitch class, and which of the cell's sub-bands it takes.
struct Cell
{
    int band = 0;
    int pitchClass = 0;
    int slot = 0;  // 0 innermost
    int slots = 1; // notes sharing the band and pitch class
    NoteEvent event;
};

// The cells in ascending (band, pitch class) order, walk order within a group.
std::vector<Cell> cellsOf (const std::vector<NoteEvent>& notes, const Bands& bands);

// A cell's colour (ARGB): the closing note blue, the first orange, the others red.
std::uint32_t cellColourOf (const NoteEvent& event);

// A pitch-class name's colour (ARGB): the fundamental orange, classes the walk visits white, the rest grey.
std::uint32_t nameColourOf (const std::vector<NoteEvent>& notes, int pitchClass, int fundamentalPitchClass);

// Label font heights: a cell's shrinks with its sub-band, the names' with the radius.
float cellFontHeight (float bandWidth, int slots);
float nameFontHeight (float radius);

// The backdrop's alpha at a distance from the centre in units of the radius.
float backdropAlpha (float distance);

// The direction of a pitch class, clockwise from twelve o'clock with the fundamental at the top, in radians.
float directionOf (int pitchClass, int fundamentalPitchClass);
} // namespace MandalaWalk
