#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The comments' hashtag rule and the text arithmetic of recolouring one token per edit. Pure functions.
namespace HashtagText
{
// A token starts at "#" and runs to the next white space; it is a hashtag when, without trailing ".,;:!?)]}\"'",
// it still has the "#" and at least one more character.
bool isHashtagToken (const juce::String& token);
juce::String withoutTrailingPunctuation (const juce::String& token);

struct ColourRun
{
    juce::String text;
    bool isHashtag = false;

    bool operator== (const ColourRun&) const = default;
};

// The text split into alternating ordinary and hashtag runs; a hashtag run keeps its trailing punctuation.
std::vector<ColourRun> makeColourRuns (const juce::String& text);

// The selection widened to the whole white-space-delimited token(s) around it, clamped to the text.
juce::Range<int> expandedTokenRange (const juce::String& text, juce::Range<int> selection);

// The distinct hashtags, trimmed, in order of first appearance; a repeat in another letter case is left out.
juce::StringArray extractHashtags (const juce::String& text);

// Inserted text as the editor holds it: "\r\n" becomes "\n" in a multi-line editor; in a single-line editor every
// carriage return and line feed becomes a space.
juce::String normaliseInsertedText (const juce::String& text, bool multiLine);

// What replaces the widened token range: the token's text before the selection, the new text, the token's text
// after the selection.
struct TokenReplacement
{
    juce::Range<int> tokenRange;
    juce::String combined;
};
TokenReplacement replaceInToken (const juce::String& text, juce::Range<int> selection, const juce::String& newText);
} // namespace HashtagText
