#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// The hashtag texts of a file browser's files, each file read once, on a thread of its own, and kept while the file
// stays the same (its size, modification and change times and identity): no folder, however large or slow, holds up
// the window, and a step through the presets reads none of them. Texts join as they arrive: a file not read yet has
// none. The owner's thread (the message thread) calls everything here; the reading thread only reads files.
class FileHashtags
{
public:
    // What identifies one content of a file without reading it.
    struct Stamp
    {
        std::int64_t size = -1; // -1: the file could not be looked at
        std::int64_t modified = 0, changed = 0;
        std::uint64_t device = 0, inode = 0;
        bool operator== (const Stamp&) const = default;
    };

    // hashtagTextOf turns a file's text into its hashtag text; it runs on the reading thread. A file of more than
    // mostBytes, or that is no regular file, gives an empty text without being read.
    FileHashtags (std::function<juce::String (const juce::String& fileText)> hashtagTextOf, juce::int64 mostBytes);
    // Waits for the file being read, if any, and no longer.
    ~FileHashtags();

    // The files listed now: those not read yet are read. Files no longer listed are forgotten in time.
    void follow (const std::vector<juce::File>& listed);
    // Looks again at every listed file, on the reading thread, and reads those that changed since they were read.
    void lookForChanges();
    // Takes in the texts read since the last call.
    void catchUp();
    // The file's hashtag text as last taken in; empty until then.
    juce::String textOf (const juce::File& file) const;
    // True once every listed file has been read, and looked at again since lookForChanges.
    bool allRead();
    // Moves whenever a text arrives that differs from what was known.
    int generation();

    // The file's text as hashtagTextOf sees it, read here and now (empty for what is not read, as above).
    static juce::String readText (const juce::File& file, juce::int64 mostBytes);

private:
    struct Known
    {
        Stamp stamp;
        juce::String text;
        bool lookAgain = false;
    };
    struct Job
    {
        juce::File file;
        bool known = false; // then only read when its stamp moved from this one
        Stamp stamp;
    };
    struct Result
    {
        juce::File file;
        Stamp stamp;
        bool reread = false; // false: the stamp stood, the text is the one known
        juce::String text;
    };
    // What the two threads share, under its lock.
    struct Shared
    {
        std::mutex lock;
        std::condition_variable wake;
        std::vector<Job> jobs; // the latest request replaces the one before
        size_t nextJob = 0;
        std::vector<Result> results;
        bool stopping = false;
    };

    void requestReading();
    void readUntilStopped();

    const std::function<juce::String (const juce::String&)> hashtagTextOf;
    const juce::int64 mostBytes;
    std::vector<juce::File> listedFiles;
    std::unordered_map<juce::String, Known> known;
    int textGeneration = 0;
    Shared shared;
    std::thread reader;
};
