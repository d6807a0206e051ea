#include "header/HashtagsRead.h"
#include "header/VelmoFileBrowser.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// A Presets folder on disk:
//   Empty/
//   Live/Drums/Fill.vlmp, Live/Drums/Groove.vlmp (#funk #live), Live/Bass.vlmp
//   apple.vlmp, Banana.vlmp, cherry.vlmp, notes.txt
struct PresetFolder
{
    velmo::test::TemporaryHome home;
    juce::File root = home.documents().getChildFile ("Presets");

    PresetFolder()
    {
        root.getChildFile ("Empty").createDirectory();
        write ("Live/Drums/Fill.vlmp", "");
        write ("Live/Drums/Groove.vlmp", "#funk groove #live");
        write ("Live/Bass.vlmp", "");
        for (auto* name : {"apple.vlmp", "Banana.vlmp", "cherry.vlmp", "notes.txt"})
            write (name, "");
    }

    void write (const juce::String& relativePath, const juce::String& comment)
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<Preset><Patch userComment=\"" + comment + "\"/></Preset>");
    }

    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }
};

// The menu as text: "id name" for items, "---" for separators, "name>[...]" for sub-menus, ticked items with "*".
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
            parts.add ("---");
        else if (item.subMenu != nullptr)
            parts.add (item.text + ">[" + describe (*item.subMenu) + "]");
        else
            parts.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? "*" : "") +
                       (item.isEnabled ? "" : "(off)"));
    }
    return parts.joinIntoString (",");
}

juce::String relativePaths (const std::vector<juce::File>& files, const juce::File& root)
{
    juce::StringArray paths;
    for (auto& file : files)
        paths.add (file.getRelativePathFrom (root));
    return paths.joinIntoString ("|");
}

void pointAt (VelmoFileBrowser& browser, const juce::File& root)
{
    browser.rootDirectory = root;
    browser.needsRefresh = true;
    browser.refreshList();
}
} // namespace

TEST (VelmoFileBrowser, ListsEveryMatchingFileByPathIgnoringCaseAndBuildsTheMenuDepthFirst)
{
    PresetFolder folder;
    VelmoFileBrowser browser;
    EXPECT_EQ (browser.getButton().getButtonText(), "(no presets)");
    pointAt (browser, folder.root);
    EXPECT_FALSE (browser.needsRefresh);

    EXPECT_EQ (relativePaths (browser.getFiles(), folder.root),
               "apple.vlmp|Banana.vlmp|cherry.vlmp|Live/Bass.vlmp|Live/Drums/Fill.vlmp|Live/Drums/Groove.vlmp");
    // Nothing was current, so the first file is, without notification.
    EXPECT_EQ (browser.getCurrentFile(), folder.file ("apple.vlmp"));
    EXPECT_EQ (browser.getButton().getButtonText(), "apple");
    EXPECT_TRUE (browser.getButton().isEnabled());

    // The hashtags are read on a thread of their own.
    ASSERT_TRUE (velmo::test::waitForHashtags (browser));
    auto menu = browser.buildBrowserMenu();
    // The empty folder leaves no sub-menu, but the separators stay.
    EXPECT_EQ (describe (menu.menu), "Live>[Drums>[1 Fill,2 Groove],---,3 Bass],---,4 apple*,5 Banana,6 cherry");
    EXPECT_EQ (menu.searchTexts.size(), 6u);
    EXPECT_EQ (menu.searchTexts[2], "Groove Live/Drums/Groove.vlmp #funk #live");
    EXPECT_EQ (menu.searchTexts[4], "apple apple.vlmp "); // a file without tags ends in a blank

    browser.onInitializeRequested = [] {};
    menu = browser.buildBrowserMenu();
    EXPECT_TRUE (describe (menu.menu).endsWith (",6 cherry,---,900000 *Initialize Preset"));
    EXPECT_EQ (menu.searchTexts[VelmoFileBrowser::kInitializeMenuItemId],
               "*Initialize Preset Initialize Reset Init Default");
}

TEST (VelmoFileBrowser, EmptyFoldersOfferOnlyTheInitialiseEntryOrNothing)
{
    velmo::test::TemporaryHome home;
    auto root = home.documents().getChildFile ("Presets");
    root.getChildFile ("Nothing/Deeper").createDirectory();
    struct Case
    {
        juce::File folder;
        bool withInitialise;
        bool enabled;
        const char* menu;
    };
    const Case cases[] = {
        {root, true, true, "900000 *Initialize Preset"}, // no separator before the only entry
        {root, false, false, ""},
        {root.getChildFile ("missing"), false, false, ""},
    };
    for (auto& c : cases)
    {
        VelmoFileBrowser browser;
        if (c.withInitialise)
            browser.onInitializeRequested = [] {};
        pointAt (browser, c.folder);
        EXPECT_TRUE (browser.getFiles().empty());
        EXPECT_EQ (browser.getButton().getButtonText(), "(no presets)");
        EXPECT_EQ (browser.getButton().isEnabled(), c.enabled);
        EXPECT_EQ (describe (browser.buildBrowserMenu().menu), c.menu);
    }

    // An empty sub-folder beside two files: no sub-menu, but a separator above the files.
    root.getChildFile ("One.vlmp").create();
    root.getChildFile ("Two.vlmp").create();
    VelmoFileBrowser browser;
    pointAt (browser, root);
    EXPECT_EQ (describe (browser.buildBrowserMenu().menu), "---,1 One*,2 Two");
}

TEST (VelmoFileBrowser, SelectsByFileOrByExactNameAndKeepsAnUnmatchedName)
{
    PresetFolder folder;
    VelmoFileBrowser browser;
    std::vector<juce::File> raised;
    browser.onFileSelected = [&] (const juce::File& f)
    {
        raised.push_back (f);
        return true;
    };
    pointAt (browser, folder.root);

    const auto groove = folder.file ("Live/Drums/Groove.vlmp");
    browser.selectFile (groove, juce::dontSendNotification);
    EXPECT_EQ (browser.getButton().getButtonText(), "Live/Drums / Groove");
    EXPECT_TRUE (raised.empty());

    browser.selectName (" apple ", juce::sendNotification);
    EXPECT_EQ (browser.getCurrentFile(), folder.file ("apple.vlmp"));
    browser.selectName (" Groove ", juce::sendNotification);
    EXPECT_EQ (browser.getCurrentFile(), groove);
    EXPECT_EQ (raised, (std::vector<juce::File>{folder.file ("apple.vlmp"), groove}));

    // The same file again with notification is raised again.
    browser.selectFile (groove, juce::sendNotification);
    EXPECT_EQ (raised.size(), 3u);

    // Names match with case; an unmatched one is kept and shown, and nothing is current.
    browser.selectName ("groove", juce::sendNotification);
    EXPECT_EQ (browser.getCurrentFile(), juce::File());
    EXPECT_EQ (browser.getPendingName(), "groove");
    EXPECT_EQ (browser.getButton().getButtonText(), "groove");
    EXPECT_EQ (raised.size(), 3u);
    browser.selectName ("   ", juce::sendNotification);
    EXPECT_EQ (browser.getPendingName(), "groove");

    // Unlisted files change nothing, also while a pending name shows.
    for (auto& unlisted : {folder.file ("notes.txt"), folder.file ("Live/Other.vlmp"), juce::File()})
        browser.selectFile (unlisted, juce::sendNotification);
    EXPECT_EQ (browser.getPendingName(), "groove");
    EXPECT_EQ (browser.getButton().getButtonText(), "groove");
    EXPECT_EQ (raised.size(), 3u);

    // Once a file of that name appears, a rescan makes it current.
    folder.write ("Sub/groove.vlmp", "");
    browser.refreshList();
    EXPECT_EQ (browser.getCurrentFile(), folder.file ("Sub/groove.vlmp"));
    EXPECT_EQ (browser.getPendingName(), "");
    EXPECT_EQ (browser.getButton().getButtonText(), "Sub / groove");
    EXPECT_EQ (raised.size(), 3u);
}

TEST (VelmoFileBrowser, ARescanKeepsTheCurrentFileEvenWhenItIsGoneAndRereadsChangedTags)
{
    PresetFolder folder;
    VelmoFileBrowser browser;
    pointAt (browser, folder.root);
    const auto groove = folder.file ("Live/Drums/Groove.vlmp");
    browser.selectFile (groove, juce::dontSendNotification);

    folder.write ("Live/Drums/Groove.vlmp", "#changed #tags");
    browser.refreshList();
    EXPECT_EQ (browser.getCurrentFile(), groove);
    // Opening the menu looks for changed files; their tags join once read again.
    browser.buildBrowserMenu();
    ASSERT_TRUE (velmo::test::waitForHashtags (browser));
    EXPECT_EQ (browser.buildBrowserMenu().searchTexts[2], "Groove Live/Drums/Groove.vlmp #changed #tags");

    groove.deleteFile();
    browser.refreshList();
    EXPECT_EQ (browser.getCurrentFile(), groove);
    EXPECT_EQ (browser.getButton().getButtonText(), "Live/Drums / Groove");
    EXPECT_EQ (browser.getFiles().size(), 5u);
}

TEST (VelmoFileBrowser, FolderLinksAreNotFollowedSoEveryFolderShowsOnceWhereItLies)
{
    PresetFolder folder;
    auto link = [] (const juce::File& target, const juce::File& at)
    { ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    // A link to its own parent, a link back to the root, and a link to a sibling.
    link (folder.root.getChildFile ("Live"), folder.root.getChildFile ("Live/Drums/Up"));
    link (folder.root, folder.root.getChildFile ("Live/Root"));
    link (folder.root.getChildFile ("Live/Drums"), folder.root.getChildFile ("A Drums Link"));
    // A link to a folder outside leads out of the tree.
    auto outside = folder.home.documents().getChildFile ("Shared");
    outside.getChildFile ("Pads").createDirectory();
    outside.getChildFile ("Pads/Warm.vlmp").create();
    link (outside, folder.root.getChildFile ("Shared"));

    VelmoFileBrowser browser;
    pointAt (browser, folder.root);
    EXPECT_EQ (relativePaths (browser.getFiles(), folder.root),
               "apple.vlmp|Banana.vlmp|cherry.vlmp|Live/Bass.vlmp|Live/Drums/Fill.vlmp|Live/Drums/Groove.vlmp");
    EXPECT_EQ (describe (browser.buildBrowserMenu().menu),
               "Live>[Drums>[1 Fill,2 Groove],---,3 Bass],---,4 apple*,5 Banana,6 cherry");
}
