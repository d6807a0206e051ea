#include "persistence/AtomicFileWriter.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Writing through a link updates the file it points to and keeps the link itself.
juce::File resolveLinks (const juce::File& target)
{
    if (target.isSymbolicLink())
        if (const auto linked = target.getLinkedTarget(); linked != juce::File())
            return linked;

    return target;
}

// Hidden and ending in ".tmp", so a file left behind by a crash never shows up as a pattern
// or a preset. The random part keeps two processes saving the same file apart.
juce::File makeTemporarySibling (const juce::File& target)
{
    juce::Random random;
    const auto name = "." + target.getFileName().substring (0, 40) + "." +
                      juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);
    return target.getParentDirectory().getNonexistentChildFile (name, ".tmp", false);
}

// A replaced file keeps the permissions the user gave it.
void copyPermissions (const juce::File& from, const juce::File& to)
{
    struct stat info;
    if (::stat (from.getFullPathName().toRawUTF8(), &info) == 0)
        ::chmod (to.getFullPathName().toRawUTF8(), info.st_mode & 07777);
}

// Makes the rename itself durable; without it a power cut may bring the old file back.
void syncFolder (const juce::File& folder)
{
    const int handle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    if (handle < 0)
        return;

    ::fsync (handle);
    ::close (handle);
}

template <typename WriteContent>
bool replaceAtomically (const juce::File& requestedTarget, WriteContent&& writeContent)
{
    if (requestedTarget == juce::File())
        return false;

    const auto target = resolveLinks (requestedTarget);
    if (target.isDirectory())
        return false;

    const auto temporary = makeTemporarySibling (target);
    bool written = false;
    {
        juce::FileOutputStream stream (temporary);
        if (stream.openedOk() && writeContent (stream))
        {
            stream.flush();
            // The stream does not report a short write (a full disk), so compare sizes too.
            written = stream.getStatus().wasOk() && temporary.getSize() == stream.getPosition();
        }
    }

    if (written)
    {
        if (target.existsAsFile())
            copyPermissions (target, temporary);

        written = std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    }

    if (!written)
    {
        temporary.deleteFile();
        return false;
    }

    syncFolder (target.getParentDirectory());
    return true;
}
} // namespace

bool AtomicFileWriter::writeText (const juce::File& target, const juce::String& text)
{
    return replaceAtomically (target, [&text] (juce::FileOutputStream& stream)
                              { return stream.writeText (text, false, false, "\r\n"); });
}

bool AtomicFileWriter::writeBytes (const juce::File& target, const void* data, size_t numBytes)
{
    if (data == nullptr && numBytes > 0)
        return false;

    return replaceAtomically (target, [data, numBytes] (juce::FileOutputStream& stream)
                              { return numBytes == 0 || stream.write (data, numBytes); });
}

bool AtomicFileWriter::writeBytes (const juce::File& target, const juce::MemoryBlock& data)
{
    return writeBytes (target, data.getData(), data.getSize());
}

bool AtomicFileWriter::writeStream (const juce::File& target,
                                    const std::function<bool (juce::OutputStream&)>& writeContent)
{
    return writeContent != nullptr && replaceAtomically (target, [&writeContent] (juce::FileOutputStream& stream)
                                                         { return writeContent (stream); });
}
