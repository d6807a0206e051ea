#include "persistence/FolderListing.h"
#include "support/ReadingAsAnOrdinaryUser.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void makeLink (const juce::File& target, const juce::File& at)
{
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

juce::String relativePaths (const ListedFolder& node, const juce::File& root)
{
    juce::StringArray paths;
    for (const auto& file : node.files)
        paths.add (file.getRelativePathFrom (root));
    for (const auto& sub : node.subFolders)
        paths.add (sub.folder.getRelativePathFrom (root) + "/[" + relativePaths (sub, root) + "]");
    return paths.joinIntoString ("|");
}

// The folders of the listed tree that lie in a system file system, one per line: none, for any listing.
juce::String systemFoldersEntered (const ListedFolder& node)
{
    juce::String entered;
    for (const auto& sub : node.subFolders)
        entered += (FolderListing::liesInSystemFileSystem (sub.folder) ? sub.folder.getFullPathName() + "\n" : "") +
                   systemFoldersEntered (sub);
    return entered;
}

// A collection as a musician keeps one: `folders` folders of `each` presets, every fourth with a folder inside.
juce::File writeCollection (const juce::File& root, int folders, int each)
{
    for (int f = 0; f < folders; ++f)
    {
        auto folder = root.getChildFile ("Bank " + juce::String (f));
        if (f % 4 == 0)
            folder = folder.getChildFile ("Inner");
        folder.createDirectory();
        for (int p = 0; p < each; ++p)
            folder.getChildFile ("Preset " + juce::String (p) + ".vlmp").create();
    }
    return root;
}
} // namespace

// Folders that are links are never followed: not round a loop, not out of the tree (to other presets or to the
// system's process list), and one that leads into the tree finds its folder where it really lies. Linked files count.
TEST (FolderListing, NoFolderLinkIsFollowedAndLinkedFilesAreListed)
{
    velmo::test::TemporaryHome home;
    const auto root = home.folder().getChildFile ("Presets");
    for (auto* path : {"Live/Drums/Fill.vlmp", "Live/Bass.vlmp", "apple.vlmp", ".hidden.VLMP", "notes.txt"})
    {
        root.getChildFile (path).getParentDirectory().createDirectory();
        root.getChildFile (path).create();
    }
    const auto outside = home.folder().getChildFile ("Shared/Pads");
    outside.createDirectory();
    outside.getChildFile ("Warm.vlmp").create();
    makeLink (root.getChildFile ("Live"), root.getChildFile ("Live/Drums/Up"));
    makeLink (root, root.getChildFile ("Live/Root"));
    makeLink (root.getChildFile ("Live/Drums"), root.getChildFile ("A Drums Link"));
    makeLink (outside.getParentDirectory(), root.getChildFile ("Shared"));
    makeLink (juce::File ("/proc"), root.getChildFile ("Processes"));
    makeLink (juce::File ("/"), root.getChildFile ("Everything"));
    makeLink (outside.getChildFile ("Warm.vlmp"), root.getChildFile ("Warm.vlmp"));
    makeLink (root.getChildFile ("missing.vlmp"), root.getChildFile ("Dangling.vlmp"));

    const auto listing = FolderListing::list (root, "*.vlmp");
    EXPECT_TRUE (listing.complete);
    EXPECT_EQ (relativePaths (listing.tree, root),
               ".hidden.VLMP|apple.vlmp|Warm.vlmp|Live/[Live/Bass.vlmp|Live/Drums/[Live/Drums/Fill.vlmp]]");
    // Every entry of the tree is read once: 10 in it, 3 in Live, 2 in Drums.
    EXPECT_EQ (listing.entriesRead, 15);
}

// A listing reads at most its limit of entries and says when it stopped there; the verdict is the same every time.
TEST (FolderListing, StopsAtItsLimitAndSaysSo)
{
    velmo::test::TemporaryHome home;
    const auto root = writeCollection (home.folder().getChildFile ("Presets"), 8, 5);
    // 8 bank folders, 2 inner folders, 40 presets.
    constexpr int entries = 8 + 2 + 40;

    struct Case
    {
        int limit;
        bool complete;
    };
    for (const auto& c : {Case{entries, true}, Case{entries + 1, true}, Case{entries - 1, false}, Case{0, false}})
        for (int round = 0; round < 2; ++round)
        {
            const auto listing = FolderListing::list (root, "*.vlmp", c.limit);
            EXPECT_EQ (listing.complete, c.complete) << c.limit;
            EXPECT_EQ (listing.entriesRead, std::min (entries, c.limit)) << c.limit;
            EXPECT_EQ (FolderListing::whyNotAUserFolder (root, c.limit).isEmpty(), c.complete) << c.limit;
        }
    EXPECT_EQ (FolderListing::whyNotAUserFolder (root, entries - 1),
               "It holds more than 49 files and folders, too many to list at every preset or pattern step.");
}

// The folders the operating system makes up as they are read are never walked, whatever their name, and cannot be a
// user's folder; the whole file system is refused for its size, read no further than the limit; a collection of a few
// hundred presets in nested folders is fine.
TEST (FolderListing, SystemFoldersAndTheWholeDiskAreRefusedAndACollectionIsNot)
{
    velmo::test::TemporaryHome home;
    for (auto* path : {"/proc", "/proc/self", "/sys", "/sys/kernel", "/dev", "/dev/shm"})
    {
        EXPECT_TRUE (FolderListing::liesInSystemFileSystem (juce::File (path))) << path;
        EXPECT_EQ (FolderListing::whyNotAUserFolder (juce::File (path)),
                   "It belongs to the operating system, which makes up what it holds as it is read.")
            << path;
        EXPECT_EQ (FolderListing::list (juce::File (path), "*").entriesRead, 0) << path;
    }
    EXPECT_FALSE (FolderListing::liesInSystemFileSystem (home.folder()));
    EXPECT_FALSE (FolderListing::liesInSystemFileSystem (juce::File ("/")));

    EXPECT_EQ (FolderListing::whyNotAUserFolder (juce::File ("/")),
               "It holds more than 5,000 files and folders, too many to list at every preset or pattern step.");
    const auto disk = FolderListing::list (juce::File ("/"), "*");
    EXPECT_FALSE (disk.complete);
    EXPECT_EQ (disk.entriesRead, FolderListing::kMostEntries) << "judging the whole disk reads no more than the limit";
    EXPECT_EQ (systemFoldersEntered (disk.tree), "");

    const auto collection = writeCollection (home.folder().getChildFile ("Presets"), 60, 8);
    EXPECT_EQ (FolderListing::whyNotAUserFolder (collection), "");
    EXPECT_EQ (FolderListing::whyNotAUserFolder (home.folder()), "");
}

// A folder Velmo may not read (no permission to list it, or to reach what it lists) cannot be a user's folder, and
// says why; one that holds such a folder still can, without it (a drive's lost+found is the musician's no more than
// the system's folders are). Checked as an ordinary user: root reads everything.
TEST (FolderListing, AFolderVelmoMayNotReadIsRefusedWithItsReasonAndOneInsideIsLeftOut)
{
    velmo::test::TemporaryHome home;
    ASSERT_TRUE (velmo::test::ReadingAsAnOrdinaryUser::available()) << "as root, taking an ordinary user's part";
    const auto root = home.folder().getChildFile ("Presets");
    root.getChildFile ("Locked").createDirectory();
    for (auto* path : {"Mine.vlmp", "Locked/Theirs.vlmp"})
        ASSERT_TRUE (root.getChildFile (path).create());

    struct Case
    {
        mode_t mode;
        const char* why;
    };
    // Group and others alike: root's groups still count for the group's part.
    for (const auto& c : {Case{0311, "Velmo is not allowed to read what it holds."},
                          Case{0644, "Velmo is not allowed to read what it holds."}, Case{0755, ""}})
    {
        ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), c.mode), 0);
        ASSERT_EQ (::chmod (root.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0311), 0);
        juce::String why, listed;
        {
            const velmo::test::ReadingAsAnOrdinaryUser ordinary;
            why = FolderListing::whyNotAUserFolder (root);
            listed = relativePaths (FolderListing::list (root, "*.vlmp").tree, root);
        }
        EXPECT_EQ (why, c.why) << std::oct << c.mode;
        if (c.mode == 0311)
            EXPECT_EQ (listed, "") << "nothing to list";
        if (c.mode == 0755)
            EXPECT_EQ (listed, "Mine.vlmp|Locked/[]") << "the locked folder is left out";
    }
    // A folder inside one whose entries cannot be reached cannot even be looked at; a missing folder is no error.
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0644), 0);
    {
        const velmo::test::ReadingAsAnOrdinaryUser ordinary;
        EXPECT_EQ (FolderListing::whyNotAUserFolder (root.getChildFile ("Locked")),
                   "Velmo is not allowed to read what it holds.");
        EXPECT_EQ (FolderListing::whyNotAUserFolder (home.folder().getChildFile ("Missing")), "");
    }
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (::chmod (root.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0755), 0);
}

// The listing sorts each folder's paths by their letters once, not at every comparison: the order is the one the
// comparison gives, for capitals, accents, punctuation that falls between the two cases of the letters, and names
// that are the start of others.
TEST (FolderListing, SortsAsTheComparisonOrdersPaths)
{
    juce::StringArray names;
    for (auto* name : {"b",
                       "B",
                       "a",
                       "A",
                       "_x",
                       "[y",
                       "Bank",
                       "Bank 2",
                       "Bank.vlmp",
                       "bank",
                       "z",
                       "\xc3\xa9t\xc3\xa9",
                       "\xc3\x89t\xc3\xa9",
                       "\xc3\xa9",
                       "e",
                       "E",
                       "\xe2\x99\xaf",
                       "\xf0\x9d\x84\x9e",
                       "10",
                       "9",
                       "a b",
                       "a-b",
                       "ab",
                       "\xc3\x9f",
                       "ss",
                       "SS"})
        names.add (juce::String::fromUTF8 (name));
    std::vector<juce::File> files;
    for (const auto& name : names)
        files.push_back (juce::File ("/Presets/Live").getChildFile (name));
    for (const auto& sub : {"Live/Sub/c", "Live 2/d", "Live.vlmp", "live/e"})
        files.push_back (juce::File ("/Presets").getChildFile (sub));
    std::reverse (files.begin(), files.end());

    auto expected = files;
    std::sort (expected.begin(), expected.end(), FolderListing::comesBefore);
    for (size_t shared : {(size_t) 0, juce::String ("/Presets/").getNumBytesAsUTF8()})
    {
        auto sorted = files;
        FolderListing::sortByPathAfter (sorted, shared);
        EXPECT_EQ (sorted, expected) << shared;
    }
}
