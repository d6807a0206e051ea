#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// Kind of a block: 0 interval pattern ("Intervals"), 1 void pattern that passes MIDI through ("Void").
using PatternType = int;

// One pattern of the preset as the keyboard arrangement shows it; a plain value, copied whole.
struct XYPatternBlock
{
    int lowNote = 60;
    int highNote = 72; // inclusive
    int lane = 0;      // 0..3
    bool selected = false;
    bool active = true; // an inactive block is drawn dimmed and left out of the note lookup
    std::uint64_t id = 0;
    PatternType type = 0;
    juce::String name;
    juce::File patternFile; // the empty File = none

    // The pattern file's path exactly as a preset stored it. A path from another system names no file here
    // (patternFile stays empty) but is kept, so that a preset saved again still names its files.
    juce::String storedPatchPath;

    // The name, else the pattern file's name without extension, else empty.
    juce::String displayName() const;

    // Points the block at a file (the empty File clears it); the stored path text follows.
    void setPatternFile (const juce::File& file);

    // Takes a stored path as it is; the block gets its file only where the path is absolute on this system.
    void setStoredPatchPath (const juce::String& path);

    // The path text to store: the stored text while it still belongs to patternFile, else patternFile's full path,
    // empty without a file.
    juce::String patchFilePath() const;

    bool operator== (const XYPatternBlock&) const = default;
};

// One zone: notes that two or more blocks (not madrigal members) share. Computed from the blocks; a plain value.
struct XYMultiPatternRegion
{
    int startNote = 60;
    int endNote = 60; // inclusive
    std::vector<std::uint64_t> blockIds;
    std::vector<int> blockIndices;
    juce::String combinationKey;
    int behaviourId = 1; // 1 Combine, 2 Ignore, 3 Round Robin, 6 Random
};

// The arrangement's name rule (the rest of its rules are in xyloader/XYArrangement.h) sits beside the block, so
// that the views naming patterns need no more than the model.
namespace XYArrangement
{
// The block's display name, "New Pattern " + (index + 1) when it has none, "No Pattern Selected" for an index
// outside the list.
juce::String patternNameForIndex (const std::vector<XYPatternBlock>& blocks, int index);
} // namespace XYArrangement
