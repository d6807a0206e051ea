#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// A group of at most four pattern blocks sharing one MIDI input and one MIDI output.
struct MadrigalState
{
    static constexpr int kMaxMadrigals = 4;
    static constexpr int kMaxMembers = 4;

    std::uint64_t madrigalId = 0; // 0 = not assigned yet
    juce::String name;
    std::vector<std::uint64_t> memberBlockIds; // member order
    std::vector<std::uint64_t> membersNotReceivingInput;
    std::vector<std::uint64_t> membersNotUsingOutput;
    int midiInChannel = -1; // -1 off, 0 all, 1 to 16 a channel, 1000 a pattern, 1100 to 1107 a pool
    std::uint64_t internalSourceBlockId = 0;
    int behaviourId = 0; // 0 Combine, 1 Toggle, 2 Round Robin, 3 Random
    int toggleMemberIndex = 0;
    int midiOutChannel = 1; // 1 to 16, or 18 none

    // Id 0 is ignored. Receiving removes the id from the exclusion list; not receiving appends it once.
    void setMemberReceivesMadrigalInput (std::uint64_t blockId, bool receives);
    void setMemberUsesMadrigalOutput (std::uint64_t blockId, bool uses);

    bool operator== (const MadrigalState&) const = default;
};

// The first madrigal that lists the id as a member; -1 for id 0 or when none does.
int madrigalIndexForBlockId (const std::vector<MadrigalState>& madrigals, std::uint64_t blockId);
