#pragma once

#include "model/IntervalEntry.h"

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

// A bank's list of step rows, shared between copies until one of them is written: a block holds up to 24 such lists of
// a few hundred kilobytes each, and the whole model is copied for every save a host asks for, so a copy must cost only
// what changed since the last one. Reading never copies; the first write of a list another copy still holds gives
// this one its own rows (a few hundred microseconds), later writes go in place. Element access reads only: a write
// names write() (or a mutator below), so that no read, on a list held const or not, ever copies the rows.
//
// Threads: a copy may be read on any thread while its owner writes its own (the write gives it rows of its own first),
// but one list object is read or written by one thread at a time, as a std::vector is. A reference or pointer taken
// into the rows is good until the next write through the list or its copy: take it, use it, drop it.
class IntervalEntryList
{
public:
    using Rows = std::vector<IntervalEntry>;
    using value_type = IntervalEntry;
    using size_type = Rows::size_type;
    using iterator = Rows::iterator;
    using const_iterator = Rows::const_iterator;

    IntervalEntryList() = default;
    IntervalEntryList (const Rows& rows) : shared (rows.empty() ? nullptr : std::make_shared<Rows> (rows)) {}
    IntervalEntryList (Rows&& rows) : shared (rows.empty() ? nullptr : std::make_shared<Rows> (std::move (rows))) {}
    IntervalEntryList (std::initializer_list<IntervalEntry> rows) : IntervalEntryList (Rows (rows)) {}
    explicit IntervalEntryList (size_type count, const IntervalEntry& row = {}) : IntervalEntryList (Rows (count, row))
    {
    }

    IntervalEntryList& operator= (const Rows& rows)
    {
        // Assigned rows of the same length land in this list's own storage when it has some.
        if (isOwnedHere())
            *shared = rows;
        else
            shared = rows.empty() ? nullptr : std::make_shared<Rows> (rows);
        return *this;
    }
    IntervalEntryList& operator= (std::initializer_list<IntervalEntry> rows) { return *this = Rows (rows); }
    IntervalEntryList& operator= (Rows&& rows)
    {
        if (isOwnedHere())
            *shared = std::move (rows);
        else
            shared = rows.empty() ? nullptr : std::make_shared<Rows> (std::move (rows));
        return *this;
    }

    //==================================================================================================================
    // Reading: never copies.

    const Rows& read() const noexcept { return shared != nullptr ? *shared : noRows(); }
    operator const Rows&() const noexcept { return read(); }

    size_type size() const noexcept { return read().size(); }
    bool empty() const noexcept { return read().empty(); }
    const IntervalEntry& operator[] (size_type index) const noexcept { return read()[index]; }
    const IntervalEntry& front() const noexcept { return read().front(); }
    const IntervalEntry& back() const noexcept { return read().back(); }
    const_iterator begin() const noexcept { return read().begin(); }
    const_iterator end() const noexcept { return read().end(); }
    const_iterator cbegin() const noexcept { return read().begin(); }
    const_iterator cend() const noexcept { return read().end(); }
    const IntervalEntry* data() const noexcept { return read().data(); }

    //==================================================================================================================
    // Writing: the rows become this list's own first.

    Rows& write()
    {
        if (shared == nullptr)
            shared = std::make_shared<Rows>();
        else if (!isOwnedHere())
            shared = std::make_shared<Rows> (*shared);
        return *shared;
    }

    void resize (size_type count) { write().resize (count); }
    void resize (size_type count, const IntervalEntry& row) { write().resize (count, row); }
    void reserve (size_type count) { write().reserve (count); }
    void push_back (const IntervalEntry& row) { write().push_back (row); }
    template <typename... Args>
    IntervalEntry& emplace_back (Args&&... args)
    {
        return write().emplace_back (std::forward<Args> (args)...);
    }
    void pop_back() { write().pop_back(); }
    void clear()
    {
        if (isOwnedHere())
            shared->clear();
        else
            shared = nullptr;
    }
    void assign (size_type count, const IntervalEntry& row) { write().assign (count, row); }
    template <typename Iterator>
    void assign (Iterator first, Iterator last)
    {
        write().assign (first, last);
    }
    iterator insert (const_iterator position, const IntervalEntry& row)
    {
        const auto offset = position - read().begin();
        auto& rows = write();
        return rows.insert (rows.begin() + offset, row);
    }
    iterator erase (const_iterator position)
    {
        const auto offset = position - read().begin();
        auto& rows = write();
        return rows.erase (rows.begin() + offset);
    }
    iterator erase (const_iterator first, const_iterator last)
    {
        const auto from = first - read().begin();
        const auto to = last - read().begin();
        auto& rows = write();
        return rows.erase (rows.begin() + from, rows.begin() + to);
    }

    // Whether both hold the very same rows (a copy not written since): a cheap test that the rows did not change.
    bool sharesRowsWith (const IntervalEntryList& other) const noexcept { return shared == other.shared; }

    bool operator== (const IntervalEntryList& other) const { return shared == other.shared || read() == other.read(); }
    bool operator== (const Rows& rows) const { return read() == rows; }

private:
    static const Rows& noRows() noexcept
    {
        static const Rows none;
        return none;
    }

    // No other copy holds the rows. A copy that let go of them on another thread finished reading them before.
    bool isOwnedHere() const noexcept
    {
        if (shared == nullptr || shared.use_count() != 1)
            return false;
        std::atomic_thread_fence (std::memory_order_acquire);
        return true;
    }

    std::shared_ptr<Rows> shared;
};
