#pragma once

#include <juce_graphics/juce_graphics.h>

// The two notation fonts compiled into the program, Bravura and Bravura Text. Each
// typeface is made once per process from the embedded font data, never from an
// installed font; a null typeface means the data could not be read.
class VelmoFonts
{
public:
    static juce::Typeface::Ptr getBravuraTypeface();
    static juce::Typeface::Ptr getBravuraTextTypeface();

    static juce::Font bravura (float height);
    static juce::Font bravuraText (float height);

    // The outline of a text in Bravura Text at font height 1. False, with the path
    // left as it was, when the font has no glyph for any of it or the outline is
    // degenerate.
    static bool getBravuraGlyphRunOutline (const juce::String& text, juce::Path& path);
    static bool getBravuraGlyphOutline (wchar_t codePoint, juce::Path& path);

    // Plain text standing in for an ottava sign, a rest or a note value where the
    // notation font cannot be used; empty for any other code point.
    static juce::String smuflTextFallback (wchar_t codePoint);
};
