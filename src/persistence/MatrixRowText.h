#pragma once

#include "model/ModMatrixRow.h"

#include <juce_core/juce_core.h>

// The text form of a matrix row's event choices and their probabilities, shared by the pattern and preset files.
struct MatrixRowText
{
    // The first eventChoiceCount choices (at most 1024; none for a count of 0 or less) in decimal joined by ",".
    static juce::String formatChoices (const ModMatrixRow& row);

    // The same number of probabilities, each clamped to 0..100.
    static juce::String formatProbabilities (const ModMatrixRow& row);

    // Choices: the non-empty trimmed tokens in order, up to 1024, each read as a decimal integer (0 without one);
    // their number becomes eventChoiceCount. Probabilities: every slot 100, then token j (for j below both the
    // choice count and the token count) sets slot j, clamped to 0..100, unless it is blank.
    static void readChoices (const juce::String& choices, const juce::String& probabilities, ModMatrixRow& row);

    // The non-empty trimmed tokens among the first maxTokens comma-separated tokens of the text.
    static juce::StringArray nonEmptyTokens (const juce::String& text, int maxTokens);
};
