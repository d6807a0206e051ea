/*
 * Keeps a hashtag text per listed file and leaves the reading to a background thread. The owner's
 * thread compares the listed files with the known ones and hands over a batch of jobs; the reading
 * thread takes them one by one and leaves results, which catchUp moves into the known texts. The
 * two threads meet in the shared block under its lock, and the known map and the file list belong
 * to the owner's thread alone. File stamps decide whether a file looked at again must be read
 * again.
 */
#include "header/FileHashtags.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::int64_t nanoseconds (const timespec& time)
{
    return (std::int64_t) time.tv_sec * 1000000000 + time.tv_nsec;
}

FileHashtags::Stamp stampOf (const struct stat& info)
{
    return {(std::int64_t) info.st_size, nanoseconds (info.st_mtim), nanoseconds (info.st_ctim),
            (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino};
}

// Follows a link, as the listing lists a link to a file as that file.
FileHashtags::Stamp stampAt (const juce::String& path)
{
    struct stat info
    {
    };
    // The default stamp has size -1, so a file that is still missing compares equal to its last
    // failed look and is not tried again.
    if (::stat (path.toRawUTF8(), &info) != 0)
        return {};
    return stampOf (info);
}

struct FileRead
{
    FileHashtags::Stamp stamp;
    juce::String text;
};

// The stamp and text of a regular file of at most mostBytes, as opened; never waits on a pipe or a device put in a
// file's place.
FileRead readRegularFile (const juce::String& path, juce::int64 mostBytes)
{
    const int handle = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A file that exists but can't be opened still gets its real stamp, so a later change, such as
    // new permissions, moves the stamp and leads to another try.
    if (handle < 0)
        return {stampAt (path), {}};
    FileRead read;
    struct stat info
    {
    };
    // Taken from the open handle and before the first read: the stamp belongs to the very file
    // being read, and a write that comes later shows up as a different stamp at the next look.
    if (::fstat (handle, &info) == 0)
    {
        read.stamp = stampOf (info);
        if (S_ISREG (info.st_mode) && info.st_size <= mostBytes)
        {
            juce::MemoryBlock data;
            char buffer[65536];
            for (;;)
            {
                const auto bytes = ::read (handle, buffer, sizeof (buffer));
                if (bytes <= 0 || (juce::int64) (data.getSize() + (size_t) bytes) > mostBytes)
                    break; // a file that grew past the limit while read keeps what was read
                data.append (buffer, (size_t) bytes);
            }
            read.text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
        }
    }
    ::close (handle);
    return read;
}
} // namespace

FileHashtags::FileHashtags (std::function<juce::String (const juce::String&)> hashtagTextOfFileText,
                            juce::int64 mostBytesRead)
    : hashtagTextOf (std::move (hashtagTextOfFileText)), mostBytes (mostBytesRead)
{
}

FileHashtags::~FileHashtags()
{
    {
        // Set under the lock, so the reading thread can't miss it between testing its wait
        // condition and falling asleep.
        const std::scoped_lock guard (shared.lock);
        shared.stopping = true;
    }
    shared.wake.notify_all();
    // The thread uses the members of this object, so it must have ended before they are destroyed.
    // It is not joinable when no reading was ever requested.
    if (reader.joinable())
        reader.join();
}

juce::String FileHashtags::readText (const juce::File& file, juce::int64 mostBytes)
{
    return readRegularFile (file.getFullPathName(), mostBytes).text;
}

void FileHashtags::follow (const std::vector<juce::File>& listed)
{
    catchUp();
    // A step through the presets lists the same files again: each is known or asked for already.
    if (std::equal (listed.begin(), listed.end(), listedFiles.begin(), listedFiles.end(),
                    [] (const juce::File& a, const juce::File& b)
                    { return std::strcmp (a.getFullPathName().toRawUTF8(), b.getFullPathName().toRawUTF8()) == 0; }))
        return;
    listedFiles = listed;
    // Texts of files gone from the list are dropped now and then, not at every rescan.
    if (known.size() > 2 * listedFiles.size() + 256)
    {
        std::unordered_map<juce::String, Known> kept;
        for (const auto& file : listedFiles)
            if (auto found = known.find (file.getFullPathName()); found != known.end())
                kept.insert (std::move (*found));
        known = std::move (kept);
    }
    requestReading();
}

void FileHashtags::lookForChanges()
{
    catchUp();
    // The old text and stamp stay in place, so textOf goes on answering while the second look is
    // pending. Files not known yet need no mark, as requestReading asks for them anyway.
    for (const auto& file : listedFiles)
        if (auto found = known.find (file.getFullPathName()); found != known.end())
            found->second.lookAgain = true;
    requestReading();
}

juce::String FileHashtags::textOf (const juce::File& file) const
{
    if (auto found = known.find (file.getFullPathName()); found != known.end())
        return found->second.text;
    return {};
}

bool FileHashtags::allRead()
{
    catchUp();
    return std::all_of (listedFiles.begin(), listedFiles.end(),
                        [this] (const juce::File& file)
                        {
                            auto found = known.find (file.getFullPathName());
                            return found != known.end() && !found->second.lookAgain;
                        });
}

int FileHashtags::generation()
{
    catchUp();
    return textGeneration;
}

void FileHashtags::catchUp()
{
    std::vector<Result> arrived;
    {
        const std::scoped_lock guard (shared.lock);
        // The swap holds the lock just for a moment; the merging below runs without it.
        arrived.swap (shared.results);
    }
    for (auto& result : arrived)
    {
        auto [entry, isNew] = known.try_emplace (result.file.getFullPathName());
        auto& knownFile = entry->second;
        // A new file moves the generation even when its text is empty. An unchanged stamp brings
        // no text, so the known one must not be overwritten then.
        if (result.reread && (isNew || knownFile.text != result.text))
        {
            knownFile.text = std::move (result.text);
            ++textGeneration;
        }
        knownFile.stamp = result.stamp;
        knownFile.lookAgain = false;
    }
}

void FileHashtags::requestReading()
{
    std::vector<Job> jobs;
    for (const auto& file : listedFiles)
    {
        auto found = known.find (file.getFullPathName());
        if (found == known.end())
            jobs.push_back ({file, false, {}});
        else if (found->second.lookAgain)
            jobs.push_back ({file, true, found->second.stamp});
    }
    {
        const std::scoped_lock guard (shared.lock);
        // Whatever the last request still held is in this one, if it is still wanted.
        if (jobs.empty() && shared.nextJob >= shared.jobs.size())
            return;
        shared.jobs = std::move (jobs);
        shared.nextJob = 0;
    }
    // The thread starts with the first real request, so a list that never needs reading costs
    // none.
    if (!reader.joinable())
        reader = std::thread ([this] { readUntilStopped(); });
    shared.wake.notify_all();
}

void FileHashtags::readUntilStopped()
{
    pthread_setname_np (pthread_self(), "Velmo hashtags");
    std::unique_lock guard (shared.lock);
    for (;;)
    {
        shared.wake.wait (guard, [this] { return shared.stopping || shared.nextJob < shared.jobs.size(); });
        if (shared.stopping)
            return;
        // A copy, since requestReading may replace the whole job list as soon as the lock is
        // released.
        const auto job = shared.jobs[shared.nextJob++];
        guard.unlock();

        Result result{job.file, {}, true, {}};
        const auto path = job.file.getFullPathName();
        // The fresh stamp is stored in the result as part of the test, so it is reported whether
        // or not the file is read again.
        if (job.known && (result.stamp = stampAt (path)) == job.stamp)
        {
            result.reread = false;
        }
        else
        {
            auto read = readRegularFile (path, mostBytes);
            result.stamp = read.stamp;
            if (read.text.isNotEmpty())
                result.text = hashtagTextOf (read.text);
        }

        // Locked again for the result and for the wait at the top of the loop, which needs the
        // lock held.
        guard.lock();
        shared.results.push_back (std::move (result));
    }
}
