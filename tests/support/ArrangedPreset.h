#pragma once

#include "model/DeviceState.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace velmo::test
{
// A preset as a musician leaves it, for the plug-in state tests: three blocks with stored ids (100 apart from 9001),
// "Low" over 21..59 playing rising thirds on channel 1, "Lead" over 60..84 with a pattern of its own in eighth notes
// on channel 2, and "High" over 72..108 on channel 3 with the Init pattern; the overlap 72..84 is a zone in Round
// Robin; pool 1 takes the Low block and external channel 10, pool 3 is an AND of channels 1 and 2 sending on
// channel 5; tempo 100, "High" focused.
inline std::unique_ptr<DeviceState> makeArrangedPreset()
{
    const auto patternBlock = [] (std::uint64_t id, const char* name, int noteMin, int noteMax, int channel,
                                  std::initializer_list<int> intervals)
    {
        PatternState block;
        block.blockId = id;
        block.name = name;
        block.blockName = name;
        block.uuid = juce::String ("uuid-") + name;
        block.noteMin = noteMin;
        block.noteMax = noteMax;
        block.stepFx.midiOutChannel = channel;
        for (const int semitones : intervals)
        {
            IntervalPatternRow row;
            row.semitones = semitones;
            block.intervalPattern.rows.push_back (row);
        }
        return block;
    };

    auto preset = std::make_unique<DeviceState>();
    preset->name = "Arranged";
    preset->uuid = "6f1c2a8e-0000-4000-8000-00000000a11d";
    preset->tempo = 100.0;
    preset->focusedBlock = 2;

    preset->blocks.push_back (patternBlock (9001, "Low", 21, 59, 1, {4, 3}));
    auto lead = patternBlock (9101, "Lead", 60, 84, 2, {7, -5, 2});
    lead.laneIndex = 1;
    lead.userComment = "the tune";
    for (auto& clockBank : lead.sequenceSettings.clockBanks)
        clockBank.clockResolutionValue = 4; // eighth notes
    lead.intervalPattern.rows[1].velocity = 70;
    preset->blocks.push_back (lead);
    auto high = patternBlock (9201, "High", 72, 108, 3, {1});
    high.laneIndex = 2;
    preset->blocks.push_back (high);

    preset->multiPatternBehaviours["9101,9201"] = 3; // Round Robin

    auto& lowPool = preset->midiPools[1];
    lowPool.patternSourceBlockIds = {9001};
    lowPool.sourceExternalChannelMask = 1 << 9;
    auto& andPool = preset->midiPools[3];
    andPool.inputRule = 1;
    andPool.sourceExternalChannelMask = 0b11;
    andPool.midiOutChannel = 5;
    return preset;
}
} // namespace velmo::test
