#include "persistence/FileNameLimit.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The limit is the file system's own: a name of that many bytes is made, one byte more is refused. A folder not made
// yet is answered by the folder above it.
TEST (FileNameLimit, IsWhatTheFileSystemTakes)
{
    TemporaryHome home;
    const auto folder = home.folder().getChildFile ("Names");
    ASSERT_TRUE (folder.createDirectory());
    const int longest = FileNameLimit::longestIn (folder);
    ASSERT_GE (longest, 100);

    EXPECT_TRUE (folder.getChildFile (juce::String::repeatedString ("a", longest)).create().wasOk());
    EXPECT_FALSE (folder.getChildFile (juce::String::repeatedString ("b", longest + 1)).create().wasOk());
    EXPECT_EQ (FileNameLimit::longestIn (folder.getChildFile ("Not/Made/Yet")), longest);
}
