#pragma once

#include "model/MidiPoolState.h"
#include "xyloader/XYPatternIoRoute.h"

#include <vector>

// The Pools view's edits of one pool, as pure functions over a copy of its state: what each control writes, what a
// choice in the sources menu does, how many sources a card counts, and the menu itself. "Listed" routes are the
// patterns the views offer (blocks outside the madrigals); a source that is not listed is kept but not counted.
namespace XYPoolEdits
{
enum class PoolControl
{
    inputRule,
    outputBehaviour,
    evaluation,
    midiOut,
    toggleKnob
};

inline constexpr int kToggleRule = 3;
inline constexpr int kNoOutputCode = 18;

// The sources menu's item ids: pattern at block index b is 100 + b (b 0..63), channel c (1..16) is 1000 + c.
inline constexpr int kClearSourcesItem = 1;
inline constexpr int kFirstPatternItem = 100;
inline constexpr int kMaxPatternBlockIndex = 63;
inline constexpr int kAllChannelsItem = 900;
inline constexpr int kFirstChannelItem = 1001;
inline constexpr int kChannelCount = 16;

// A control's choice (a combo box's item id, or the knob's 1-based position) written into the pool.
MidiPoolState applyPoolControl (MidiPoolState state, PoolControl control, int value);

// A sources-menu result applied to the pool; the toggle position is then kept on a source that still exists.
MidiPoolState applyPoolSourceMenuResult (MidiPoolState state, int result, const std::vector<XYPatternIoRoute>& listed);

// Listed pattern sources plus set channel bits.
int poolSourceCount (const MidiPoolState& state, const std::vector<XYPatternIoRoute>& listed);

// The card's title on its sources button, e.g. "Pool 2  [2]" (a pool without a name shows "Pool n").
juce::String poolCardTitle (const MidiPoolState& state, int poolIndex, int sourceCount);

// The toggle knob's 1-based position for the stored index, within 1..max(1, count).
int toggleKnobPosition (const MidiPoolState& state, int sourceCount);

// One entry of the sources menu; id 0 is a separator.
struct SourceMenuItem
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    bool operator== (const SourceMenuItem&) const = default;
};

std::vector<SourceMenuItem> poolSourceMenuItems (const MidiPoolState& state,
                                                 const std::vector<XYPatternIoRoute>& listed);
} // namespace XYPoolEdits
