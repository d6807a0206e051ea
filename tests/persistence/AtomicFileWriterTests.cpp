/*
 * Checks on real files that a write either replaces the whole target or returns false and leaves
 * the old content in place. The failure tests provoke the error through the file system itself,
 * with a read-only folder, a file size limit or a folder in the target's place. Most tests then
 * list the folder too, because a temporary file left behind would be as wrong as lost content.
 */
#include "persistence/AtomicFileWriter.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TemporaryHome.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
std::string asString (const juce::MemoryBlock& data)
{
    // An empty block may have no data pointer, and a std::string must not be built from null.
    // Passing the size keeps zero bytes inside the data.
    return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    // Reads the raw bytes, so a byte order mark or a changed line end stays visible, which loading
    // as text could hide.
    file.loadFileAsData (data);
    return asString (data);
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Hidden files are listed as well, so a temporary name starting with a dot would be found. The
    // order of a directory listing is not fixed, hence the sort.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

class AtomicFileWriterTest : public ::testing::Test
{
protected:
    // Has to stay first: members are initialised in order, and folder and target are derived from
    // it.
    velmo::test::TemporaryHome home;
    juce::File folder = home.folder().getChildFile ("files");
    juce::File target = folder.getChildFile ("Pattern.vlm");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
};

TEST_F (AtomicFileWriterTest, WritesTextAsUtf8WithoutByteOrderMarkAndWithCrLfLineEnds)
{
    ASSERT_TRUE (
        AtomicFileWriter::writeText (target, juce::String::fromUTF8 ("one\ntwo\r\nCaf\xc3\xa9 \xe2\x99\xa9\n")));
    // Single line feeds gain a CR, while the existing CR LF is not doubled.
    EXPECT_EQ (bytesOf (target), "one\r\ntwo\r\nCaf\xc3\xa9 \xe2\x99\xa9\r\n");
}

TEST_F (AtomicFileWriterTest, ReplacesTheWholeOldContentAndLeavesNoTemporaryFileBehind)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, juce::String::repeatedString ("long old content ", 2000)));
    // The old file is 34000 characters long, so writing over it in place without truncating would
    // leave its tail behind "short".
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "short"));
    EXPECT_EQ (target.loadFileAsString(), "short");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Pattern.vlm"));
}

TEST_F (AtomicFileWriterTest, WritesBytesExactly)
{
    juce::MemoryBlock large (100000);
    // As 7 is odd, the low bytes run through all 256 values, including zero, CR and LF, so any
    // text conversion would show.
    for (size_t i = 0; i < large.getSize(); ++i)
        large[i] = static_cast<char> (i * 7);

    const juce::MemoryBlock cases[] = {juce::MemoryBlock(), juce::MemoryBlock ("a\0b\nc", 5), large};
    for (const auto& data : cases)
    {
        ASSERT_TRUE (AtomicFileWriter::writeBytes (target, data)) << data.getSize();
        EXPECT_EQ (bytesOf (target), asString (data)) << data.getSize();
    }
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Pattern.vlm"));
}

TEST_F (AtomicFileWriterTest, RefusesATargetWhoseFolderCannotBeWritten)
{
    const auto plainFile = folder.getChildFile ("plain.txt");
    ASSERT_TRUE (plainFile.replaceWithText ("not a folder"));

    const juce::File cases[] = {
        plainFile.getChildFile ("Pattern.vlm"),                 // the "folder" is a file
        folder.getChildFile ("missing").getChildFile ("x.vlm"), // the folder does not exist
        juce::File(),                                           // no path at all
    };
    for (const auto& unwritable : cases)
        EXPECT_FALSE (AtomicFileWriter::writeText (unwritable, "text")) << unwritable.getFullPathName();

    EXPECT_EQ (plainFile.loadFileAsString(), "not a folder");
    // The missing folder must not have been created by the attempt.
    EXPECT_EQ (namesIn (folder), juce::StringArray ("plain.txt"));
}

TEST_F (AtomicFileWriterTest, KeepsTheOldFileWhenTheFolderIsReadOnly)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "old"));
    // Without write permission on the folder no entry can be created or renamed in it, though the
    // target itself stays writable.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

    const auto probe = folder.getChildFile ("probe");
    // A privileged user such as root can still create files here. The test then cannot provoke the
    // failure, so it restores the permissions for the cleanup and skips.
    if (probe.create().wasOk())
    {
        probe.deleteFile();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        GTEST_SKIP() << "permissions do not bind this user";
    }

    EXPECT_FALSE (AtomicFileWriter::writeText (target, "new"));
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Pattern.vlm"));
}

TEST_F (AtomicFileWriterTest, KeepsTheOldFileWhenTheDiskFillsUpDuringTheWrite)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "old"));

    // Small writes stay in the stream's buffer until the end, large ones go straight out.
    for (const size_t size : {size_t (5000), size_t (64 * 1024)})
    {
        const juce::MemoryBlock data (size, true);
        const auto text = juce::String::repeatedString ("x", static_cast<int> (size));
        // Both start as true, so only a returned false can pass the checks. They are checked after
        // the inner block, once the limit no longer applies to the process.
        bool bytesWritten = true, textWritten = true;
        {
            const ScopedFileSizeLimit limit (1000);
            bytesWritten = AtomicFileWriter::writeBytes (target, data);
            textWritten = AtomicFileWriter::writeText (target, text);
        }
        EXPECT_FALSE (bytesWritten) << size;
        EXPECT_FALSE (textWritten) << size;
    }

    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Pattern.vlm"));
}

TEST_F (AtomicFileWriterTest, RefusesToReplaceAFolder)
{
    ASSERT_TRUE (target.createDirectory());
    // With a file inside, the folder also shows whether its content survived the refused write.
    ASSERT_TRUE (target.getChildFile ("inside.vlm").replaceWithText ("kept"));

    EXPECT_FALSE (AtomicFileWriter::writeText (target, "text"));
    EXPECT_EQ (target.getChildFile ("inside.vlm").loadFileAsString(), "kept");
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Pattern.vlm"));
}

TEST_F (AtomicFileWriterTest, ReplacedFileKeepsItsPermissionsAndLinksKeepPointingAtIt)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "old"));
    // Readable by the owner only, which differs from the usual mode of a new file, so a
    // replacement that did not copy the mode would be noticed.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = folder.getChildFile ("link.vlm");
    ASSERT_TRUE (target.createSymbolicLink (link, false));

    // Writing through the link must replace the file it points to; renaming over the link's own
    // path would turn the link into a plain file and leave "old" in the target.
    ASSERT_TRUE (AtomicFileWriter::writeText (link, "new"));

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");
    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}
} // namespace
