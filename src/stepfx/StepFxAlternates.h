#pragma once

#include "model/IntervalEntry.h"

// The alternate-lane helpers the StepFX grid's codec uses, and the sticky-mode conversions between knob ring styles
// and the modes entries store.
namespace stepfx
{
// The highest active lane at or below the asked one (clamped 1..4); lane 1 always counts as active.
int resolveAlternateForMask (int lane, int mask);
int highestActiveAlternate (int mask);
// Sets lane 1 in the mask; the first time, copies the entry into its lane-1 snapshot.
void seedAlternateSnapshotsIfNeeded (IntervalEntry& entry);
// Copies the entry's StepFX fields into the snapshot, with the ratchet modes normalised.
void copyEntryToAlternateSnapshot (const IntervalEntry& entry, IntervalEntry::AlternateSnapshot& snapshot);

// Ring style -> stored mode: anchor (1) -> 2 sticky, authored (0) -> 1 soft, follows -> 0.
int modeFromKnob (int ringStyle);
// Stored mode -> sticky state: 2 -> anchor (1), 1 -> authored (0), anything else -> follows (2).
int stickyColourFromMode (int mode);
} // namespace stepfx
