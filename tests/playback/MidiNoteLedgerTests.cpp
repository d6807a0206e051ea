/*
 * Exercises a fixed-size table of sounding notes: add enters a record under a new serial,
 * releaseOldest and releaseNote take one out, and drain copies out what is left and empties the
 * table. The serial gives a note's age, and the tests use it to tell which of several equal notes
 * was chosen. They cover the choice on release, the overwriting of the oldest note when the table
 * is full, serials across clear and drain, allocation, and two threads working at once.
 */
#include "playback/MidiNoteLedger.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Record = MidiNoteLedger::Record;
using Route = MidiNoteLedger::OutputRoute;

// The ledger is 40 KB and the drain buffer as much again: keep them off the test's stack.
struct LedgerFixture : ::testing::Test
{
    std::unique_ptr<MidiNoteLedger> ledger = std::make_unique<MidiNoteLedger>();
    std::unique_ptr<MidiNoteLedger::DrainBuffer> drained = std::make_unique<MidiNoteLedger::DrainBuffer>();

    // Enters a note that must find a free place and returns its record, whose serial identifies it
    // later. An outputNote of -1 means that the note sounds as played. On a full ledger the check
    // on overwritten fails.
    Record add (int sourceNote, int sourceId, int outputNote = -1)
    {
        Record entered;
        Record overwritten;
        EXPECT_TRUE (ledger->add (sourceNote, outputNote < 0 ? sourceNote : outputNote, 1, sourceId, Route::midiOut,
                                  true, &entered, &overwritten));
        EXPECT_FALSE (overwritten.active) << "no note should be overwritten here";
        return entered;
    }

    // Notes run through 0 to 127 again and again, so a full ledger of 1024 holds each pitch eight
    // times. On a new ledger, entry i gets serial i + 1.
    void fill (int count)
    {
        for (int i = 0; i < count; ++i)
            add (i % 128, -1);
    }
};

using MidiNoteLedgerRelease = LedgerFixture;

// The case names call the sourceId a slot, while other tests use the word for a place in the
// ledger's storage. A release that names a source tries that source first, then records with -1,
// then any source. The oldest wins within the group that matched. A release with -1 goes by age
// alone.
TEST_F (MidiNoteLedgerRelease, PicksTheRecordBySlotThenUnsourcedThenOldest)
{
    struct Entry
    {
        int note;
        int sourceId;
    };
    struct Case
    {
        const char* name;
        std::vector<Entry> added; // in insertion order, so earlier means older
        int releaseNote;
        int releaseSourceId;
        int expectedIndex; // into added; -1 for no match
    };
    const Case cases[] = {
        {"same slot wins over an older other slot", {{60, 0}, {60, 1}}, 60, 1, 1},
        {"unsourced wins when the slot has no record", {{60, 2}, {60, -1}, {60, 0}}, 60, 1, 1},
        {"any slot, oldest first, when neither exists", {{60, 3}, {60, 2}}, 60, 1, 0},
        {"release without slot takes the oldest of the note", {{60, 2}, {60, 2}}, 60, -1, 0},
        {"release without slot ignores slot preference", {{60, 1}, {60, -1}}, 60, -1, 0},
        {"oldest within the same slot", {{60, 1}, {60, 0}, {60, 1}}, 60, 1, 0},
        {"other notes never match", {{61, 0}, {59, -1}}, 60, 0, -1},
        {"empty ledger", {}, 60, -1, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clearing keeps the cases apart but does not restart the serials, so the result is
        // compared with the serials returned by add and not with fixed numbers.
        ledger->clear();
        std::vector<Record> entered;
        for (const auto& e : c.added)
            entered.push_back (add (e.note, e.sourceId));

        Record released;
        // A value that no record has here, so a write by a failed release would show.
        released.serial = 12345;
        const bool found = ledger->releaseOldest (c.releaseNote, c.releaseSourceId, released);

        if (c.expectedIndex < 0)
        {
            EXPECT_FALSE (found);
            EXPECT_EQ (released.serial, 12345u) << "a failed release leaves the output alone";
            EXPECT_EQ (ledger->activeCount(), (int) c.added.size());
            continue;
        }

        ASSERT_TRUE (found);
        EXPECT_EQ (released.serial, entered[(size_t) c.expectedIndex].serial);
        EXPECT_EQ (released.sourceId, c.added[(size_t) c.expectedIndex].sourceId);
        EXPECT_EQ (ledger->activeCount(), (int) c.added.size() - 1);
    }
}

TEST_F (MidiNoteLedgerRelease, SuccessiveReleasesEndTheNoteOldestFirst)
{
    const auto first = add (60, -1, 62);
    const auto second = add (60, -1, 65);
    Record released;

    ASSERT_TRUE (ledger->releaseOldest (60, -1, released));
    EXPECT_EQ (released.serial, first.serial);
    ASSERT_TRUE (ledger->releaseOldest (60, -1, released));
    EXPECT_EQ (released.serial, second.serial);
    EXPECT_FALSE (ledger->releaseOldest (60, -1, released));
}

TEST_F (MidiNoteLedgerRelease, MatchesTheSourceNoteAndReturnsTheWholeRecord)
{
    // The transpose moved between note-on and note-off: the release still names 60.
    Record entered;
    Record overwritten;
    ASSERT_TRUE (ledger->add (60, 67, 17, 3, Route::globalMatrixRoute, false, &entered, &overwritten));

    Record released;
    // The search for 67 must miss without taking the record out, since the next release still has
    // to find it under 60.
    EXPECT_FALSE (ledger->releaseOldest (67, 3, released)) << "the output note is not a key";
    ASSERT_TRUE (ledger->releaseOldest (60, 3, released));
    EXPECT_EQ (released.serial, entered.serial);
    EXPECT_EQ (released.sourceNote, 60);
    EXPECT_EQ (released.outputNote, 67);
    EXPECT_EQ (released.channel, 17);
    EXPECT_EQ (released.sourceId, 3);
    EXPECT_EQ (released.route, Route::globalMatrixRoute);
    EXPECT_FALSE (released.publish);
}

TEST_F (MidiNoteLedgerRelease, ANoteIdEndsItsOwnNoteOrNothing)
{
    // Two hits of one pitch and slot; the older one was already ended by other means and came back as a new note.
    Record entered;
    Record overwritten;
    ASSERT_TRUE (ledger->add (60, 60, 1, 0, Route::midiOut, true, &entered, &overwritten, 7));
    // The copy is needed because the next add writes into entered again.
    const auto older = entered;
    ASSERT_TRUE (ledger->add (60, 60, 1, 0, Route::midiOut, true, &entered, &overwritten, 8));
    const auto newer = entered;
    EXPECT_EQ (newer.noteId, 8u);

    Record released;
    ASSERT_TRUE (ledger->releaseNote (60, 8, released)) << "the newer note, although the older one sounds";
    EXPECT_EQ (released.serial, newer.serial);
    EXPECT_FALSE (ledger->releaseNote (60, 8, released)) << "a note ends once";
    EXPECT_FALSE (ledger->releaseNote (61, 7, released)) << "the id belongs to another pitch";
    // The id tells the two hits apart where pitch and source cannot. Pitch and id must both match,
    // and there is no fallback to another note when they do not.
    EXPECT_FALSE (ledger->releaseNote (60, 0, released)) << "0 names no note";

    ASSERT_TRUE (ledger->releaseOldest (60, 0, released));
    EXPECT_EQ (released.serial, older.serial);
    EXPECT_FALSE (ledger->releaseNote (60, 7, released)) << "its note-off comes after it ended: nothing more ends";
    EXPECT_EQ (ledger->activeCount(), 0);
}

using MidiNoteLedgerOverflow = LedgerFixture;

// A note that loses its place can no longer be found by a release, so add has to hand back its
// output note, channel and route. Otherwise nothing would be left to build its note-off from.
TEST_F (MidiNoteLedgerOverflow, TheNoteOverwrittenWhenFullIsHandedBackForItsNoteOff)
{
    fill (MidiNoteLedger::kCapacity);
    ASSERT_EQ (ledger->activeCount(), MidiNoteLedger::kCapacity);

    Record entered;
    Record overwritten;
    ASSERT_TRUE (ledger->add (100, 103, 5, 2, Route::standaloneSound, true, &entered, &overwritten));
    EXPECT_EQ (entered.serial, 1025u);

    ASSERT_TRUE (overwritten.active) << "the caller must learn which note lost its place";
    EXPECT_EQ (overwritten.serial, 1u);
    EXPECT_EQ (overwritten.sourceNote, 0);
    EXPECT_EQ (overwritten.outputNote, 0);
    EXPECT_EQ (overwritten.channel, 1);
    EXPECT_EQ (overwritten.route, Route::midiOut);

    // The count stays at 1024: one record went and one came, in the same place.
    const auto count = ledger->drain (*drained);
    ASSERT_EQ (count, MidiNoteLedger::kCapacity);
    const auto begin = drained->begin();
    EXPECT_TRUE (std::none_of (begin, begin + count, [] (const Record& r) { return r.serial == 1; }));
    EXPECT_EQ ((*drained)[0].serial, 1025u) << "the newest note took the oldest note's slot";
}

// Age is decided by serial and not by place. After the refill, slot 0 holds serial 1025, so always
// overwriting slot 0 would cut off the newest note and leave serial 2 sounding.
TEST_F (MidiNoteLedgerOverflow, OverwritesTheOldestNoteWhereverItsSlotIs)
{
    fill (MidiNoteLedger::kCapacity); // serials 1..1024 in slots 0..1023
    Record released;
    ASSERT_TRUE (ledger->releaseOldest (0, -1, released)); // frees slot 0 (serial 1)

    Record overwritten;
    ASSERT_TRUE (ledger->add (10, 10, 1, -1, Route::midiOut, false, nullptr, &overwritten));
    EXPECT_FALSE (overwritten.active) << "a free slot is used before anything is overwritten";

    ASSERT_TRUE (ledger->add (11, 11, 1, -1, Route::midiOut, false, nullptr, &overwritten));
    ASSERT_TRUE (overwritten.active);
    EXPECT_EQ (overwritten.serial, 2u) << "slot 0 now holds the newest note, so slot 1 is the oldest";
}

// Both outputs may be null. The oldest note still gives way, but the caller does not learn which
// one it was.
TEST_F (MidiNoteLedgerOverflow, AddWithoutOutputsStillEntersTheNote)
{
    fill (MidiNoteLedger::kCapacity);
    EXPECT_TRUE (ledger->add (1, 1, 1, -1, Route::none, false, nullptr, nullptr));
    EXPECT_EQ (ledger->activeCount(), MidiNoteLedger::kCapacity);
}

using MidiNoteLedgerSerials = LedgerFixture;

// If counting restarted, a new note could carry the serial of an earlier one or look older than it
// is.
TEST_F (MidiNoteLedgerSerials, StartAtOneAndKeepCountingAcrossClearAndDrain)
{
    EXPECT_EQ (add (60, -1).serial, 1u);
    EXPECT_EQ (add (60, -1).serial, 2u);

    ledger->clear();
    EXPECT_EQ (ledger->activeCount(), 0);
    Record released;
    EXPECT_FALSE (ledger->releaseOldest (60, -1, released)) << "cleared notes are not returned";
    EXPECT_EQ (add (61, -1).serial, 3u);

    EXPECT_EQ (ledger->drain (*drained), 1);
    EXPECT_EQ (add (62, -1).serial, 4u);
}

using MidiNoteLedgerDrain = LedgerFixture;

TEST_F (MidiNoteLedgerDrain, ReturnsEveryActiveRecordInSlotOrderAndEmptiesTheLedger)
{
    EXPECT_EQ (ledger->drain (*drained), 0) << "empty ledger";

    add (60, -1); // slot 0, serial 1
    add (61, -1); // slot 1, serial 2
    add (62, -1); // slot 2, serial 3
    Record released;
    // Freeing slot 0 makes storage order differ from age. The next note goes into the gap, so the
    // drain yields serials 4, 2, 3 and not 2, 3, 4.
    ledger->releaseOldest (60, -1, released);
    add (63, 4, 70); // slot 0 again, serial 4

    ASSERT_EQ (ledger->drain (*drained), 3);
    EXPECT_EQ ((*drained)[0].serial, 4u);
    EXPECT_EQ ((*drained)[0].outputNote, 70);
    EXPECT_EQ ((*drained)[0].sourceId, 4);
    // The copy still says active although the ledger is empty by then.
    EXPECT_TRUE ((*drained)[0].active) << "records are copied as they sounded";
    EXPECT_EQ ((*drained)[1].serial, 2u);
    EXPECT_EQ ((*drained)[2].serial, 3u);

    EXPECT_EQ (ledger->activeCount(), 0);
    EXPECT_EQ (ledger->drain (*drained), 0) << "a second drain finds nothing";
}

TEST_F (LedgerFixture, AudioThreadOperationsNeverAllocate)
{
    Record entered;
    Record overwritten;
    Record released;
    const auto allocations = velmo::test::countAllocations (
        [&]
        {
            // The ten extra adds go past the capacity, so the overwriting path is measured as
            // well. Because 4 divides 128, note n always has source n % 4, and the releases below
            // find matching records.
            for (int i = 0; i < MidiNoteLedger::kCapacity + 10; ++i)
                ledger->add (i % 128, i % 128, 1, i % 4, Route::midiOut, true, &entered, &overwritten);
            for (int i = 0; i < 64; ++i)
                ledger->releaseOldest (i, i % 4, released);
            ledger->activeCount();
            ledger->drain (*drained);
            ledger->clear();
        });
    EXPECT_EQ (allocations, 0);
}

TEST_F (LedgerFixture, ConcurrentAddsAndReleasesLoseAndDuplicateNothing)
{
    // Two threads (as the scheduler and the message thread) enter and end notes at once;
    // each owns its own notes, so every release must find exactly its own record.
    constexpr int kRounds = 20000;
    // Each thread appends to its own vector, so no lock is needed, and they are read only after
    // both joins. Failures go through an atomic counter and are checked at the end.
    std::vector<std::uint64_t> seen[2];
    std::atomic<int> failures{0};

    auto work = [&] (int thread)
    {
        const int firstNote = thread * 64;
        for (int i = 0; i < kRounds; ++i)
        {
            // Thread 0 uses notes 0 to 63 and thread 1 uses 64 to 127, so neither can release the
            // other's note. For example, round 70 on thread 1 plays 64 + 6 = 70.
            const int note = firstNote + i % 64;
            Record entered;
            Record overwritten;
            // At most two notes sound at once, one per thread, so an overwritten record here would
            // mean that the ledger lost track of its free places.
            if (!ledger->add (note, note, 1, thread, Route::midiOut, false, &entered, &overwritten) ||
                overwritten.active)
                failures.fetch_add (1);

            Record released;
            if (!ledger->releaseOldest (note, thread, released) || released.serial != entered.serial ||
                released.sourceNote != note)
                failures.fetch_add (1);
            seen[thread].push_back (released.serial);
        }
    };

    std::thread a (work, 0);
    std::thread b (work, 1);
    a.join();
    b.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (ledger->activeCount(), 0);

    std::vector<std::uint64_t> all (seen[0]);
    all.insert (all.end(), seen[1].begin(), seen[1].end());
    // Sorting puts equal serials side by side, where adjacent_find sees them. With 40000 different
    // serials, counted from 1, a highest one of 40000 leaves no room for a gap.
    std::sort (all.begin(), all.end());
    EXPECT_EQ (std::adjacent_find (all.begin(), all.end()), all.end()) << "serials are unique";
    EXPECT_EQ (all.size(), (size_t) 2 * kRounds);
    EXPECT_EQ (all.back(), (std::uint64_t) 2 * kRounds) << "no serial was skipped";
}
} // namespace
