#pragma once

#include <juce_core/juce_core.h>

// Version texts as the update document gives them: dotted numbers with an optional leading "v" or "V".
namespace UpdateVersions
{
// The program's own version.
inline constexpr const char* kCurrentVersion = "1.0.1";

// The number of each dotted piece: its leading decimal digits, 0 when it has none (" v1..2" -> 1, 0, 2).
juce::Array<int> numericVersionParts (juce::String text);

// Whether the candidate is a later version than current; missing pieces count as 0 ("1.0" equals "1.0.0").
bool isNewerVersion (const juce::String& candidate, const juce::String& current);
} // namespace UpdateVersions
