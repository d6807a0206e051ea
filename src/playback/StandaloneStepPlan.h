#pragma once

#include "playback/ChordOrder.h"

#include <array>

// The pure arithmetic of stepping on timers: whole milliseconds, the order and offsets of a step's chord, the echo
// distance of delay ratchets and the pitch-wheel values of a glide. The engine's standalone half plays what these
// compute.
namespace StandaloneStepPlan
{
constexpr int kMaxChordNotes = ChordOrder::kMaxChordNotes;
constexpr int kGlideUpdates = 16;

// Milliseconds as the timers count them: truncated toward zero. Values that are not finite give 0; huge ones are
// held far inside int so that sums of a few of them cannot overflow.
int truncatedMs (double ms);

// Taken to the nearest whole millisecond, halves away from zero, with the same limits.
int roundedMs (double ms);

// A note length, gate delay or timer interval: a truncated value below 2 (0, 1 or negative) becomes 1.
int atLeastOneMs (double ms);

// One note of a step's chord as the timers play it.
struct Entrance
{
    int note = -1;    // not yet clamped
    int offsetMs = 0; // arpeggio offset from the step start
    bool isMain = false;
};

struct Chord
{
    std::array<Entrance, kMaxChordNotes> entrances{};
    int count = 0;
};

// The step's entrances. Without an arpeggio (arpMs 0) or without stack notes: the main note, then the stack notes in
// stack order, all at 0. With one: the stack notes and the main note sorted ascending (arpMs > 0) or descending
// (arpMs < 0), entrance j at j x |arpMs| ms; an entrance is main when its note is the step's note.
Chord buildEntrances (int stepNote, const int* stackNotes, int stackCount, int arpMs);

// The distance between delay echoes: for sync values 1 to 16 a note value at the tempo (at least 1 ms; 9 to 16 are
// the triplets of 1 to 8, above 16 counts as 16), otherwise the delay in ms clamped to 0..5000.
int delayEchoDistanceMs (int syncValue, int delayMs, int tempo);

// The pitch-wheel value of glide update k (1..16) over the given interval: a straight line reaching the whole
// interval at the last update, where full scale (8191) is two semitones; wider intervals stop at full scale.
int glideBend (int update, int semitones);
} // namespace StandaloneStepPlan
