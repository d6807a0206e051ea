#pragma once

#include "model/StepFxPattern.h"

#include <juce_core/juce_core.h>

#include <array>

// The MIDI CC lanes of a pattern bank as numbers: the controllers new lanes start on, the lane header knob's two
// modes, the clamps, and the output code the lanes are sent on. Pure: no component is read or written.
namespace stepfx
{
inline constexpr int kMaxCcLanes = 8;
inline constexpr int kMatrixController = 128; // a lane that only feeds the modulation matrix
inline constexpr int kMaxCcSlew = 100;

// The controller a newly used lane 0..7 starts on.
inline constexpr std::array<int, kMaxCcLanes> kDefaultCcForLane{7, 1, 21, 11, 74, 71, 72, 73};
int defaultCcForLane (int lane);

int clampedCcLaneCount (int count);
// 128 stays; anything else is a MIDI controller 0..127.
int normalisedCcNumber (int ccNumber);
int clampedCcSlew (int slew);

// A lane header knob shows the lane's controller (number mode) or its slew (slew mode). In number mode value 0 stands
// for the matrix controller and v for controller v - 1.
enum class LaneHeaderMode : int
{
    number = 0,
    slew = 1
};
int ccNumberForHeaderValue (int value);
int headerValueForCcNumber (int ccNumber);
juce::String laneHeaderLabel (LaneHeaderMode mode, int value);
// The controller as the grid's header strip names it: "Matrix" or "CC" and the number.
juce::String ccLaneName (int ccNumber);

// What a header knob shows: its range and value.
struct LaneHeaderFace
{
    int minimum = 0;
    int maximum = 128;
    int value = 1;

    bool operator== (const LaneHeaderFace&) const = default;
};
LaneHeaderFace laneHeaderFace (const StepFxBankData::MidiCcLane& lane, LaneHeaderMode mode);
// A turned header edits only the field of its mode.
void applyLaneHeaderValue (StepFxBankData::MidiCcLane& lane, LaneHeaderMode mode, int value);
// A clicked header stores the value it showed, then shows the other field. Returns the new mode.
LaneHeaderMode toggleLaneHeader (StepFxBankData::MidiCcLane& lane, LaneHeaderMode mode, int shownValue);

// The MIDI Out code the cue bank plays on: its own when it has a separate output, else the pattern's; always the
// pattern's for a void pattern. Not mapped.
int effectiveMidiOutCode (const StepFxPattern& pattern, bool voidPatternMode);
// An output code as a step entry stores it: 17 and 18 send nothing (18), 1..16 a channel, anything else channel 1.
int entryMidiOutCode (int code);

// The bank's lane settings and output code carried into one entry: count, out, and for every lane in use its
// controller, slew and shape, then the four older cells as copies of lanes 1..4. Values, modes, interpolations and
// probabilities stay as the entry holds them.
void writeLaneConfigIntoEntry (const StepFxBankData& bank, int outCode, IntervalEntry& entry);
} // namespace stepfx
