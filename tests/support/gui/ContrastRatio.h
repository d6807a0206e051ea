#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace velmo::test
{
// Relative luminance of an opaque colour (sRGB, as the usual legibility guidelines define it).
inline double relativeLuminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

// The contrast ratio of two colours, 1..21; a translucent foreground is first laid over the background.
// Text wants 4.5 (3 for large bold text), a graphic mark 3.
inline double contrastRatio (juce::Colour foreground, juce::Colour background)
{
    const auto opaqueBackground = background.withAlpha (1.0f);
    const auto shown = opaqueBackground.overlaidWith (foreground);
    const double a = relativeLuminance (shown), b = relativeLuminance (opaqueBackground);
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}
} // namespace velmo::test
