#pragma once

#include "model/MadrigalState.h"
#include "playback/BlockEngine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The block indices a madrigal note goes to: at most one per member, held in place so that choosing and
// remembering targets never allocates (a pattern's note reaches its madrigal on the audio thread).
struct MadrigalTargetList
{
    std::array<int, MadrigalState::kMaxMembers> blocks{};
    int count = 0;

    void add (int block)
    {
        if (count < (int) blocks.size())
            blocks[(size_t) count++] = block;
    }
    bool empty() const { return count == 0; }
    const int* begin() const { return blocks.data(); }
    const int* end() const { return blocks.data() + count; }
    bool operator== (const MadrigalTargetList& other) const
    {
        return count == other.count && std::equal (begin(), end(), other.begin());
    }
};

// The rules by which a madrigal shares its input among its members, without state of their own: the runtime they
// read and advance (the Round Robin cursor, the random source) belongs to the caller.
struct MadrigalRouting
{
    using BlockList = std::vector<std::unique_ptr<BlockEngine>>;

    static constexpr int kCombine = 0;
    static constexpr int kToggle = 1;
    static constexpr int kRoundRobin = 2;
    static constexpr int kRandom = 3;

    // Position of the first madrigal with the block id among its members; -1 for id 0 or none.
    static int indexForBlockId (const std::vector<MadrigalState>& madrigals, std::uint64_t blockId);
    // The madrigal of the block at an index; -1 for an index outside the list, an empty slot or id 0.
    static int indexForBlock (const std::vector<MadrigalState>& madrigals, const BlockList& blocks, int blockIndex);

    // The member position Toggle uses: the modulated one when it is 0 or more, else the stored one, clamped to the
    // count; 0 without members.
    static int toggleMemberIndex (const MadrigalState& madrigal, int modulatedIndex, int memberCount);

    // The members a note-on goes to, by the madrigal's mode. Eligible members exist, are active and take the shared
    // input. Toggle takes the member at `togglePosition` (counted over all members) only when it is eligible; Round
    // Robin takes the eligible member at the cursor and moves it on; Random draws one eligible member.
    static MadrigalTargetList chooseTargets (const MadrigalState& madrigal, const BlockList& blocks, int togglePosition,
                                             int& roundRobinCursor, juce::Random& random);
};
