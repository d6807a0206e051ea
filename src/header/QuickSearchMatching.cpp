/*
 * Ranks menu entries against a typed query. rankCandidates() trims the query, marks tag matches,
 * adds up word scores, pushes disabled entries down, then sorts and cuts the list. It reads the
 * tags from each Candidate, so extractHashtags() has to run before it.
 */
#include "header/QuickSearchMatching.h"

#include <algorithm>

namespace QuickSearchMatching
{
namespace
{
bool isTrailingPunctuation (juce::juce_wchar c)
{
    return juce::String (".,;:!?)]}\"'").containsChar (c);
}

juce::String withoutTrailingPunctuation (juce::String tag)
{
    // Strips repeatedly, so "#bass!)." becomes "#bass". A "#" followed only by punctuation shrinks
    // to "#", which the length test in extractHashtags() drops.
    int end = tag.length();
    while (end > 0 && isTrailingPunctuation (tag[end - 1]))
        --end;
    return tag.substring (0, end);
}
} // namespace

juce::StringArray extractHashtags (const juce::String& text)
{
    juce::StringArray tags;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        if (*p != '#')
        {
            ++p;
            continue;
        }
        auto start = p;
        // A further "#" before white space stays in the same tag: "#a#b" is one tag.
        while (!p.isEmpty() && !p.isWhitespace())
            ++p;
        auto tag = withoutTrailingPunctuation (juce::String (start, p));
        if (tag.length() > 1 && !tags.contains (tag, true))
            tags.add (tag);
    }
    return tags;
}

bool isTagMatch (const juce::String& trimmedQuery, const juce::StringArray& hashtags)
{
    // An empty query would turn into "#" below and match every tag.
    if (trimmedQuery.isEmpty() || hashtags.isEmpty())
        return false;
    // Tags hold no white space, so a query of several words matches none.
    auto tagQuery = trimmedQuery.startsWithChar ('#') ? trimmedQuery : "#" + trimmedQuery;
    for (auto& tag : hashtags)
        if (tag.startsWithIgnoreCase (tagQuery))
            return true;
    return false;
}

int scoreWords (const juce::String& trimmedQuery, const juce::String& searchText)
{
    auto words = juce::StringArray::fromTokens (trimmedQuery, " \t\r\n", "");
    words.removeEmptyStrings();
    int score = 0;
    for (auto& word : words)
    {
        auto position = searchText.indexOfIgnoreCase (word);
        if (position < 0)
            return noMatchScore;
        // "deep bass" in "Warm Deep Bass" scores 1000 + 40 - 5 plus 1000 + 40 - 10, which is 2065.
        // Capping the position at 999 keeps each found word above 0, which the cut in
        // rankCandidates() relies on.
        score += 1000 + 10 * word.length() - std::min (position, farthestCountedPosition);
    }
    return score;
}

Ranking rankCandidates (const juce::String& query, const std::vector<Candidate>& candidates)
{
    auto t = query.trim();
    Ranking ranking;
    ranking.tagMatches.resize (candidates.size(), false);
    std::vector<int> scores (candidates.size(), 0);

    for (size_t i = 0; i < candidates.size(); ++i)
    {
        auto& candidate = candidates[i];
        ranking.tagMatches[i] = isTagMatch (t, candidate.hashtags);
        int score = t.isEmpty() ? 0 : scoreWords (t, candidate.searchText);
        // "#bass drum" is found word by word in "Drum #bass", but no tag starts with it, so it
        // counts as no match. For a query without "#", a tag match only sets the mark and leaves
        // the score alone.
        if (t.startsWithChar ('#') && !ranking.tagMatches[i])
            score = noMatchScore;
        // A disabled match of 2065 drops to -7935, still far above noMatchScore.
        if (!candidate.enabled)
            score -= disabledPenalty;
        scores[i] = score;
        ranking.order.push_back ((int) i);
    }

    // Stability matters for equal scores, as with an empty query where all enabled entries have 0.
    std::stable_sort (ranking.order.begin(), ranking.order.end(),
                      [&] (int a, int b) { return scores[(size_t) a] > scores[(size_t) b]; });

    if (!ranking.order.empty())
    {
        // A best score of 2065 cuts at 0 and removes disabled matches. A best score of -7935 cuts
        // at noMatchScore, so those matches stay; if nothing matched, the whole list goes.
        const int floor = scores[(size_t) ranking.order.front()] > 0 ? 0 : noMatchScore;
        auto cut = std::find_if (ranking.order.begin(), ranking.order.end(),
                                 [&] (int i) { return scores[(size_t) i] <= floor; });
        ranking.order.erase (cut, ranking.order.end());
    }
    return ranking;
}
} // namespace QuickSearchMatching
