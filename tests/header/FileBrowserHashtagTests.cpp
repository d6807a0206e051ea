/*
 * Follows a hashtag from the stored file to the search: decoding XML escapes, cutting out the
 * userComment values, picking the tags from them and offering them in the browser menu's search
 * texts. The first tests call the static steps of VelmoFileBrowser one by one, the later ones run
 * the whole path on files in a temporary home. buildSearchTextForFile gives its answer directly,
 * whereas a listed file's tags are read in the background. A test must therefore call refreshList
 * and then waitForHashtags before it looks at the menu.
 */
#include "header/HashtagsRead.h"
#include "header/QuickSearchMatching.h"
#include "header/VelmoFileBrowser.h"
#include "persistence/PatternSerializer.h"
#include "support/PersistenceFixtures.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// The literals hold UTF-8 bytes, which juce::String's plain const char* constructor does not
// decode; accented text has to come through here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (FileBrowserHashtags, XmlUnescapeDecodesEntitiesAndCharacterReferencesOnce)
{
    struct Case
    {
        const char* escaped;
        const char* plain;
    };
    // One pass from left to right, with no second look at what was produced: "&amp;amp;" becomes
    // "&amp;" and stays so. References to zero, to a surrogate or to a value above 0x10FFFF are
    // kept as written, as are malformed ones.
    const Case cases[] = {
        {"rock &amp;amp; roll #a&amp;b", "rock &amp; roll #a&b"},
        {"&amp;lt;", "&lt;"},
        {"&quot;q&quot; &apos;a&apos; &lt;b&gt;", "\"q\" 'a' <b>"},
        {"#caf&#233;&#10;#slow", "#café\n#slow"},
        {"&#xE9;&#XE9;&#x1D11E;", "éé\xf0\x9d\x84\x9e"},
        {"&amp;#233;", "&#233;"}, // an escaped ampersand is not decoded again
        {"&#38;amp;", "&amp;"},   //
        {"&#0; &#xD800; &#x110000; &#12a; &#; &#x;", "&#0; &#xD800; &#x110000; &#12a; &#; &#x;"}, // no character
        {"& alone &unknown; &amp", "& alone &unknown; &amp"},
    };
    for (auto& c : cases)
        EXPECT_EQ (VelmoFileBrowser::xmlUnescape (utf8 (c.escaped)), utf8 (c.plain)) << c.escaped;
}

TEST (FileBrowserHashtags, CommentValuesAreTakenFromEveryAttributeUntilOneIsUnterminated)
{
    struct Case
    {
        const char* text;
        std::vector<const char*> values;
    };
    const Case cases[] = {
        {R"(<Preset><Patch userComment="one #a"/><Patch userComment=""/><Patch userComment="x &amp; y"/></Preset>)",
         {"one #a", "", "x & y"}},
        {R"(<Patch userComment="kept #a"/><Patch userComment="cut #b)", {"kept #a"}},
        {R"(<Patch comment="no"/>)", {}},
    };
    for (auto& c : cases)
    {
        juce::StringArray expected;
        for (auto* value : c.values)
            expected.add (value);
        // Joined with a separator, an empty value still shows: the first case reads "one #a||x &
        // y", so a dropped empty comment would be noticed.
        EXPECT_EQ (VelmoFileBrowser::extractUserCommentAttributes (c.text).joinIntoString ("|"),
                   expected.joinIntoString ("|"))
            << c.text;
    }

    // Tags that differ only in case count once, in the form met first. A comma or an exclamation
    // mark ends a tag, while the next lines show that a tag may start in the middle of a word and
    // may contain "&".
    EXPECT_EQ (VelmoFileBrowser::extractHashtags ("Set #Funk, #funk and #live!").joinIntoString (" "), "#Funk #live");
    EXPECT_EQ (VelmoFileBrowser::extractHashtags ("chord#minor").joinIntoString (" "), "#minor");
    EXPECT_EQ (VelmoFileBrowser::extractHashtags (VelmoFileBrowser::xmlUnescape ("rock &amp;amp; roll #a&amp;b"))
                   .joinIntoString (" "),
               "#a&b");
}

TEST (FileBrowserHashtags, AFileWrittenByThePatternSerializerYieldsItsTagsAcrossLinesAndAccents)
{
    velmo::test::TemporaryHome home;
    auto pattern = velmo::test::makeEditedPattern();
    // The line break must separate #café from #slow, and #Café must be recognised as a repeat
    // although the differing letters are not the only non-ASCII risk: the accent has to survive
    // decoding as well.
    pattern.userComment = utf8 ("Slow one #café\n#slow, #Café again");
    auto file = home.documents().getChildFile ("Ballad.vlm");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (PatternSerializer::patternToXml (velmo::test::savePatternFixture (pattern))));
    // Makes sure that the file really holds a character reference; otherwise the check below could
    // pass without any decoding.
    ASSERT_TRUE (file.loadFileAsString().contains ("&#233;")); // how the framework's writer stores it

    VelmoFileBrowser browser;
    EXPECT_EQ (browser.buildSearchTextForFile (file), utf8 ("#café #slow"));

    // Typed as a tag, the start of the word finds the file.
    browser.rootDirectory = home.documents();
    browser.wildcard = "*.vlm";
    browser.refreshList();
    // The menu's search text contains the tags only once the background reading is done.
    ASSERT_TRUE (velmo::test::waitForHashtags (browser));
    const auto searchText = browser.buildBrowserMenu().searchTexts[1];
    // The name without extension, the file name and then the tags, parted by spaces.
    EXPECT_EQ (searchText, utf8 ("Ballad Ballad.vlm #café #slow"));
    EXPECT_EQ (
        QuickSearchMatching::rankCandidates ("#caf", {{searchText, QuickSearchMatching::extractHashtags (searchText)}})
            .order,
        std::vector<int>{0});

    // A preset holds one comment per block; the first form of a tag found stays.
    auto preset = home.documents().getChildFile ("Two.vlmp");
    // The encoded line break parts #live from #LEAD. #live is dropped because #Live came earlier
    // in another block, which shows that repeats are removed across the whole file and not per
    // comment.
    preset.replaceWithText (
        R"(<Preset><Patch userComment="#Live #pad"/><Patch userComment="#live &#10;#LEAD"/></Preset>)");
    EXPECT_EQ (browser.buildSearchTextForFile (preset), "#Live #pad #LEAD");

    // A missing file and a folder both give an empty text rather than an error.
    EXPECT_EQ (browser.buildSearchTextForFile (home.documents().getChildFile ("missing.vlm")), "");
    EXPECT_EQ (browser.buildSearchTextForFile (home.documents()), "");
}

TEST (FileBrowserHashtags, AFileAboveSixteenMebibytesGivesNoTags)
{
    velmo::test::TemporaryHome home;
    auto file = home.documents().getChildFile ("Huge.vlmp");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    {
        // The inner scope closes the stream, so that everything is on disk before the browser
        // looks at the file.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // The tag stands at the very start, so reading just the first part of the file would find
        // it; the expected empty text shows that this does not happen.
        out << R"(<Preset><Patch userComment="#big"/>)";
        // 17 blocks of 1 MiB put the file above the limit of 16 MiB.
        const juce::MemoryBlock padding (1024 * 1024, true);
        for (int i = 0; i < 17; ++i)
            out.write (padding.getData(), padding.getSize());
        out << "</Preset>";
    }
    VelmoFileBrowser browser;
    EXPECT_EQ (browser.buildSearchTextForFile (file), "");
    // Still listed, found by its name.
    browser.rootDirectory = home.documents();
    browser.refreshList();
    ASSERT_TRUE (velmo::test::waitForHashtags (browser));
    ASSERT_EQ (browser.getFiles().size(), 1u);
    // Without tags the separating space after the file name remains.
    EXPECT_EQ (browser.buildBrowserMenu().searchTexts[1], "Huge Huge.vlmp ");

    // The same comment in a small file of the same name gives its tag, so it was the size that
    // held it back.
    file.replaceWithText (R"(<Preset><Patch userComment="#big"/></Preset>)");
    EXPECT_EQ (browser.buildSearchTextForFile (file), "#big");
}
