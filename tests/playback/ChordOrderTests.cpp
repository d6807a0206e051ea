/*
 * Checks the order in which ChordOrder writes a chord's notes into a caller's array, and the count
 * it returns, since only that many leading entries are meaningful.
 */
#include "playback/ChordOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace ChordOrder;

TEST (ChordOrder, EntrancesAndEchoesWalkTheChordInTheirOwnOrder)
{
    const int stack[] = {67, 64, 72};
    std::array<int, kMaxChordNotes> notes{};

    ASSERT_EQ (entrancesModeNotes (60, stack, 3, 0, notes), 4);
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 4), (std::vector<int>{60, 67, 64, 72}));
    // The negative argument sorts from high to low, with 60 taking part; above, 0 kept the given
    // order.
    ASSERT_EQ (entrancesModeNotes (60, stack, 3, -5, notes), 4);
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 4), (std::vector<int>{72, 67, 64, 60}));

    // Echoes walk the stack notes alone.
    ASSERT_EQ (echoChordNotes (stack, 3, 0, notes), 3);
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 3), (std::vector<int>{67, 64, 72}));
    // The positive argument sorts from low to high.
    ASSERT_EQ (echoChordNotes (stack, 3, 40, notes), 3);
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 3), (std::vector<int>{64, 67, 72}));
}
} // namespace
