#pragma once

#include <juce_core/juce_core.h>

namespace velmo::test
{
// The bytes this thread has read so far from files, pipes and sockets, as the kernel counts them for it alone
// ("rchar" of /proc/thread-self/io): what a thread read in a gesture is the difference, whatever other threads read
// meanwhile. -1 when the kernel does not count.
inline juce::int64 bytesReadByThisThread()
{
    juce::FileInputStream io (juce::File ("/proc/thread-self/io"));
    if (!io.openedOk())
        return -1;
    for (auto line = io.readNextLine(); line.isNotEmpty() || !io.isExhausted(); line = io.readNextLine())
        if (line.startsWith ("rchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return -1;
}
} // namespace velmo::test
