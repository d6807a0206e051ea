#include "header/FileHashtags.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{
// What the reading thread was asked to turn into hashtag texts: the texts it was given, and whether any of them came
// on the thread that owns the hashtags.
struct ReadLog
{
    std::mutex lock;
    juce::StringArray texts;
    bool onOwnersThread = false;
    std::thread::id owner = std::this_thread::get_id();

    std::function<juce::String (const juce::String&)> reader()
    {
        return [this] (const juce::String& text)
        {
            const std::scoped_lock guard (lock);
            texts.add (text);
            onOwnersThread = onOwnersThread || std::this_thread::get_id() == owner;
            return "tags of " + text;
        };
    }

    juce::StringArray take()
    {
        const std::scoped_lock guard (lock);
        auto taken = texts;
        texts.clear();
        taken.sort (true);
        return taken;
    }
};

bool waitUntilRead (FileHashtags& hashtags)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (!hashtags.allRead())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace

// Each listed file is read once, never on the owner's thread, and again only once it changed on disk and someone
// looked for changes; listing the same files again reads nothing.
TEST (FileHashtags, EachFileIsReadOnceOffTheOwnersThreadAndAgainOnlyWhenItChanged)
{
    velmo::test::TemporaryHome home;
    const auto a = home.folder().getChildFile ("A.vlmp");
    const auto b = home.folder().getChildFile ("B.vlmp");
    const auto c = home.folder().getChildFile ("C.vlmp");
    for (const auto& file : {a, b, c})
        ASSERT_TRUE (file.replaceWithText (file.getFileNameWithoutExtension()));

    ReadLog log;
    FileHashtags hashtags (log.reader(), 1024);
    hashtags.follow ({a, b});
    ASSERT_TRUE (waitUntilRead (hashtags));
    EXPECT_EQ (log.take().joinIntoString ("|"), "A|B");
    EXPECT_EQ (hashtags.textOf (a), "tags of A");
    EXPECT_EQ (hashtags.textOf (c), "") << "not listed, not read";
    const auto generation = hashtags.generation();

    // Listed again (a step), with one more file, and looked at again (a menu opening): only the new file is read.
    hashtags.follow ({a, b});
    hashtags.follow ({a, b, c});
    hashtags.lookForChanges();
    ASSERT_TRUE (waitUntilRead (hashtags));
    EXPECT_EQ (log.take().joinIntoString ("|"), "C");

    // Changed files: one rewritten in place at the same size (later, as an editor saves it), one replaced by a new
    // file as the program saves.
    const auto modified = a.getLastModificationTime();
    {
        juce::FileOutputStream out (a);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out << "a";
    }
    ASSERT_TRUE (a.setLastModificationTime (modified + juce::RelativeTime::seconds (10)));
    ASSERT_TRUE (b.replaceWithText ("B, again"));
    hashtags.follow ({a, b, c});
    EXPECT_TRUE (waitUntilRead (hashtags));
    EXPECT_EQ (log.take().size(), 0) << "a rescan looks at no file";
    hashtags.lookForChanges();
    ASSERT_TRUE (waitUntilRead (hashtags));
    EXPECT_EQ (log.take().joinIntoString ("|"), "a|B, again");
    EXPECT_EQ (hashtags.textOf (b), "tags of B, again");
    EXPECT_GT (hashtags.generation(), generation);

    const std::scoped_lock guard (log.lock);
    EXPECT_FALSE (log.onOwnersThread);
}

// What cannot be read as a preset gives no hashtags and holds nothing up: a pipe named like a preset (which a read
// would wait on for ever), a file above the limit, a folder, a file that is gone, one Velmo may not read (as root,
// which reads anyway, it is read).
TEST (FileHashtags, WhatIsNoReadableFileGivesNoTagsWithoutWaiting)
{
    velmo::test::TemporaryHome home;
    const auto folder = home.folder();
    const auto pipe = folder.getChildFile ("Pipe.vlmp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto large = folder.getChildFile ("Large.vlmp");
    ASSERT_TRUE (large.replaceWithText (juce::String::repeatedString ("x", 1025)));
    const auto atTheLimit = folder.getChildFile ("Limit.vlmp");
    ASSERT_TRUE (atTheLimit.replaceWithText (juce::String::repeatedString ("y", 1024)));
    const auto inner = folder.getChildFile ("Inner.vlmp");
    ASSERT_TRUE (inner.createDirectory());

    ReadLog log;
    FileHashtags hashtags (log.reader(), 1024);
    hashtags.follow ({pipe, large, atTheLimit, inner, folder.getChildFile ("Gone.vlmp")});
    ASSERT_TRUE (waitUntilRead (hashtags));
    EXPECT_EQ (log.take().size(), 1);
    for (const auto& file : {pipe, large, inner})
        EXPECT_EQ (hashtags.textOf (file), "") << file.getFileName();
    EXPECT_EQ (hashtags.textOf (atTheLimit), "tags of " + juce::String::repeatedString ("y", 1024));
    EXPECT_EQ (FileHashtags::readText (pipe, 1024), "");
    EXPECT_EQ (FileHashtags::readText (atTheLimit, 1023), "");
}
