#pragma once

#include "model/IntervalPattern.h"
#include "model/SequenceSettings.h"
#include "model/StepFxPattern.h"

#include <juce_core/juce_core.h>

#include <array>

// The window's one-slot pattern clipboard: everything of a block's pattern that a paste gives another block. The
// block's id, range, lane, type, uuid and pattern file are not part of it.
struct CopiedPattern
{
    IntervalPattern intervalPattern{};
    StepFxPattern stepFx{};
    SequenceSettings sequenceSettings{};
    std::array<PatternBankSequenceState, StepFxPattern::kBankCount> bankSequenceLayers{};
    int visibleLayer = 0;
    juce::String name;
    juce::String comment;
    bool hasPattern = false; // false until the first copy, never cleared
};
