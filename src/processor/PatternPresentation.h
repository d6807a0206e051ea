#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// One block of the editor's keyboard arrangement as the processor's block list takes it over: which block (by id),
// where it lies, and how the arrangement names it. The editor sends the whole arrangement as one list of these after
// every change of it.
struct PatternPresentation
{
    std::uint64_t blockId = 0; // 0 asks for a new block with a freshly drawn id
    int patternType = 0;       // 0 interval pattern, 1 void pattern
    int noteMin = 21;
    int noteMax = 108;
    int laneIndex = 0;
    bool active = true;
    juce::String patchFile;   // full path of the block's pattern file; empty when it has none
    juce::String displayName; // the name the arrangement shows for the block

    bool operator== (const PatternPresentation&) const = default;
};
