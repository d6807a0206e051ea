#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>

namespace velmo::test
{
// What is opened in one folder from now on, as the kernel reports it, by whatever thread: the folder itself (each
// listing opens it) and the files and folders directly in it (a read opens the file). Nothing in the program is asked.
// The kernel counts an open the same as the one just before it, not yet taken, as one: take between two gestures that
// may open one file each.
//     FolderOpens opens (presets);
//     ... a step ...
//     auto seen = opens.take();   // {"" : 1, "B.vlmp" : 1}: one listing, one file read
class FolderOpens
{
public:
    explicit FolderOpens (const juce::File& folder)
        : handle (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)),
          watch (handle < 0 ? -1 : ::inotify_add_watch (handle, folder.getFullPathName().toRawUTF8(), IN_OPEN))
    {
    }

    ~FolderOpens()
    {
        if (handle >= 0)
            ::close (handle);
    }

    bool watching() const { return watch >= 0; }

    // The opens since the last call, by name ("" for the folder itself). The kernel notes an open before the call
    // that made it returns.
    std::map<juce::String, int> take()
    {
        alignas (inotify_event) char buffer[16384];
        for (;;)
        {
            const auto bytes = ::read (handle, buffer, sizeof (buffer));
            if (bytes <= 0)
                break;
            for (ssize_t at = 0; at < bytes;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                if ((event->mask & IN_OPEN) != 0)
                    ++opened[event->len > 0 ? juce::String::fromUTF8 (event->name) : juce::String()];
                at += (ssize_t) sizeof (inotify_event) + event->len;
            }
        }
        return std::exchange (opened, {});
    }

    FolderOpens (const FolderOpens&) = delete;
    FolderOpens& operator= (const FolderOpens&) = delete;

private:
    int handle = -1;
    int watch = -1;
    std::map<juce::String, int> opened;
};
} // namespace velmo::test
