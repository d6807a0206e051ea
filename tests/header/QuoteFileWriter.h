#pragma once

#include "header/ExternalQuoteFile.h"
#include "header/ExternalQuoteScrambling.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace velmo::test
{
// Writes quote files as a deployment tool would, scrambled with the program's key, and lets a test damage them:
// another count or magic, a declared length that differs from the bytes, trailing or missing bytes.
class QuoteFileWriter
{
public:
    QuoteFileWriter& entry (const juce::String& text) { return rawEntry (text, std::nullopt); }

    // The entry's text bytes with a declared length of its own (the bytes written are the text's).
    QuoteFileWriter& rawEntry (const juce::String& text, std::optional<int> declaredLength)
    {
        entries.push_back ({text, declaredLength});
        return *this;
    }

    QuoteFileWriter& count (int value)
    {
        declaredCount = value;
        return *this;
    }

    QuoteFileWriter& magic (const char* text)
    {
        magicText = text;
        return *this;
    }

    juce::MemoryBlock bytes() const
    {
        juce::MemoryOutputStream out;
        out.write (magicText, 8);
        out.writeInt (declaredCount.value_or ((int) entries.size()));
        for (size_t e = 0; e < entries.size(); ++e)
        {
            const auto utf8 = entries[e].text.toStdString();
            out.writeInt (entries[e].declaredLength.value_or ((int) utf8.size()));
            for (size_t b = 0; b < utf8.size(); ++b)
                out.writeByte ((char) ((std::uint8_t) utf8[b] ^ ExternalQuoteScrambling::keyByte ((int) e, (int) b)));
        }
        return out.getMemoryBlock();
    }

    void writeTo (const juce::File& file) const
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes().getData(), bytes().getSize());
    }

private:
    struct Entry
    {
        juce::String text;
        std::optional<int> declaredLength;
    };
    std::vector<Entry> entries;
    std::optional<int> declaredCount;
    const char* magicText = ExternalQuoteFile::kMagic;
};
} // namespace velmo::test
