#include "persistence/XmlTreeReader.h"

#include <cstring>
#include <limits>
#include <vector>

namespace
{
using CharPointer = juce::String::CharPointerType;

// The framework parser's name characters, so that both read the same names.
bool isNameCharacter (juce::juce_wchar c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';
    if (c < 160)
        return false;
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

// Follows the text the way the framework's parser walks it, but accepts only what it can follow with certainty:
// any construct the parser would treat loosely (stray markup, unknown entities, a document type definition, an
// attribute without quotes) ends the check with false, and so does nesting beyond the limit.
class XmlShapeCheck
{
public:
    explicit XmlShapeCheck (const juce::String& text) : position (text.getCharPointer()) {}

    bool run()
    {
        if (!skipWhiteSpaceCommentsAndInstructions() || *position != '<')
            return false;
        return readElement (1);
    }

private:
    CharPointer position;

    bool startsWith (const char* prefix) const
    {
        auto p = position;
        for (; *prefix != 0; ++prefix, ++p)
            if (*p != (juce::juce_wchar) (unsigned char) *prefix)
                return false;
        return true;
    }

    bool startsWithIgnoringCase (const char* prefix) const
    {
        return position.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
    }

    bool skipPast (const char* terminator)
    {
        const int found = position.indexOf (juce::CharPointer_ASCII (terminator));
        if (found < 0)
            return false;
        position += found + (int) std::strlen (terminator);
        return true;
    }

    bool skipWhiteSpaceCommentsAndInstructions()
    {
        for (;;)
        {
            position.incrementToEndOfWhitespace();
            if (startsWith ("<!--"))
            {
                position += 4;
                if (!skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                position += 2;
                if (!skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    void skipName()
    {
        while (isNameCharacter (*position))
            ++position;
    }

    // Only the entities whose length the parser and this check agree on: the five named ones and character
    // references of a valid code point.
    bool skipEntity()
    {
        ++position; // the ampersand
        for (const char* named : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            if (startsWithIgnoringCase (named))
            {
                position += (int) std::strlen (named);
                return true;
            }
        }

        if (*position != '#')
            return false;
        ++position;

        const bool hex = *position == 'x' || *position == 'X';
        if (hex)
            ++position;

        const int maxDigits = hex ? 6 : 7;
        std::int64_t code = 0;
        int digits = 0;
        for (; *position != ';'; ++position)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*position)
                                  : (*position >= '0' && *position <= '9' ? (int) (*position - '0') : -1);
            if (digit < 0 || ++digits > maxDigits)
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }
        ++position; // the semicolon
        return digits > 0 && code > 0 && code <= 0x10ffff;
    }

    bool skipQuotedValue()
    {
        const auto quote = *position;
        ++position;
        for (;;)
        {
            const auto c = *position;
            if (c == 0)
                return false;
            if (c == quote)
            {
                ++position;
                return true;
            }
            if (c == '&')
            {
                if (!skipEntity())
                    return false;
            }
            else
            {
                ++position;
            }
        }
    }

    bool readElement (int depth)
    {
        if (depth > XmlTreeReader::kMaxDepth)
            return false;

        ++position; // the opening bracket
        if (!isNameCharacter (*position))
            return false;
        skipName();

        for (;;)
        {
            position.incrementToEndOfWhitespace();
            const auto c = *position;
            if (c == '/' && position[1] == '>')
            {
                position += 2;
                return true;
            }
            if (c == '>')
            {
                ++position;
                return readContent (depth);
            }
            if (!isNameCharacter (c))
                return false;

            skipName();
            position.incrementToEndOfWhitespace();
            if (*position != '=')
                return false;
            ++position;
            position.incrementToEndOfWhitespace();
            if (*position != '"' && *position != '\'')
                return false;
            if (!skipQuotedValue())
                return false;
        }
    }

    bool readContent (int depth)
    {
        for (;;)
        {
            const auto c = *position;
            if (c == 0)
                return false;

            if (c == '&')
            {
                if (!skipEntity())
                    return false;
                continue;
            }

            if (c != '<')
            {
                ++position;
                continue;
            }

            if (startsWith ("<!--"))
            {
                position += 4;
                if (!skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                position += 9;
                if (!skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                position += 2;
                if (!skipPast ("?>"))
                    return false;
            }
            else if (position[1] == '/')
            {
                return skipPast (">");
            }
            else if (!readElement (depth + 1))
            {
                return false;
            }
        }
    }
};
} // namespace

bool XmlTreeReader::isSafeToParse (const juce::String& text)
{
    return XmlShapeCheck (text).run();
}

juce::ValueTree XmlTreeReader::read (const juce::String& text)
{
    if (!isSafeToParse (text))
        return {};

    const auto element = juce::parseXML (text);
    if (element == nullptr)
        return {};
    return juce::ValueTree::fromXml (*element);
}
