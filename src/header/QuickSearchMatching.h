#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// How the words typed into a type-to-search menu rank its entries. Pure functions.
namespace QuickSearchMatching
{
inline constexpr int noMatchScore = -1000000;
inline constexpr int disabledPenalty = 10000;
inline constexpr int farthestCountedPosition = 999;

// Every "#" tag of the text, in order: from a "#" (also one inside a word) to the next white space, with trailing
// ".,;:!?)]}" and quotes cut off. A tag is kept when it is still two characters or longer and not already listed
// ignoring case; it keeps its own case.
juce::StringArray extractHashtags (const juce::String& text);

// True when one of the tags starts, ignoring case, with the query taken as a tag ("#" put in front when missing).
bool isTagMatch (const juce::String& trimmedQuery, const juce::StringArray& hashtags);

// Each word of the query adds 1000 + 10 x its length - its first position in the text (ignoring case, counted up
// to 999). A word that is missing gives noMatchScore; an empty query gives 0.
int scoreWords (const juce::String& trimmedQuery, const juce::String& searchText);

struct Candidate
{
    juce::String searchText;
    juce::StringArray hashtags; // extractHashtags (searchText), taken once rather than per keystroke
    bool enabled = true;
};

struct Ranking
{
    std::vector<int> order;       // candidate indexes, best first, after the cut
    std::vector<bool> tagMatches; // per candidate: shown with a mark
};

// Scores every candidate for the query (trimmed here), sorts best first keeping the menu order among equals, and
// cuts: when the best scores above 0 only positive scores stay, otherwise only those that matched at all. So an
// empty query lists everything, enabled entries first, and a query that only disabled entries match lists those.
Ranking rankCandidates (const juce::String& query, const std::vector<Candidate>& candidates);
} // namespace QuickSearchMatching
