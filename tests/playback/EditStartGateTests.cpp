#include "playback/EditStartGate.h"

#include <gtest/gtest.h>

#include <thread>

// What one model edit starts is held until the outermost edit ends; a start made on another thread (the audio
// thread's own) or outside any edit is never held, and a stamp of an edit that has ended never holds again.

TEST (EditStartGate, HoldsTheStartsOfTheOpenEditOnlyUntilItsOutermostEnd)
{
    EditStartGate gate;
    EXPECT_EQ (gate.stampForStart(), 0u) << "outside an edit";

    gate.open();
    gate.open(); // a nested edit
    const auto stamp = gate.stampForStart();
    EXPECT_NE (stamp, 0u);
    EXPECT_TRUE (gate.holds (stamp));

    std::uint32_t otherThreadsStamp = 1;
    std::thread ([&] { otherThreadsStamp = gate.stampForStart(); }).join();
    EXPECT_EQ (otherThreadsStamp, 0u) << "a start the edit did not make";

    gate.close();
    EXPECT_TRUE (gate.holds (stamp)) << "the outer edit is still open";
    gate.close();
    EXPECT_FALSE (gate.holds (stamp));

    gate.open();
    EXPECT_FALSE (gate.holds (stamp)) << "the next edit does not hold what the last one started";
    EXPECT_NE (gate.stampForStart(), stamp);
    gate.close();
    gate.close(); // one close too many changes nothing
    EXPECT_EQ (gate.stampForStart(), 0u);
}
