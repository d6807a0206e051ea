#pragma once

#include "header/VelmoFileBrowser.h"

#include <chrono>
#include <thread>

namespace velmo::test
{
// Waits until the browser has read the hashtags of every file it lists (they are read on a thread of their own), for
// a generous while at most; false when they are still not read then. Needs no message loop.
inline bool waitForHashtags (VelmoFileBrowser& browser, int deadlineMilliseconds = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMilliseconds);
    while (!browser.hashtagsAreRead())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace velmo::test
