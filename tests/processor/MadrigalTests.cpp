/*
 * Checks madrigals at three levels: the function that normalises a list, a whole processor that
 * routes notes through them, and the store that remembers which members took a held note. The
 * processor tests share a fixture that hands over complete lists, sends host notes and then reads
 * what each member holds. Lists name blocks by stored id, while the rig and a pattern's internal
 * source use block indices, so idOf stands between the two. Edits to a block's state are made
 * under the processor lock or within a model edit.
 */
#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "processor/MadrigalHeldTargets.h"
#include "processor/MadrigalNormalisation.h"
#include "support/AllocationCounter.h"
#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

// Madrigals: how a list is normalised as it enters, how the members' own inputs and outputs are rewritten, and how
// the shared input reaches the members under each mode. Members are void blocks here, so that each note a member
// takes shows in its stack of passed notes and each note-off empties it again.

namespace
{
using namespace velmo::test;

// The values stored in behaviourId: 0 gives a note to every eligible member, 1 to the toggled one,
// 2 to the next in turn and 3 to one drawn at random.
constexpr int kCombine = 0;
constexpr int kToggle = 1;
constexpr int kRoundRobin = 2;
constexpr int kRandom = 3;

// The output is channel 4 throughout, unlike the members' own channel 1, so a member whose output
// reads 4 has been put under the madrigal's rules. With the default input 0, the tests' notes on
// channel 1 are heard.
MadrigalState madrigalOf (std::vector<std::uint64_t> members, int behaviour, int input = 0)
{
    MadrigalState madrigal;
    madrigal.memberBlockIds = std::move (members);
    madrigal.behaviourId = behaviour;
    madrigal.midiInChannel = input;
    madrigal.midiOutChannel = 4;
    return madrigal;
}

//======================================================================================================================
// Normalisation

TEST (MadrigalNormalisation, KeepsFourMadrigalsFourExistingMembersAndEachBlockInTheFirstMadrigalThatNamesIt)
{
    // The list holds a 0 on purpose: a member id of 0 is dropped even when a block carries it.
    const std::vector<std::uint64_t> blockIds{11, 12, 13, 14, 15, 0, 16};
    const std::array<MidiPoolState, 8> pools{};

    // One madrigal more than is kept. The fifth is cut, and 16 goes to the second, which names it
    // earlier.
    std::vector<MadrigalState> given (5);
    // 0 and 99 fall out, then the repeated 12, which leaves 11, 12, 13, 14 and 15; the limit of
    // four then cuts 15.
    given[0].memberBlockIds = {11, 0, 99, 12, 12, 13, 14, 15};
    given[1].memberBlockIds = {13, 16};
    given[4].memberBlockIds = {16};
    // The opt-out lists are held against the members that remain, not those given: 15 was cut, 99
    // does not exist and the second 12 is a repeat, so only 12 is left. In the list below, 16
    // belongs to another madrigal and goes.
    given[0].membersNotReceivingInput = {15, 12, 99, 12};
    given[0].membersNotUsingOutput = {13, 16};
    // The index is brought into the range of the remaining members: 9 becomes 3, the last of four,
    // and -3 becomes 0.
    given[0].toggleMemberIndex = 9;
    given[1].toggleMemberIndex = -3;
    // Output 40 is lowered to 16 and 0 is raised to 1, but 18 is kept although it lies above 16:
    // it is also what a member gets that does not use the shared output.
    given[0].midiOutChannel = 40;
    given[1].midiOutChannel = 18;
    given[2].midiOutChannel = 0;
    given[1].name = "Choir";

    const auto result = normaliseMadrigalStates (given, blockIds, pools);
    ASSERT_EQ (result.size(), 4u);
    EXPECT_EQ (result[0].memberBlockIds, (std::vector<std::uint64_t>{11, 12, 13, 14}));
    EXPECT_EQ (result[1].memberBlockIds, (std::vector<std::uint64_t>{16})) << "13 belongs to the first madrigal";
    EXPECT_EQ (result[0].membersNotReceivingInput, (std::vector<std::uint64_t>{12}));
    EXPECT_EQ (result[0].membersNotUsingOutput, (std::vector<std::uint64_t>{13}));
    EXPECT_EQ (result[0].toggleMemberIndex, 3);
    EXPECT_EQ (result[1].toggleMemberIndex, 0);
    EXPECT_EQ (result[0].midiOutChannel, 16);
    EXPECT_EQ (result[1].midiOutChannel, 18);
    EXPECT_EQ (result[2].midiOutChannel, 1);
    // A madrigal without a name is named after its place in the list, counted from 1; a given name
    // stays.
    EXPECT_EQ (result[0].name, "Madrigal 1");
    EXPECT_EQ (result[1].name, "Choir");
    EXPECT_EQ (result[3].name, "Madrigal 4");
}

TEST (MadrigalNormalisation, GivesNewMadrigalsIdsAndRaisesTheCounterPastStoredOnes)
{
    std::vector<MadrigalState> given (3);
    // The stored id lies 500 past the last one taken from the counter. The list is worked through
    // in order, so the third madrigal can only get a higher id if the second has already raised
    // the counter.
    given[1].madrigalId = takeNextId (madrigalIdCounter()) + 500;
    const auto result = normaliseMadrigalStates (given, {}, {});

    EXPECT_NE (result[0].madrigalId, 0u);
    EXPECT_EQ (result[1].madrigalId, given[1].madrigalId);
    EXPECT_GT (result[2].madrigalId, result[1].madrigalId) << "taken after the stored id raised the counter";
}

// Only a pattern input and a pool input are switched off; any other code stays as stored and matches no note.
TEST (MadrigalNormalisation, SwitchesOffInputsThatNameNoSourceAMemberOrAPoolAMemberFeeds)
{
    const std::vector<std::uint64_t> blockIds{11, 12, 13, 14};
    std::array<MidiPoolState, 8> pools{};
    // Pool 3 is fed by 12, a member of the first madrigal below, and pool 5 by 14, which is in no
    // madrigal.
    pools[3].patternSourceBlockIds = {12};
    pools[5].patternSourceBlockIds = {14};

    // Input 1000 is a pattern named by sourceId, and 1100 plus an index is a pool, so 1103 is pool
    // 3 and 1105 is pool 5. 1108 would be index 8, one past the last of the eight pools, and is
    // therefore left as stored.
    struct Case
    {
        int input;
        std::uint64_t sourceId;
        int expectedInput;
        std::uint64_t expectedSourceId;
    };
    // A pattern source must exist and be in no madrigal: 14 stays, while 13, 77 and 0 switch the
    // input to -1 and clear the source id. Switching off pool 3 leaves the source id 5 alone,
    // since a pool input does not use it.
    for (const auto& c : {Case{1000, 14, 1000, 14}, Case{1000, 13, -1, 0}, Case{1000, 77, -1, 0}, Case{1000, 0, -1, 0},
                          Case{1103, 5, -1, 5}, Case{1105, 0, 1105, 0}, Case{0, 0, 0, 0}, Case{16, 0, 16, 0},
                          Case{17, 0, 17, 0}, Case{1108, 0, 1108, 0}, Case{-7, 0, -7, 0}})
    {
        std::vector<MadrigalState> given (2);
        given[0].memberBlockIds = {11, 12};
        // 13 sits in the other madrigal, so its case shows that a member of any madrigal is
        // refused as a source, not just one of the madrigal's own.
        given[1].memberBlockIds = {13};
        given[0].midiInChannel = c.input;
        given[0].internalSourceBlockId = c.sourceId;
        const auto result = normaliseMadrigalStates (given, blockIds, pools);
        EXPECT_EQ (result[0].midiInChannel, c.expectedInput) << c.input << " from " << c.sourceId;
        EXPECT_EQ (result[0].internalSourceBlockId, c.expectedSourceId) << c.input << " from " << c.sourceId;
    }
}

//======================================================================================================================
// Replacing the list in the processor

class Madrigals : public ::testing::Test
{
protected:
    // The blocks' own inputs are off, so a note reaches them only through a madrigal unless a test
    // sets another input.
    void SetUp() override
    {
        for (int member = 0; member < 4; ++member)
            members.push_back (rig.addVoidBlock (RoutingRig::kInputOff, 1));
        flashes.reserve (256); // the flash callback runs where allocation is counted
        // What is recorded is the block index, so the tests compare it with entries of members and
        // not with positions 0 to 3.
        rig.processor().onBlockFlash = [this] (int block) { flashes.push_back (block); };
    }

    // Turns a block index into the id that madrigal lists use. The id is read from the block each
    // time, so it is right after a load as well.
    std::uint64_t idOf (int block) { return rig.block (block).state.blockId; }

    // Members opt out of the shared input only by listening to a fellow member: two members that listen to each
    // other and so never play.
    void optOutOfSharedInput (MadrigalState& madrigal, int first, int second)
    {
        // The routing fields are changed under the lock that the tests also hold when they route
        // pattern notes.
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        for (const auto& [member, fellow] : {std::pair{first, second}, std::pair{second, first}})
        {
            auto& stepFx = rig.block (members[(size_t) member]).state.stepFx;
            stepFx.midiInChannel = RoutingRig::kPatternInput;
            stepFx.internalMidiSourceBlock = members[(size_t) fellow];
            // This changes only the caller's list. The opt-out takes effect when that list is
            // handed over, and holds then because the member already listens to a fellow.
            madrigal.setMemberReceivesMadrigalInput (idOf (members[(size_t) member]), false);
        }
    }

    // Replaces the whole list: a madrigal missing from it is gone, and an empty list frees all
    // members.
    void setMadrigals (const std::vector<MadrigalState>& list) { rig.processor().setMadrigalStates (list); }

    // The notes each member passes through now, by member.
    std::vector<std::vector<int>> heldByMember()
    {
        // A note appears once for each entry in its stack, so a member that was given the same
        // note twice shows it twice.
        std::vector<std::vector<int>> held;
        for (const int member : members)
        {
            std::vector<int> notes;
            for (int note = 0; note < 128; ++note)
                for (size_t count = 0; count < rig.block (member).transposedNoteStacks[(size_t) note].size(); ++count)
                    notes.push_back (note);
            held.push_back (notes);
        }
        return held;
    }

    RoutingRig rig;
    // Block indices of the four void blocks; the position in this list is the member's position in
    // heldByMember.
    std::vector<int> members;
    std::vector<int> flashes;
};

TEST_F (Madrigals, MembersKeepARouteToAFellowMemberAndOtherwiseTakeTheSharedInputAndOutput)
{
    auto& processor = rig.processor();
    const int outsider = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    {
        // Three starting points: member 0 listens to a fellow member, member 1 to a block outside,
        // and member 2 to channel 1 with a cue bank whose override listens to member 0.
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        auto& first = rig.block (members[0]).state.stepFx;
        first.midiInChannel = RoutingRig::kPatternInput;
        first.internalMidiSourceBlock = members[1];
        auto& second = rig.block (members[1]).state.stepFx;
        second.midiInChannel = RoutingRig::kPatternInput;
        second.internalMidiSourceBlock = outsider;
        auto& third = rig.block (members[2]).state.stepFx;
        third.midiInChannel = 1;
        third.cueBank = 2;
        third.banks[2].separateMidiInput = true;
        third.banks[2].midiInOverrideChannel = RoutingRig::kPatternInput;
        third.banks[2].internalMidiSourceBlock = members[0];
        third.banks[1].separateMidiOutput = true;
        // A bank's own input value that has to be gone once the madrigal rules the member.
        third.banks[1].midiInChannel = 7;
    }

    auto madrigal = madrigalOf ({idOf (members[0]), idOf (members[1]), idOf (members[2])}, kCombine);
    // Both ask to stay off the shared input, but only member 0 has a fellow member as its source.
    // Member 1's wish is dropped on the way in, and its input is switched off so that the shared
    // input feeds it.
    madrigal.membersNotReceivingInput = {idOf (members[0]), idOf (members[1])};
    madrigal.membersNotUsingOutput = {idOf (members[1])};
    setMadrigals ({madrigal});

    const auto& first = rig.block (members[0]).state.stepFx;
    EXPECT_EQ (first.midiInChannel, RoutingRig::kPatternInput);
    EXPECT_EQ (first.internalMidiSourceBlock, members[1]);
    const auto& second = rig.block (members[1]).state.stepFx;
    EXPECT_EQ (second.midiInChannel, -1) << "its source is outside the madrigal";
    EXPECT_EQ (second.internalMidiSourceBlock, -1);
    const auto& third = rig.block (members[2]).state.stepFx;
    EXPECT_EQ (third.midiInChannel, RoutingRig::kPatternInput) << "its cue bank listened to a fellow member";
    EXPECT_EQ (third.internalMidiSourceBlock, members[0]);
    // The opt-out list is only narrowed: member 2 also ends up with a fellow member as its source,
    // yet is not added.
    EXPECT_EQ (processor.madrigals[0].membersNotReceivingInput, (std::vector<std::uint64_t>{idOf (members[0])}));

    EXPECT_EQ (first.midiOutChannel, 4);
    // Member 1 is in membersNotUsingOutput, so it gets 18 in place of the madrigal's channel 4.
    EXPECT_EQ (second.midiOutChannel, 18);
    // Every bank loses its separate input and output, so the member has one routing whichever bank
    // is cued.
    for (const auto& bank : third.banks)
    {
        EXPECT_FALSE (bank.separateMidiInput);
        EXPECT_FALSE (bank.separateMidiOutput);
        EXPECT_EQ (bank.midiInChannel, -1);
    }
    EXPECT_EQ (rig.block (outsider).state.stepFx.midiOutChannel, 1) << "not a member";
    // The first lookup takes a block index and the second a stored id. An index without a block
    // and the id 0 both give -1.
    EXPECT_EQ (processor.getMadrigalIndexForBlock (members[2]), 0);
    EXPECT_EQ (processor.getMadrigalIndexForBlock (outsider), -1);
    EXPECT_EQ (processor.getMadrigalIndexForBlock (99), -1);
    EXPECT_EQ (processor.madrigalIndexForBlockId (0), -1);
}

// What a madrigal rewrites of its members' own MIDI In and Out, a pattern input's clock included, is kept on each
// member and given back when it leaves: also after the state went through the host's save and load, and with a MIDI Out
// set on the member while it was one (as a pattern loaded into it brings) winning over the one kept.
TEST_F (Madrigals, MembersGetTheirOwnRoutingBackWhenTheyLeave)
{
    auto& processor = rig.processor();
    const int outsider = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    {
        // Each field that a madrigal rewrites gets a value of its own here, on the pattern or on a
        // bank, so that a field not given back shows up.
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        auto& first = rig.block (members[0]).state.stepFx;
        first.midiInChannel = RoutingRig::kPatternInput;
        first.internalMidiSourceBlock = outsider;
        first.internalMidiClockMultiplier = 4;
        first.midiOutChannel = 7;
        auto& second = rig.block (members[1]).state.stepFx;
        second.midiInChannel = 3;
        second.midiOutChannel = 8;
        second.cueBank = 2;
        second.banks[2].separateMidiInput = true;
        second.banks[2].midiInOverrideChannel = RoutingRig::kPatternInput;
        second.banks[2].internalMidiSourceBlock = outsider;
        second.banks[2].separateMidiOutput = true;
        second.banks[1].midiInChannel = 5;
    }
    // Copies, not references, taken before the first hand-over: the madrigal is about to overwrite
    // the originals.
    const auto ownFirst = rig.block (members[0]).state.stepFx;
    const auto ownSecond = rig.block (members[1]).state.stepFx;
    // The output channel is passed apart from the rest, because a later step expects a new output
    // together with the old input.
    const auto expectOwnRouting = [&] (int member, const StepFxPattern& own, int outChannel)
    {
        const auto& stepFx = rig.block (members[(size_t) member]).state.stepFx;
        EXPECT_EQ (stepFx.midiInChannel, own.midiInChannel) << "member " << member;
        EXPECT_EQ (stepFx.internalMidiSourceBlock, own.internalMidiSourceBlock) << "member " << member;
        EXPECT_EQ (stepFx.internalMidiClockMultiplier, own.internalMidiClockMultiplier) << "member " << member;
        EXPECT_EQ (stepFx.midiOutChannel, outChannel) << "member " << member;
        for (size_t bank = 0; bank < stepFx.banks.size(); ++bank)
        {
            EXPECT_EQ (stepFx.banks[bank].separateMidiInput, own.banks[bank].separateMidiInput) << bank;
            EXPECT_EQ (stepFx.banks[bank].midiInOverrideChannel, own.banks[bank].midiInOverrideChannel) << bank;
            EXPECT_EQ (stepFx.banks[bank].separateMidiOutput, own.banks[bank].separateMidiOutput) << bank;
            EXPECT_EQ (stepFx.banks[bank].midiInChannel, own.banks[bank].midiInChannel) << bank;
        }
        // The kept routing has to be gone after it was given back, so that joining again takes
        // aside the routing of that time.
        EXPECT_FALSE (rig.block (members[(size_t) member]).state.routingBeforeMadrigal.has_value());
    };
    const auto madrigal = madrigalOf ({idOf (members[0]), idOf (members[1])}, kCombine);

    setMadrigals ({madrigal});
    // Shows that the madrigal really rewrote the members; without this, getting the old values
    // back would prove nothing.
    ASSERT_EQ (rig.block (members[0]).state.stepFx.midiInChannel, -1);
    ASSERT_EQ (rig.block (members[1]).state.stepFx.midiOutChannel, 4);
    setMadrigals ({});
    expectOwnRouting (0, ownFirst, 7);
    expectOwnRouting (1, ownSecond, 8);

    // Through the host's save and load.
    setMadrigals ({madrigal});
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_EQ (processor.madrigals.size(), 1u);
    ASSERT_EQ (rig.block (members[0]).state.stepFx.midiOutChannel, 4);
    setMadrigals ({});
    expectOwnRouting (0, ownFirst, 7);
    expectOwnRouting (1, ownSecond, 8);

    // A MIDI Out set on a member while it is one stays when it leaves; so does an input from a pattern outside the
    // madrigal that a pattern brought into it had, with its clock, once the madrigal ruled it again.
    setMadrigals ({madrigal});
    {
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        // Member 0's output is no longer the 4 the madrigal wrote, so on leaving the 9 stays and
        // the kept 7 is not put back. Its input was not touched and comes back as before.
        rig.block (members[0]).state.stepFx.midiOutChannel = 9;
        auto& second = rig.block (members[1]).state.stepFx;
        second.midiInChannel = RoutingRig::kPatternInput;
        second.internalMidiSourceBlock = outsider;
        second.internalMidiClockMultiplier = 4;
    }
    // Rules the member again after the edit: the input from outside is taken aside in place of the
    // kept channel 3, and the live input is switched off. The output still reads 4, the madrigal's
    // own value, so the kept 8 stands.
    processor.applyMadrigalRulesToMember (members[1]);
    ASSERT_EQ (rig.block (members[1]).state.stepFx.midiInChannel, -1) << "the shared input, none of its own";
    setMadrigals ({});
    expectOwnRouting (0, ownFirst, 9);
    // Only the input, its source and its clock come from the new pattern; the bank settings
    // expected are still those the member had before it first joined.
    auto broughtSecond = ownSecond;
    broughtSecond.midiInChannel = RoutingRig::kPatternInput;
    broughtSecond.internalMidiSourceBlock = outsider;
    broughtSecond.internalMidiClockMultiplier = 4;
    // Makes sure that 4 differs from the member's earlier multiplier, as the check of the clock
    // would otherwise pass without it being kept.
    ASSERT_NE (ownSecond.internalMidiClockMultiplier, 4);
    expectOwnRouting (1, broughtSecond, 8);
}

TEST_F (Madrigals, RoundRobinTakesTheEligibleMembersInTurnAndEachNoteOffFollowsItsNoteOn)
{
    // The fourth block is left out of the madrigal and has to stay empty throughout.
    setMadrigals ({madrigalOf ({idOf (members[0]), idOf (members[1]), idOf (members[2])}, kRoundRobin)});

    for (const int note : {60, 61, 62, 63})
        rig.noteOn (note, 1);
    // The fourth note comes round to member 0 again, which then holds 60 and 63 together.
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{60, 63}, {61}, {62}, {}}));
    EXPECT_EQ (flashes, (std::vector<int>{members[0], members[1], members[2], members[0]}));

    // The keys are let go in another order than they were struck. A note-off goes to the member
    // that took its note and not to the next in turn, so 60 ends at member 0 while 63 goes on
    // there.
    rig.noteOff (61, 1);
    rig.noteOff (60, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{63}, {}, {62}, {}}));
    rig.noteOff (62, 1);
    rig.noteOff (63, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}}));
    EXPECT_TRUE (rig.processor().madrigalHeldTargets.empty());
}

// A host's key struck again before its note-off (overlapping notes of a track) ends what the first strike started, so
// that its one note-off leaves no member playing.
TEST_F (Madrigals, AKeyStruckAgainEndsItsFirstStrikeSoItsOneNoteOffEndsEveryMember)
{
    setMadrigals ({madrigalOf ({idOf (members[0]), idOf (members[1])}, kRoundRobin)});
    // The first strike goes to member 0. The second ends it there and goes to member 1, whose turn
    // it is, so one note-off is enough.
    rig.noteOn (60, 1);
    rig.noteOn (60, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {60}, {}, {}}));

    rig.noteOff (60, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}}));
    EXPECT_TRUE (rig.processor().madrigalHeldTargets.empty());
    rig.noteOff (60, 1); // without a remembered note-on: dropped
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}}));
}

TEST_F (Madrigals, ToggleSendsTheNoteNowhereWhenTheToggledMemberCannotTakeIt)
{
    auto madrigal = madrigalOf ({idOf (members[0]), idOf (members[1]), idOf (members[2])}, kToggle);
    // The index counts positions in memberBlockIds from 0, so this picks members[1].
    madrigal.toggleMemberIndex = 1;
    setMadrigals ({madrigal});
    rig.noteOn (60, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {60}, {}, {}}));
    rig.noteOff (60, 1);

    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        // The member is switched off without handing the list over again, so whether it can take a
        // note is decided as each note arrives.
        rig.block (members[1]).state.active = false;
    }
    // The note is dropped and does not fall to the next member, although members 0 and 2 could
    // take it.
    rig.noteOn (61, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}})) << "an inactive member";

    // The fourth block joins so that members 2 and 3 can listen to each other; the toggle now
    // points at one of these two.
    madrigal.memberBlockIds.push_back (idOf (members[3]));
    madrigal.toggleMemberIndex = 2;
    // Has to come before the hand-over, which accepts an opt-out only from a member that already
    // listens to a fellow.
    optOutOfSharedInput (madrigal, 2, 3);
    setMadrigals ({madrigal});
    rig.noteOn (62, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}}))
        << "a member that does not take the shared input";

    // Indexed by the madrigal's place in the list. The stored index still points at member 2,
    // which takes nothing, so the note at member 0 shows that the modulated value is used.
    rig.processor().modulatedMadrigalToggleIndices[0] = 0;
    rig.noteOn (63, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{63}, {}, {}, {}})) << "a modulated position wins";
    EXPECT_TRUE (flashes.empty()) << "Toggle does not flash";
}

TEST_F (Madrigals, RandomDrawsAnEligibleMemberAndFlashesIt)
{
    // A fixed seed gives the same draws on every run, so the counts below do not vary from run to
    // run.
    juce::Random random (3);
    rig.processor().setRoutingRandomSource (random);
    auto madrigal = madrigalOf ({idOf (members[0]), idOf (members[1]), idOf (members[2]), idOf (members[3])}, kRandom);
    // Leaves members 0 and 2 to draw from.
    optOutOfSharedInput (madrigal, 1, 3);
    setMadrigals ({madrigal});

    std::vector<int> chosen (4, 0);
    for (int round = 0; round < 100; ++round)
    {
        rig.noteOn (60, 1);
        const auto held = heldByMember();
        for (size_t member = 0; member < held.size(); ++member)
            if (!held[member].empty())
            {
                ++chosen[member];
                // The flash names the member that really holds the note, so drawing and flashing
                // cannot disagree.
                EXPECT_EQ (flashes.back(), members[member]);
            }
        // Ends the note within the round; otherwise the next round would count a member that still
        // holds it.
        rig.noteOff (60, 1);
    }
    EXPECT_EQ (chosen[1], 0);
    EXPECT_EQ (chosen[3], 0);
    // With two members to draw from, about 50 of the 100 rounds fall to each. The bound is wide
    // and only rules out a draw that hardly ever picks one of them.
    EXPECT_GT (chosen[0], 25);
    EXPECT_GT (chosen[2], 25);
    // Members 1 and 3 took nothing, so a sum of 100 means that each round reached exactly one
    // member.
    EXPECT_EQ (chosen[0] + chosen[2], 100);
    EXPECT_EQ ((int) flashes.size(), 100);
}

TEST_F (Madrigals, CombineGivesEveryEligibleMemberTheNoteWithoutAFlash)
{
    // The input is channel 3, so the same key on channel 2 has to reach nobody.
    setMadrigals ({madrigalOf ({idOf (members[0]), idOf (members[1])}, kCombine, 3)});
    rig.noteOn (60, 2);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}})) << "the madrigal hears channel 3";
    rig.noteOn (60, 3);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{60}, {60}, {}, {}}));
    EXPECT_TRUE (flashes.empty());
}

TEST_F (Madrigals, APolyphonicMemberPlaysEachNoteOfTheSharedInputOnABankOfItsOwn)
{
    // Its own input is channel 1; the madrigal has to replace that with its channel 3.
    const int polyphonic = rig.addPatternBlock (1, 1);
    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        // With this value each held note of the block gets a bank and an engine of its own.
        rig.block (polyphonic).state.stepFx.midiInputHandling = 1;
    }
    setMadrigals ({madrigalOf ({idOf (polyphonic)}, kCombine, 3)});
    ASSERT_EQ (rig.block (polyphonic).state.stepFx.midiInChannel, -1) << "the member takes the shared input";

    rig.noteOn (60, 3);
    rig.noteOn (67, 3);
    // A reference to the live block, so the checks after the note-off see its new state.
    const auto& block = rig.block (polyphonic);
    EXPECT_EQ (block.bankNote[0], 60);
    EXPECT_EQ (block.bankNote[1], 67);
    EXPECT_TRUE (block.bankEngines[1]->isPlaying());

    // Bank 1 is the one freed: its note goes back to -1 and its engine stops.
    rig.noteOff (67, 3);
    EXPECT_EQ (block.bankNote[1], -1);
    EXPECT_FALSE (block.bankEngines[1]->isPlaying());
}

TEST_F (Madrigals, ReplacingTheMadrigalsEndsTheNotesTheyHoldFirst)
{
    setMadrigals ({madrigalOf ({idOf (members[0]), idOf (members[1])}, kCombine)});
    rig.noteOn (60, 1);
    rig.noteOn (64, 1);
    // Two keys on two members make four note-ons on output channel 4. They have to sound before
    // the hand-over, or there would be no notes to end.
    ASSERT_EQ (RoutingRig::noteOnNotes (rig.nextBlockNotesOn (4)).size(), 4u);

    // The members swap madrigals: without the note-offs, their notes would hang.
    setMadrigals ({madrigalOf ({idOf (members[2])}, kCombine), madrigalOf ({idOf (members[0])}, kCombine)});
    // Lets one more block run so that the note-offs get out to the host, where the events are
    // checked for notes left sounding.
    rig.nextBlockNotes();
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}}));
    EXPECT_TRUE (soundingNotes (rig.host.events()).empty());
    EXPECT_TRUE (rig.processor().madrigalHeldTargets.empty());
}

// The window hands the whole list over whenever a gesture changes a madrigal. A madrigal handed over as it was (known
// by its id, wherever it now is in the list) goes on as it was; one that changed starts its turns again and ends only
// the notes it no longer delivers. A = {0, 1} takes turns on channel 1, B = {2, 3} combines channel 2; a key is held
// on each, and each key's note-off then finds the members that still sound it.
TEST_F (Madrigals, HandingTheListOverEndsOnlyTheNotesWhoseRoutingChanged)
{
    // The edit is applied to a copy of the running list. turnOfA is the turn expected of A
    // afterwards, and -1 means that it is not checked.
    struct HandOverCase
    {
        const char* what;
        std::function<void (std::vector<MadrigalState>&)> edit;
        std::vector<std::vector<int>> heldAfter;
        int turnOfA;
    };
    // Key 60 is held by member 0, whose turn was first, and key 62 by both members of B.
    const std::vector<std::vector<int>> asBefore{{60}, {}, {62}, {62}};
    // A note ends only where its way is lost. B taking turns still has the same members and input,
    // so both keep 62; a member that leaves loses only its own; a new input channel ends the note
    // on both. A losing its idle member keeps 60 but starts its turns again at 0, and with A
    // deleted B keeps 62 although it moved up a place.
    const HandOverCase cases[] = {
        {"the same list", [] (auto&) {}, asBefore, 1},
        {"B renamed, its toggle member moved",
         [] (auto& list)
         {
             list[1].name = "Bee";
             list[1].toggleMemberIndex = 1;
         },
         asBefore, 1},
        {"B takes turns now", [] (auto& list) { list[1].behaviourId = kRoundRobin; }, asBefore, 1},
        {"B's second member leaves", [] (auto& list) { list[1].memberBlockIds.pop_back(); }, {{60}, {}, {62}, {}}, 1},
        {"B hears channel 3", [] (auto& list) { list[1].midiInChannel = 3; }, {{60}, {}, {}, {}}, 1},
        {"A's second member leaves", [] (auto& list) { list[0].memberBlockIds.pop_back(); }, asBefore, 0},
        {"A deleted: B takes its place", [] (auto& list) { list.erase (list.begin()); }, {{}, {}, {62}, {62}}, -1},
    };

    auto& processor = rig.processor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears the list first, so each case begins with new madrigals, no held notes and the
        // turn at member 0.
        setMadrigals ({});
        setMadrigals ({madrigalOf ({idOf (members[0]), idOf (members[1])}, kRoundRobin, 1),
                       madrigalOf ({idOf (members[2]), idOf (members[3])}, kCombine, 2)});
        rig.noteOn (60, 1);
        rig.noteOn (62, 2);
        ASSERT_EQ (heldByMember(), asBefore);
        ASSERT_EQ (processor.madrigalRoundRobinCursors[0], 1);

        // The copy carries the ids the madrigals were given on entry, by which they are known
        // again. Lists built anew with madrigalOf would carry none and count as new madrigals.
        auto list = processor.madrigals;
        c.edit (list);
        setMadrigals (list);
        EXPECT_EQ (heldByMember(), c.heldAfter);
        // With A deleted, place 0 belongs to B, so its turn says nothing about A.
        if (c.turnOfA >= 0)
        {
            EXPECT_EQ (processor.madrigalRoundRobinCursors[0], c.turnOfA);
        }

        // Both keys are let go in every case, also where the hand-over has already ended the note;
        // nothing may be left in the store either way.
        rig.noteOff (60, 1);
        rig.noteOff (62, 2);
        EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}}));
        EXPECT_TRUE (processor.madrigalHeldTargets.empty());
    }
}

// A member given a new pattern (a paste, Load Pattern, Reset Pattern, a host's pattern restore) is put under its
// madrigal's rules again, its routing changed since taken aside. The other madrigal goes on as it was: the notes it
// holds, the member whose turn it is next. Madrigal A = {0, 1} takes turns on channel 1, B = {2, 3} combines channel 2.
TEST_F (Madrigals, RulingOneMemberAgainLeavesEveryOtherMadrigalAsItWas)
{
    auto& processor = rig.processor();
    setMadrigals ({madrigalOf ({idOf (members[0]), idOf (members[1])}, kRoundRobin, 1),
                   madrigalOf ({idOf (members[2]), idOf (members[3])}, kCombine, 2)});
    rig.noteOn (60, 1);
    rig.noteOn (62, 2);
    ASSERT_EQ (heldByMember(), (std::vector<std::vector<int>>{{60}, {}, {62}, {62}}));
    ASSERT_EQ (processor.madrigalRoundRobinCursors[0], 1);

    {
        // A pattern brought into member 3 with a routing of its own.
        const VelmoAudioProcessor::ScopedModelEdit edit (processor);
        auto& stepFx = rig.block (members[3]).state.stepFx;
        stepFx.midiInChannel = 6;
        stepFx.midiOutChannel = 11;
    }
    // Only this member is ruled again and no list is handed over, which is why held notes and
    // turns can stay as they are.
    processor.applyMadrigalRulesToMember (members[3]);

    const auto& ruled = rig.block (members[3]).state;
    EXPECT_EQ (ruled.stepFx.midiInChannel, -1);
    EXPECT_EQ (ruled.stepFx.midiOutChannel, 4);
    // Stops the test when nothing was taken aside, since the next lines read through the optional.
    ASSERT_TRUE (ruled.routingBeforeMadrigal.has_value());
    // The routing kept when the member joined, with its input off and output 1, has been replaced
    // by the one the new pattern brought.
    EXPECT_EQ (ruled.routingBeforeMadrigal->midiInChannel, 6);
    EXPECT_EQ (ruled.routingBeforeMadrigal->midiOutChannel, 11);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{60}, {}, {62}, {62}})) << "no held note is cut";
    EXPECT_EQ (processor.madrigalRoundRobinCursors[0], 1) << "A's next turn stays";

    // The next key goes to member 1, as it would have without the rule change, and is left held so
    // that the last check can see it.
    rig.noteOn (64, 1);
    rig.noteOff (60, 1);
    rig.noteOff (62, 2);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {64}, {}, {}})) << "each note-off finds its members";
}

TEST_F (Madrigals, APoolHandsItsNotesToTheMadrigalsThatListenToItAndNotToTheirMembersDirectly)
{
    MidiPoolState pool;
    pool.sourceExternalChannelMask = 1; // channel 1
    ASSERT_TRUE (rig.processor().setMidiPoolState (2, pool));
    // A pool is named as an input by its index added to kFirstPoolInput, here pool 2 as set up
    // above.
    setMadrigals ({madrigalOf ({idOf (members[0])}, kCombine, RoutingRig::kFirstPoolInput + 2)});
    {
        const ProcessorLock::ScopedLockType lock (rig.processor().processorLock);
        // Set by hand after the hand-over, which leaves a member no such input. The pool now has
        // two ways to this member, and a note delivered both ways would show as {60, 60}.
        rig.block (members[0]).state.stepFx.midiInChannel = RoutingRig::kFirstPoolInput + 2;
    }

    rig.noteOn (60, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{60}, {}, {}, {}})) << "once, through the madrigal";
    rig.noteOff (60, 1);
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}}));
}

TEST_F (Madrigals, APatternInputReachesTheMembersThroughTheOrderedQueueAndAllocatesNothingOnTheWay)
{
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, 1);
    auto madrigal = madrigalOf ({idOf (members[0]), idOf (members[1])}, kRoundRobin, RoutingRig::kPatternInput);
    // The madrigal names its source by id, while the routing calls below take the block index.
    madrigal.internalSourceBlockId = idOf (source);
    setMadrigals ({madrigal});
    auto& processor = rig.processor();

    // On a thread of its own, as the audio thread: on the message thread a request posts a message at once, and the
    // framework's message queue may grow when a busy machine has left other messages in it.
    std::int64_t allocations = 0;
    std::thread audioThread (
        [&]
        {
            for (int round = 0; round < 4; ++round)
            {
                // The lock is taken outside the counted part, so that only allocations made by the
                // routing itself are counted.
                const ProcessorLock::ScopedLockType lock (processor.processorLock);
                allocations += countAllocations (
                    [&]
                    {
                        // Each round queues a note-on and its note-off under a key of its own, 60
                        // to 63, so a wrong order on delivery would leave that key held.
                        processor.routeInternalPatternMidiNoteFromBlock (source, -1, true, 60 + round, 90);
                        processor.routeInternalPatternMidiNoteFromBlock (source, -1, false, 60 + round, 0);
                    });
            }
        });
    // The count and the flashes are written on the other thread and may be read only once it has
    // ended.
    audioThread.join();
    EXPECT_EQ (allocations, 0);
    // The member is chosen and flashed when the note is queued, not when it is delivered: four
    // turns have passed while no member holds anything yet.
    EXPECT_EQ (flashes, (std::vector<int>{members[0], members[1], members[0], members[1]}));
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{}, {}, {}, {}})) << "queued, not yet delivered";

    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        // The fifth note comes round to member 0 and has no note-off, so it is the one note left
        // once the queue has been delivered.
        processor.routeInternalPatternMidiNoteFromBlock (source, -1, true, 70, 90);
    }
    rig.host.runAsyncWork();
    EXPECT_EQ (heldByMember(), (std::vector<std::vector<int>>{{70}, {}, {}, {}}))
        << "a note-off queued after its own note-on in one flush follows it";
}

//======================================================================================================================
// The held-target store

TEST (MadrigalHeldTargetStore, EndsOpenNoteOnsOfAKeyFirstInFirstOutAndRefusesNoteOnsWhenFull)
{
    MadrigalHeldTargets store;
    // The two keys differ only in their last field, 60 against 61, so mixing them up would show.
    const MadrigalHeldTargets::Key key{0, 2001, 100001, -1, 60};
    const MadrigalHeldTargets::Key other{0, 2001, 100001, -1, 61};
    MadrigalTargetList first, second;
    first.add (3);
    second.add (5);
    second.add (6);

    ASSERT_TRUE (store.push (key, {}, first));
    // Another key's note-on is put between those of the first, so taking the oldest has to look
    // for the key and not just take the front.
    ASSERT_TRUE (store.push (other, {}, second));
    ASSERT_TRUE (store.push (key, {}, second));
    // An empty target list is stored and counted like any other, so its note-off finds an entry
    // instead of taking that of a later note-on.
    ASSERT_TRUE (store.push (key, {}, {}));
    EXPECT_EQ (store.countFor (key), 3);

    MadrigalTargetList taken;
    // The entries come back in the order they were stored: first, second, then the empty one. A
    // fourth try returns false as the key has none left.
    ASSERT_TRUE (store.popOldest (key, taken));
    EXPECT_EQ (taken, first);
    ASSERT_TRUE (store.popOldest (key, taken));
    EXPECT_EQ (taken, second);
    ASSERT_TRUE (store.popOldest (key, taken));
    EXPECT_TRUE (taken.empty()) << "a note-on without targets still takes its note-off";
    EXPECT_FALSE (store.popOldest (key, taken));

    // The other key's entry is still in the store, so filling starts from one entry; every push up
    // to the capacity has to succeed.
    while (store.size() < MadrigalHeldTargets::kCapacity)
        ASSERT_TRUE (store.push (key, {}, first));
    // A push into the full store returns false without allocating, and the counter below rises by
    // one for it.
    const auto allocations = countAllocations ([&] { EXPECT_FALSE (store.push (key, {}, first)); });
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (store.getRefusedNoteOnCount(), 1);
}
} // namespace
