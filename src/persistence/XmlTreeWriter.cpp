/*
 * Walks a tree depth first and puts its XML text straight into a byte sink, which gathers it in
 * memory for toText or passes it on to a stream for write. Node adapters wrap the two kinds of
 * tree, so the same templates write both. The properties of an element go into a list shared by
 * the whole walk and are written out before its children are visited, which is why one list is
 * enough. Writing to a stream has to end with finish(), whose result is the only sign of a refused
 * write.
 */
#include "persistence/XmlTreeWriter.h"

#include "persistence/BufferedSink.h"
#include "persistence/TreeWalk.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int kLineWrapLength = 60;
constexpr const char* kNewLine = "\r\n";

// The characters the framework's writer leaves as they are; every other one becomes an entity.
bool isLegalAsIs (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c)
    {
    case ' ':
    case '.':
    case ',':
    case ';':
    case ':':
    case '-':
    case '(':
    case ')':
    case '_':
    case '+':
    case '=':
    case '?':
    case '!':
    case '$':
    case '#':
    case '@':
    case '[':
    case ']':
    case '/':
    case '|':
    case '*':
    case '%':
    case '~':
    case '{':
    case '}':
    case '\'':
    case '\\':
        return true;
    // The double quote, &, < and > end here, and so do '^', control characters and everything past
    // ASCII. Letting one more through would change bytes that have to match the framework's text.
    default:
        return false;
    }
}

// Most doubles of a preset are the same few values (1, -1, 0): each is formatted by the framework once per save.
// The texts hold digits, signs, points and letters only, which need no escaping.
class DoubleTexts
{
public:
    // The reference points into the cache and holds until another value takes its slot, so it must
    // be used before the next text is asked for.
    const std::string& of (double value)
    {
        std::uint64_t bits = 0;
        // Comparing bit patterns keeps 0.0 and -0.0 apart, though == calls them equal, and lets a
        // NaN match itself.
        std::memcpy (&bits, &value, sizeof (bits));
        // A value has one possible slot out of 64 and replaces whatever other value it finds
        // there. That costs a new formatting but cannot give a wrong text, as the full bits are
        // compared.
        auto& slot = slots[(size_t) ((bits ^ (bits >> 29) ^ (bits >> 47)) % slots.size())];
        if (!slot.has_value() || slot->first != bits)
            slot.emplace (bits, juce::var (value).toString().toStdString());
        return slot->second;
    }

private:
    std::array<std::optional<std::pair<std::uint64_t, std::string>>, 64> slots;
};

class XmlText
{
public:
    explicit XmlText (juce::OutputStream* destination) : text (destination) {}

    template <typename Node>
    void document (const Node& tree)
    {
        text.append (std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kNewLine + kNewLine);
        element (tree, 0);
        text.append (kNewLine, std::strlen (kNewLine));
    }

    BufferedSink text;

private:
    DoubleTexts doubles;

    template <typename Node>
    void element (const Node& tree, int indentation)
    {
        text.appendRepeated (' ', (size_t) indentation);
        // This local has to live to the end of the method: typeBytes points into it and is read
        // again for the closing tag, after the children.
        const juce::String type = tree.type().toString();
        const auto* typeBytes = type.toRawUTF8();
        text.append ('<');
        text.append (typeBytes, std::strlen (typeBytes));
        // For a type ITEM at indentation 2 the indent is 2 + 4 + 1 = 7, and wrapped() adds a space
        // before each attribute, so continuation lines start in the column of the first attribute.
        attributes (tree, (size_t) (indentation + type.length() + 1));

        if (tree.numChildren() == 0)
        {
            text.append ("/>", 2);
            return;
        }

        text.append ('>');
        tree.forEachChild (
            [this, indentation] (const Node& child)
            {
                text.append (kNewLine, 2);
                element (child, indentation + 2);
            });
        text.append (kNewLine, 2);
        text.appendRepeated (' ', (size_t) indentation);
        text.append ("</", 2);
        text.append (typeBytes, std::strlen (typeBytes));
        text.append ('>');
    }

    // The attribute list, wrapped once a line has passed the wrap length.
    template <typename WriteAttribute>
    void wrapped (int count, size_t indent, WriteAttribute&& writeAttribute)
    {
        int lineLength = 0;
        for (int i = 0; i < count; ++i)
        {
            // The test comes before an attribute is written, so a line may overshoot. With
            // attributes of 25 bytes each the count goes 25, 50, 75, and the fourth attribute
            // starts a new line. The indent and the element's name are not counted.
            if (lineLength > kLineWrapLength)
            {
                text.append (kNewLine, 2);
                text.appendRepeated (' ', indent);
                lineLength = 0;
            }
            const auto start = text.size();
            text.append (' ');
            writeAttribute (i);
            text.append ('"');
            lineLength += (int) (text.size() - start);
        }
    }

    template <typename Node>
    void attributes (const Node& tree, size_t indent)
    {
        properties.clear();
        bool anyBinaryData = false;
        tree.forEachProperty (
            [&] (const juce::Identifier& name, const juce::var& value)
            {
                anyBinaryData = anyBinaryData || value.isBinaryData();
                // Only addresses are kept until the attributes are written, so forEachProperty
                // must hand out references that outlive its callback.
                properties.emplace_back (name.getCharPointer().getAddress(), &value);
            });
        if (anyBinaryData)
            return attributesWithBinaryData (indent);

        wrapped ((int) properties.size(), indent,
                 [&] (int i)
                 {
                     const auto& [name, value] = properties[(size_t) i];
                     text.append (name, std::strlen (name));
                     text.append ("=\"", 2);
                     writeValue (*value);
                 });
    }

    // The properties of the element being written (kept from one element to the next, to save allocations): each
    // name's pooled text, which the tree being written keeps alive, and its value.
    std::vector<std::pair<const char*, const juce::var*>> properties;

    // Binary data is stored base64-encoded under the key with "base64:" before it, and a later attribute of a name
    // already used replaces the earlier one's value in its place, as the framework's XML element does.
    void attributesWithBinaryData (size_t indent)
    {
        std::vector<std::pair<juce::String, juce::String>> list;
        for (const auto& [name, valuePointer] : properties)
        {
            const auto& value = *valuePointer;
            const auto* block = value.getBinaryData();
            const auto key = block != nullptr ? "base64:" + juce::String (name) : juce::String (name);
            const auto content = block != nullptr ? block->toBase64Encoding() : value.toString();
            // A binary property a and a text property named base64:a both come to the key
            // base64:a. One attribute results, in the place of the first and with the content of
            // the second.
            const auto same =
                std::find_if (list.begin(), list.end(), [&key] (const auto& item) { return item.first == key; });
            if (same != list.end())
                same->second = content;
            else
                list.emplace_back (key, content);
        }

        wrapped ((int) list.size(), indent,
                 [&] (int i)
                 {
                     const auto* nameBytes = list[(size_t) i].first.toRawUTF8();
                     text.append (nameBytes, std::strlen (nameBytes));
                     text.append ("=\"", 2);
                     escaped (list[(size_t) i].second);
                 });
    }

    template <typename Integer>
    void integer (Integer value)
    {
        // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out
        // of room and its error code needs no test.
        char digits[24];
        const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
        text.append (digits, (size_t) (end - digits));
    }

    void writeValue (const juce::var& value)
    {
        if (value.isInt())
            integer ((int) value);
        else if (value.isBool())
            text.append ((bool) value ? '1' : '0');
        else if (value.isInt64())
            integer ((juce::int64) value);
        else if (value.isDouble())
            text.append (doubles.of ((double) value));
        else
            escaped (value.toString());
    }

    void escaped (const juce::String& value)
    {
        // The plain ASCII start of the text goes over whole; the rest character by character.
        const auto* bytes = value.toRawUTF8();
        // For "Lead & Pad" this stops after the five bytes of "Lead ". The bytes passed over are
        // whole ASCII characters, so the decoding below starts on a character boundary.
        size_t plain = 0;
        while (bytes[plain] != 0 && (unsigned char) bytes[plain] < 128 && isLegalAsIs ((juce::juce_wchar) bytes[plain]))
            ++plain;
        text.append (bytes, plain);

        for (auto character = juce::CharPointer_UTF8 (bytes + plain);;)
        {
            const auto c = character.getAndAdvance();
            if (c == 0)
                break;
            if (isLegalAsIs (c))
            {
                text.append ((char) c);
                continue;
            }
            switch (c)
            {
            case '&':
                text.append ("&amp;", 5);
                break;
            case '"':
                text.append ("&quot;", 6);
                break;
            case '>':
                text.append ("&gt;", 4);
                break;
            case '<':
                text.append ("&lt;", 4);
                break;
            // A tab becomes &#9; and U+00E9 becomes &#233;, so values come out as pure ASCII. An
            // XML parser would turn a raw tab or line break in an attribute into a space, while a
            // reference survives.
            default:
                text.append ("&#", 2);
                integer ((int) c);
                text.append (';');
                break;
            }
        }
    }
};
} // namespace

juce::String XmlTreeWriter::toText (const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return {};

    XmlText xml (nullptr);
    xml.document (TreeWalk::ValueTreeNode{tree});
    const auto& bytes = xml.text.bytes();
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

bool XmlTreeWriter::write (const juce::ValueTree& tree, juce::OutputStream& destination)
{
    if (!tree.isValid())
        return false;

    XmlText xml (&destination);
    xml.document (TreeWalk::ValueTreeNode{tree});
    return xml.text.finish();
}

bool XmlTreeWriter::write (const FlatTree& tree, juce::OutputStream& destination)
{
    // An empty tree has no root to start from; returning here leaves the destination untouched,
    // without even the declaration.
    if (tree.root() == FlatTree::kNone)
        return false;

    XmlText xml (&destination);
    xml.document (TreeWalk::FlatTreeNode{tree, tree.root()});
    return xml.text.finish();
}
