/*
 * Prepares artwork in two stages: the transparent margin is cut off first, then the result is
 * scaled to an exact pixel size. Large reductions go through repeated halvings before one last
 * rescale, and partly transparent pixels are then made more opaque, by an amount that depends on
 * how far the height shrank. The functions share no state.
 */
#include "header/BrandingArtwork.h"

#include <cmath>

juce::Image trimTransparentMargin (const juce::Image& image)
{
    if (!image.isValid())
        return image;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The box starts inside out, so the first visible pixel sets all four sides and right stays -1
    // when there is none.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() >= 7)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    if (right < 0)
        return image;
    // The sides are inclusive, hence the + 1: left 3 and right 10 give a width of 8. The copy
    // frees the result from the full-size pixels that a clipped image goes on sharing.
    return image.getClippedImage ({left, top, right - left + 1, bottom - top + 1}).createCopy();
}

std::vector<juce::Point<int>> brandingHalvingSteps (int sourceWidth, int sourceHeight, int width, int height)
{
    std::vector<juce::Point<int>> steps;
    // With both targets at zero the loop below would never end, as 0 >= 0 holds for ever.
    if (width <= 0 || height <= 0)
        return steps;
    int w = sourceWidth, h = sourceHeight;
    // From 1000 x 400 to 200 x 100 the steps are 500 x 200 and 250 x 100; 250 is below 400, so the
    // rest is left to the caller's final rescale.
    while (w >= 2 * width && h >= 2 * height)
    {
        w = std::max (w / 2, width);
        h = std::max (h / 2, height);
        steps.push_back ({w, h});
    }
    return steps;
}

double brandingEdgeBoostExponent (int sourceHeight, int height)
{
    if (height <= 0)
        return 1.0;
    // A source of 400 for a height of 100 gives (4 - 2) / 2.5 = 0.8, so the exponent is 1 - 0.176
    // = 0.824.
    const double reduction = juce::jlimit (0.0, 1.0, ((double) sourceHeight / (double) height - 2.0) / 2.5);
    return 1.0 - 0.22 * reduction;
}

juce::Image prepareBrandingImage (const juce::Image& source, int width, int height)
{
    if (width <= 0 || height <= 0 || !source.isValid())
        return {};

    auto image = source;
    for (auto step : brandingHalvingSteps (source.getWidth(), source.getHeight(), width, height))
        image = image.rescaled (step.x, step.y, juce::Graphics::highResamplingQuality);
    if (image.getWidth() != width || image.getHeight() != height)
        image = image.rescaled (width, height, juce::Graphics::highResamplingQuality);

    const double exponent = brandingEdgeBoostExponent (source.getHeight(), height);
    if (exponent >= 0.999)
        return image;

    image.duplicateIfShared(); // never touch the caller's pixels
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            const float alpha = colour.getFloatAlpha();
            // An exponent below 1 raises a fraction: alpha 0.5 becomes about 0.565 at 0.824. Fully
            // clear and fully opaque pixels would not change, so they are passed over.
            if (alpha > 0.0f && alpha < 1.0f)
                pixels.setPixelColour (x, y, colour.withAlpha ((float) std::pow ((double) alpha, exponent)));
        }
    return image;
}
