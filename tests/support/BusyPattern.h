#pragma once

#include "model/PlaybackSequence.h"

namespace velmo::test
{
// A pattern that gives an audio block the most work a musician's pattern is likely to: eight sixteenth-note steps,
// each a five-note chord (the main note and a stack of four) whose notes all ratchet eight times in turn through
// the even, ruff, swing and Fr timings, half of them arpeggiated, with eight controller lanes of every shape.
// Used by the real-time tests and the block benchmark.
inline PlaybackSequence makeBusySequence()
{
    PlaybackSequence sequence;
    for (int index = 0; index < 8; ++index)
    {
        PlaybackStep step;
        step.note = 48 + index * 3;
        step.lengthPpq = 0.25;
        step.noteLengthOverride = 0.5f;
        step.ratchetCount = 8;
        step.ratchetTiming = 1 + index % 4;
        step.stackNotes = {step.note + 4, step.note + 7, step.note + 11, step.note + 14};
        step.stackRatchet = true;
        step.stackRatchetMode = 1;
        step.arpMs = index % 2 == 0 ? 0 : 15;
        step.ccLaneCount = 8;
        for (int lane = 0; lane < 8; ++lane)
        {
            auto& ccLane = step.ccLanes[(size_t) lane];
            ccLane.ccNumber = 20 + lane;
            ccLane.ccShape = lane % 4;
            ccLane.ccValue = (index * 37 + lane * 11) % 128;
            ccLane.ccSlew = 30;
            ccLane.ccProb = lane == 7 ? 0.9f : 1.0f;
        }
        sequence.steps.push_back (step);
    }
    return sequence;
}
} // namespace velmo::test
