#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The header's branding images: trimmed once when loaded, then prepared for the size and pixel scale they are
// drawn at, so that a large source reduces cleanly and its thin edges stay visible.

// The image cut to the bounding box of its pixels with an alpha of 7 or more (of 255). An invalid image, or one
// without such a pixel, comes back unchanged.
juce::Image trimTransparentMargin (const juce::Image& image);

// The sizes the source passes through when halved step by step toward the target, each step no smaller than the
// target; halving stops once either side is below twice the target.
std::vector<juce::Point<int>> brandingHalvingSteps (int sourceWidth, int sourceHeight, int width, int height);

// The exponent applied to partly transparent pixels: 1 down to 0.78 as the source grows from 2 to 4.5 times the
// target height.
double brandingEdgeBoostExponent (int sourceHeight, int height);

// The source reduced to exactly width x height (halved in steps, then rescaled, with high quality) and its
// anti-aliased edges strengthened. An invalid image for a non-positive size or an invalid source.
juce::Image prepareBrandingImage (const juce::Image& source, int width, int height);
