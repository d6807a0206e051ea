#pragma once

#include <set>
#include <vector>

// Another pattern's notes, drawn over the focused pattern's on the piano. The window builds them; the piano only
// draws them.
struct PianoOtherPatternOverlay
{
    std::vector<int> notes;           // kind 0: the other pattern's display notes, each once
    std::set<int> rootNotes;          // kind 0: those of them that are root notes
    std::vector<int> playingNotes;    // what the other patterns play now
    std::vector<int> sourceStepNotes; // kind 2: what they played earlier during the focused pattern's step
    bool midiOutNone = false;
    int kind = 0; // 0 started by the same held notes, 1 feeds the focused pattern, 2 fed by it
};
