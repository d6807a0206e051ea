#pragma once

#include "model/IntervalPattern.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// One row of the Intervals page as the page holds it: what its three controls show, whether it plays, and the six
// step values that travel with it but have no control on this page.
struct IntervalRowState
{
    static constexpr int kUnisonId = 13; // the interval box's id for unison; ids 1..12 are the semitones

    int intervalId = 1; // 1..13, 0 when the box has no selection
    bool up = true;
    int ottava = 0; // 0 none, 1 one octave, 2 two octaves
    bool active = true;

    int velocity = 100;
    int gateTenths = 10;
    int durationValue = 3;
    int stackBankA = -1; // -1 off, 0..8
    int ratchetCount = 1;
    int ratchetTiming = 1;

    bool operator== (const IntervalRowState&) const = default;
};

// Row 0 is the Fundamental (step values only); rows 1..intervalCount are the interval rows in use. Rows beyond the
// count keep what they held until an add resets them.
struct IntervalRows
{
    static constexpr int kMaxIntervalRows = IntervalPattern::kMaxRows;
    static constexpr int kRowCount = kMaxIntervalRows + 1;

    std::array<IntervalRowState, kRowCount> rows{};
    int intervalCount = 1;

    bool operator== (const IntervalRows&) const = default;
};

// Signed semitones a row writes: unison 0 whatever its direction and ottava, else the interval (no selection counts
// as a minor second) plus 12 per ottava level, negative downwards.
int semitonesOfRow (const IntervalRowState& row);

// Sets a row's interval, direction and ottava from stored semitones (the step values stay).
void setRowFromSemitones (IntervalRowState& row, int semitones);

// A fresh row as "+" adds it: m2 up, no ottava, active, default step values.
IntervalRowState defaultIntervalRow();

// "Uni", or the interval's short name, a blank, the direction arrow and " 8va"/" 15ma" for an ottava.
juce::String rowLabel (const IntervalRowState& row);

// "F", then one label per interval row in use.
std::vector<juce::String> rowLabels (const IntervalRows& rows);

// Fills the rows from a pattern, clamping every value to what the page can show; at most 32 interval rows, and a
// pattern without interval rows shows one fresh row.
void loadRowsFromPattern (IntervalRows& rows, const IntervalPattern& pattern);

// The pattern the rows describe: the Fundamental and one row per interval row in use, MIDI velocity flag on.
IntervalPattern patternFromRows (const IntervalRows& rows);

// Appends a fresh interval row; false (nothing changed) at 32 rows.
bool addIntervalRow (IntervalRows& rows);

// Drops the last interval row, leaving its values behind; false (nothing changed) at one row.
bool removeIntervalRow (IntervalRows& rows);

// Exchanges everything two rows hold.
void swapIntervalRows (IntervalRows& rows, int first, int second);
