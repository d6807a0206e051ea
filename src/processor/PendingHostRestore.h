#pragma once

#include "model/DeviceState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A host's state restore, read from its bytes before anything live is touched: a whole preset, or one pattern for the
// first block. `order` numbers the restores in the order the host gave them (from 1): the state the plug-in ends on
// is always that of the last one, whichever thread and path each took.
struct HostRestore
{
    std::shared_ptr<const DeviceState> preset;
    juce::ValueTree pattern;
    std::uint64_t order = 0;
};

// The restores a host asked for while the message thread was inside one of its messages: they wait for that message
// to end, and are then made in the order the host gave them, so that a pattern restored after a preset lands in that
// preset. A whole preset replaces everything given before it; anything given before a preset that already waits is
// dropped: the host's last word is what it restores.
class PendingHostRestore
{
public:
    void put (HostRestore restore)
    {
        const std::lock_guard lock (mutex);
        const bool supersededByANewerPreset = std::any_of (
            waiting.begin(), waiting.end(),
            [&restore] (const HostRestore& other) { return other.preset != nullptr && other.order > restore.order; });
        if (supersededByANewerPreset)
            return;
        if (restore.preset != nullptr)
            std::erase_if (waiting, [&restore] (const HostRestore& other) { return other.order < restore.order; });
        const auto later = std::find_if (waiting.begin(), waiting.end(),
                                         [&restore] (const HostRestore& other) { return other.order > restore.order; });
        waiting.insert (later, std::move (restore));
        anyWaitingFlag.store (true, std::memory_order_release);
    }

    bool anyWaiting() const { return anyWaitingFlag.load (std::memory_order_acquire); }

    // Every restore waiting, oldest first.
    std::vector<HostRestore> take()
    {
        if (!anyWaiting())
            return {};
        const std::lock_guard lock (mutex);
        anyWaitingFlag.store (false, std::memory_order_release);
        return std::exchange (waiting, {});
    }

private:
    std::mutex mutex;
    std::vector<HostRestore> waiting;
    std::atomic<bool> anyWaitingFlag{false};
};
