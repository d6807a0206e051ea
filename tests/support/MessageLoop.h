#pragma once

#include <functional>

namespace velmo::test
{
// Waits of a test on the message thread. A busy machine runs messages and timers late, so a test never waits a fixed
// time for something to happen: it runs what was posted, waits for a condition, or counts a timer's ticks, each with a
// generous bound that only a fault reaches.

// Runs the message loop for a while, so posted calls, timers and repaints happen: at least the time given, and on
// until everything posted before the call has run, however busy the machine. A timer's next tick is not waited for:
// for that, pumpTimerTicks or pumpMessagesUntil.
void pumpMessages (int milliseconds = 20);

// Runs the message loop until everything posted before the call has run (the queue is first in, first out), and no
// longer: what a gesture posted has happened, however busy the machine. Timers that come due meanwhile run too.
void runPostedMessages();

// Runs the message loop until the condition holds or the deadline passes (generous: a loaded machine runs timers
// late). True when the condition held.
bool pumpMessagesUntil (const std::function<bool()>& condition, int deadlineMilliseconds = 20000);

// Runs the message loop until a timer of the period given, started now, has ticked `ticks` times: by then every timer
// already running at that period or a shorter one has ticked at least as often, however late a busy machine runs
// them. Counts ticks rather than time. False when they did not come within the (generous) deadline.
bool pumpTimerTicks (int periodMilliseconds, int ticks, int deadlineMilliseconds = 20000);
} // namespace velmo::test
