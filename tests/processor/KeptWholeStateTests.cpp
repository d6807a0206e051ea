#include "processor/KeptWholeState.h"
#include "processor/PendingHostRestore.h"

#include <gtest/gtest.h>

#include <memory>

// What a host gets while the message thread is busy: the kept state never goes back to one older than a restore, and
// of two restores the one the host gave last is kept and made, whichever arrives last.

namespace
{
KeptWholeState::WholeState stateNamed (const juce::String& name)
{
    auto state = std::make_shared<DeviceState>();
    state->name = name;
    return state;
}

juce::String keptName (const KeptWholeState& kept)
{
    const auto state = kept.lastWhole();
    return state != nullptr ? state->name : juce::String ("(none)");
}
} // namespace

TEST (KeptWholeState, ACaptureBegunBeforeARestoreNeverReplacesIt)
{
    KeptWholeState kept;
    kept.keep (stateNamed ("opened"));

    const auto before = kept.generation();
    kept.keepRestored (stateNamed ("restored"), 1);
    kept.keepCapture (stateNamed ("captured before the restore"), before);
    EXPECT_EQ (keptName (kept), "restored");

    kept.keepCapture (stateNamed ("captured after"), kept.generation());
    EXPECT_EQ (keptName (kept), "captured after");
}

TEST (KeptWholeState, AnOlderRestoreNeverReplacesANewerOne)
{
    KeptWholeState kept;
    kept.keepRestored (stateNamed ("no window"), 1);
    EXPECT_EQ (kept.lastWhole(), nullptr) << "nothing is kept without a window";

    kept.keep (stateNamed ("opened"));
    kept.keepRestored (stateNamed ("second"), 2);
    kept.keepRestored (stateNamed ("first"), 1);
    EXPECT_EQ (keptName (kept), "second");
    kept.keepRestored (stateNamed ("third"), 3);
    EXPECT_EQ (keptName (kept), "third");
}

TEST (PendingHostRestore, TheRestoreGivenLastWaitsWhicheverIsPutLast)
{
    PendingHostRestore pending;
    HostRestore first;
    first.order = 1;
    HostRestore second;
    second.order = 2;

    pending.put (second);
    pending.put (first);
    auto waiting = pending.take();
    ASSERT_TRUE (waiting.has_value());
    EXPECT_EQ (waiting->order, 2u);
    EXPECT_FALSE (pending.take().has_value());

    pending.put (first);
    pending.put (second);
    EXPECT_EQ (pending.take()->order, 2u);
}
