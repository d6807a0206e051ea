/*
 * Converts between the stored interval pattern and the rows the page edits, and handles adding,
 * removing, swapping and labelling those rows. Loading clamps stored values and splits signed
 * semitones into interval, direction and ottava; saving joins them again. Both ways keep the
 * Fundamental at index 0, apart from the interval rows, which start at 1 here but at 0 in the
 * pattern. The functions hold no state of their own and work on the IntervalRows they are given.
 */
#include "pages/IntervalRows.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// Labels by interval id 1..13.
const char* const kIntervalNames[] = {"m2", "M2", "m3", "M3", "P4", "TT", "P5", "m6", "M6", "m7", "M7", "Oct", "Uni"};

juce::String arrowText (bool up)
{
    // The arrows are not ASCII, so the bytes must be marked as UTF-8 for juce::String to read them
    // correctly.
    return juce::String (juce::CharPointer_UTF8 (up ? "\xe2\x86\x91" : "\xe2\x86\x93"));
}

// A stack choice outside 0..8 has no item to show and is written back as off.
int clampStackChoice (int stored)
{
    return stored >= 0 && stored <= 8 ? stored : -1;
}

// Touches only the step values; interval, direction, ottava and the active flag are left to the
// caller.
void loadStepValues (IntervalRowState& row, const IntervalPatternRow& stored)
{
    row.velocity = std::clamp (stored.velocity, 0, 127);
    row.gateTenths = std::clamp (stored.gateTenths, 1, 10);
    row.durationValue = std::clamp (stored.durationValue, 1, 7);
    row.stackBankA = clampStackChoice (stored.stackBankA);
    row.ratchetCount = std::clamp (stored.ratchetCount, 1, 8);
    row.ratchetTiming = std::clamp (stored.ratchetTiming, 1, 4);
}

IntervalPatternRow patternRowOf (const IntervalRowState& row, bool active, int semitones)
{
    IntervalPatternRow out;
    out.active = active;
    out.semitones = semitones;
    // The page's row state has no portamento, so every saved row carries 0. Of the step values
    // only the stack choice is checked again here; the others rely on the clamping done at load.
    out.portamento = 0;
    out.velocity = row.velocity;
    out.gateTenths = row.gateTenths;
    out.durationValue = row.durationValue;
    out.stackBankA = clampStackChoice (row.stackBankA);
    out.ratchetCount = row.ratchetCount;
    out.ratchetTiming = row.ratchetTiming;
    return out;
}
} // namespace

int semitonesOfRow (const IntervalRowState& row)
{
    if (row.intervalId == IntervalRowState::kUnisonId)
        return 0;
    // Interval 7 with one ottava, downwards, gives -(7 + 12) = -19. The range is -36 to 36.
    const int magnitude = std::clamp (row.intervalId, 1, 12) + 12 * std::clamp (row.ottava, 0, 2);
    return row.up ? magnitude : -magnitude;
}

void setRowFromSemitones (IntervalRowState& row, int semitones)
{
    row.up = semitones >= 0;
    // Widened before negating so that the smallest int cannot overflow.
    const long long distance = std::llabs ((long long) semitones);
    // An exact octave stays interval 12 of the lower level: 12 is Oct without ottava, 13 is m2
    // with 8va, 24 is Oct with 8va, 25 is m2 with 15ma.
    row.ottava = distance < 13 ? 0 : (distance < 25 ? 1 : 2);
    const long long interval = distance - 12 * row.ottava;
    // Only distance 0 gives unison. Anything beyond 36 is held at an octave plus two ottavas, so
    // 40 is written back as 36.
    row.intervalId = interval <= 0 ? IntervalRowState::kUnisonId : (int) std::min (interval, 12LL);
}

IntervalRowState defaultIntervalRow()
{
    return {};
}

juce::String rowLabel (const IntervalRowState& row)
{
    const int id = row.intervalId;
    // An id outside the table is shown as its number, so a box without a selection reads "0".
    juce::String label = id >= 1 && id <= 13 ? juce::String (kIntervalNames[id - 1]) : juce::String (id);
    if (id == IntervalRowState::kUnisonId)
        return label;
    label << " " << arrowText (row.up);
    if (row.ottava == 1)
        label << " 8va";
    else if (row.ottava == 2)
        label << " 15ma";
    return label;
}

std::vector<juce::String> rowLabels (const IntervalRows& rows)
{
    // With "F" first, a label's index equals its row's index.
    std::vector<juce::String> labels{"F"};
    for (int r = 1; r <= rows.intervalCount; ++r)
        labels.push_back (rowLabel (rows.rows[(size_t) r]));
    return labels;
}

void loadRowsFromPattern (IntervalRows& rows, const IntervalPattern& pattern)
{
    auto& fundamental = rows.rows[0];
    fundamental.active = true;
    loadStepValues (fundamental, pattern.fundamental);

    const int stored = (int) pattern.rows.size();
    rows.intervalCount = std::clamp (stored, 1, IntervalRows::kMaxIntervalRows);
    for (int r = 1; r <= rows.intervalCount; ++r)
    {
        auto& row = rows.rows[(size_t) r];
        // Happens only for row 1 of an empty pattern, since the count is otherwise never above the
        // stored size.
        if (r > stored)
        {
            // A pattern without interval rows still shows one row: a fresh one, not whatever the previous block
            // left in it, which the next edit would otherwise write into this block.
            row = defaultIntervalRow();
            continue;
        }
        const auto& source = pattern.rows[(size_t) (r - 1)];
        row.active = source.active;
        setRowFromSemitones (row, source.semitones);
        loadStepValues (row, source);
    }
}

IntervalPattern patternFromRows (const IntervalRows& rows)
{
    IntervalPattern pattern;
    pattern.midiVelocityEnabled = true;
    pattern.fundamental = patternRowOf (rows.rows[0], true, 0);
    // The count is a public field, so it is clamped again before it is used as an index.
    const int count = std::clamp (rows.intervalCount, 1, IntervalRows::kMaxIntervalRows);
    pattern.rows.reserve ((size_t) count);
    for (int r = 1; r <= count; ++r)
    {
        const auto& row = rows.rows[(size_t) r];
        pattern.rows.push_back (patternRowOf (row, row.active, semitonesOfRow (row)));
    }
    return pattern;
}

bool addIntervalRow (IntervalRows& rows)
{
    if (rows.intervalCount >= IntervalRows::kMaxIntervalRows)
        return false;
    ++rows.intervalCount;
    // The new row sits at the raised count, where a removed row may have left its values.
    rows.rows[(size_t) rows.intervalCount] = defaultIntervalRow();
    return true;
}

bool removeIntervalRow (IntervalRows& rows)
{
    if (rows.intervalCount <= 1)
        return false;
    // The values left behind still take part in comparing two IntervalRows.
    --rows.intervalCount;
    return true;
}

void swapIntervalRows (IntervalRows& rows, int first, int second)
{
    // The limit is the array's size, not the rows in use, so the Fundamental can be swapped too;
    // saving still writes it as active with 0 semitones.
    if (first < 0 || second < 0 || first >= IntervalRows::kRowCount || second >= IntervalRows::kRowCount)
        return;
    std::swap (rows.rows[(size_t) first], rows.rows[(size_t) second]);
}
