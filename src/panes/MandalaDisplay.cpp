/*
 * Draws a walk of notes as cells on concentric bands, with pitch classes as directions around the
 * centre. setIntervals stores its input, rebuilds the notes and then requests a repaint; paint
 * works from those stored notes. It composes two images larger than the component, a fading
 * backdrop and the content over it, and draws both at the same offset so their centres coincide.
 */
#include "panes/MandalaDisplay.h"

#include "model/IntervalSequence.h"
#include "model/PositiveModulo.h"

#include <cmath>

namespace
{
const juce::Colour kDeep (0xff0d0d1a);
const juce::Colour kEvenBand (0xff1a1a2e);
const juce::Colour kOddBand (0xff16213e);
const juce::Colour kSpoke (0xff2d3561);
const juce::Colour kFundamental (0xfff4a261);
const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Angle 0 points up and angles grow clockwise, as y runs downwards: a quarter turn gives (cx +
// distance, cy).
juce::Point<float> towards (float cx, float cy, float distance, float angle)
{
    return {cx + distance * std::sin (angle), cy - distance * std::cos (angle)};
}

void fillDisc (juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}
// Bands thinner than a pixel, sampled at each pixel's centre: thousands of ring paths would cost far more and show
// no more.
void drawFineBands (juce::Graphics& g, float cx, float cy, const MandalaWalk::Bands& bands)
{
    // Flooring the corner and adding 2 to the size keeps the outermost ring inside the image when
    // the centre falls between pixels.
    const int left = (int) std::floor (cx - bands.outer), top = (int) std::floor (cy - bands.outer);
    const int size = (int) std::ceil (2.0f * bands.outer) + 2;
    juce::Image rings (juce::Image::ARGB, size, size, true);
    {
        juce::Image::BitmapData pixels (rings, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const float d = std::hypot ((float) (left + x) + 0.5f - cx, (float) (top + y) + 0.5f - cy);
                if (d < bands.inner || d >= bands.outer)
                    continue;
                // Rounding just inside the outer edge could yield an index equal to the count, so
                // it is held to the last band.
                const int band = std::min ((int) ((d - bands.inner) / bands.width), bands.count - 1);
                pixels.setPixelColour (x, y, band % 2 == 0 ? kEvenBand : kOddBand);
            }
    }
    g.drawImageAt (rings, left, top);
}
} // namespace

MandalaDisplay::MandalaDisplay()
{
    setSize (400, 400);
    // The picture is 1.55 times the component's size, so paint draws beyond the bounds; at 400 by
    // 400 it is 620 by 620 and starts at -110.
    setPaintingIsUnclipped (true);
}

void MandalaDisplay::setIntervals (const std::vector<int>& newIntervals, int fundamental)
{
    intervals = newIntervals;
    fundamentalPitchClass = pitchClassOf (fundamental);
    rebuildNotes();
    requestRepaint();
}

void MandalaDisplay::rebuildNotes()
{
    // Only the length of the generated sequence is used; the pitches come from the intervals and
    // the fundamental's pitch class. Both must be set before this runs.
    const size_t length = intervalSequence != nullptr ? intervalSequence->getMidiSequence().size() : 0;
    notes = MandalaWalk::walk (intervals, fundamentalPitchClass, length);
}

void MandalaDisplay::resized()
{
    requestRepaint();
}

void MandalaDisplay::requestRepaint()
{
    ++repaintCount;
    repaint();
}

void MandalaDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 4 || h < 4)
        return;
    const int pictureWidth = juce::roundToInt (1.55 * w), pictureHeight = juce::roundToInt (1.55 * h);
    const float cx = (float) pictureWidth / 2.0f, cy = (float) pictureHeight / 2.0f;
    const float r = std::min (cx, cy);
    const int left = juce::roundToInt (-(pictureWidth - w) / 2.0), top = juce::roundToInt (-(pictureHeight - h) / 2.0);

    juce::Image backdrop (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    {
        juce::Graphics bg (backdrop);
        bg.setColour (kDeep);
        fillDisc (bg, cx, cy, r);
    }
    {
        // The disc fades out towards its rim.
        juce::Image::BitmapData pixels (backdrop, juce::Image::BitmapData::readWrite);
        // Pixels within 55 percent of the radius keep full strength; comparing squares spares them
        // the square root.
        const float solid = 0.55f * r;
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x)
            {
                const float dx = (float) x - cx, dy = (float) y - cy;
                if (dx * dx + dy * dy <= solid * solid)
                    continue;
                // ARGB pixels hold premultiplied colour, so multiplyAlpha scales all four channels
                // together.
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                pixel->multiplyAlpha (MandalaWalk::backdropAlpha (std::sqrt (dx * dx + dy * dy) / r));
            }
    }
    g.drawImageAt (backdrop, left, top);

    // The content has its own transparent image, so the fade above touches only the backdrop.
    juce::Image content (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    {
        juce::Graphics cg (content);
        drawMandalaContent (cg, cx, cy, r, fundamentalPitchClass);
    }
    g.drawImageAt (content, left, top);
}

void MandalaDisplay::drawMandalaContent (juce::Graphics& g, float cx, float cy, float r, int fundamentalPitch) const
{
    using namespace MandalaWalk;
    const auto bands = bandsFor (notes, r);
    const float s = bands.width, b0 = bands.inner;

    if (s >= 1.0f)
        for (int i = 0; i < bands.count; ++i)
        {
            juce::Path ring;
            const float inner = b0 + (float) i * s, outer = inner + s;
            ring.addEllipse (cx - outer, cy - outer, 2.0f * outer, 2.0f * outer);
            ring.addEllipse (cx - inner, cy - inner, 2.0f * inner, 2.0f * inner);
            // Even-odd filling leaves the inner ellipse as a hole; with non-zero winding the two
            // ellipses would fill as one disc.
            ring.setUsingNonZeroWinding (false);
            g.setColour (i % 2 == 0 ? kEvenBand : kOddBand);
            g.fillPath (ring);
        }
    else
        drawFineBands (g, cx, cy, bands);
    // The hub is cleared before the spokes are drawn, so they run through it from the centre.
    g.setColour (kDeep);
    fillDisc (g, cx, cy, b0);

    g.setColour (kSpoke.withAlpha (0.6f));
    for (int k = 0; k < 12; ++k)
    {
        const auto end = towards (cx, cy, bands.outer, (float) k * juce::MathConstants<float>::pi / 6.0f);
        g.drawLine (cx, cy, end.x, end.y, 0.7f);
    }

    // A cell spans about 0.484 radians instead of the full twelfth of 0.524, leaving a margin of
    // 0.02 on either side.
    const float halfCell = juce::MathConstants<float>::pi / 12.0f - 0.02f;
    for (const auto& cell : cellsOf (notes, bands))
    {
        // Slots divide a band's width: with s = 30 and 3 slots, slot 1 of band 2 runs from b0 + 70
        // to b0 + 80.
        const float sub = s / (float) cell.slots;
        const float inner = b0 + (float) cell.band * s + (float) cell.slot * sub, outer = inner + sub;
        const float middle = (inner + outer) / 2.0f;
        const float angle = directionOf (cell.pitchClass, fundamentalPitch);
        const juce::Colour colour (cellColourOf (cell.event));
        juce::Path sector;
        // The last argument is the hole's share of the outer radius, guarded against a zero
        // radius.
        sector.addPieSegment (cx - outer, cy - outer, 2.0f * outer, 2.0f * outer, angle - halfCell, angle + halfCell,
                              outer > 0.0f ? inner / outer : 0.0f);
        g.setColour (colour.withAlpha (0.82f));
        g.fillPath (sector);
        g.setColour (colour.brighter (0.4f).withAlpha (0.5f));
        g.strokePath (sector, juce::PathStrokeType (0.8f));

        const auto at = towards (cx, cy, middle, angle);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (cellFontHeight (s, cell.slots), juce::Font::bold));
        // The last event shows a star in place of its order number.
        g.drawText (cell.event.last ? juce::String ("*") : juce::String (cell.event.order),
                    juce::Rectangle<int> ((int) (at.x - 12.0f), (int) (at.y - 10.0f), 24, 20),
                    juce::Justification::centred, false);
    }

    g.setFont (juce::Font (nameFontHeight (r), juce::Font::bold));
    for (int p = 0; p < 12; ++p)
    {
        const auto at = towards (cx, cy, 0.18f * r, directionOf (p, fundamentalPitch));
        g.setColour (juce::Colour (nameColourOf (notes, p, fundamentalPitch)));
        g.drawText (kNames[p], juce::Rectangle<float> (at.x - 14.0f, at.y - 10.0f, 28.0f, 20.0f),
                    juce::Justification::centred, false);
    }

    // Drawn last, the centre dot covers the point where the spokes meet.
    g.setColour (kFundamental.withAlpha (0.7f));
    fillDisc (g, cx, cy, 4.0f);
}
