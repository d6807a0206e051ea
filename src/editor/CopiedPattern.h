#pragma once

#include "model/IntervalPattern.h"
#include "model/SequenceSettings.h"
#include "model/StepFxPattern.h"
#include "processor/BlockInputLinks.h"

#include <juce_core/juce_core.h>

#include <array>

// The window's one-slot pattern clipboard: everything of a block's pattern that a paste gives another block. The
// block's id, range, lane, type, uuid and pattern file are not part of it. The patterns its inputs listen to are kept
// by block id: the list positions in `stepFx` move with every deletion before the paste.
struct CopiedPattern
{
    IntervalPattern intervalPattern{};
    StepFxPattern stepFx{};
    InputSourceIds inputSources{};
    SequenceSettings sequenceSettings{};
    std::array<PatternBankSequenceState, StepFxPattern::kBankCount> bankSequenceLayers{};
    int visibleLayer = 0;
    juce::String name;
    juce::String comment;
    bool hasPattern = false; // false until the first copy, never cleared

    // Once the block list the copy was made in is replaced whole, its sources name no block any more.
    void forgetSourceBlocks() { inputSources = {}; }
};
