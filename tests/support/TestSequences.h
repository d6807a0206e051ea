#pragma once

#include "model/PlaybackSequence.h"

#include <initializer_list>

namespace velmo::test
{
// A sequence of plain steps, one per note, in play order and without StepFX values.
inline PlaybackSequence makeSequence (std::initializer_list<int> notes)
{
    PlaybackSequence sequence;
    for (const int note : notes)
    {
        PlaybackStep step;
        step.note = note;
        sequence.steps.push_back (step);
    }
    return sequence;
}

// A sequence of stepCount plain steps on notes 60, 61, 62 ...
inline PlaybackSequence makeSequenceOfLength (int stepCount)
{
    PlaybackSequence sequence;
    for (int index = 0; index < stepCount; ++index)
    {
        PlaybackStep step;
        step.note = 60 + index % 48;
        sequence.steps.push_back (step);
    }
    return sequence;
}
} // namespace velmo::test
