/*
 * Checks a sequence of numbers that keeps its own copy, names its values as notes and reports
 * changes to listeners. Setting it only posts the notification, so a test has to run the posted
 * messages before a listener is called.
 */
#include "model/IntervalSequence.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

void deliverPendingMessages()
{
    velmo::test::runPostedMessages();
}

TEST (IntervalSequence, StartsEmptyAndHoldsACopyOfWhatWasSet)
{
    IntervalSequence sequence;
    EXPECT_TRUE (sequence.getMidiSequence().empty());
    std::vector<int> values{0, 7, 2};
    sequence.setMidiSequence (values);
    values[0] = 11;
    EXPECT_EQ (sequence.getMidiSequence(), (std::vector<int>{0, 7, 2}));
}

TEST (IntervalSequence, TellsListenersAsynchronouslyEvenWhenNothingChanged)
{
    IntervalSequence sequence;
    CountingListener listener;
    sequence.addChangeListener (&listener);

    sequence.setMidiSequence ({1, 2});
    EXPECT_EQ (listener.calls, 0); // not from inside the write
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 1);

    sequence.setMidiSequence ({1, 2});
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 2);

    // The listener is declared after the sequence and so destroyed first; it must be unregistered
    // before that.
    sequence.removeChangeListener (&listener);
}

TEST (IntervalSequence, NamesPitchClassesWithSharps)
{
    IntervalSequence sequence;
    sequence.setMidiSequence ({0, 1, 11, 12, 61, 70, -1, -13});
    // Values wrap by octave, so 70 % 12 = 10 gives A#, but negative ones become C instead of
    // wrapping down to B.
    const juce::StringArray expected{"C", "C#", "B", "C", "C#", "A#", "C", "C"};
    EXPECT_EQ (sequence.getNoteNames(), expected);
    deliverPendingMessages();
}
} // namespace
