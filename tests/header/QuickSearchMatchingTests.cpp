/*
 * Tests the search from the bottom up: cutting hashtags out of a text, scoring a query against a
 * text, then ranking a list of candidates. A ranking holds candidate indexes in display order and,
 * separately, one tag flag per candidate in the original order. The ranking expectations follow
 * from the score formula, so a change to the formula can reorder them.
 */
#include "header/QuickSearchMatching.h"

#include <gtest/gtest.h>

using namespace QuickSearchMatching;

namespace
{
// The tags are taken from the same text that is scored, so a candidate's tags and text can't
// disagree.
std::vector<Candidate> candidatesOf (std::initializer_list<std::pair<const char*, bool>> texts)
{
    std::vector<Candidate> candidates;
    for (auto& [text, enabled] : texts)
        candidates.push_back ({text, extractHashtags (text), enabled});
    return candidates;
}
} // namespace

TEST (QuickSearchHashtags, RunFromTheHashToWhiteSpaceWithoutTrailingPunctuation)
{
    struct Case
    {
        const char* text;
        const char* tags;
    };
    // A hash starts a tag even inside a word, but a second hash within a tag does not start
    // another. Repeats are dropped regardless of case and the first spelling stays, so "#Funk,
    // #funk" gives "#Funk". A hash with nothing left after trimming, as in "#.", gives no tag.
    const Case cases[] = {
        {"Set #Funk, #funk and #live!", "#Funk #live"},
        {"chord#minor", "#minor"},
        {"#a#b c", "#a#b"},
        {"# lone", ""},
        {"#. dot", ""},
        {"(#jazz) \"#swing\" #blues?!", "#jazz #swing #blues"},
        {"line\n#one\t#two", "#one #two"},
        {"#café #Slow #slow", "#café #Slow"},
        {"", ""},
    };
    // The literals go through fromUTF8 because of the accented letter, which the plain
    // juce::String constructor does not accept.
    for (auto& c : cases)
        EXPECT_EQ (extractHashtags (juce::String::fromUTF8 (c.text)).joinIntoString (" "),
                   juce::String::fromUTF8 (c.tags))
            << c.text;
}

TEST (QuickSearchScoring, CountsEachWordByLengthAndFirstPosition)
{
    struct Case
    {
        const char* query;
        const char* text;
        int score;
    };
    // Each word adds 1000 plus 10 per letter minus its position, and one missing word fails the
    // whole query. "dr ki" in "Drum Kit" finds "dr" at 0 and "ki" at 5, so 1020 + 1015 = 2035. An
    // empty query scores 0, which is not a miss.
    const Case cases[] = {
        {"dr ki", "Drum Kit", (1000 + 20 - 0) + (1000 + 20 - 5)},
        {"dr ki", "Kick Drum", (1000 + 20 - 5) + (1000 + 20 - 0)},
        {"dr ki", "Bass", noMatchScore},
        {"ki dr", "Bass Kick", noMatchScore},
        {"", "anything", 0},
        {"DRUM", "kick drum", 1000 + 40 - 5},
        {"a\tb", "ab", (1000 + 10 - 0) + (1000 + 10 - 1)},
    };
    for (auto& c : cases)
        EXPECT_EQ (scoreWords (c.query, c.text), c.score) << c.query << " / " << c.text;

    // A word found far into the text counts as found at 999.
    const auto far = juce::String::repeatedString ("x", 1200) + "needle";
    // Six letters give 1060. Without the cap, position 1200 would bring the score to -140; with it
    // the match keeps 61 and stays positive.
    EXPECT_EQ (scoreWords ("needle", far), 1000 + 60 - 999);
}

TEST (QuickSearchRanking, SortsByScoreKeepingMenuOrderAndCutsTheMisses)
{
    auto candidates = candidatesOf ({{"Drum Kit", true}, {"Bass", true}, {"Kick Drum", true}});
    auto ranking = rankCandidates ("  dr ki ", candidates);
    // Both drum entries score 2035, so the tie is settled by menu order.
    EXPECT_EQ (ranking.order, (std::vector<int>{0, 2}));

    ranking = rankCandidates ("kick", candidates);
    EXPECT_EQ (ranking.order, (std::vector<int>{2}));

    ranking = rankCandidates ("zzz", candidates);
    EXPECT_TRUE (ranking.order.empty());
}

TEST (QuickSearchRanking, DisabledEntriesRankLastAndOnlyShowWhenNothingEnabledMatches)
{
    auto candidates = candidatesOf ({{"Off Pad", false}, {"Pad", true}, {"Lead", true}, {"Off Lead", false}});
    struct Case
    {
        const char* query;
        std::vector<int> order;
    };
    // An empty query scores 0 everywhere, so there is no positive match to push the disabled
    // entries out.
    const Case cases[] = {
        {"", {1, 2, 0, 3}}, // everything, enabled first, each group in menu order
        {"pad", {1}},       // a positive match drops the disabled entry that also matches
        {"off", {0, 3}},    // only disabled entries match: they are listed
        {"off pad", {0}},   //
        {"nothing", {}},    //
    };
    for (auto& c : cases)
        EXPECT_EQ (rankCandidates (c.query, candidates).order, c.order) << c.query;
}

TEST (QuickSearchRanking, HashQueriesListOnlyTagMatchesAndPlainQueriesMarkThem)
{
    auto candidates = candidatesOf ({
        {"Groove Live/Groove.vlmp #Drums #live", true},
        {"Drumline Drumline.vlmp ", true},
        {"Pad Pad.vlmp #drumless", true},
        {"Keys Keys.vlmp #pads", true},
    });

    auto tagged = rankCandidates ("#dru", candidates);
    // The tags start at 13 and 24, so the scores are 1040 - 13 = 1027 and 1040 - 24 = 1016.
    EXPECT_EQ (tagged.order, (std::vector<int>{2, 0})); // "#dru" stands earlier in the second
    // The flags are indexed by candidate, not by rank, and cover unlisted candidates too.
    EXPECT_EQ (tagged.tagMatches, (std::vector<bool>{true, false, true, false}));

    // The plain word ranks by position alone: "Drumline" has it first, the tagged entries later in their text.
    auto plain = rankCandidates ("dru", candidates);
    EXPECT_EQ (plain.order, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ (plain.tagMatches, (std::vector<bool>{true, false, true, false}));

    // "#." is no tag, so nothing carries it.
    auto dotted = candidatesOf ({{"Note #. here", true}});
    // The text does contain a hash, so a search of the text alone would list this entry.
    EXPECT_TRUE (rankCandidates ("#", dotted).order.empty());
    EXPECT_FALSE (rankCandidates ("#", dotted).tagMatches[0]);
}
