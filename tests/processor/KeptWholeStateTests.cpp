#include "processor/KeptWholeState.h"
#include "processor/PendingHostRestore.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// What a host gets while the message thread is busy: the kept state never goes back to one older than a restore, and
// restores are made in the order the host gave them, whichever arrives last.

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

// Restores wait to be made in the order the host gave them, whichever is put first; a whole preset replaces whatever
// the host gave before it, and nothing given before a waiting preset comes after it.
TEST (PendingHostRestore, RestoresWaitInTheOrderTheHostGaveThemAndAPresetEndsWhatCameBefore)
{
    const auto preset = std::make_shared<const DeviceState>();
    const auto given = [&preset] (std::uint64_t order, bool whole)
    {
        HostRestore restore;
        restore.order = order;
        if (whole)
            restore.preset = preset;
        return restore;
    };
    const auto orders = [] (const std::vector<HostRestore>& restores)
    {
        std::vector<std::uint64_t> result;
        for (const auto& restore : restores)
            result.push_back (restore.order);
        return result;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint64_t, bool>> put; // (order, whole preset)
        std::vector<std::uint64_t> made;
    };
    const Case cases[] = {
        {"a pattern after a preset", {{1, true}, {2, false}}, {1, 2}},
        {"the same, put the other way round", {{2, false}, {1, true}}, {1, 2}},
        {"a preset after a pattern", {{1, false}, {2, true}}, {2}},
        {"an older preset put after a newer", {{2, true}, {1, true}}, {2}},
        {"an older pattern put after a newer preset", {{2, true}, {1, false}}, {2}},
        {"patterns after a preset", {{3, false}, {1, true}, {2, false}}, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        PendingHostRestore pending;
        for (const auto& [order, whole] : c.put)
            pending.put (given (order, whole));
        EXPECT_EQ (orders (pending.take()), c.made) << c.what;
        EXPECT_TRUE (pending.take().empty()) << c.what;
    }
}
