// Draws Velmo's icons and header artwork and writes them as PNG files into the folder
// given on the command line (src/resources/icons). The button icons are near-black
// silhouettes on transparency, since the buttons use only their alpha; the two header
// images keep their colours.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
// The coordinates in the icon functions are written for a canvas of 128 with its centre at 64, so
// changing this alone would crop or misplace the shapes.
constexpr int kIconSize = 128;
const juce::Colour kInk (0xff141210);

using Drawing = std::function<void (juce::Graphics&)>;

// The image starts out cleared, so whatever draw leaves untouched stays fully transparent.
juce::Image paint (int width, int height, const Drawing& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    draw (g);
    return image;
}

// Cuts a shape out of an image (anti-aliased): what the shape covers becomes transparent.
void punch (juce::Image& image, const juce::Path& hole)
{
    // The hole is first painted as coverage into a mask of the same size, then each pixel's alpha
    // is scaled by what the mask leaves over. An opaque edge pixel that is half covered ends at
    // alpha 0.5, which keeps the cut smooth. The caller's image is changed in place.
    juce::Image mask (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true);
    {
        // The inner scope ends this context before the mask's pixels are read.
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (hole);
    }
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    juce::Image::BitmapData cover (mask, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // A single-channel image reports its value as the alpha of the pixel colour, so alpha
            // is the coverage here.
            auto keep = 1.0f - cover.getPixelColour (x, y).getFloatAlpha();
            auto c = pixels.getPixelColour (x, y);
            pixels.setPixelColour (x, y, c.withAlpha (c.getFloatAlpha() * keep));
        }
}

juce::Path roundedBox (float x, float y, float w, float h, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    return p;
}

// Turns a line into an outline that can be filled, merged with other shapes or punched out. It
// reaches half the thickness to each side and, with its rounded ends, beyond the end points as
// well.
juce::Path strokeOf (const juce::Path& line, float thickness)
{
    juce::Path out;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (out, line);
    return out;
}

// Sub-paths fill under JUCE's default non-zero winding, so overlapping parts that run the same way
// merge, and an inner outline running that way leaves no hole. Holes are cut afterwards with
// punch.
juce::Image inkIcon (const juce::Path& shape)
{
    return paint (kIconSize, kIconSize,
                  [&] (juce::Graphics& g)
                  {
                      g.setColour (kInk);
                      g.fillPath (shape);
                  });
}

// Stop all notes: an octagon with an exclamation mark cut out.
juce::Image panicIcon()
{
    juce::Path octagon;
    for (int i = 0; i < 8; ++i)
    {
        // Corners run clockwise from the top in steps of 45 degrees. The half step of 22.5 degrees
        // gives a flat top edge: the first corner lies near (87, 9) and the last near (41, 9).
        auto angle = juce::MathConstants<float>::pi * (0.125f + 0.25f * (float) i);
        juce::Point<float> corner (64.0f + 60.0f * std::sin (angle), 64.0f - 60.0f * std::cos (angle));
        // Without a started sub-path, the first lineTo would draw a line from the origin.
        if (i == 0)
            octagon.startNewSubPath (corner);
        else
            octagon.lineTo (corner);
    }
    octagon.closeSubPath();
    auto image = inkIcon (octagon.createPathWithRoundedCorners (8.0f));

    // Bar and dot are both centred on x 64. The bar ends at 80 and the dot begins at 88, so 8
    // units of ink stay between them.
    juce::Path mark = roundedBox (55.0f, 24.0f, 18.0f, 56.0f, 9.0f);
    mark.addEllipse (54.5f, 88.0f, 19.0f, 19.0f);
    punch (image, mark);
    return image;
}

// Computer keyboard: a body with three rows of keys cut out, the last with a space bar.
juce::Image keyboardIcon()
{
    auto image = inkIcon (roundedBox (4.0f, 28.0f, 120.0f, 74.0f, 12.0f));
    juce::Path keys;
    // The body spans 4 to 124, so the keys keep a margin of 11 on both sides.
    const float left = 15.0f, right = 113.0f, gap = 4.0f, keyHeight = 13.0f;
    auto row = [&] (float y, int count, float inset)
    {
        // Whatever the insets and gaps leave is shared equally. Seven keys without inset are (98 -
        // 24) / 7, about 10.6 wide, and six keys with an inset of 7 are (98 - 14 - 20) / 6, about
        // 10.7, so the rows match.
        auto width = (right - left - 2.0f * inset - gap * (float) (count - 1)) / (float) count;
        for (int i = 0; i < count; ++i)
            keys.addRoundedRectangle (left + inset + (float) i * (width + gap), y, width, keyHeight, 2.5f);
    };
    row (38.0f, 7, 0.0f);
    row (56.0f, 6, 7.0f);
    keys.addRoundedRectangle (left, 74.0f, 17.0f, keyHeight, 2.5f);
    // The bar starts at 36 and is 98 - 42 = 56 wide, so it ends at 92. That leaves the usual gap
    // of 4 to the 17 wide key on either side.
    keys.addRoundedRectangle (left + 21.0f, 74.0f, right - left - 42.0f, keyHeight, 2.5f);
    keys.addRoundedRectangle (right - 17.0f, 74.0f, 17.0f, keyHeight, 2.5f);
    punch (image, keys);
    return image;
}

// The stroke adds 6.5 around the line, so the tray spans 9.5 to 118.5 across and its floor begins
// at y 103.5.
juce::Path tray()
{
    juce::Path line;
    line.startNewSubPath (16.0f, 74.0f);
    line.lineTo (16.0f, 110.0f);
    line.lineTo (112.0f, 110.0f);
    line.lineTo (112.0f, 74.0f);
    return strokeOf (line, 13.0f);
}

juce::Path verticalArrow (float tailY, float tipY)
{
    // The sign lets one function draw both directions, with y growing downwards. From 8 to 92 the
    // head's base is at 58, and from 90 to 6 it is at 40.
    auto direction = tipY > tailY ? 1.0f : -1.0f;
    auto headBase = tipY - direction * 34.0f;
    juce::Path arrow;
    // std::min and std::abs give the shaft a valid top and height whichever way the arrow points.
    // Shaft and head are both centred on x 64.
    arrow.addRectangle (57.0f, std::min (tailY, headBase), 14.0f, std::abs (headBase - tailY));
    juce::Path head;
    head.addTriangle (28.0f, headBase, 100.0f, headBase, 64.0f, tipY);
    arrow.addPath (head.createPathWithRoundedCorners (4.0f));
    return arrow;
}

// Save: an arrow down into a tray. Load: an arrow up out of it.
juce::Image saveIcon()
{
    auto shape = tray();
    // The tip at 92 stops short of the tray's floor at 103.5, so the two stay apart in the
    // silhouette.
    shape.addPath (verticalArrow (8.0f, 92.0f));
    return inkIcon (shape);
}

juce::Image loadIcon()
{
    auto shape = tray();
    shape.addPath (verticalArrow (90.0f, 6.0f));
    return inkIcon (shape);
}

// Comments: a speech bubble with lines of text cut out.
juce::Image commentsIcon()
{
    juce::Path bubble = roundedBox (8.0f, 14.0f, 112.0f, 78.0f, 20.0f);
    juce::Path tail;
    // The tail's upper edge at y 84 lies inside the bubble, which ends at 92, so its rounded upper
    // corners disappear in the body.
    tail.addTriangle (30.0f, 84.0f, 60.0f, 84.0f, 22.0f, 118.0f);
    bubble.addPath (tail.createPathWithRoundedCorners (3.0f));
    auto image = inkIcon (bubble);
    juce::Path lines;
    lines.addRoundedRectangle (28.0f, 33.0f, 72.0f, 9.0f, 4.5f);
    lines.addRoundedRectangle (28.0f, 49.0f, 72.0f, 9.0f, 4.5f);
    lines.addRoundedRectangle (28.0f, 65.0f, 44.0f, 9.0f, 4.5f);
    punch (image, lines);
    return image;
}

// Displays: a screen frame with bars of different heights.
juce::Image displaysIcon()
{
    juce::Path frame;
    frame.addRoundedRectangle (10.0f, 14.0f, 108.0f, 100.0f, 14.0f);
    auto shape = strokeOf (frame, 9.0f);
    const float bars[] = {30.0f, 56.0f, 40.0f, 68.0f};
    // The bars share the baseline y 98 and grow upwards from it: the second, 56 high, starts at y
    // 42. Together they span x 27 to 101, centred in the frame.
    for (int i = 0; i < 4; ++i)
        shape.addRoundedRectangle (27.0f + 20.0f * (float) i, 98.0f - bars[i], 14.0f, bars[i], 3.0f);
    return inkIcon (shape);
}

// Draw: a pencil lying from lower left to upper right.
juce::Image drawIcon()
{
    juce::Path pencil;
    juce::Path tip;
    // The pencil is built lying along the x axis with its point at the origin, because the
    // rotation below turns about the origin. The parts end at 26, 91 and 120, and the gaps of 5
    // between them stay transparent.
    tip.addTriangle (0.0f, 0.0f, 26.0f, -15.0f, 26.0f, 15.0f);
    pencil.addPath (tip.createPathWithRoundedCorners (3.0f));
    pencil.addRectangle (31.0f, -15.0f, 60.0f, 30.0f);
    pencil.addRoundedRectangle (96.0f, -15.0f, 24.0f, 30.0f, 7.0f);
    auto placed = pencil.createPathWithRoundedCorners (2.0f);
    // A negative angle turns upwards on screen, so the pencil points to the lower left. The point
    // moves to (22, 106), and the far end, 120 away, lands near (107, 21).
    placed.applyTransform (
        juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f).translated (22.0f, 106.0f));
    auto image = inkIcon (placed);
    // The lead at the tip.
    juce::Path lead;
    // The lead has the slope of the tip, 5.2 over 9 against 15 over 26, so it restores the point
    // that the rounding took off without widening the tip.
    lead.addTriangle (0.0f, 0.0f, 9.0f, -5.2f, 9.0f, 5.2f);
    // The pencil, the lead and the cut below need the same transform. If one changes alone, the
    // parts no longer line up.
    lead.applyTransform (
        juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f).translated (22.0f, 106.0f));
    juce::Image marked = paint (kIconSize, kIconSize,
                                [&] (juce::Graphics& g)
                                {
                                    g.drawImageAt (image, 0, 0);
                                    g.setColour (kInk);
                                    g.fillPath (lead);
                                });
    // A gap between the tip's wood and the lead.
    juce::Path collar;
    collar.startNewSubPath (11.0f, -9.0f);
    collar.lineTo (11.0f, 9.0f);
    // The cut covers 9.5 to 12.5 along the pencil, just behind the lead, which ends at 9. It is
    // longer than the tip is wide there, so it goes right through.
    auto cut = strokeOf (collar, 3.0f);
    cut.applyTransform (
        juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f).translated (22.0f, 106.0f));
    punch (marked, cut);
    return marked;
}

// Global: a globe with its equator, two parallels and a meridian.
juce::Image globalIcon()
{
    juce::Path lines;
    lines.addEllipse (12.0f, 12.0f, 104.0f, 104.0f);
    lines.addEllipse (40.0f, 12.0f, 48.0f, 104.0f);
    lines.startNewSubPath (12.0f, 64.0f);
    lines.lineTo (116.0f, 64.0f);
    // The circle has radius 52, so 26 above or below its centre it is about 45 wide to each side.
    // The parallels reach 42 to each side, and their rounded ends disappear in the circle's
    // stroke.
    lines.startNewSubPath (22.0f, 38.0f);
    lines.lineTo (106.0f, 38.0f);
    lines.startNewSubPath (22.0f, 90.0f);
    lines.lineTo (106.0f, 90.0f);
    lines.startNewSubPath (64.0f, 12.0f);
    lines.lineTo (64.0f, 116.0f);
    return inkIcon (strokeOf (lines, 7.5f));
}

// Select: a pointer.
juce::Image selectIcon()
{
    juce::Path pointer;
    pointer.startNewSubPath (34.0f, 10.0f);
    pointer.lineTo (34.0f, 102.0f);
    pointer.lineTo (56.0f, 82.0f);
    pointer.lineTo (72.0f, 116.0f);
    pointer.lineTo (88.0f, 109.0f);
    pointer.lineTo (72.0f, 76.0f);
    pointer.lineTo (101.0f, 76.0f);
    // Closing draws the long slanted edge from (101, 76) back to the tip at (34, 10).
    pointer.closeSubPath();
    return inkIcon (pointer.createPathWithRoundedCorners (4.0f));
}

// Settings: a gear with eight teeth and a hole.
juce::Image settingsIcon()
{
    juce::Path gear;
    gear.addEllipse (64.0f - 44.0f, 64.0f - 44.0f, 88.0f, 88.0f);
    for (int i = 0; i < 8; ++i)
    {
        juce::Path tooth;
        // Each tooth is drawn pointing up from the origin, then turned by a multiple of 45 degrees
        // and moved to the centre. It reaches from radius 30 to 60, so it overlaps the body of
        // radius 44 and stands out by 16. The hole of radius 19 does not touch its root.
        tooth.addRoundedRectangle (-11.0f, -60.0f, 22.0f, 30.0f, 4.0f);
        tooth.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.25f * (float) i)
                                  .translated (64.0f, 64.0f));
        gear.addPath (tooth);
    }
    auto image = inkIcon (gear);
    juce::Path hole;
    hole.addEllipse (64.0f - 19.0f, 64.0f - 19.0f, 38.0f, 38.0f);
    punch (image, hole);
    return image;
}

// Text: a page with a folded corner and lines of text cut out.
juce::Image textIcon()
{
    juce::Path page;
    page.startNewSubPath (22.0f, 8.0f);
    page.lineTo (80.0f, 8.0f);
    page.lineTo (106.0f, 34.0f);
    page.lineTo (106.0f, 120.0f);
    page.lineTo (22.0f, 120.0f);
    page.closeSubPath();
    auto image = inkIcon (page.createPathWithRoundedCorners (6.0f));
    juce::Path cuts;
    juce::Path fold;
    // The fold line begins above the page's top edge and ends beyond its right edge, so the cut
    // runs through both and leaves the corner as a separate flap.
    fold.startNewSubPath (78.0f, 6.0f);
    fold.lineTo (78.0f, 36.0f);
    fold.lineTo (108.0f, 36.0f);
    cuts.addPath (strokeOf (fold, 5.0f));
    cuts.addRoundedRectangle (36.0f, 50.0f, 56.0f, 8.0f, 4.0f);
    cuts.addRoundedRectangle (36.0f, 66.0f, 56.0f, 8.0f, 4.0f);
    cuts.addRoundedRectangle (36.0f, 82.0f, 56.0f, 8.0f, 4.0f);
    cuts.addRoundedRectangle (36.0f, 98.0f, 34.0f, 8.0f, 4.0f);
    punch (image, cuts);
    return image;
}

// The application icon: a gold V whose right arm ends in a note head, over staff
// lines, on a deep blue tile.
juce::Image appIcon()
{
    return paint (256, 256,
                  [] (juce::Graphics& g)
                  {
                      juce::Rectangle<float> tile (8.0f, 8.0f, 240.0f, 240.0f);
                      // Both gradient points have the same x, so the colour changes only from the
                      // tile's top at 8 to its bottom at 248.
                      g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b6b8c), 0.0f, 8.0f,
                                                               juce::Colour (0xff16242f), 0.0f, 248.0f, false));
                      g.fillRoundedRectangle (tile, 54.0f);
                      g.setColour (juce::Colours::white.withAlpha (0.18f));
                      // The rim lies 3 inside the tile, and its corner radius is 3 smaller, 51
                      // against 54, so it follows the edge evenly.
                      g.drawRoundedRectangle (tile.reduced (3.0f), 51.0f, 3.0f);

                      // The five lines lie 22 apart, from y 84 to 172. They are painted before the
                      // V and the note head, which must cover them.
                      g.setColour (juce::Colour (0xffcfe3f0).withAlpha (0.22f));
                      for (int i = 0; i < 5; ++i)
                          g.fillRect (36.0f, 84.0f + 22.0f * (float) i, 184.0f, 3.0f);

                      juce::Path vee;
                      vee.startNewSubPath (66.0f, 64.0f);
                      vee.lineTo (124.0f, 194.0f);
                      vee.lineTo (170.0f, 86.0f);
                      g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6dc96), 0.0f, 60.0f,
                                                               juce::Colour (0xffb9863a), 0.0f, 200.0f, false));
                      g.fillPath (strokeOf (vee, 26.0f));

                      juce::Path head;
                      // The ellipse is centred on the origin so that the rotation turns it about
                      // its own middle. An angle of -0.42, about 24 degrees, lifts its right end
                      // before it moves to the top of the right arm.
                      head.addEllipse (-25.0f, -17.0f, 50.0f, 34.0f);
                      head.applyTransform (juce::AffineTransform::rotation (-0.42f).translated (184.0f, 70.0f));
                      g.setColour (juce::Colour (0xffc2352b));
                      g.fillPath (head);
                      g.setColour (juce::Colours::black.withAlpha (0.35f));
                      g.strokePath (head, juce::PathStrokeType (2.0f));
                  });
}

// The signature: the name in an ink italic over a firebrick swash.
juce::Image signatureImage()
{
    return paint (440, 300,
                  [] (juce::Graphics& g)
                  {
                      juce::Path swash;
                      swash.startNewSubPath (26.0f, 250.0f);
                      // One curve runs out along the upper edge and the next comes back along the
                      // lower one, so the shape swells in the middle and tapers to both ends.
                      swash.cubicTo (90.0f, 290.0f, 300.0f, 250.0f, 412.0f, 170.0f);
                      swash.cubicTo (310.0f, 268.0f, 90.0f, 306.0f, 26.0f, 250.0f);
                      swash.closeSubPath();
                      g.setColour (juce::Colour (0xffa8322a));
                      g.fillPath (swash);
                      // This dot is centred at (413, 169) and covers the pointed end of the swash
                      // at (412, 170).
                      g.fillEllipse (402.0f, 158.0f, 22.0f, 22.0f);

                      // The result depends on the fonts installed where the tool runs: if this one
                      // is missing, JUCE uses another face.
                      juce::Font font ("DejaVu Serif", 128.0f, juce::Font::bold | juce::Font::italic);
                      juce::GlyphArrangement name;
                      // The name is kept on one line and may be squeezed to 0.7 of its normal
                      // width to fit the box.
                      name.addFittedText (font, "Velmo", 20.0f, 10.0f, 400.0f, 168.0f, juce::Justification::centred, 1,
                                          0.7f);
                      juce::Path letters;
                      name.createPath (letters);
                      g.setColour (juce::Colour (0xff2a1c12));
                      g.fillPath (letters);
                  });
}

bool write (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file at its end, so without this the new picture would be
    // appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << "wrote " << file.getFullPathName() << "\n";
    return true;
}
} // namespace

// Returns 2 for a wrong number of arguments, 1 if an image could not be written and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: VelmoIconPainter <output folder>\n";
        return 2;
    }
    // Lives until main returns, so the fonts and images below are used while JUCE is initialised.
    juce::ScopedJuceInitialiser_GUI gui;
    // An absolute argument is taken as it is, a relative one starts from the working directory.
    juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const std::pair<const char*, std::function<juce::Image()>> images[] = {
        {"velmo_header_app_icon.png", appIcon},
        {"velmo_header_signature.png", signatureImage},
        {"panic_icon.png", panicIcon},
        {"keyboard_icon.png", keyboardIcon},
        {"save_icon.png", saveIcon},
        {"load_icon.png", loadIcon},
        {"comments_icon.png", commentsIcon},
        {"displays_icon.png", displaysIcon},
        {"draw_icon.png", drawIcon},
        {"global_icon.png", globalIcon},
        {"select_icon.png", selectIcon},
        {"settings_icon.png", settingsIcon},
        {"text_icon.png", textIcon},
    };
    bool ok = true;
    // write stands before the && so that it runs even after a failure: each image is tried, and
    // one failure is enough to make ok false.
    for (auto& [name, draw] : images)
        ok = write (draw(), folder.getChildFile (name)) && ok;
    return ok ? 0 : 1;
}
