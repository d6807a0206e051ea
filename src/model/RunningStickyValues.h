#pragma once

#include <array>

// The Sticky values in force while one pass of the step list is built: a Sticky step's own value becomes the value
// that later steps without an own value take. Reset to these defaults at every pass start.
struct RunningStickyValues
{
    int velocity = 100;
    float noteLengthOverride = -1.0f;
    float noteDurationOverride = 0.0f;
    int stepRest = 0;
    int ratchetCount = 1;
    int ratchetTiming = 1;
    int ratchetDelayMs = 0;
    int ratchetDelaySyncValue = 0;
    std::array<int, 4> stackBanks{-1, -1, -1, -1};
    std::array<int, 4> clockBanks{-1, -1, -1, -1};
    int clockBankOverride = -1;
    int clockBankB = -1;
    int clockRelation = -1;
    int alternateIndex = 1;
    int alternatePlaybackMode = 0;
    int alternateActiveMask = 1;
};
