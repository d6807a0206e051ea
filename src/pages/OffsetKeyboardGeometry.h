#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The one-octave piano of the sequence panel, as pure geometry: seven white keys across the area, five black keys
// 0.6 of a white key wide and 0.62 of the height high on top of them.
namespace offset_keyboard
{
struct Key
{
    int pitchClass = 0;
    bool black = false;
    juce::Rectangle<float> bounds;
};

bool isBlackKey (int pitchClass);

// The twelve keys in drawing order: the white ones C..B, then the black ones C#..A#.
std::array<Key, 12> layOutKeys (juce::Rectangle<int> area);

// The key under a point, -1 outside the area. A black key wins in the top 0.62 of the height.
int pitchClassAt (juce::Rectangle<int> area, juce::Point<int> point);
} // namespace offset_keyboard
