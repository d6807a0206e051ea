#pragma once

#include <array>
#include <vector>

// The notes one stack bank yields for one step.
struct StackBankNotes
{
    static constexpr int kMaxNotes = 8;

    std::array<int, kMaxNotes> notes{}; // MIDI notes 21 to 108
    int count = 0;                      // notes in use, 0 to 8
    int arpMs = 0;                      // the bank's arpeggio time or the step's override
    bool ratchet = false;               // the bank's ratchetModeStack is 1 or more
    int ratchetModeStack = 0;

    bool operator== (const StackBankNotes&) const = default;
};

// One playable step, self-contained: the engine never goes back to the pattern model while it plays.
// Authored fields hold the StepFX entry as written; resolved fields hold it after build-time Soft/Sticky resolution.
struct PlaybackStep
{
    struct CcLane
    {
        int ccNumber = 0; // 0 to 127, or 128 for the internal matrix controller
        int ccShape = 0;  // 0 to 3
        int ccValue = 64; // 0 to 127
        int ccSlew = 0;   // above 0 the lane glides to its value
        float ccProb = 1.0f;

        bool operator== (const CcLane&) const = default;
    };

    static constexpr int kStackBankCount = 12;
    static constexpr int kMaxStackNotes = 8;
    static constexpr int kMaxCcLanes = 12;
    // Lanes 12 and 13 repeat lanes 0 and 1.
    static constexpr int kCcLaneSlots = 14;

    int note = 0;
    int rangeWrapped = 0;
    bool cycleBoundary = false;
    bool rest = false;
    bool skip = false;
    int stepDirection = 1;
    int stepFxPosition = -1;
    int stepFxRow = -1;
    std::vector<int> stackNotes; // at most 8
    int velocity = 100;
    bool useInputVelocity = false;
    float noteLengthOverride = -1.0f;
    float noteDurationOverride = 0.0f;
    int stackBankA = -1;
    int stackBankB = -1;
    std::array<int, 4> stackBanks{-1, -1, -1, -1};
    int stackBankCount = 1;
    int stackNoteGateOverride = -1;
    int arpOverrideMs = 1001; // 1001 takes the stack bank's own arpMs
    int stackRelation = 0;
    bool hasStepFx = false;
    bool passStart = false;
    bool traversalRest = false;
    bool traversalSkip = false;
    int authoredVelocity = 100;
    int velocityMode = 0;
    float probVelocity = 1.0f;
    float authoredGate = -1.0f;
    int gateMode = 0;
    float probGate = 1.0f;
    int authoredRest = 0;
    int restMode = 0;
    float probRest = 1.0f;
    int authoredRatchetCount = 1;
    int authoredRatchetTiming = 1;
    int authoredRatchetDelayMs = 0;
    int authoredRatchetDelaySyncValue = 0;
    int ratchetCountMode = 0;
    int ratchetTimingMode = 0;
    float probRatchet = 1.0f;
    std::array<int, 4> stackSlotBanks{-1, -1, -1, -1};
    std::array<int, 4> stackSlotModes{0, 0, 0, 0};
    std::array<float, 4> stackSlotProbs{1.0f, 1.0f, 1.0f, 1.0f};
    int stackSlotCount = 1;
    int stackSlotRelation = 0;
    int defaultStackBank = 0;
    std::array<StackBankNotes, kStackBankCount> stackBankNotes{};
    int ratchetCount = 1;
    int ratchetTiming = 1;
    int ratchetDelayMs = 0;
    int ratchetDelaySyncValue = 0;
    int alternateIndex = 1;
    int alternatePlaybackMode = 0;
    int alternateActiveMask = 1;
    int portamento = 0;
    int arpMs = 0;
    bool stackRatchet = false;
    int stackRatchetMode = 0;
    int clockBank = -1;
    double lengthPpq = 0.0; // 0 means not set by the step builder
    int rhythm = -1;
    int swingPercent = -1;
    int clockBankB = -1;
    std::array<int, 4> clockSlotBanks{-1, -1, -1, -1};
    int clockSlotCount = 1;
    int clockRelation = -1;
    int ccLaneCount = 0;
    int midiOutCode = 1;
    std::array<CcLane, kCcLaneSlots> ccLanes{};

    bool operator== (const PlaybackStep&) const = default;
};
