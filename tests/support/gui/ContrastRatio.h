#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace velmo::test
{
// Relative luminance of an opaque colour (sRGB, as the usual legibility guidelines define it).
inline double relativeLuminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 value)
    {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

// What a colour with alpha looks like drawn over an opaque one.
inline juce::Colour drawnOver (juce::Colour ink, juce::Colour background)
{
    return background.withAlpha (1.0f).overlaidWith (ink).withAlpha (1.0f);
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white); a translucent foreground is first laid over the
// background. Body text wants 4.5, large or bold text and graphic marks 3.
inline double contrastRatio (juce::Colour foreground, juce::Colour background)
{
    const auto opaqueBackground = background.withAlpha (1.0f);
    const double a = relativeLuminance (drawnOver (foreground, opaqueBackground));
    const double b = relativeLuminance (opaqueBackground);
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

// The image as a reader who does not tell hues apart sees it: each pixel a grey of the same relative luminance, so
// that contrasts measured on it are those of the colours.
inline juce::Image inGreyscale (const juce::Image& image)
{
    juce::Image grey (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double l = relativeLuminance (image.getPixelAt (x, y).withAlpha (1.0f));
            const double v = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow (l, 1.0 / 2.4) - 0.055;
            const auto level = (juce::uint8) std::lround (std::clamp (v, 0.0, 1.0) * 255.0);
            grey.setPixelAt (x, y, juce::Colour (level, level, level));
        }
    return grey;
}

// The colour of middling luminance within the area: behind small text on a textured or graded ground, what the eye
// takes for the background.
inline juce::Colour medianColour (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::vector<std::pair<double, juce::Colour>> pixels;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y).withAlpha (1.0f);
            pixels.emplace_back (relativeLuminance (c), c);
        }
    if (pixels.empty())
        return juce::Colours::black;
    std::nth_element (pixels.begin(), pixels.begin() + (long) pixels.size() / 2, pixels.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    return pixels[pixels.size() / 2].second;
}

// The colour most pixels of the area have: behind text, its background.
inline juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 best = 0;
    int bestCount = -1;
    for (auto [argb, count] : counts)
        if (count > bestCount)
            best = argb, bestCount = count;
    return juce::Colour (best);
}
} // namespace velmo::test
