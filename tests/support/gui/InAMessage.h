#pragma once

#include "processor/MessageThreadGate.h"

#include <utility>

namespace velmo::test
{
// Makes a test's gesture as the window takes one: inside one of the message thread's messages, which the run loop
// holds around every input event, timer and asynchronous update it dispatches. Returns what the gesture returns.
//     inAMessage ([&] { editor.focusBlock (2, true); });
//     ASSERT_TRUE (inAMessage ([&] { return editor.keyPressed (characterKey ('z'), &editor); }));
// A test body on the message thread stands between two messages, where a host's save or restore on another thread may
// take its turn: while a window is open, a model write there stops the test (ModelWriteCheck, armed in every test
// process). Wrap the gesture, not the waits: what pumpMessages dispatches runs in messages of its own, and a host
// thread the test waits for gets its turn only between two. The synthetic input (SyntheticInput.h) and the rigs'
// gestures (ProcessorHost::runAsyncWork, WiredWindow::drawBlock, FileActionsRig's chooser answers, ...) already make
// theirs in one. A test that writes outside a message on purpose says so where it does.
template <typename Gesture>
decltype (auto) inAMessage (Gesture&& gesture)
{
    const MessageThreadGate::ScopedMessage message;
    return std::forward<Gesture> (gesture)();
}
} // namespace velmo::test
