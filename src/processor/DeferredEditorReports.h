#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// What the processor tells the window while its asynchronous work runs on a rendering thread (an offline render
// does that work itself, between its blocks): the window may only be touched on the message thread, so such reports
// are kept here, in the order they were made, and the message thread tells them at its next update.
//
// Keeping a report allocates; it happens only offline, where the work around it compiles patterns anyway. A window
// that is not served for long (a message thread blocked through a whole render) loses the reports past the capacity:
// they only redraw.
class DeferredEditorReports
{
public:
    static constexpr int kCapacity = 4096;
    static constexpr int kNoKey = -1;

    // While one lives, reports made on the thread that made it are kept rather than told.
    class ScopedDeferral
    {
    public:
        explicit ScopedDeferral (DeferredEditorReports& reportsToDefer);
        ~ScopedDeferral();
        ScopedDeferral (const ScopedDeferral&) = delete;
        ScopedDeferral& operator= (const ScopedDeferral&) = delete;

    private:
        DeferredEditorReports& reports;
        std::thread::id previous;
    };

    // Any thread. Real time never defers: one relaxed load answers.
    bool defersOnThisThread() const noexcept
    {
        const auto deferring = deferringThread.load (std::memory_order_relaxed);
        return deferring != std::thread::id{} && deferring == std::this_thread::get_id();
    }

    // A report with a key replaces the one kept under the same key, if any (a later compiled pattern of a block
    // supersedes the earlier one): what a long render keeps stays bounded by what the window can show.
    void keep (std::function<void()> report, int key = kNoKey);

    // Message thread: tells every kept report, oldest first. Returns how many it told.
    int tell();

    bool hasReports() const noexcept { return keptCount.load (std::memory_order_acquire) > 0; }
    int getDroppedCount() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    std::atomic<std::thread::id> deferringThread{};
    juce::CriticalSection lock;
    struct Kept
    {
        int key = kNoKey;
        std::function<void()> report;
    };
    std::vector<Kept> kept;
    std::atomic<int> keptCount{0};
    std::atomic<int> dropped{0};
};
