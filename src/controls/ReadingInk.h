#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// How far a text's ink stands from what is behind it, as the usual legibility guidelines measure it, and the choice
// of the ink that stands out most where a ground's colour is given and must stay.
namespace ReadingInk
{
// Relative luminance of an opaque colour (sRGB).
inline double relativeLuminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 value)
    {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

// 1 (none) to 21 (black on white); reading text wants 4.5.
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// Of a dark and a light ink, the one that stands further from the opaque ground.
inline juce::Colour inkOn (juce::Colour ground, juce::Colour dark, juce::Colour light)
{
    return contrastRatio (dark, ground) > contrastRatio (light, ground) ? dark : light;
}
} // namespace ReadingInk
