#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// The Intervals page's background: an aged manuscript sheet with stains, worn staves and dust. Every mark comes
// from a fixed hash of its index, so the sheet looks the same on every repaint at a given size.
namespace manuscript
{
// The decoration's hash: a value in 0..1 for any n.
double hash01 (std::uint32_t n);

struct Stain
{
    juce::Rectangle<float> bounds;
    float alpha = 0.0f;
};

// The ten stains of a sheet at these bounds.
std::vector<Stain> stains (juce::Rectangle<float> bounds);

// How many staves fit a sheet this high (none below 46 px).
int staveCount (float height);

struct Stave
{
    float topLineY = 0.0f; // the top line, on a half pixel
    float startX = 0.0f, endX = 0.0f;
};

std::vector<Stave> staves (juce::Rectangle<float> bounds);

// A staff line with a faint waver, the same for the same seed and index.
void drawWornStaffLine (juce::Graphics& g, float x1, float x2, float y, int seed, int lineIndex, juce::Colour colour,
                        float thickness);

// The whole sheet: paper, stains, staves, dust and edge. Nothing at 2 px or less either way.
void paintSheet (juce::Graphics& g, juce::Rectangle<float> bounds);
} // namespace manuscript
