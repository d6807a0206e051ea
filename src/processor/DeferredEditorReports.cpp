/*
 * Reports queue up under a lock while a thread is deferring, and tell() later runs them as one
 * batch outside it.
 */
#include "processor/DeferredEditorReports.h"

#include <utility>

DeferredEditorReports::ScopedDeferral::ScopedDeferral (DeferredEditorReports& reportsToDefer)
    : reports (reportsToDefer), previous (reportsToDefer.deferringThread.exchange (std::this_thread::get_id()))
{
}

DeferredEditorReports::ScopedDeferral::~ScopedDeferral()
{
    // Puts back the thread id found at construction, so an inner deferral hands back to the outer
    // one; nested deferrals must end in reverse order.
    reports.deferringThread.store (previous);
}

void DeferredEditorReports::keep (std::function<void()> report, int key)
{
    const juce::ScopedLock hold (lock);
    // The newer report goes to the back instead of taking the old place, and the freed slot lets
    // it fit even when 4096 were kept.
    if (key != kNoKey)
        std::erase_if (kept, [key] (const Kept& earlier) { return earlier.key == key; });
    if ((int) kept.size() >= kCapacity)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    kept.push_back ({key, std::move (report)});
    keptCount.store ((int) kept.size(), std::memory_order_release);
}

int DeferredEditorReports::tell()
{
    std::vector<Kept> reports;
    {
        const juce::ScopedLock hold (lock);
        reports.swap (kept);
        keptCount.store (0, std::memory_order_release);
    }
    // Told without the lock: a report may make the rendering thread's work wait for nothing of this.
    for (auto& each : reports)
        each.report();
    return (int) reports.size();
}
