/*
 * Checks that an envelope of four floats passed between threads is read whole. One test stays on a
 * single thread and compares the defaults, then a stored value, field by field. The other sets a
 * writer thread against the test thread: equal fields go in, so a read with unequal fields betrays
 * a mix of two stores.
 */
#include "processor/AtomicEnvelope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Envelope = AtomicEnvelope::Envelope;

Envelope uniform (float value)
{
    return {value, value, value, value};
}

bool isWhole (const Envelope& envelope)
{
    return envelope.attack == envelope.decay && envelope.decay == envelope.sustain &&
           envelope.sustain == envelope.release;
}

TEST (AtomicEnvelope, HoldsTheDefaultsUntilWrittenAndThenTheLastWrite)
{
    AtomicEnvelope envelope;
    const auto initial = envelope.load();
    EXPECT_FLOAT_EQ (initial.attack, 0.005f);
    EXPECT_FLOAT_EQ (initial.decay, 0.1f);
    EXPECT_FLOAT_EQ (initial.sustain, 1.0f);
    EXPECT_FLOAT_EQ (initial.release, 0.25f);

    envelope = Envelope{1.0f, 2.0f, 0.5f, 4.0f};
    Envelope read;
    ASSERT_TRUE (envelope.tryLoad (read));
    EXPECT_EQ (read.attack, 1.0f);
    EXPECT_EQ (read.decay, 2.0f);
    EXPECT_EQ (read.sustain, 0.5f);
    EXPECT_EQ (read.release, 4.0f);
}

// The writer keeps storing envelopes whose four values are equal; a reader that ever saw two different values
// would have mixed two writes.
TEST (AtomicEnvelope, AReaderNeverSeesHalfOfOneWriteAndHalfOfAnother)
{
    AtomicEnvelope envelope;
    envelope = uniform (0.0f);
    std::atomic<bool> done{false};

    std::thread writer (
        [&]
        {
            // Whole numbers up to 200000 are exact in a float, so the last store can be compared
            // with EXPECT_EQ.
            for (int i = 1; i <= 200000; ++i)
                envelope = uniform ((float) i);
            done = true;
        });

    int torn = 0, changedOnRefusal = 0, reads = 0;
    // The count keeps the loop going to 1000 reads even if the writer finishes first.
    while (!done.load() || reads < 1000)
    {
        if (!isWhole (envelope.load()))
            ++torn;

        // The writer stores nothing below 0, so -1 can only be the caller's own value.
        auto kept = uniform (-1.0f);
        if (envelope.tryLoad (kept))
            torn += isWhole (kept) ? 0 : 1;
        else if (kept.attack != -1.0f || !isWhole (kept))
            ++changedOnRefusal; // a refusal must leave the caller's copy alone

        ++reads;
    }
    writer.join();

    EXPECT_EQ (torn, 0);
    EXPECT_EQ (changedOnRefusal, 0);
    EXPECT_EQ (envelope.load().attack, 200000.0f);
}
} // namespace
