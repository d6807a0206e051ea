#include "header/BrandingArtwork.h"
#include "header/PresetHeader.h"
#include "support/TemporaryHome.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::Image filled (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (colour);
    return image;
}
} // namespace

// Pixels fainter than 7 of 255 do not count as artwork; the copy is independent of the original.
TEST (BrandingArtwork, TrimKeepsTheBoxOfVisiblePixels)
{
    auto image = filled (20, 10, juce::Colours::transparentBlack);
    image.setPixelAt (1, 1, juce::Colours::white.withAlpha ((juce::uint8) 6));
    image.setPixelAt (3, 2, juce::Colours::white.withAlpha ((juce::uint8) 7));
    image.setPixelAt (12, 7, juce::Colours::red);

    const auto trimmed = trimTransparentMargin (image);
    EXPECT_EQ (trimmed.getBounds(), juce::Rectangle<int> (0, 0, 10, 6));
    EXPECT_EQ (trimmed.getPixelAt (9, 5).getARGB(), juce::Colours::red.getARGB());
    image.clear (image.getBounds());
    EXPECT_EQ (trimmed.getPixelAt (9, 5).getARGB(), juce::Colours::red.getARGB());

    const auto faint = filled (8, 8, juce::Colours::white.withAlpha ((juce::uint8) 6));
    EXPECT_TRUE (trimTransparentMargin (faint) == faint) << "nothing visible: unchanged";
    EXPECT_FALSE (trimTransparentMargin (juce::Image()).isValid());

    const auto opaque = filled (5, 4, juce::Colours::blue);
    EXPECT_EQ (trimTransparentMargin (opaque).getBounds(), opaque.getBounds());
}

// Halving stops before either side would go below the target; the rest is one final rescale.
TEST (BrandingArtwork, HalvesTowardTheTargetInSteps)
{
    struct Case
    {
        int sourceWidth, sourceHeight, width, height;
        std::vector<juce::Point<int>> steps;
    };
    const Case cases[] = {
        {400, 200, 45, 20, {{200, 100}, {100, 50}, {50, 25}}},
        {256, 256, 76, 76, {{128, 128}}},
        {256, 256, 128, 128, {{128, 128}}},
        {256, 256, 129, 129, {}},
        {400, 100, 50, 60, {}},
        {300, 300, 100, 100, {{150, 150}}},
        {1000, 90, 100, 20, {{500, 45}, {250, 22}}},
        {100, 100, 0, 10, {}},
    };
    for (auto& c : cases)
        EXPECT_EQ (brandingHalvingSteps (c.sourceWidth, c.sourceHeight, c.width, c.height), c.steps)
            << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height;
}

// A source 4.5 times the target height strengthens half-transparent pixels to alpha^0.78; at 2 times or less
// nothing changes; solid and empty pixels stay as they are.
TEST (BrandingArtwork, PreparedImagesHaveTheirSizeAndStrongerEdges)
{
    struct Case
    {
        int sourceSize, targetSize;
        double exponent;
    };
    const Case cases[] = {{450, 100, 0.78}, {200, 100, 1.0}, {325, 100, 0.89}, {900, 100, 0.78}, {150, 100, 1.0}};
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.sourceSize);
        EXPECT_NEAR (brandingEdgeBoostExponent (c.sourceSize, c.targetSize), c.exponent, 1e-9);

        auto source = filled (c.sourceSize, c.sourceSize, juce::Colours::transparentBlack);
        {
            juce::Graphics g (source);
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.fillRect (0, 0, c.sourceSize / 2, c.sourceSize);
            g.setColour (juce::Colours::white);
            g.fillRect (c.sourceSize / 2, 0, c.sourceSize / 4, c.sourceSize);
        }
        const auto prepared = prepareBrandingImage (source, c.targetSize, c.targetSize);
        ASSERT_EQ (prepared.getBounds(), juce::Rectangle<int> (c.targetSize, c.targetSize));
        const double halfAlpha = prepared.getPixelAt (c.targetSize / 4, c.targetSize / 2).getFloatAlpha();
        EXPECT_NEAR (halfAlpha, std::pow (128.0 / 255.0, c.exponent), 0.015);
        EXPECT_EQ (prepared.getPixelAt (c.targetSize * 5 / 8, c.targetSize / 2).getAlpha(), 255);
        EXPECT_EQ (prepared.getPixelAt (c.targetSize - 3, c.targetSize / 2).getAlpha(), 0);
        EXPECT_EQ (source.getPixelAt (1, 1).getAlpha(), 128) << "the source is left alone";
    }

    const auto source = filled (10, 10, juce::Colours::white);
    EXPECT_FALSE (prepareBrandingImage (source, 0, 10).isValid());
    EXPECT_FALSE (prepareBrandingImage (source, 10, -1).isValid());
    EXPECT_FALSE (prepareBrandingImage (juce::Image(), 10, 10).isValid());
}

// The artwork is prepared for the physical pixels: on a 2x display at twice the logical size, then drawn at the
// logical size.
TEST (BrandingArtwork, HeaderPreparesItsArtworkForThePixelScale)
{
    velmo::test::TemporaryHome home;
    PresetHeader header (true);
    ASSERT_TRUE (header.appIconSource.isValid() && header.signatureSource.isValid());
    EXPECT_LT (header.appIconSource.getWidth(), 256) << "the embedded icon has transparent margins to trim";
    header.setSize (917, 52);
    EXPECT_EQ (header.getPreparedBrandingSizes(), (std::array<int, 4>{})) << "prepared lazily";

    auto expectedSizes = [&header] (float scale)
    {
        auto width = [scale] (const juce::Image& image, float height)
        { return juce::roundToInt ((float) image.getWidth() * height / (float) image.getHeight() * scale); };
        return std::array<int, 4>{width (header.appIconSource, 38.0f), juce::roundToInt (38.0f * scale),
                                  width (header.signatureSource, 48.0f), juce::roundToInt (48.0f * scale)};
    };

    velmo::test::renderComponent (header, 1.0f);
    EXPECT_EQ (header.getPreparedBrandingSizes(), expectedSizes (1.0f));
    const auto doubled = velmo::test::renderComponent (header, 2.0f);
    EXPECT_EQ (header.getPreparedBrandingSizes(), expectedSizes (2.0f));
    EXPECT_EQ (header.getPreparedBrandingSizes()[1], 76);
    EXPECT_EQ (header.getPreparedBrandingSizes()[3], 96);
    EXPECT_EQ (doubled.getWidth(), 917 * 2);
    // The icon stays within its logical area (4, 6, 40, 40): at 2x, x 8..88, and a pixel well inside is drawn.
    EXPECT_GT (doubled.getPixelAt (48, 52).getAlpha(), 200);
    EXPECT_EQ (doubled.getPixelAt (4, 52).getAlpha(), 0);
}

// Centred in an area of odd size, the artwork still lands on whole pixels, so its edges stay sharp.
TEST (BrandingArtwork, HeaderDrawsTheArtworkOnWholePixels)
{
    velmo::test::TemporaryHome home;
    PresetHeader header (false);
    header.appIconSource = filled (100, 100, juce::Colours::darkblue);
    header.setSize (917, 45); // icon area (4, 6, 40, 33): a 31-pixel square centred at x 24

    const auto image = velmo::test::renderComponent (header);
    for (int x = 4; x < 44; ++x)
    {
        const int alpha = image.getPixelAt (x, 22).getAlpha();
        EXPECT_TRUE (alpha == 0 || alpha >= 250) << "x " << x << " alpha " << alpha;
    }
    EXPECT_EQ (image.getPixelAt (8, 22).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (9, 22).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (40, 22).getAlpha(), 0);
}
