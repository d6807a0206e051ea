#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the settings pane puts its controls, from the pane's size alone. Rows are taken from the top of what is left
// and never get more than is left, so a small pane squeezes its lowest rows to nothing instead of overlapping.
namespace PatternSettingsLayout
{
struct TabRow
{
    juce::Rectangle<int> generalTab, playbackTab;
    juce::Rectangle<int> below; // the area under the tab row and its gap
};

struct General
{
    juce::Rectangle<int> manual, tooltips, warnDeleteMadrigals, overlapHighlighting;
    juce::Rectangle<int> patternsLabel, choosePatterns, presetsLabel, choosePresets;
    juce::Rectangle<int> resetLocations, about;
};

struct Playback
{
    juce::Rectangle<int> soundSource, polyphony;
    juce::Rectangle<int> loadSample, clearSample, fundamental; // empty outside sample mode
    std::array<juce::Rectangle<int>, 4> knobs;                 // attack, decay, sustain, release
};

TabRow computeTabRow (juce::Rectangle<int> localBounds);
// The least pane height that shows the tab row and two whole lines of the General tab under it (the rest scrolls).
int heightShowingTwoLines();
General computeGeneral (juce::Rectangle<int> below);
Playback computePlayback (juce::Rectangle<int> below, bool sampleMode);
} // namespace PatternSettingsLayout
