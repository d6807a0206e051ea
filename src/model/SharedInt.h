#pragma once

#include <atomic>

// An int that one thread may write while another reads it: every access is whole, and a copy reads it once. Used
// where the audio thread moves a value of the model that a compile on the message thread reads outside the
// processor lock (the compile is then found stale and thrown away, but the reads themselves must not race).
class SharedInt
{
public:
    SharedInt (int initial = 0) noexcept : value (initial) {}
    SharedInt (const SharedInt& other) noexcept : value (other.get()) {}
    SharedInt& operator= (const SharedInt& other) noexcept { return *this = other.get(); }
    SharedInt& operator= (int newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    int get() const noexcept { return value.load (std::memory_order_relaxed); }
    operator int() const noexcept { return get(); }

private:
    std::atomic<int> value;
};
