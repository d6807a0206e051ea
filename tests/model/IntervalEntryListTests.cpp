#include "model/IntervalEntryList.h"

#include <gtest/gtest.h>

// A bank's step rows are shared between copies of the model until one copy writes them: reading a copy, held const or
// not, leaves the rows shared; a write gives only the written copy rows of its own.

TEST (IntervalEntryList, ReadsShareTheRowsAndAWriteTakesItsOwn)
{
    IntervalEntryList kept (3);
    kept.write()[1].velocity = 70;
    auto copy = kept;

    int velocities = copy[1].velocity + copy.front().velocity + copy.back().velocity + copy.data()->velocity;
    for (auto& row : copy)
        velocities += row.velocity;
    EXPECT_GT (velocities, 0);
    EXPECT_TRUE (copy.sharesRowsWith (kept)) << "a read copies nothing";

    copy.write()[1].velocity = 90;
    EXPECT_FALSE (copy.sharesRowsWith (kept));
    EXPECT_EQ (kept[1].velocity, 70) << "the kept copy keeps its rows";
    EXPECT_EQ (copy[1].velocity, 90);
}
