#pragma once

#include "playback/RecursiveLock.h"

#include <atomic>
#include <cstdint>

// Holds back the patterns one model edit starts until the edit ends, so that they start in the same audio block.
//
// An edit lets go of the processor lock while it compiles, and the audio thread renders meanwhile: without the gate,
// the four notes of a chord routed by one update would start their patterns in as many different blocks. An engine
// started inside an edit carries the edit's stamp, and the audio thread renders nothing of it while that edit is open.
class EditStartGate
{
public:
    // The thread making the edit, model lock held: the outermost edit opens the gate, nested ones only count.
    void open() noexcept
    {
        if (depth++ > 0)
            return;
        if (++lastId == 0)
            ++lastId;
        editThread.store (RecursiveLock::currentThreadTag(), std::memory_order_relaxed);
        openId.store (lastId, std::memory_order_release);
    }

    void close() noexcept
    {
        if (depth == 0 || --depth > 0)
            return;
        openId.store (0, std::memory_order_release);
        editThread.store (nullptr, std::memory_order_relaxed);
    }

    // The stamp for a start made now: the open edit's, when this thread makes it; 0 (never held) otherwise, so that
    // what the audio thread starts itself is never held back.
    std::uint32_t stampForStart() const noexcept
    {
        const auto id = openId.load (std::memory_order_acquire);
        return id != 0 && editThread.load (std::memory_order_relaxed) == RecursiveLock::currentThreadTag() ? id : 0;
    }

    // Audio thread: whether a start with this stamp waits for its edit to end.
    bool holds (std::uint32_t stamp) const noexcept
    {
        return stamp != 0 && openId.load (std::memory_order_acquire) == stamp;
    }

private:
    std::atomic<std::uint32_t> openId{0};
    std::atomic<const void*> editThread{nullptr};
    std::uint32_t lastId = 0; // written by the edit's thread only
    int depth = 0;
};
