#pragma once

#include "modulation/ModulationSourceValues.h"

#include <array>

// The values of every modulation source at one moment, each 0..1: what one evaluation reads, so that all its rows
// see the same controller positions. A default snapshot is the zeroed one (the pitch bend centred).
struct ModulationSourceSnapshot
{
    static constexpr int kControllerCount = ModulationSourceValues::kControllerCount;
    static constexpr int kPatternCount = ModulationSourceValues::kPatternCount;
    static constexpr int kPatternLaneCount = ModulationSourceValues::kPatternLaneCount;

    std::array<float, kControllerCount> cc{};
    std::array<float, kPatternCount> patternNote{};
    std::array<std::array<float, kPatternLaneCount>, kPatternCount> patternLane{};
    float aftertouch = 0.0f;
    float velocity = 0.0f;
    float sustain = 0.0f;
    float expression = 0.0f;
    float modWheel = 0.0f;
    float pitchBend = 0.5f;
};

// Reads the source values one by one; writers may move on meanwhile, so the snapshot is not one instant as a whole.
ModulationSourceSnapshot takeModulationSourceSnapshot (const ModulationSourceValues& values);
