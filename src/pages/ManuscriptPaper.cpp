/*
 * Paints an aged sheet of music paper: a translucent gradient, then stains, worn staves with bar
 * lines and slurs, and dust, all inside a rounded outline. paintSheet is the entry point and sets
 * the order and the clip. Every irregularity comes from hash01 with fixed seeds rather than from a
 * random generator, so the same bounds give the same picture at each repaint and nothing has to be
 * stored. Changing a seed or a multiplier moves the marks it places.
 */
#include "pages/ManuscriptPaper.h"

#include <algorithm>
#include <cmath>

namespace manuscript
{
namespace
{
constexpr float kPaperAlpha = 0.86f;

double hashOf (int n)
{
    return hash01 ((std::uint32_t) n);
}

void paintStains (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const juce::Colour stain (0xff5a2f16);
    for (const auto& s : stains (bounds))
    {
        g.setColour (stain.withAlpha (s.alpha));
        g.fillEllipse (s.bounds);
    }
}

void paintStaves (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto all = staves (bounds);
    for (int k = 0; k < (int) all.size(); ++k)
    {
        const auto& stave = all[(size_t) k];
        const float y = stave.topLineY;
        const float start = stave.startX;
        const float length = stave.endX - stave.startX;
        for (int i = 0; i < 5; ++i)
        {
            const float lineY = y + 5.0f * (float) i;
            if ((k + i) % 3 == 0)
                drawWornStaffLine (g, start, stave.endX, lineY + 0.6f, 1907 + 23 * k, i,
                                   juce::Colour (0xff8a2f22).withAlpha (0.038f), 0.62f);
            drawWornStaffLine (g, start, stave.endX, lineY, 1907 + 23 * k, i,
                               juce::Colour (0xff5d2817).withAlpha (0.122f), 0.72f);
        }

        // Even staves get 4 bars and odd ones 5, so 3 or 4 inner bar lines are drawn; the stave's
        // two ends get none.
        const int bars = k % 2 == 0 ? 4 : 5;
        g.setColour (juce::Colour (0xff4c2114).withAlpha (0.05f));
        for (int j = 1; j < bars; ++j)
        {
            // Each bar line strays from even spacing by at most 0.0225 of the length: on a 400 px
            // stave the first of 4 bars ends at 100, give or take 9.
            const float x =
                start + (float) ((double) j / bars + (hashOf (1918 + 71 * k + 11 * (j - 1)) - 0.5) * 0.045) * length;
            // The seed leaves out the stave, so the j-th bar line leans the same way on each one,
            // by at most 0.8 px.
            const float lean = (float) (hashOf (2004 + 97 * (j - 1)) - 0.5) * 1.6f;
            g.drawLine (x, y - 1.0f, x + lean, y + 21.0f, 0.65f);
        }

        if (k % 2 == 0)
        {
            // Puts the slur's ends 5 to 18 px below the top line. It starts at 0.1 to 0.3 of the
            // length and spans 0.13 to 0.33 more, so it stays within the stave.
            const float s = (float) (hashOf (1907 + 9 * k) * 2.6 + 1.0) * 5.0f;
            const float a = (float) (hashOf (1907 + 13 * k) * 0.2 + 0.1);
            const float b = (float) (hashOf (1907 + 19 * k) * 0.2 + 0.13);
            const float p = start + a * length;
            const float q = p + b * length;
            const float slurY = y + s;
            juce::Path slur;
            slur.startNewSubPath (p, slurY);
            // With both control points 8 px up, the curve itself rises only about 6 px.
            slur.cubicTo (p + 0.25f * (q - p), slurY - 8.0f, p + 0.75f * (q - p), slurY - 8.0f, q, slurY + 0.5f);
            g.setColour (juce::Colour (0xff3b1b10).withAlpha (0.06f));
            g.strokePath (slur, juce::PathStrokeType (0.72f));
        }
    }
}

void paintDust (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const juce::Colour dust (0xff2b140b);
    // The 41 specks do not grow in number with the sheet, so a larger sheet looks cleaner.
    for (int i = 0; i <= 40; ++i)
    {
        const float alpha = (float) (hashOf (1907 + i) * 0.035 + 0.035);
        const float size = (float) (hashOf (2807 + 19 * i) * 1.25 + 0.45);
        const float x = bounds.getX() + (float) hashOf (2307 + 7 * i) * bounds.getWidth();
        const float y = bounds.getY() + (float) hashOf (2607 + 13 * i) * bounds.getHeight();
        g.setColour (dust.withAlpha (alpha));
        g.fillEllipse (x, y, size, size * 0.72f);
    }
}
} // namespace

double hash01 (std::uint32_t n)
{
    // An xorshift step, of which the low 16 bits are scaled to 0..1 with both ends possible. An
    // input of 1 becomes 0x42021, whose low bits 0x2021 give 8225 / 65535, about 0.126; 0 stays 0.
    n ^= n << 13;
    n ^= n >> 17;
    n ^= n << 5;
    return (double) (n & 0xFFFFu) / 65535.0;
}

std::vector<Stain> stains (juce::Rectangle<float> bounds)
{
    std::vector<Stain> out;
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();
    for (int i = 0; i < 10; ++i)
    {
        // One value sets both the width and the alpha, so wider stains are also darker. Widths run
        // from 0.1 to 0.32 of the sheet, heights from 0.08 to 0.28.
        const double a = hashOf (1914 + 41 * i);
        const double b = hashOf (1907 + 53 * i);
        const float ew = (float) (a * 0.22 + 0.1) * w;
        const float eh = (float) (b * 0.2 + 0.08) * h;
        // Placing within the space left over keeps the whole stain on the sheet. The 1 px floor
        // matters only for bounds less than 1.5 px across.
        float freeW = w - ew;
        float freeH = h - eh;
        if (freeW <= 1.0f)
            freeW = 1.0f;
        if (freeH <= 1.0f)
            freeH = 1.0f;
        const float x = bounds.getX() + (float) hashOf (1910 + 29 * i) * freeW;
        const float y = bounds.getY() + (float) hashOf (1907 + 17 * i) * freeH;
        out.push_back ({{x, y, ew, eh}, (float) (a * 0.022 + 0.018)});
    }
    return out;
}

int staveCount (float height)
{
    // Leaves 13 px free above the first stave and below the last.
    const float usable = height - 26.0f;
    if (usable < 20.0f)
        return 0;
    // Stave tops stand at least 33 px apart: a height of 160 leaves 134, and floor (114 / 33) + 1
    // = 4 staves.
    return (int) std::floor ((usable - 20.0f) / 33.0f) + 1;
}

std::vector<Stave> staves (juce::Rectangle<float> bounds)
{
    std::vector<Stave> out;
    const int count = staveCount (bounds.getHeight());
    if (count == 0)
        return out;
    const float usable = bounds.getHeight() - 26.0f;
    const int n = count - 1;
    // Spreads the remainder so that the last stave ends at the lower margin: 4 staves at height
    // 160 stand 114 / 3 = 38 px apart. A single stave has no gap to divide by.
    const float spacing = n >= 1 ? (usable - 20.0f) / (float) n : 0.0f;
    for (int k = 0; k <= n; ++k)
    {
        // The half pixel puts the line's centre in the middle of a pixel row before the waver is
        // added.
        const float y = std::floor ((float) k * spacing + bounds.getY() + 13.0f) + 0.5f;
        // Shifts the left end by up to 1.5 px and the right end by about a third of that, so the
        // staves do not line up exactly.
        const float jitter = (float) (hashOf (1907 + 37 * k) - 0.5) * 3.0f;
        out.push_back ({y, bounds.getX() + 8.0f + jitter, bounds.getRight() - 8.0f + 0.35f * jitter});
    }
    return out;
}

void drawWornStaffLine (juce::Graphics& g, float x1, float x2, float y, int seed, int lineIndex, juce::Colour colour,
                        float thickness)
{
    // Also catches a sheet so narrow that the stave's end falls before its start.
    if (x2 <= x1 + 1.0f)
        return;
    // The two larger waves depend on the seed alone, so the five lines of a stave bend together;
    // only the smallest differs from line to line. Together they move a line by less than 0.9 px.
    const double p1 = 0.37 * seed;
    const double p2 = 1.7 * p1;
    const double p3 = 2.1 * lineIndex;
    juce::Path line;
    for (int j = 0; j <= 24; ++j)
    {
        const double t = j / 24.0;
        const float x = x1 + (float) t * (x2 - x1);
        const float waver =
            (float) (0.55 * std::sin (2.7 * t + p1) + 0.22 * std::sin (6.1 * t + p2) + 0.1 * std::sin (9.3 * t + p3));
        if (j == 0)
            line.startNewSubPath (x, y + waver);
        else
            line.lineTo (x, y + waver);
    }
    g.setColour (colour);
    // Plain joints: at under a pixel wide nobody sees them, and they keep a repaint of many staves cheap.
    g.strokePath (line, juce::PathStrokeType (thickness));
}

void paintSheet (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    if (bounds.getWidth() <= 2.0f || bounds.getHeight() <= 2.0f)
        return;

    juce::Path sheet;
    sheet.addRoundedRectangle (bounds, 6.0f);
    // Opaque enough that the ink reads 4.5 times against the paper's darkest corner.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffead6aa).withAlpha (kPaperAlpha), bounds.getTopLeft(),
                                             juce::Colour (0xffc79b62).withAlpha (kPaperAlpha), bounds.getBottomRight(),
                                             false));
    g.fillPath (sheet);

    {
        // The saved state ends with this block, so the outline below is drawn without the sheet's
        // clip.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (sheet);
        paintStains (g, bounds);
        paintStaves (g, bounds);
        paintDust (g, bounds);
    }

    // A dark outline with a light one just inside it; the half-pixel insets let each 1 px stroke
    // fill whole pixels when the bounds are whole numbers.
    g.setColour (juce::Colours::black.withAlpha (0.115f));
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f),
                            std::max (bounds.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.035f));
    g.drawRoundedRectangle (bounds.getX() + 1.5f, bounds.getY() + 1.5f, std::max (bounds.getWidth() - 3.0f, 0.0f),
                            std::max (bounds.getHeight() - 3.0f, 0.0f), 5.0f, 1.0f);
}
} // namespace manuscript
