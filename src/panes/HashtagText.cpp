/*
 * Finds hashtags in free text, for colouring, for collecting them and for editing within a word. A
 * tag starts at '#', even inside a word, and runs to the next whitespace; makeColourRuns and
 * extractHashtags scan this way and share the trimming of trailing punctuation. Token expansion
 * instead uses whitespace on both sides.
 */
#include "panes/HashtagText.h"

namespace HashtagText
{
namespace
{
bool isSpace (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}
} // namespace

juce::String withoutTrailingPunctuation (const juce::String& token)
{
    static const juce::String trimSet (".,;:!?)]}\"'");
    int end = token.length();
    while (end > 0 && trimSet.containsChar (token[end - 1]))
        --end;
    return token.substring (0, end);
}

bool isHashtagToken (const juce::String& token)
{
    // Something must remain besides the '#': "#a" counts, while "#" and "#," do not.
    return token.startsWithChar ('#') && withoutTrailingPunctuation (token).length() >= 2;
}

std::vector<ColourRun> makeColourRuns (const juce::String& text)
{
    std::vector<ColourRun> runs;
    const auto add = [&runs] (const juce::String& piece, bool hashtag)
    {
        if (piece.isEmpty())
            return;
        // Neighbouring pieces of the same kind are merged, so runs alternate between plain and
        // hashtag, and joined together they give back the whole text.
        if (!runs.empty() && runs.back().isHashtag == hashtag)
            runs.back().text += piece;
        else
            runs.push_back ({piece, hashtag});
    };

    const int length = text.length();
    int p = 0;
    while (p < length)
    {
        const int hash = text.indexOfChar (p, '#');
        if (hash < 0)
        {
            add (text.substring (p), false);
            break;
        }
        add (text.substring (p, hash), false);
        int end = hash;
        while (end < length && !isSpace (text[end]))
            ++end;
        const auto token = text.substring (hash, end);
        // The run keeps trailing punctuation: "#rain," is coloured with its comma, while
        // extractHashtags returns "#rain".
        add (token, isHashtagToken (token));
        p = end;
    }
    return runs;
}

juce::Range<int> expandedTokenRange (const juce::String& text, juce::Range<int> selection)
{
    const int length = text.length();
    int start = juce::jlimit (0, length, selection.getStart());
    int end = juce::jlimit (0, length, selection.getEnd());
    // An empty selection inside a word grows to that word; between two spaces it stays empty.
    while (start > 0 && !isSpace (text[start - 1]))
        --start;
    while (end < length && !isSpace (text[end]))
        ++end;
    return {start, juce::jmax (start, end)};
}

juce::StringArray extractHashtags (const juce::String& text)
{
    juce::StringArray tags;
    const int length = text.length();
    int p = 0;
    while ((p = text.indexOfChar (p, '#')) >= 0)
    {
        int end = p;
        while (end < length && !isSpace (text[end]))
            ++end;
        const auto tag = withoutTrailingPunctuation (text.substring (p, end));
        // Compared without case, so of "#Rain" and "#rain" only the first spelling is kept.
        if (tag.length() >= 2 && !tags.contains (tag, true))
            tags.add (tag);
        p = end;
    }
    return tags;
}

juce::String normaliseInsertedText (const juce::String& text, bool multiLine)
{
    // For a single line each CR and LF becomes a space of its own, so the length does not change.
    return multiLine ? text.replace ("\r\n", "\n") : text.replaceCharacters ("\r\n", "  ");
}

TokenReplacement replaceInToken (const juce::String& text, juce::Range<int> selection, const juce::String& newText)
{
    const int length = text.length();
    const int selStart = juce::jlimit (0, length, selection.getStart());
    const int selEnd = juce::jlimit (selStart, length, selection.getEnd());
    const auto token = expandedTokenRange (text, {selStart, selEnd});
    // The range covers the whole word and the text rebuilds it: in "see #rain now", replacing {6,
    // 8} with "u" gives range {4, 9} and "#run".
    return {token, text.substring (token.getStart(), selStart) + newText + text.substring (selEnd, token.getEnd())};
}
} // namespace HashtagText
