#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the preset header puts its controls for a size, and which of them it keeps. The preset name must keep at
// least 132 pixels; when it would not, optional elements go one at a time in a fixed order. Pure arithmetic, so the
// header's resized() and the tests share it.
struct PresetHeaderLayout
{
    // The optional elements, in the order they are dropped when the header is too narrow.
    struct Present
    {
        bool tempo = true;
        bool keyboard = true;
        bool transpose = true;
        bool panic = true;
        bool signature = true;
        bool appIcon = true;
        bool navigation = true; // previous and next, one column
        bool load = true;

        bool operator== (const Present&) const = default;
    };

    static constexpr int kKeyboardWidth = 52;
    static constexpr int kPanicWidth = 40;
    static constexpr int kAppIconWidth = 40;
    static constexpr int kSignatureWidth = 72;
    static constexpr int kNavigationWidth = 22;
    static constexpr int kIconButtonWidth = 30;
    static constexpr int kClusterGap = 6;
    // The estimate must stay above this for the plan to stand.
    static constexpr int kMinimumBrowserEstimate = 132;
    static constexpr int kMinimumEstimateForSave = 56;

    Present present;
    bool saveVisible = false;
    int browserEstimate = 0;
    int knobSize = 0;
    bool gapsAllowed = false;
    int clusterWidth = 0; // nominal, before it is cut to the header

    juce::Rectangle<int> tempo, keyboard, transpose, panic;
    juce::Rectangle<int> appIcon, signature, plaque;
    juce::Rectangle<int> browser, previous, next, load, save;
};

// The knob size of a header height: the height less 20, between 0 and 38.
int presetHeaderKnobSize (int height);

// Width of the present right-cluster elements with 6 between each two (0 when none).
int presetHeaderClusterWidth (const PresetHeaderLayout::Present& present, int knobSize);

// The width the preset browser would get with these elements present.
int presetHeaderBrowserEstimate (const PresetHeaderLayout::Present& present, int width, int knobSize);

PresetHeaderLayout planPresetHeaderLayout (int width, int height, bool standalone);
