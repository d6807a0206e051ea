#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmo::test
{
// Renders into an image as usual and counts the filled paths and drawn images (plain, or as a mask the current colour
// fills), so a test can tell how much work a paint asked for without timing it, or whether it drew an icon.
class CountingGraphics : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit CountingGraphics (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        ++pathsFilled;
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        ++imagesDrawn;
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
    }

    // An image's alpha filled with the current colour: an icon drawn in one colour.
    void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        ++imagesDrawn;
        juce::LowLevelGraphicsSoftwareRenderer::clipToImageAlpha (image, transform);
    }

    int pathsFilled = 0;
    int imagesDrawn = 0;
};
} // namespace velmo::test
