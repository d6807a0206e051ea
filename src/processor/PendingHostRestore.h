#pragma once

#include "model/DeviceState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// A host's state restore, read from its bytes before anything live is touched: a whole preset, or one pattern for the
// first block. `order` numbers the restores in the order the host gave them (from 1): the state the plug-in ends on
// is always that of the last one, whichever thread and path each took.
struct HostRestore
{
    std::shared_ptr<const DeviceState> preset;
    juce::ValueTree pattern;
    std::uint64_t order = 0;
};

// The restore a host asked for while the message thread was inside one of its messages: it waits for that message to
// end. A newer restore replaces one not yet made, and an older one never replaces a newer: the host's last word is what
// it restores.
class PendingHostRestore
{
public:
    void put (HostRestore restore)
    {
        const std::lock_guard lock (mutex);
        if (waiting.has_value() && waiting->order > restore.order)
            return;
        waiting = std::move (restore);
        anyWaiting.store (true, std::memory_order_release);
    }

    std::optional<HostRestore> take()
    {
        if (!anyWaiting.load (std::memory_order_acquire))
            return std::nullopt;
        const std::lock_guard lock (mutex);
        anyWaiting.store (false, std::memory_order_release);
        return std::exchange (waiting, std::nullopt);
    }

private:
    std::mutex mutex;
    std::optional<HostRestore> waiting;
    std::atomic<bool> anyWaiting{false};
};
