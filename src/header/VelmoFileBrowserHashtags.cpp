/*
 * Collects the hashtags written in the user comments of a file's text. It searches the raw UTF-8
 * for the attribute instead of parsing the document, unescapes each value, then extracts the tags
 * and joins the distinct ones. hashtagTextOf is that whole path for a text already read, and
 * buildSearchTextForFile puts a size-limited read in front of it.
 */
#include "header/QuickSearchMatching.h"
#include "header/VelmoFileBrowser.h"

#include <string_view>

namespace
{
// The character a numeric reference ("#233" or "#xE9", between "&" and ";") stands for; 0 when it names none.
juce::juce_wchar numericReference (std::string_view body)
{
    if (body.size() < 2 || body[0] != '#')
        return 0;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    auto digits = body.substr (hex ? 2 : 1);
    // Eight digits at most keep the value within 32 bits, in hexadecimal as in decimal, so the sum
    // below cannot wrap.
    if (digits.empty() || digits.size() > 8)
        return 0;
    std::uint32_t value = 0;
    for (auto c : digits)
    {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        // For "#xE9" the value goes from 14 to 14 * 16 + 9 = 233.
        value = value * (hex ? 16u : 10u) + (std::uint32_t) digit;
    }
    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    // Zero, surrogates and values beyond the Unicode range are no characters; the caller then
    // leaves the reference as written.
    return value == 0 || value > 0x10ffff || surrogate ? 0 : (juce::juce_wchar) value;
}

juce::juce_wchar entityCharacter (std::string_view body)
{
    if (body == "quot")
        return '"';
    if (body == "apos")
        return '\'';
    if (body == "lt")
        return '<';
    if (body == "gt")
        return '>';
    if (body == "amp")
        return '&';
    return numericReference (body);
}
} // namespace

juce::String VelmoFileBrowser::xmlUnescape (juce::String text)
{
    if (!text.containsChar ('&'))
        return text;
    // The view points into text, which must stay unchanged until the result is built.
    const std::string_view utf8 (text.toRawUTF8());
    juce::String result;
    result.preallocateBytes (utf8.size());
    size_t copiedUpTo = 0;
    for (size_t amp = utf8.find ('&'); amp != std::string_view::npos; amp = utf8.find ('&', amp + 1))
    {
        const auto semicolon = utf8.find (';', amp + 1);
        // The longest accepted reference, "#x" with eight digits, puts the semicolon 11 bytes
        // after the ampersand. A stray ampersand is skipped alone, so in "a & b &lt;" the second
        // one is still decoded.
        if (semicolon == std::string_view::npos || semicolon - amp > 12)
            continue;
        const auto character = entityCharacter (utf8.substr (amp + 1, semicolon - amp - 1));
        if (character == 0)
            continue;
        result += juce::String::fromUTF8 (utf8.data() + copiedUpTo, (int) (amp - copiedUpTo));
        result += juce::String::charToString (character);
        copiedUpTo = semicolon + 1;
        // The search goes on behind the semicolon, so a decoded ampersand is not read again:
        // "&amp;lt;" yields "&" and then the plain rest "lt;".
        amp = semicolon;
    }
    result += juce::String::fromUTF8 (utf8.data() + copiedUpTo, (int) (utf8.size() - copiedUpTo));
    return result;
}

juce::StringArray VelmoFileBrowser::extractUserCommentAttributes (const juce::String& text)
{
    static constexpr std::string_view literal = "userComment=\"";
    const std::string_view utf8 (text.toRawUTF8());
    juce::StringArray values;
    for (auto found = utf8.find (literal); found != std::string_view::npos;)
    {
        const auto start = found + literal.size();
        // A double quote inside a value is written as an entity, so the next raw one closes it.
        const auto closing = utf8.find ('"', start);
        if (closing == std::string_view::npos)
            break; // an unterminated value ends the scan; what was found stays
        values.add (xmlUnescape (juce::String::fromUTF8 (utf8.data() + start, (int) (closing - start))));
        found = utf8.find (literal, closing + 1);
    }
    return values;
}

juce::StringArray VelmoFileBrowser::extractHashtags (const juce::String& text)
{
    return QuickSearchMatching::extractHashtags (text);
}

juce::String VelmoFileBrowser::hashtagTextOf (const juce::String& fileText)
{
    juce::StringArray tags;
    // Tags are compared without regard to case and the first spelling is kept: "#Slow" followed by
    // "#slow" gives "#Slow".
    for (auto& comment : extractUserCommentAttributes (fileText))
        for (auto& tag : extractHashtags (comment))
            if (!tags.contains (tag, true))
                tags.add (tag);
    return tags.joinIntoString (" ");
}

juce::String VelmoFileBrowser::buildSearchTextForFile (const juce::File& file) const
{
    // Hashtags are for finding files, so reading stops at a sensible size rather than stalling the window.
    return hashtagTextOf (FileHashtags::readText (file, maxHashtagFileBytes));
}
