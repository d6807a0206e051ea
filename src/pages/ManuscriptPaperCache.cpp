/*
 * Draws the sheet into an off-screen image at physical pixel resolution and stretches that image
 * over the requested bounds, so most of the work is skipped while size and scale stay equal.
 */
#include "pages/ManuscriptPaperCache.h"

#include "pages/ManuscriptPaper.h"

#include <algorithm>
#include <cmath>

void ManuscriptPaperCache::paint (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    if (bounds.getWidth() <= 2 || bounds.getHeight() <= 2)
        return;

    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The position is dropped before comparing, so moving the sheet reuses the image.
    const auto size = bounds.withZeroOrigin();
    if (!image.isValid() || size != cachedSize || scale != cachedScale)
    {
        // Rounded up: 101 wide at scale 1.5 gives 152 pixels.
        const int width = (int) std::ceil ((float) size.getWidth() * scale);
        const int height = (int) std::ceil ((float) size.getHeight() * scale);
        image = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        manuscript::paintSheet (imageGraphics, size.toFloat());
        cachedSize = size;
        cachedScale = scale;
    }
    g.drawImage (image, bounds.toFloat());
}
