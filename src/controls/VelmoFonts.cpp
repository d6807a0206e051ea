/*
 * Looks up embedded font data by file name, makes a typeface from it and hands it out as fonts or
 * as glyph outlines. Both font getters go through fontOn, which copes with a typeface that failed
 * to load; the outline methods report false in that case. The only state is one function-local
 * static typeface in each typeface getter, so no set-up call is needed.
 */
#include "controls/VelmoFonts.h"

#include "resources/EmbeddedResources.h"

namespace
{
juce::Typeface::Ptr loadEmbeddedTypeface (const char* fileName)
{
    auto resource = EmbeddedResources::find (fileName);
    if (!resource.isValid())
        return {};
    return juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
}

juce::Font fontOn (const juce::Typeface::Ptr& typeface, float height)
{
    // Without the typeface the caller still gets a font of the asked height, in the default face.
    if (typeface == nullptr)
        return juce::Font (height);
    return juce::Font (typeface).withHeight (height);
}
} // namespace

juce::Typeface::Ptr VelmoFonts::getBravuraTypeface()
{
    // The static keeps whatever the first call got, so a failed load stays null and is not tried
    // again.
    static const juce::Typeface::Ptr typeface = loadEmbeddedTypeface ("Bravura.otf");
    return typeface;
}

juce::Typeface::Ptr VelmoFonts::getBravuraTextTypeface()
{
    static const juce::Typeface::Ptr typeface = loadEmbeddedTypeface ("BravuraText.otf");
    return typeface;
}

juce::Font VelmoFonts::bravura (float height)
{
    return fontOn (getBravuraTypeface(), height);
}

juce::Font VelmoFonts::bravuraText (float height)
{
    return fontOn (getBravuraTextTypeface(), height);
}

bool VelmoFonts::getBravuraGlyphRunOutline (const juce::String& text, juce::Path& path)
{
    auto typeface = getBravuraTextTypeface();
    if (typeface == nullptr || text.isEmpty())
        return false;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (text, glyphs, offsets);
    // The offsets hold one entry more than the glyphs, the end of the run; a shorter list is
    // refused before any offset is read.
    if (glyphs.isEmpty() || offsets.size() <= glyphs.size())
        return false;

    // A code point the font lacks comes back as its empty "missing glyph" (.notdef),
    // which adds nothing here.
    juce::Path outline;
    for (int i = 0; i < glyphs.size(); ++i)
    {
        if (glyphs[i] <= 0)
            continue;
        juce::Path glyph;
        if (!typeface->getOutlineForGlyph (glyphs[i], glyph) || glyph.isEmpty())
            continue;
        // Each glyph moves to its own offset, so a skipped one leaves its gap and the later glyphs
        // keep their places.
        outline.addPath (glyph, juce::AffineTransform::translation (offsets[i], 0.0f));
    }

    auto bounds = outline.getBounds();
    if (bounds.getWidth() <= 0.001f || bounds.getHeight() <= 0.001f)
        return false;
    // The caller's path is written only here, after every check has passed.
    path = std::move (outline);
    return true;
}

bool VelmoFonts::getBravuraGlyphOutline (wchar_t codePoint, juce::Path& path)
{
    return getBravuraGlyphRunOutline (juce::String::charToString ((juce::juce_wchar) codePoint), path);
}

juce::String VelmoFonts::smuflTextFallback (wchar_t codePoint)
{
    switch ((juce::juce_wchar) codePoint)
    {
    case 0x1D136:
        return "8va";
    case 0x1D137:
        return "8vb";
    case 0x1D138:
        return "15ma";
    case 0x1D139:
        return "15mb";
    case 0x1D13A:
    // A rest and a note value of the same length share a text, so the result does not tell which
    // was asked for.
    case 0x1D15C:
        return "2/1";
    case 0x1D13B:
    case 0x1D15D:
        return "1/1";
    case 0x1D13C:
    case 0x1D15E:
        return "1/2";
    case 0x1D13D:
    case 0x1D15F:
        return "1/4";
    case 0x1D13E:
    case 0x1D160:
        return "1/8";
    case 0x1D13F:
    case 0x1D161:
        return "1/16";
    case 0x1D140:
    case 0x1D162:
        return "1/32";
    case 0x1D163:
        return "1/64";
    default:
        return {};
    }
}
