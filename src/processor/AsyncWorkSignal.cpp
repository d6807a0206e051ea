#include "processor/AsyncWorkSignal.h"

AsyncWorkSignal::~AsyncWorkSignal()
{
    stopTimer();
    cancelPendingUpdate();
}

void AsyncWorkSignal::stopPolling()
{
    stopTimer();
    if (isUpdatePending())
        triggerAsyncUpdate();
}

bool AsyncWorkSignal::markPending() noexcept
{
    bool expected = false;
    if (!asyncUpdatePending.compare_exchange_strong (expected, true, std::memory_order_acq_rel))
        return false;

    updateRequests.fetch_add (1, std::memory_order_relaxed);
    return true;
}

[[gnu::hot]] void AsyncWorkSignal::request (std::uint32_t bits) noexcept
{
    asyncWorkBits.fetch_or (bits, std::memory_order_acq_rel);
    markPending();
    // Also when an update was already pending: it may have been marked by another thread while nothing polls.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

std::uint32_t AsyncWorkSignal::takeWork() noexcept
{
    return asyncWorkBits.exchange (0, std::memory_order_acq_rel);
}

void AsyncWorkSignal::rearm() noexcept
{
    asyncUpdatePending.store (false, std::memory_order_release);
    // Work requested while the update ran found it pending and relied on this update to see it.
    if (asyncWorkBits.load (std::memory_order_acquire) != 0 && markPending() &&
        juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

bool AsyncWorkSignal::servicePendingWork()
{
    if ((!isUpdatePending() && !messageThreadWorkPending.load (std::memory_order_acquire)) || !onWorkDue)
        return false;

    onWorkDue();
    return true;
}
