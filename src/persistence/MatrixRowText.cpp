/*
 * Turns a row's choices and probabilities into comma-separated text and back. Both formatters
 * share one clamped count, so the two lists have the same length; the reader derives the count
 * from the choices first, then uses it to limit the probabilities.
 */
#include "persistence/MatrixRowText.h"

#include "persistence/StoredValues.h"

namespace
{
// Keeps the loops below inside the row's arrays: a count of -3 writes nothing, and one past the
// maximum stops at the maximum.
int storedChoiceCount (const ModMatrixRow& row)
{
    return juce::jlimit (0, ModMatrixRow::kMaxEventChoices, row.eventChoiceCount);
}
} // namespace

juce::String MatrixRowText::formatChoices (const ModMatrixRow& row)
{
    juce::String text;
    const int count = storedChoiceCount (row);
    for (int i = 0; i < count; ++i)
        text << (i == 0 ? "" : ",") << row.eventChoices[(std::size_t) i];
    return text;
}

juce::String MatrixRowText::formatProbabilities (const ModMatrixRow& row)
{
    juce::String text;
    const int count = storedChoiceCount (row);
    for (int i = 0; i < count; ++i)
        text << (i == 0 ? "" : ",") << juce::jlimit (0, 100, (int) row.eventChoiceProbabilities[(std::size_t) i]);
    return text;
}

// Blank tokens are dropped but still use up the limit: "a,,b,c" with a limit of 3 gives "a" and
// "b".
juce::StringArray MatrixRowText::nonEmptyTokens (const juce::String& text, int maxTokens)
{
    juce::StringArray tokens;
    for (const auto& token : StoredValues::splitAtCommas (text, maxTokens))
        if (const auto trimmed = token.trim(); trimmed.isNotEmpty())
            tokens.add (trimmed);
    return tokens;
}

void MatrixRowText::readChoices (const juce::String& choices, const juce::String& probabilities, ModMatrixRow& row)
{
    row.eventChoices.fill (0);
    int count = 0;

    // Blank tokens do not count, so a list may hold any number of them before the 1024 values.
    auto tokenStart = choices.getCharPointer();
    // The scan includes the terminating zero, which closes the last token; " 5,, 7" stores 5 and 7
    // with a count of 2.
    for (auto character = tokenStart; count < ModMatrixRow::kMaxEventChoices; ++character)
    {
        const auto c = *character;
        if (c != ',' && c != 0)
            continue;

        const auto token = juce::String (tokenStart, character).trim();
        if (token.isNotEmpty())
            row.eventChoices[(std::size_t) count++] = StoredValues::clampToInt (StoredValues::leadingInteger (token));

        if (c == 0)
            break;
        tokenStart = character + 1;
    }
    row.eventChoiceCount = count;

    row.eventChoiceProbabilities.fill (100);
    // Blank probabilities keep their place: with three choices, "50,,200" gives 50, 100 and 100,
    // the second from the fill and the third from the clamp.
    const auto probabilityTokens = StoredValues::splitAtCommas (probabilities, count);
    for (int j = 0; j < probabilityTokens.size(); ++j)
        if (const auto token = probabilityTokens[j].trim(); token.isNotEmpty())
            row.eventChoiceProbabilities[(std::size_t) j] =
                (int) juce::jlimit<std::int64_t> (0, 100, StoredValues::leadingInteger (token));
}
