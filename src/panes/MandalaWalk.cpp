/*
 * Turns a list of intervals into numbered notes, sorts those notes into octave bands, and gives
 * the sizes, angles and colours for drawing them. The notes from walk feed bandsFor, and cellsOf
 * then needs both results, with the bands measured from the same notes. No function here keeps
 * state between calls.
 */
#include "panes/MandalaWalk.h"

#include "model/PositiveModulo.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace MandalaWalk
{
namespace
{
// Rounds down for notes below zero as well: -1 becomes (-1 - 11) / 12 = -1, where a plain division
// would give 0.
std::int64_t octaveOf (std::int64_t note)
{
    return (note - positiveModulo (note, 12)) / 12;
}
} // namespace

std::vector<NoteEvent> walk (const std::vector<int>& intervals, int fundamentalPitchClass, size_t length)
{
    std::vector<NoteEvent> notes;
    if (intervals.empty())
        return notes;
    // Intervals {4, 3} from 0 with length 0 give a count of 3: notes 0, 4 and 7, then the closing
    // note 11, because the intervals wrap round to 4.
    const size_t count = length > 0 ? length : intervals.size() + 1;
    notes.reserve (count + 1);
    std::int64_t note = pitchClassOf (fundamentalPitchClass);
    notes.push_back ({note, 1, false});
    for (size_t j = 1; j < count; ++j)
    {
        note += intervals[(j - 1) % intervals.size()];
        notes.push_back ({note, (int) j + 1, false});
    }
    note += intervals[(count - 1) % intervals.size()];
    notes.push_back ({note, (int) count + 1, true});
    return notes;
}

int Bands::bandOf (std::int64_t note) const
{
    // The clamp matters once the band count is capped: notes above the last band share the
    // outermost one.
    return (int) std::clamp<std::int64_t> (octaveOf (note) - lowestOctave, 0, count - 1);
}

Bands bandsFor (const std::vector<NoteEvent>& notes, float radius)
{
    Bands bands;
    if (!notes.empty())
    {
        const auto [lo, hi] = std::minmax_element (
            notes.begin(), notes.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.note < b.note; });
        bands.lowestOctave = octaveOf (lo->note);
        bands.count = (int) std::min<std::int64_t> (octaveOf (hi->note) - bands.lowestOctave + 1, kMaxBands);
    }
    // Up to ten bands are 0.09 of the radius wide each; 20 bands get 0.045, so together they still
    // span 0.9 of it.
    bands.width = 0.09f * radius * std::min (10.0f / (float) bands.count, 1.0f);
    bands.inner = 0.18f * radius + bands.width / 2.0f;
    bands.outer = bands.inner + (float) bands.count * bands.width;
    return bands;
}

std::vector<Cell> cellsOf (const std::vector<NoteEvent>& notes, const Bands& bands)
{
    // The map's key order yields the ascending cells, and push_back keeps walk order inside a
    // group.
    std::map<std::pair<int, int>, std::vector<NoteEvent>> groups;
    for (const auto& event : notes)
        groups[{bands.bandOf (event.note), pitchClassOf (event.note)}].push_back (event);
    std::vector<Cell> cells;
    cells.reserve (notes.size());
    for (const auto& [key, events] : groups)
        for (size_t d = 0; d < events.size(); ++d)
            cells.push_back ({key.first, key.second, (int) d, (int) events.size(), events[d]});
    return cells;
}

std::uint32_t cellColourOf (const NoteEvent& event)
{
    return event.last ? 0xff457b9du : event.order == 1 ? 0xfff4a261u : 0xffe63946u;
}

std::uint32_t nameColourOf (const std::vector<NoteEvent>& notes, int pitchClass, int fundamentalPitchClass)
{
    // Tested before the visited check, since a non-empty walk starts on the fundamental and would
    // turn it white.
    if (pitchClassOf (pitchClass) == pitchClassOf (fundamentalPitchClass))
        return 0xfff4a261u;
    const bool visited = std::any_of (
        notes.begin(), notes.end(), [pitchClass] (const NoteEvent& e) { return pitchClassOf (e.note) == pitchClass; });
    return visited ? 0xffffffffu : 0xff8d99aeu;
}

float cellFontHeight (float bandWidth, int slots)
{
    return std::clamp (0.55f * bandWidth / (float) std::max (slots, 1), 6.0f, 13.0f);
}

float nameFontHeight (float radius)
{
    return std::clamp (0.081f * radius, 7.0f, 13.0f);
}

float backdropAlpha (float distance)
{
    if (distance >= 0.9f)
        return 0.0f;
    if (distance <= 0.55f)
        return 1.0f;
    // Fades slowly at first, then faster: distance 0.725 gives t = 0.5 and alpha 0.75.
    const float t = (distance - 0.55f) / 0.35f;
    return 1.0f - t * t;
}

float directionOf (int pitchClass, int fundamentalPitchClass)
{
    // The difference wraps: class 2 over fundamental 11 is -9, hence 3 steps or 90 degrees.
    return (float) pitchClassOf (pitchClass - fundamentalPitchClass) * (float) (3.14159265358979323846 / 6.0);
}
} // namespace MandalaWalk
