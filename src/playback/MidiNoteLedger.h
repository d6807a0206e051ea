#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// Pairs every note-off an engine produces with the note-on it ends. A release names the
// note the engine asked for (the source note) and gets back the whole record, so the
// note-off reaches the note that was actually sent even if the transpose or the routing
// changed in between.
//
// Shared by the audio thread and the message thread: a one-byte spin lock makes each
// operation atomic. Records are copied out under the lock; the caller dispatches them
// after it is released. No operation allocates.
//
// The table is allocated with the ledger. An engine that rests for a long time out of
// every audio block (a deleted block kept for its undo) hands it back once nothing
// sounds, and takes one again before it plays; without a table nothing can be entered.
class MidiNoteLedger
{
public:
    static constexpr int kCapacity = 1024;

    // Where a released note's note-off must go.
    enum class OutputRoute : std::uint8_t
    {
        none = 0,             // no sound output; only the unpublish
        midiOut = 1,          // note-off for outputNote on channel, next audio block
        standaloneSound = 2,  // sample player and sine synthesiser
        globalMatrixRoute = 3 // the engine's Global Matrix route callback
    };

    struct Record
    {
        std::uint64_t serial = 0; // insertion number; smaller is older
        int sourceNote = -1;      // the note the engine asked for: the key of every release
        int outputNote = -1;      // the note actually sent
        int channel = 0;          // MIDI out code: 1..16 a channel, 17 Global Matrix route, 18 no output
        int sourceId = -1;        // chord slot (0 main note, k the k-th stack note), -1 none
        OutputRoute route = OutputRoute::none;
        bool publish = false; // published to listening patterns; unpublish at its end
        bool active = false;
        std::uint32_t noteId = 0; // the id its scheduler gave this one note and its own note-off; 0 none
    };

    using DrainBuffer = std::array<Record, kCapacity>;
    using Table = std::array<Record, kCapacity>;

    explicit MidiNoteLedger (bool allocateTable = true)
    {
        if (allocateTable)
            records = std::make_unique<Table>();
    }

    // Enters a new active record and copies it to *entered when given. The first free
    // slot is used; with all slots sounding the oldest record is overwritten, and a copy
    // of it goes to *overwritten so that the caller can still end that note (its
    // `active` flag tells whether anything was overwritten). Returns false only when no
    // slot could be chosen, which a full table never causes.
    bool add (int sourceNote, int outputNote, int channel, int sourceId, OutputRoute route, bool publish,
              Record* entered, Record* overwritten, std::uint32_t noteId = 0);

    // Takes the oldest active record of the note, preferring the same slot, then a record
    // without slot, then any slot. With sourceId -1 simply the oldest record of the note.
    bool releaseOldest (int sourceNote, int sourceId, Record& out);

    // Takes the record entered with this note id (not 0), and no other: a note that already ended (cut, or ended by
    // the next step) stays ended, and a later note of the same pitch keeps sounding.
    bool releaseNote (int sourceNote, std::uint32_t noteId, Record& out);

    // Copies every active record, in slot order, to the front of out and ends them all.
    int drain (DrainBuffer& out);

    // Ends every record without returning it.
    void clear();

    int activeCount() const;
    // Whether a note may still sound (at times one that ended does), read without the spin: for a caller that holds off
    // every other user of the ledger, and that must not write the ledger's page only to ask.
    bool mayHoldNotes() const { return usedSlots > 0; }

    // Taking a table later (message thread, while no audio block can use the ledger): adoptTable takes `spare` only
    // when the ledger has none.
    bool hasTable() const { return records != nullptr; }
    void adoptTable (std::unique_ptr<Table>& spare);

private:
    class ScopedSpin
    {
    public:
        explicit ScopedSpin (std::atomic<std::uint8_t>& flagToHold) : flag (flagToHold)
        {
            while (flag.exchange (1, std::memory_order_acquire) != 0)
            {
            }
        }
        ~ScopedSpin() { flag.store (0, std::memory_order_release); }
        ScopedSpin (const ScopedSpin&) = delete;
        ScopedSpin& operator= (const ScopedSpin&) = delete;

    private:
        std::atomic<std::uint8_t>& flag;
    };

    // Lookups, called with the lock held; each returns a slot index or -1.
    int findFreeSlot() const;
    int findOldestSlot() const;
    int findReleaseSlot (int sourceNote, int sourceId) const;
    int findNoteSlot (int sourceNote, std::uint32_t noteId) const;
    void release (int slot, Record& out);
    std::uint64_t takeNextSerial();

    // The counters come ahead of the table, so that a lookup over the first few slots stays on one page.
    mutable std::atomic<std::uint8_t> spinFlag{0};
    // One past the highest slot that may be active: every slot from here on is free, so the lookups, which run for
    // every note on the audio thread, stop here instead of walking the whole table.
    int usedSlots = 0;
    std::uint64_t nextSerial = 1;
    std::unique_ptr<Table> records;
};
