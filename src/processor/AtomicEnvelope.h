#pragma once

#include "playback/VoiceEnvelope.h"

#include <array>
#include <atomic>
#include <cstdint>

// An envelope written on one thread (the settings pane, the settings file) and read on others (note-ons on the
// audio thread). A reader always gets the four values of one single write, never a mix of two: a sequence
// number is odd while a write is under way, and a read that overlaps a write is thrown away.
//
// The writer never waits. `load` tries again until it gets a whole envelope; the audio thread uses `tryLoad`,
// which gives up after a few overlapping writes so that it never spins on a writer that was preempted mid-way.
// One writing thread at a time.
class AtomicEnvelope
{
public:
    using Envelope = VoiceEnvelope::Parameters;

    AtomicEnvelope() noexcept { store (Envelope{}); }

    AtomicEnvelope (const AtomicEnvelope&) = delete;
    AtomicEnvelope& operator= (const AtomicEnvelope&) = delete;

    AtomicEnvelope& operator= (const Envelope& envelope) noexcept
    {
        store (envelope);
        return *this;
    }

    void store (const Envelope& envelope) noexcept
    {
        const auto current = sequence.load (std::memory_order_relaxed);
        sequence.store (current + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        values[0].store (envelope.attack, std::memory_order_relaxed);
        values[1].store (envelope.decay, std::memory_order_relaxed);
        values[2].store (envelope.sustain, std::memory_order_relaxed);
        values[3].store (envelope.release, std::memory_order_relaxed);

        sequence.store (current + 2, std::memory_order_release);
    }

    // Gives a whole envelope when a read does not overlap a write within a few attempts; otherwise leaves the
    // destination untouched and returns false, so the caller keeps the last envelope it read.
    bool tryLoad (Envelope& destination) const noexcept
    {
        for (int attempt = 0; attempt < kReadAttempts; ++attempt)
            if (readOnce (destination))
                return true;

        return false;
    }

    Envelope load() const noexcept
    {
        Envelope envelope;
        while (!readOnce (envelope))
        {
        }
        return envelope;
    }

private:
    static constexpr int kReadAttempts = 16;

    bool readOnce (Envelope& destination) const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            return false;

        const Envelope read{values[0].load (std::memory_order_relaxed), values[1].load (std::memory_order_relaxed),
                            values[2].load (std::memory_order_relaxed), values[3].load (std::memory_order_relaxed)};

        std::atomic_thread_fence (std::memory_order_acquire);
        if (sequence.load (std::memory_order_relaxed) != before)
            return false;

        destination = read;
        return true;
    }

    std::atomic<std::uint32_t> sequence{0};
    std::array<std::atomic<float>, 4> values{};
};
