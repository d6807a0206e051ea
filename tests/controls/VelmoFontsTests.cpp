/*
 * Checks the embedded music fonts and the plain text that stands in for their symbols. The first
 * tests compare the fallback table and the shared typefaces, the next ones ask for glyph outlines,
 * both for symbols the font has and for ones it lacks. The last draws a sheet with each symbol
 * above its fallback and counts dark pixels per cell, so a symbol that yields no outline shows up
 * as an empty cell.
 */
#include "controls/VelmoFonts.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// An empty text means that the code point has no fallback.
struct Fallback
{
    juce::juce_wchar codePoint;
    const char* text;
};

// A rest and a note of the same length share one text, as 0x1D13D and 0x1D15F share "1/4". The
// rows with an empty text include the code points just outside the covered ranges: 0x1D135,
// 0x1D141 and 0x1D164.
const Fallback fallbacks[] = {
    {0x1D136, "8va"},  {0x1D137, "8vb"}, {0x1D138, "15ma"}, {0x1D139, "15mb"}, {0x1D13A, "2/1"},  {0x1D15C, "2/1"},
    {0x1D13B, "1/1"},  {0x1D15D, "1/1"}, {0x1D13C, "1/2"},  {0x1D15E, "1/2"},  {0x1D13D, "1/4"},  {0x1D15F, "1/4"},
    {0x1D13E, "1/8"},  {0x1D160, "1/8"}, {0x1D13F, "1/16"}, {0x1D161, "1/16"}, {0x1D140, "1/32"}, {0x1D162, "1/32"},
    {0x1D163, "1/64"}, {0x1D141, ""},    {0x1D135, ""},     {0x1D164, ""},     {'A', ""},         {0, ""},
};
} // namespace

TEST (NotationFallback, GivesPlainTextForOttavasRestsAndNoteValuesOnly)
{
    for (auto& row : fallbacks)
        EXPECT_EQ (VelmoFonts::smuflTextFallback ((wchar_t) row.codePoint), juce::String (row.text))
            << std::hex << (int) row.codePoint;
}

TEST (NotationFonts, AreMadeOnceFromTheEmbeddedData)
{
    auto text = VelmoFonts::getBravuraTextTypeface();
    auto plain = VelmoFonts::getBravuraTypeface();
    ASSERT_NE (text, nullptr);
    ASSERT_NE (plain, nullptr);
    // The two variables keep their typefaces alive, so a typeface made anew by the second call
    // would have another address. Equal pointers therefore mean that one object is shared.
    EXPECT_EQ (text.get(), VelmoFonts::getBravuraTextTypeface().get());
    EXPECT_EQ (plain.get(), VelmoFonts::getBravuraTypeface().get());
    EXPECT_NE (text.get(), plain.get());
    // The fonts are not installed on the system: the names come from the embedded files.
    EXPECT_EQ (text->getName(), "Bravura Text");
    EXPECT_EQ (plain->getName(), "Bravura");

    // The height is the one asked for, and the font uses the shared typeface, not a system font
    // looked up by name.
    EXPECT_FLOAT_EQ (VelmoFonts::bravuraText (20.0f).getHeight(), 20.0f);
    EXPECT_EQ (VelmoFonts::bravuraText (20.0f).getTypefacePtr().get(), text.get());
    EXPECT_FLOAT_EQ (VelmoFonts::bravura (13.0f).getHeight(), 13.0f);
    EXPECT_EQ (VelmoFonts::bravura (13.0f).getTypefacePtr().get(), plain.get());
}

TEST (NotationFonts, GiveTheOutlineOfAGlyphTheFontHas)
{
    juce::Path path;
    ASSERT_TRUE (VelmoFonts::getBravuraGlyphOutline (0x1D136, path));
    EXPECT_FALSE (path.isEmpty());
    // Outlines come in units of the font size, which is why the sheet below scales them by 46.
    // These limits only rule out a shape with next to no extent.
    EXPECT_GT (path.getBounds().getWidth(), 0.05f);
    EXPECT_GT (path.getBounds().getHeight(), 0.05f);

    // A dotted quarter as one run: the dot lies to the right of the note.
    juce::Path note, dotted;
    ASSERT_TRUE (VelmoFonts::getBravuraGlyphOutline (0x1D15F, note));
    ASSERT_TRUE (VelmoFonts::getBravuraGlyphRunOutline (
        juce::String::charToString (0x1D15F) + juce::String::charToString (0x1D16D), dotted));
    // A larger right edge shows that the second glyph was set after the first and not left out.
    EXPECT_GT (dotted.getBounds().getRight(), note.getBounds().getRight());
}

TEST (NotationFonts, LeaveThePathAloneForAGlyphTheFontLacks)
{
    // The path starts with a rectangle in it, so clearing it would be noticed as well as adding to
    // it.
    const auto untouched = [] (juce::Path& p) { p.addRectangle (1.0f, 2.0f, 3.0f, 4.0f); };
    // Failure is reported for a missing glyph, an empty text, a blank and a run of nothing but
    // missing glyphs.
    for (auto text : {juce::String::charToString (0x1D127), juce::String(), juce::String (" "),
                      juce::String::charToString (0x1D127) + juce::String::charToString (0x1D127)})
    {
        juce::Path path, expected;
        untouched (path);
        untouched (expected);
        EXPECT_FALSE (VelmoFonts::getBravuraGlyphRunOutline (text, path)) << text;
        EXPECT_EQ (path, expected) << text;
    }
    juce::Path path;
    EXPECT_FALSE (VelmoFonts::getBravuraGlyphOutline (0x1D127, path));
    EXPECT_TRUE (path.isEmpty());
}

namespace
{
// Every notation symbol the pages draw, each beside the text that stands in for it.
struct GlyphSheet : juce::Component
{
    static constexpr int cellWidth = 72, cellHeight = 96, margin = 12;
    std::vector<std::vector<juce::juce_wchar>> rows;

    GlyphSheet()
    {
        auto range = [] (juce::juce_wchar from, juce::juce_wchar to)
        {
            std::vector<juce::juce_wchar> r;
            // Both ends are included.
            for (auto c = from; c <= to; ++c)
                r.push_back (c);
            return r;
        };
        rows = {range (0x1D136, 0x1D139), range (0x1D13A, 0x1D140), range (0x1D15C, 0x1D163)};
        // Eight columns, because the longest row, 0x1D15C to 0x1D163, has eight symbols; the
        // others have four and seven. The sheet comes to 600 x 312.
        setSize (2 * margin + 8 * cellWidth, 2 * margin + 3 * cellHeight);
    }

    juce::Rectangle<int> cell (int row, int column) const
    {
        return {margin + column * cellWidth, margin + row * cellHeight, cellWidth, cellHeight};
    }
    juce::Rectangle<int> glyphArea (int row, int column) const
    {
        // From a 72 x 96 cell this leaves 64 x 64. The 24 pixels cut off at the bottom hold the
        // fallback text, which is 22 high, so the text stays out of the area where ink is counted.
        return cell (row, column).reduced (4).withTrimmedBottom (24);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xfff3ead7));
        for (int r = 0; r < (int) rows.size(); ++r)
            for (int c = 0; c < (int) rows[(size_t) r].size(); ++c)
            {
                auto codePoint = rows[(size_t) r][(size_t) c];
                auto box = cell (r, c).reduced (4);
                g.setColour (juce::Colour (0xffe4d6b8));
                g.fillRoundedRectangle (box.toFloat(), 4.0f);

                juce::Path glyph;
                // Without an outline only the cell's ground and the text are drawn, and the ink
                // count of the test then fails.
                if (VelmoFonts::getBravuraGlyphOutline ((wchar_t) codePoint, glyph))
                {
                    // One font size for all, so the symbols keep their relative sizes;
                    // the baseline sits in the lower part of the glyph area.
                    auto area = glyphArea (r, c).toFloat();
                    const float size = 46.0f;
                    auto bounds = glyph.getBounds();
                    // The bounds were taken before scaling, so their centre is multiplied by the
                    // size to centre the symbol across the area. Down the area it is the baseline
                    // that is placed, 0.62 * 64 = about 40 pixels below the top, so symbols keep
                    // their height relative to it.
                    glyph.applyTransform (juce::AffineTransform::scale (size).translated (
                        area.getCentreX() - bounds.getCentreX() * size, area.getY() + 0.62f * area.getHeight()));
                    g.setColour (juce::Colour (0xff1d1a16));
                    g.fillPath (glyph);
                }
                g.setColour (juce::Colour (0xff5b3a1e));
                g.setFont (juce::Font (13.0f, juce::Font::bold));
                g.drawFittedText (VelmoFonts::smuflTextFallback ((wchar_t) codePoint), box.removeFromBottom (22),
                                  juce::Justification::centred, 1);
            }
    }
};
} // namespace

TEST (NotationFonts, DrawEverySymbolThePagesUseBesideItsFallback)
{
    GlyphSheet sheet;
    OnScreen screen (sheet, sheet.getWidth(), sheet.getHeight());
    auto image = renderComponent (sheet);
    saveScreenshot (image, "controls/notation-glyphs.png");

    // The symbols' colour has a brightness of about 0.11 and counts as ink; the cell's ground, at
    // about 0.89, does not.
    auto isInk = [] (juce::Colour c) { return c.getBrightness() < 0.25f; };
    for (int r = 0; r < (int) sheet.rows.size(); ++r)
        for (int c = 0; c < (int) sheet.rows[(size_t) r].size(); ++c)
        {
            // The cell areas are used on the image unchanged, so this relies on the sheet being
            // rendered at its own size.
            auto area = sheet.glyphArea (r, c);
            auto inked = countPixelsMatching (image.getClippedImage (area), isInk);
            EXPECT_GT (inked, 12) << "row " << r << " column " << c;
        }
}
