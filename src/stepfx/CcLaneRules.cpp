/*
 * Keeps lane counts, controllers, slews and output codes within the numbers the page and the step
 * entries work with, and converts between a controller and the position of its header knob. The
 * header functions share one conversion pair, so label, range and stored value agree. A bank's
 * lane settings reach a step entry through the last function, which applies the same clamps again,
 * so a stale number in a bank is corrected on its way into the entry.
 */
#include "stepfx/CcLaneRules.h"

#include <algorithm>

namespace stepfx
{
int defaultCcForLane (int lane)
{
    return kDefaultCcForLane[(size_t) std::clamp (lane, 0, kMaxCcLanes - 1)];
}

int clampedCcLaneCount (int count)
{
    return std::clamp (count, 0, kMaxCcLanes);
}

int normalisedCcNumber (int ccNumber)
{
    return ccNumber == kMatrixController ? kMatrixController : std::clamp (ccNumber, 0, 127);
}

int clampedCcSlew (int slew)
{
    return std::clamp (slew, 0, kMaxCcSlew);
}

// Positions are controllers shifted up by one: 0 gives the matrix controller, 1 gives CC 0, 75
// gives CC 74, and 128 or more gives CC 127.
int ccNumberForHeaderValue (int value)
{
    if (value < 1)
        return kMatrixController;
    return value < 128 ? value - 1 : 127;
}

int headerValueForCcNumber (int ccNumber)
{
    if (ccNumber == kMatrixController)
        return 0;
    return std::clamp (ccNumber + 1, 1, 128);
}

juce::String laneHeaderLabel (LaneHeaderMode mode, int value)
{
    if (mode == LaneHeaderMode::slew)
        return juce::String (value);
    return value <= 0 ? juce::String ("Matrix") : "CC" + juce::String (value - 1);
}

juce::String ccLaneName (int ccNumber)
{
    return laneHeaderLabel (LaneHeaderMode::number, headerValueForCcNumber (ccNumber));
}

LaneHeaderFace laneHeaderFace (const StepFxBankData::MidiCcLane& lane, LaneHeaderMode mode)
{
    if (mode == LaneHeaderMode::slew)
        return {0, kMaxCcSlew, clampedCcSlew (lane.ccSlew)};
    return {0, 128, headerValueForCcNumber (lane.ccNumber)};
}

void applyLaneHeaderValue (StepFxBankData::MidiCcLane& lane, LaneHeaderMode mode, int value)
{
    if (mode == LaneHeaderMode::slew)
        lane.ccSlew = clampedCcSlew (value);
    else
        lane.ccNumber = ccNumberForHeaderValue (value);
}

LaneHeaderMode toggleLaneHeader (StepFxBankData::MidiCcLane& lane, LaneHeaderMode mode, int shownValue)
{
    // Stored before the mode flips, because shownValue is a position in the old mode's range.
    applyLaneHeaderValue (lane, mode, shownValue);
    return mode == LaneHeaderMode::slew ? LaneHeaderMode::number : LaneHeaderMode::slew;
}

int effectiveMidiOutCode (const StepFxPattern& pattern, bool voidPatternMode)
{
    const auto& cue = pattern.banks[(size_t) std::clamp (pattern.cueBank, 0, StepFxPattern::kBankCount - 1)];
    if (!voidPatternMode && cue.separateMidiOutput)
        return cue.midiOutChannel;
    return pattern.midiOutChannel;
}

int entryMidiOutCode (int code)
{
    if (code == 17 || code == 18)
        return 18;
    return code >= 1 && code <= 16 ? code : 1;
}

void writeLaneConfigIntoEntry (const StepFxBankData& bank, int outCode, IntervalEntry& entry)
{
    // The clamp keeps j below 8 even when the bank holds a larger count.
    const int count = clampedCcLaneCount (bank.midiCcLaneCount);
    entry.midiCcLaneCount = count;
    entry.midiOutChannel = entryMidiOutCode (outCode);
    for (int j = 0; j < count; ++j)
    {
        const auto& settings = bank.midiCcLanes[(size_t) j];
        auto& cell = entry.ccLanes[(size_t) j];
        cell.ccNumber = normalisedCcNumber (settings.ccNumber);
        cell.ccSlew = clampedCcSlew (settings.ccSlew);
        cell.ccShape = 0;
    }
    // With two lanes in use only ccA and ccB are overwritten; ccC and ccD keep what they held.
    IntervalEntry::CcLane* older[] = {&entry.ccA, &entry.ccB, &entry.ccC, &entry.ccD};
    for (int j = 0; j < std::min (count, 4); ++j)
        *older[j] = entry.ccLanes[(size_t) j];
}
} // namespace stepfx
