#pragma once

#include <juce_graphics/juce_graphics.h>

// The manuscript sheet drawn once per size and scale, then blitted: the sheet is hundreds of wavering strokes,
// far too many to redraw on every repaint of the page above it.
class ManuscriptPaperCache
{
public:
    // Paints the sheet over `bounds` (whole pixels), redrawing the cached image only when the size or the
    // display scale changed.
    void paint (juce::Graphics& g, juce::Rectangle<int> bounds);

private:
    juce::Image image;
    juce::Rectangle<int> cachedSize;
    float cachedScale = 0.0f;
};
