/*
 * Reads dotted version texts as lists of numbers and compares them piece by piece from the left,
 * so 1.10 counts as later than 1.9.
 */
#include "header/UpdateVersions.h"

#include <limits>

namespace UpdateVersions
{
namespace
{
int leadingNumber (const juce::String& piece)
{
    juce::int64 value = 0;
    // The clamp after each digit keeps a very long piece at the largest int instead of
    // overflowing.
    for (auto p = piece.getCharPointer(); juce::CharacterFunctions::isDigit (*p); ++p)
        value = std::min<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());
    return (int) value;
}
} // namespace

juce::Array<int> numericVersionParts (juce::String text)
{
    text = text.trim();
    if (text.startsWithChar ('v') || text.startsWithChar ('V'))
        text = text.substring (1);

    juce::Array<int> parts;
    int start = 0;
    // The piece after the last dot is added before returning, so an empty text gives 0 and "1."
    // gives 1, 0.
    for (;;)
    {
        const int dot = text.indexOfChar (start, '.');
        parts.add (leadingNumber (text.substring (start, dot < 0 ? text.length() : dot)));
        if (dot < 0)
            return parts;
        start = dot + 1;
    }
}

bool isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    const auto offered = numericVersionParts (candidate);
    const auto own = numericVersionParts (current);
    for (int i = 0; i < std::max (offered.size(), own.size()); ++i)
    {
        const int a = offered[i]; // a missing piece reads as 0
        const int b = own[i];
        if (a != b)
            return a > b;
    }
    return false;
}
} // namespace UpdateVersions
