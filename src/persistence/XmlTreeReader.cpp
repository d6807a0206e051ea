#include "persistence/XmlTreeReader.h"

#include "persistence/FileText.h"
#include "persistence/IdentifierCache.h"
#include "persistence/TreeAssembly.h"

#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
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
// Builds the tree straight from text in the plain form Velmo's writers give (an optional XML declaration, then
// elements with quoted attributes and white space between them), the tree the framework's parser and
// ValueTree::fromXml would give, without their XML elements and string pool look-ups in between; only a value that
// is an int's or a whole double's text exactly as the framework writes one is held as that number, which every
// reader takes the same way (and which writes back as the same text). Anything else (comments, text, CDATA, unusual
// entities or white space, names outside ASCII, repeated or base64 attributes, nesting beyond the limit) makes it give
// up, and the text takes the checked way through the framework's parser.
class PlainXmlReader
{
public:
    // UTF-8 text ending in a NUL. Checking, the reader also fails on any byte it passes that is not strictly
    // UTF-8 (for bytes read straight from a file, which no one has checked yet).
    explicit PlainXmlReader (const char* text, bool checkUtf8 = false) : position (text), checking (checkUtf8) {}

    std::optional<juce::ValueTree> read()
    {
        skipWhiteSpace();
        if (startsWith ("<?xml"))
        {
            const auto* end = std::strstr (position, "?>");
            if (end == nullptr || !isUtf8 (position, end))
                return std::nullopt;
            position = end + 2;
            skipWhiteSpace();
        }
        if (*position != '<')
            return std::nullopt;

        juce::ValueTree root;
        if (!readElement (nullptr, root, 1))
            return std::nullopt;
        if (!isUtf8 (position, position + std::strlen (position)))
            return std::nullopt;
        return root;
    }

private:
    const char* position;
    const bool checking;
    IdentifierCache identifiers;

    // The end of the lead byte at the position and the extra bytes after it, or of the bytes before a NUL among them.
    const char* sequenceEnd (int extra) const
    {
        const auto* end = position + 1;
        while (end <= position + extra && *end != 0)
            ++end;
        return end;
    }

    // Whether the bytes from start to end are all UTF-8 text, when checking.
    bool isUtf8 (const char* start, const char* end) const
    {
        if (!checking)
            return true;
        const auto numBytes = (size_t) (end - start);
        const auto text = FileText::utf8Text (start, numBytes);
        return text.has_value() && text->size() == numBytes;
    }

    static bool isWhiteSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isAsciiNameCharacter (char c)
    {
        static const auto table = []
        {
            std::array<bool, 256> characters{};
            for (int i = 0; i < 128; ++i)
                characters[(size_t) i] = isNameCharacter ((juce::juce_wchar) i);
            return characters;
        }();
        return table[(unsigned char) c];
    }

    bool startsWith (const char* prefix) const { return std::strncmp (position, prefix, std::strlen (prefix)) == 0; }

    void skipWhiteSpace()
    {
        while (isWhiteSpace (*position))
            ++position;
    }

    // The name's bytes; empty for no name or one that is not plain ASCII.
    std::string_view readName()
    {
        const auto* start = position;
        while (isAsciiNameCharacter (*position))
            ++position;
        if ((unsigned char) *position >= 128)
            return {};
        return {start, (size_t) (position - start)};
    }

    // The five named entities in lower case and character references of a valid code point, as the framework
    // decodes them.
    bool appendEntity (juce::String& value)
    {
        ++position; // the ampersand
        static constexpr std::pair<const char*, char> named[] = {
            {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};
        for (const auto& [entity, character] : named)
        {
            if (startsWith (entity))
            {
                position += std::strlen (entity);
                value += character;
                return true;
            }
        }

        if (*position != '#')
            return false;
        ++position;
        const bool hex = *position == 'x' || *position == 'X';
        if (hex)
            ++position;

        std::int64_t code = 0;
        int digits = 0;
        for (; *position != ';'; ++position)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *position)
                                  : (*position >= '0' && *position <= '9' ? *position - '0' : -1);
            if (digit < 0 || ++digits > (hex ? 6 : 7))
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }
        ++position; // the semicolon
        if (digits == 0 || code <= 0 || code > 0x10ffff)
            return false;
        value += (juce::juce_wchar) code;
        return true;
    }

    // Steps over one character: a byte, or a whole well-formed UTF-8 sequence (the framework's parser steps by the
    // lead byte alone, so a broken sequence could hide a quote from it). Checking, the sequence must also be the
    // shortest for its code point, and the code point no surrogate and at most U+10FFFF.
    bool skipCharacter()
    {
        const auto lead = (unsigned char) *position;
        const int extra = lead < 0x80             ? 0
                          : (lead & 0xe0) == 0xc0 ? 1
                          : (lead & 0xf0) == 0xe0 ? 2
                          : (lead & 0xf8) == 0xf0 ? 3
                                                  : -1;
        if (extra < 0 || (extra > 0 && !isUtf8 (position, sequenceEnd (extra))))
            return false;
        ++position;
        for (int i = 0; i < extra; ++i, ++position)
            if (((unsigned char) *position & 0xc0) != 0x80)
                return false;
        return true;
    }

    bool skipToQuoteOrEntity (char quote)
    {
        while (*position != quote && *position != '&')
            if (*position == 0 || !skipCharacter())
                return false;
        return true;
    }

    // The text of an int exactly as the framework writes one (no sign on zero, no leading zeros or spaces): every
    // reader takes such a value the same as text or as an int, and the int needs no string of its own.
    static std::optional<int> canonicalInt (const char* start, const char* end)
    {
        const bool negative = start < end && *start == '-';
        const auto* digits = negative ? start + 1 : start;
        const auto count = end - digits;
        if (count < 1 || count > 10 || (*digits == '0' && (count > 1 || negative)))
            return std::nullopt;

        std::int64_t magnitude = 0;
        for (const auto* c = digits; c < end; ++c)
        {
            if (*c < '0' || *c > '9')
                return std::nullopt;
            magnitude = magnitude * 10 + (*c - '0');
        }
        const auto value = negative ? -magnitude : magnitude;
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return std::nullopt;
        return (int) value;
    }

    // The text of a whole double of less than a million as the framework writes one ("1.0", "-12.0"): as above,
    // held as the double.
    static std::optional<double> canonicalWholeDouble (const char* start, const char* end)
    {
        if (end - start < 3 || end[-2] != '.' || end[-1] != '0')
            return std::nullopt;
        const auto whole = canonicalInt (start, end - 2);
        if (!whole.has_value() || *whole == 0 || *whole <= -1000000 || *whole >= 1000000)
            return std::nullopt;
        return (double) *whole;
    }

    bool readQuotedValue (juce::var& value)
    {
        const char quote = *position++;
        const auto* start = position;
        if (!skipToQuoteOrEntity (quote))
            return false;
        if (*position == quote)
        {
            if (const auto number = canonicalInt (start, position))
                value = *number;
            else if (const auto wholeDouble = canonicalWholeDouble (start, position))
                value = *wholeDouble;
            else
                value = juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (position));
            ++position;
            return true;
        }

        // Entities: built up as the framework builds them.
        juce::String text;
        for (;;)
        {
            text.appendCharPointer (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (position));
            if (*position == quote)
            {
                ++position;
                value = text;
                return true;
            }
            if (!appendEntity (text))
                return false;
            start = position;
            if (!skipToQuoteOrEntity (quote))
                return false;
        }
    }

    // The element hangs from its parent once its attributes are read and before its children are, so that appending
    // it walks no grandchildren.
    bool readElement (juce::ValueTree* parent, juce::ValueTree& element, int depth)
    {
        if (depth > XmlTreeReader::kMaxDepth)
            return false;

        ++position; // the opening bracket
        const auto type = readName();
        if (type.empty())
            return false;
        const auto& typeIdentifier = identifiers.get (type);
        element = juce::ValueTree (typeIdentifier);
        auto& keys = identifiers.keysOf (typeIdentifier);

        int attributes = 0;
        for (;;)
        {
            const bool separated = isWhiteSpace (*position);
            skipWhiteSpace();
            if (position[0] == '/' && position[1] == '>')
            {
                position += 2;
                if (element.getNumProperties() != attributes)
                    return false;
                TreeAssembly::attach (parent, element);
                return true;
            }
            if (*position == '>')
            {
                ++position;
                break;
            }

            const auto name = separated ? readName() : std::string_view();
            if (name.empty() || name.substr (0, 7) == "base64:")
                return false;
            skipWhiteSpace();
            if (*position != '=')
                return false;
            ++position;
            skipWhiteSpace();
            if (*position != '"' && *position != '\'')
                return false;

            juce::var value;
            if (!readQuotedValue (value))
                return false;
            element.setProperty (identifiers.key (keys, (size_t) attributes, name), value, nullptr);
            ++attributes;
        }

        if (element.getNumProperties() != attributes)
            return false; // a repeated attribute, which the framework would keep twice
        TreeAssembly::attach (parent, element);

        for (;;)
        {
            skipWhiteSpace();
            if (*position != '<')
                return false;
            if (position[1] == '/')
            {
                // As the framework's parser does, the closing tag's name is not compared.
                const auto* end = std::strchr (position, '>');
                if (end == nullptr || !isUtf8 (position, end))
                    return false;
                position = end + 1;
                return true;
            }

            juce::ValueTree child;
            if (!readElement (&element, child, depth + 1))
                return false;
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
    if (auto plain = PlainXmlReader (text.toRawUTF8()).read())
        return std::move (*plain);

    if (!isSafeToParse (text))
        return {};

    const auto element = juce::parseXML (text);
    if (element == nullptr)
        return {};
    return juce::ValueTree::fromXml (*element);
}

bool XmlTreeReader::readFile (const juce::File& file, juce::ValueTree& tree)
{
    FileText::Bytes bytes;
    if (!FileText::readBytes (file, bytes))
        return false;

    // Text Velmo wrote is read straight from the file's bytes (they end in a NUL), the reader checking that every byte
    // up to the first NUL is UTF-8 as it goes; any other text takes the String the framework's parser needs.
    if (const auto* utf8 = FileText::utf8Start (bytes.data.get(), bytes.size))
    {
        if (auto plain = PlainXmlReader (utf8, true).read())
        {
            tree = std::move (*plain);
            return true;
        }
    }
    tree = read (FileText::fromBytes (bytes.data.get(), bytes.size));
    return true;
}
