#pragma once

#include "model/PianoNoteEntry.h"
#include "model/PlaybackSequence.h"

#include <set>
#include <vector>

// What the step list builder makes of one pattern bank: the playable sequence (its steps and traversal settings)
// plus the display data shown on the keyboard.
struct PatternBuildResult : PlaybackSequence
{
    std::vector<PianoNoteEntry> displayNotes; // in play order
    std::set<int> cycleReturnNotes;           // the first note and every note back at the first pitch class
    std::vector<int> cycleNotes;              // one pitch-class cycle walked without Range from the first note
    int patternLength = 0;                    // steps until the pitch-class pattern repeats
    int firstNote = -1;                       // -1 when nothing was built
    int cycleReturnNote = -1;                 // note of the first return to the first pitch class, -1 none
    int playableStepCount = 0;                // display notes that become steps in one pass

    bool operator== (const PatternBuildResult&) const = default;
};
