#pragma once

#include <array>

// One step row. The interval part comes from the Intervals page; every other field is a StepFX value that the
// StepFX page edits on lists of the same record. Field names are the pattern file's keys.
struct IntervalEntry
{
    // One MIDI CC cell of a step.
    struct CcLane
    {
        int ccNumber = 0; // 0 to 127; 128 addresses the internal matrix controller
        int ccShape = 0;  // 0 to 3
        int ccShapeMode = 0;
        int ccValue = 64; // 0 to 127
        int ccValueInterp = 0;
        int ccSlew = 0;
        float ccProb = 1.0f;

        bool operator== (const CcLane&) const = default;
    };

    // The StepFX values of one alternate lane; the interval and the lane selection stay with the entry.
    struct AlternateSnapshot
    {
        int velocity = 100;
        float noteLengthOverride = -1.0f;
        float noteDurationOverride = 0.0f;
        int stackBankA = -1;
        int stackBankB = -1;
        std::array<int, 4> stackBanks{-1, -1, -1, -1};
        std::array<int, 4> stackBankModes{0, 0, 0, 0};
        std::array<float, 4> probStackBanks{1.0f, 1.0f, 1.0f, 1.0f};
        int stackBankCount = 1;
        int stackNoteGateOverride = -1;
        int stackRelation = 0;
        int ratchetCount = 1;
        int ratchetTiming = 1;
        int ratchetDelayMs = 0;
        int ratchetDelaySyncValue = 0;
        int ratchetCountMode = 0;
        int ratchetTimingMode = 0;
        int ratchetMode = 0;
        int stepDirection = 1;
        int stepRest = 0;
        int velocityMode = 0;
        int gateMode = 0;
        int velocityInterp = 0;
        int gateInterp = 0;
        int durationMode = 0;
        int restMode = 0;
        int stackBankMode = 0;
        int stackBankBMode = 0;
        int clockBankOverride = -1;
        int clockBankB = -1;
        std::array<int, 4> clockBanks{-1, -1, -1, -1};
        std::array<int, 4> clockBankModes{0, 0, 0, 0};
        std::array<float, 4> probClockBanks{1.0f, 1.0f, 1.0f, 1.0f};
        int clockBankCount = 1;
        int clockBankMode = 0;
        int clockBankBMode = 0;
        int clockRelation = -1;
        float probVelocity = 1.0f;
        float probGate = 1.0f;
        float probRest = 1.0f;
        float probStackA = 1.0f;
        float probStackB = 1.0f;
        float probClockBank = 1.0f;
        float probClockBankB = 1.0f;
        float probRatchet = 1.0f;
        int midiCcLaneCount = 0;
        int midiOutChannel = 1;
        std::array<CcLane, 12> ccLanes{};
        CcLane ccA{};
        CcLane ccB{};
        CcLane ccC{};
        CcLane ccD{};

        bool operator== (const AlternateSnapshot&) const = default;
    };

    static constexpr int kCcLaneCount = 12;
    static constexpr int kAlternateLaneCount = 4;
    // arpOverrideMs value meaning "take the stack bank's own arpeggio time".
    static constexpr int kArpOverrideNone = 1001;

    int semitones = 0; // interval from the previous step
    bool active = true;
    int skipRest = 0; // 0 normal, 1 traversed but silent, 2 emitted as a rest
    int portamento = 0;
    int velocity = 100;
    float noteLengthOverride = -1.0f;  // gate fraction 0.1 to 1.0; below 0 the pattern's note length
    float noteDurationOverride = 0.0f; // length in beats that scales the step; 0 or below the shared duration
    int stackBankA = -1;
    int stackBankB = -1;
    std::array<int, 4> stackBanks{-1, -1, -1, -1};
    std::array<int, 4> stackBankModes{0, 0, 0, 0};
    std::array<float, 4> probStackBanks{1.0f, 1.0f, 1.0f, 1.0f};
    int stackBankCount = 1;
    int stackNoteGateOverride = -1;
    int arpOverrideMs = kArpOverrideNone; // written only by stack modulation, never saved
    int ratchetCount = 1;
    int ratchetTiming = 1; // 1 even, 2 ruff, 3 swing, 4 free, 5 delay
    int ratchetDelayMs = 0;
    int ratchetDelaySyncValue = 0;
    int stepDirection = 1; // -12 to 12; 0 draws a random direction
    int stepRest = 0;      // 0 none, 1 Rest, 2 Skip
    int alternateIndex = 1;
    int alternateIndexMode = 0;
    int alternatePlaybackMode = 0; // 0 authored lane, 1 Random, 2 Round Robin
    int alternateActiveMask = 1;   // bit k = lane k + 1; lane 1 always counts as active
    int velocityMode = 0;
    int gateMode = 0;
    int velocityInterp = 0;
    int gateInterp = 0;
    int durationMode = 0;
    int restMode = 0;
    int stackBankMode = 0;
    int stackBankBMode = 0;
    int ratchetCountMode = 0;
    int ratchetTimingMode = 0;
    int ratchetMode = 0; // older combined mode, read only when both column modes are 0
    int stackRelation = 0;
    int clockBankOverride = -1;
    int clockBankB = -1;
    std::array<int, 4> clockBanks{-1, -1, -1, -1};
    std::array<int, 4> clockBankModes{0, 0, 0, 0};
    std::array<float, 4> probClockBanks{1.0f, 1.0f, 1.0f, 1.0f};
    int clockBankCount = 1;
    int clockBankMode = 0;
    int clockBankBMode = 0;
    int clockRelation = -1;
    float probVelocity = 1.0f;
    float probGate = 1.0f;
    float probRest = 1.0f;
    float probStackA = 1.0f;
    float probStackB = 1.0f;
    float probClockBank = 1.0f;
    float probClockBankB = 1.0f;
    float probRatchet = 1.0f;
    int midiCcLaneCount = 0;
    int midiOutChannel = 1; // 1 to 16, 17 Global Matrix route, 18 none
    std::array<CcLane, kCcLaneCount> ccLanes{};
    CcLane ccA{};
    CcLane ccB{};
    CcLane ccC{};
    CcLane ccD{};
    bool altSnapsInited = false;
    std::array<AlternateSnapshot, kAlternateLaneCount> altSnapshots{};

    bool operator== (const IntervalEntry&) const = default;
};
