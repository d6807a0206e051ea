#pragma once

#include "model/PlaybackStep.h"

#include <array>
#include <vector>

// The ordered steps of one pattern bank with the traversal settings the engine needs.
struct PlaybackSequence
{
    static constexpr int kMaxDirectionSteps = 8;

    std::vector<PlaybackStep> steps; // play order when the Direction Read is deterministic, else pattern order
    bool velocityThrough = false;
    int passLength = 0;
    bool perStepDirection = false;
    bool randomDirectionRead = false;
    int directionRead = 0; // 0 Forward, 1 Backward, 2 Pendulum, 3 Random
    int directionStepCount = 0;
    std::array<int, kMaxDirectionSteps> directionSteps{1, 1, 1, 1, 1, 1, 1, 1};
    int transposeRoot = -1; // the played root a MIDI Transpose pattern was built on; -1 when no root moves its notes

    bool operator== (const PlaybackSequence&) const = default;
};
