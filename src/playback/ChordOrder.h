#pragma once

#include <array>

// The order in which a step's chord is played: by the arpeggio's direction, by the ratchet hits of Entrances mode
// and by the echoes of delay ratchets. Both halves of the engine (the standalone timers and the audio-block
// scheduler) play chords in these orders.
namespace ChordOrder
{
constexpr int kMaxChordNotes = 16; // the main note and up to 15 stack notes

// Sorts the notes ascending for a positive arpeggio time, descending for a negative one; without one they keep
// their order.
void orderByArpeggio (int* notes, int count, int arpMs);

// The stack notes (at most 15) and then the main note, sorted by the arpeggio's direction. Returns the count.
int arpeggioOrder (int stepNote, const int* stackNotes, int stackCount, int arpMs,
                   std::array<int, kMaxChordNotes>& out);

// The notes that ratchet hits walk through in Entrances mode: with an arpeggio the stack notes and the main note
// sorted by its direction, without one the main note first and then the stack notes. Returns the count.
int entrancesModeNotes (int stepNote, const int* stackNotes, int stackCount, int arpMs,
                        std::array<int, kMaxChordNotes>& out);

// The stack notes (without the main note) that delay echoes walk through: ascending, descending, or in stack order
// without an arpeggio. Returns the count.
int echoChordNotes (const int* stackNotes, int stackCount, int arpMs, std::array<int, kMaxChordNotes>& out);
} // namespace ChordOrder
