#pragma once

#include "support/gui/ContrastRatio.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace velmo::test
{
// One glyph as a paint drew it, in the pixels of the image painted into.
struct DrawnGlyph
{
    float height = 0.0f;          // the font's height in pixels, after the context's scale
    float horizontalScale = 1.0f; // the font's squash
    juce::Colour colour;          // the fill, with every transparency layer's opacity applied
    bool plainColour = true;      // false for a gradient or image fill, whose colour is then only roughly known
    juce::Rectangle<float> box;   // the glyph's outline
};

// Renders as usual and records every glyph drawn, with its size and colour; with `drawGlyphs` false it leaves the text
// out, so the image holds what lies behind it.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& image, bool shouldDrawGlyphs = true)
        : juce::LowLevelGraphicsSoftwareRenderer (image), drawGlyphs (shouldDrawGlyphs)
    {
    }

    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        // A transparency layer paints into an image of its own whose origin is the layer's corner.
        const auto device = stack->transform.getTransformWith (transform).translated (layerOffset);
        DrawnGlyph drawn;
        const float verticalScale = std::hypot (device.mat01, device.mat11);
        drawn.height = font.getHeight() * verticalScale;
        drawn.horizontalScale =
            font.getHorizontalScale() * (std::hypot (device.mat00, device.mat10) / std::max (verticalScale, 0.0001f));
        drawn.plainColour = stack->fillType.isColour();
        drawn.colour = (drawn.plainColour ? stack->fillType.colour
                        : stack->fillType.isGradient() && stack->fillType.gradient->getNumColours() > 0
                            ? stack->fillType.gradient->getColour (0)
                            : juce::Colours::black)
                           .withMultipliedAlpha (layerAlpha);
        juce::Path outline;
        if (auto typeface = font.getTypefacePtr(); typeface != nullptr)
            typeface->getOutlineForGlyph (glyph, outline);
        drawn.box = outline.getBoundsTransformed (
            juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                .followedBy (device));
        if (!drawn.box.isEmpty() && drawn.colour.getAlpha() > 0) // a look may hide a label's text by its colour
            glyphs.push_back (drawn);
        if (drawGlyphs)
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, transform);
    }

    void beginTransparencyLayer (float opacity) override
    {
        const auto corner = stack->clip != nullptr ? stack->clip->getClipBounds().getPosition() : juce::Point<int>();
        layers.push_back ({layerOffset, layerAlpha});
        layerOffset += corner.toFloat();
        layerAlpha *= opacity;
        juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        juce::LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
        if (!layers.empty())
        {
            layerOffset = layers.back().first;
            layerAlpha = layers.back().second;
            layers.pop_back();
        }
    }

    std::vector<DrawnGlyph> glyphs;

private:
    const bool drawGlyphs;
    juce::Point<float> layerOffset;
    float layerAlpha = 1.0f;
    std::vector<std::pair<juce::Point<float>, float>> layers;
};

// Everything the component's paint (its children's included) draws as text, in the component's coordinates, and the
// component painted without that text: what lies behind each glyph.
struct DrawnText
{
    std::vector<DrawnGlyph> glyphs;
    juce::Image background;

    // The glyph's contrast against what lies behind it: the median luminance of the background under each third of
    // its box, the faintest third counting. On a graded face the tops of the letters may stand on a lighter shade
    // than their middles.
    double contrastOf (const DrawnGlyph& glyph) const
    {
        const auto box = glyph.box.getSmallestIntegerContainer();
        double faintest = contrastRatio (glyph.colour, medianColour (background, box));
        for (int third = 0; third < 3; ++third)
        {
            const int top = box.getY() + third * box.getHeight() / 3;
            const int bottom = box.getY() + (third + 1) * box.getHeight() / 3;
            if (bottom > top)
                faintest = std::min (
                    faintest,
                    contrastRatio (glyph.colour, medianColour (background, box.withTop (top).withBottom (bottom))));
        }
        return faintest;
    }
};

inline DrawnText textDrawnBy (juce::Component& component)
{
    DrawnText drawn;
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return drawn;
    drawn.background = juce::Image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    GlyphRecorder recorder (drawn.background, false);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
    }
    drawn.glyphs = std::move (recorder.glyphs);
    return drawn;
}

// Text that a component paints into an image of its own before it reaches the screen (a knob's face), which no
// recorder sees: its glyphs as the component lays them out, in the root's coordinates, and the ink it writes them in,
// taken as its strongest pixel among them against the root painted without the text. Glyphs outside `inSight` (the
// part of the root the component shows) are left out.
inline std::vector<DrawnGlyph> glyphsPaintedAsImage (juce::Component& root, juce::Component& component,
                                                     juce::GlyphArrangement glyphs, const juce::Image& withText,
                                                     const juce::Image& withoutText, juce::Rectangle<int> inSight)
{
    std::vector<DrawnGlyph> drawn;
    juce::Colour ink;
    double strongest = 0.0;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path outline;
        glyphs.getGlyph (i).createPath (outline);
        DrawnGlyph glyph;
        glyph.box = root.getLocalArea (&component, outline.getBounds());
        const auto box = glyph.box.getSmallestIntegerContainer();
        if (outline.isEmpty() || !inSight.contains (box))
            continue;
        drawn.push_back (glyph);
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (const double d = std::abs (relativeLuminance (withText.getPixelAt (x, y)) -
                                               relativeLuminance (withoutText.getPixelAt (x, y)));
                    d > strongest)
                    strongest = d, ink = withText.getPixelAt (x, y);
    }
    for (auto& glyph : drawn)
        glyph.colour = ink;
    return drawn;
}

// The glyphs the component draws within an area of its own (text that lies mostly inside it).
inline std::vector<DrawnGlyph> glyphsWithin (const DrawnText& drawn, juce::Rectangle<int> area)
{
    std::vector<DrawnGlyph> inside;
    for (const auto& glyph : drawn.glyphs)
        if (area.toFloat().contains (glyph.box.getCentre()))
            inside.push_back (glyph);
    return inside;
}

// The glyphs less those drawn as a shadow: a glyph that another of its size, drawn after it in another colour, covers
// but for a pixel or so. What a reader reads is the glyph on top.
inline std::vector<DrawnGlyph> withoutShadows (const std::vector<DrawnGlyph>& glyphs)
{
    const auto covers = [] (const DrawnGlyph& above, const DrawnGlyph& below)
    {
        return std::abs (above.height - below.height) < 0.01f && above.colour != below.colour &&
               std::abs (above.box.getWidth() - below.box.getWidth()) < 0.5f &&
               std::abs (above.box.getHeight() - below.box.getHeight()) < 0.5f &&
               above.box.getCentre().getDistanceFrom (below.box.getCentre()) <= 1.5f;
    };
    std::vector<DrawnGlyph> read;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (std::none_of (glyphs.begin() + (long) i + 1, glyphs.end(),
                          [&] (const DrawnGlyph& later) { return covers (later, glyphs[i]); }))
            read.push_back (glyphs[i]);
    return read;
}

// How an icon stands out: the contrast of its pixels against what the window shows there without it. A button is
// painted in place, within the root's painting, once as it is and once made transparent; of the pixels the button
// changes, the strongest fifth (the icon's body rather than its soft edges) sets the figure. 0 when the button changes
// no pixel.
inline double iconContrast (juce::Component& root, juce::Component& button)
{
    const auto area = root.getLocalArea (&button, button.getLocalBounds()).getIntersection (root.getLocalBounds());
    if (area.isEmpty())
        return 0.0;
    const auto render = [&root, area]
    {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        g.setOrigin (-area.getPosition());
        g.reduceClipRegion (area);
        root.paintEntireComponent (g, true);
        return image;
    };
    const auto with = render();
    const float alpha = button.getAlpha();
    button.setAlpha (0.0f);
    const auto without = render();
    button.setAlpha (alpha);

    std::vector<double> ratios;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (const auto a = with.getPixelAt (x, y), b = without.getPixelAt (x, y); a != b)
                ratios.push_back (contrastRatio (a, b));
    if (ratios.empty())
        return 0.0;
    std::sort (ratios.begin(), ratios.end(), std::greater<>());
    return ratios[ratios.size() / 5];
}
} // namespace velmo::test
