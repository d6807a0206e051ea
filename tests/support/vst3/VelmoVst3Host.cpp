#include "support/vst3/VelmoVst3Host.h"

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include <unistd.h>

namespace velmo::test
{
juce::File velmoVst3Bundle()
{
    // The binary sits in Velmo.vst3/Contents/<architecture>/.
    return juce::File (VELMO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadVelmoVst3 (double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, velmoVst3Bundle().getFullPathName());
    if (descriptions.isEmpty())
    {
        error = "no plug-in found in " + velmoVst3Bundle().getFullPathName();
        return {};
    }
    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
}

namespace
{
// Nanoseconds each other thread of this process has run and waited to run (schedstat). The plug-in's message thread
// is among them: its name ("JUCE Plugin Message Thread") is too long for the system to keep, so it is not found by
// name.
std::map<juce::String, std::uint64_t> runnableNanosecondsOfOtherThreads()
{
    std::map<juce::String, std::uint64_t> runnable;
    const auto self = juce::String ((int) ::gettid());
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getFileName() == self)
            continue;
        std::ifstream schedstat (task.getChildFile ("schedstat").getFullPathName().toStdString());
        std::uint64_t ran = 0, waited = 0;
        if (schedstat >> ran >> waited)
            runnable[task.getFileName()] = ran + waited;
    }
    return runnable;
}
} // namespace

void waitForPluginMessageThread (int milliseconds, int giveUpAfterSeconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));

    // On a busy machine the time given may not be enough for what the plug-in's message thread has to do (a compile
    // waits its turn for a core). An idle loop or timer thread wakes for a few microseconds at a time; a thread with
    // work is running or waiting to run the whole time. So wait on until no other thread has been runnable for half
    // of a window.
    constexpr auto window = std::chrono::milliseconds (40);
    constexpr auto halfWindowNs = (std::uint64_t) std::chrono::nanoseconds (window).count() / 2;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (giveUpAfterSeconds);
    while (std::chrono::steady_clock::now() < giveUp)
    {
        const auto before = runnableNanosecondsOfOtherThreads();
        std::this_thread::sleep_for (window);
        bool anyBusy = false;
        for (const auto& [thread, nanoseconds] : runnableNanosecondsOfOtherThreads())
        {
            // A thread started inside the window (a compile's) counts all it has run.
            const auto earlier = before.find (thread);
            const auto sinceBefore = earlier != before.end() ? nanoseconds - earlier->second : nanoseconds;
            anyBusy = anyBusy || sinceBefore >= halfWindowNs;
        }
        if (!anyBusy)
            return;
    }
}
} // namespace velmo::test
