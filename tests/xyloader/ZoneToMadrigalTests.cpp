/*
 * Exercises plan, which takes a zone, the routes of the blocks and the existing madrigals, and
 * answers with either a Plan or a Refusal. The helpers build inputs in which each block from A to
 * E has a route, add madrigals that are in use or empty, and unwrap the outcome. The tests then
 * read the planned madrigal's input, source, output, mode and position, and the behaviour keys to
 * be removed. A counting id source shows that an id is taken only when a madrigal is appended.
 */
#include "xyloader/ZoneToMadrigal.h"

#include <gtest/gtest.h>

// A zone made into a madrigal, planned without a window: which madrigal takes the blocks, the mode its behaviour
// gives, the routing the members carry over, and the refusals that change nothing.
namespace
{
using Route = XYPatternIoRoute;
using namespace ZoneToMadrigal;

// Blocks A..E at indices 0..4 with ids 11..15; D and E lie outside the zones below.
constexpr std::uint64_t A = 11, B = 12, C = 13, D = 14, E = 15;
// kOff, kGlobalMatrix and kPattern are used as input codes here, kNone as an output code. A
// kPattern route also needs a source block.
constexpr int kOff = -1, kGlobalMatrix = 17, kPattern = 1000, kNone = 18;

// Works because the ids run from A without gaps: C, 13, gives index 2.
int indexOf (std::uint64_t id)
{
    return (int) (id - A);
}

// One block's route: its MIDI In code (with the source block for code 1000) and its MIDI Out code.
Route route (std::uint64_t id, int in, int out = 1, std::uint64_t source = 0)
{
    // A source id of 0 means no source block and becomes index -1.
    return {indexOf (id), id, {}, in, source != 0 ? indexOf (source) : -1, out};
}

// Blocks without a route from the caller get input 0 and output 1, so plan sees all five. The
// check goes by block id, so no block is listed twice.
Inputs zoneOf (std::vector<std::uint64_t> ids, std::vector<Route> routes, int behaviour = 1)
{
    Inputs inputs;
    inputs.zone = {std::move (ids), behaviour};
    for (const auto id : {A, B, C, D, E})
        if (std::none_of (routes.begin(), routes.end(), [id] (const Route& r) { return r.blockId == id; }))
            routes.push_back (route (id, 0));
    inputs.routes = std::move (routes);
    inputs.freshMadrigalId = [] { return (std::uint64_t) 700; };
    return inputs;
}

// A refusal marks the test as failed but still yields an empty Plan, so the caller's checks can
// run on without a null pointer.
Plan planned (const Outcome& outcome)
{
    const auto* plan = std::get_if<Plan> (&outcome);
    EXPECT_NE (plan, nullptr);
    return plan != nullptr ? *plan : Plan{};
}

MadrigalState madrigalWith (std::vector<std::uint64_t> members, const char* name = "")
{
    MadrigalState madrigal;
    // Counted before the list is moved away below. Madrigals of equal size share an id, but an
    // empty one gets 40, which sets it apart from those in use.
    madrigal.madrigalId = 40 + members.size();
    madrigal.name = name;
    madrigal.memberBlockIds = std::move (members);
    return madrigal;
}
} // namespace

TEST (ZoneToMadrigal, MembersKeepTheirRoutingAndTheChainsFeedingInputBecomesTheSharedInput)
{
    struct Case
    {
        const char* what;
        Inputs inputs;
        int expectedIn;
        std::uint64_t expectedSource;
        int expectedOut;
        std::vector<std::uint64_t> notReceiving, notUsingOutput;
    };
    // Pool codes are 1100 plus the pool's index, so 1102 means pools[2]. B feeds that pool and is
    // itself in the zone, so A's input would loop back. B is off, which leaves C's channel 9.
    auto fromPool3 = zoneOf ({A, B, C}, {route (A, 1102), route (B, kOff), route (C, 9)});
    fromPool3.pools[2].patternSourceBlockIds = {D, B};
    // D lies outside the zone but belongs to another madrigal, so it cannot be the source and B's
    // channel 4 is taken.
    auto fromOtherMadrigal = zoneOf ({A, B}, {route (A, kPattern, 1, D), route (B, 4)});
    fromOtherMadrigal.madrigals = {madrigalWith ({D})};
    // Only D feeds this pool, and D is outside the zone, so A's pool input may become the shared
    // one.
    auto throughPool = zoneOf ({A, B}, {route (A, 1101), route (B, 3)});
    throughPool.pools[1].patternSourceBlockIds = {D};

    // Members fed by another member form a chain, and the input of the member at its head becomes
    // the shared one. The longest chain wins, and among equals the first in zone order: channel 2
    // before 7, but 7 once B also feeds C. Members fed from inside are listed as not receiving
    // input, and those with output kNone as not using the output.
    const std::vector<Case> cases{
        {"A ch 5 out 3, B from A with no output",
         zoneOf ({A, B}, {route (A, 5, 3), route (B, kPattern, kNone, A)}),
         5,
         0,
         3,
         {B},
         {B}},
        {"A off feeds B and C: the longest chain has no usable input",
         zoneOf ({A, B, C}, {route (A, kOff), route (B, kPattern, 1, A), route (C, kPattern, 1, A)}),
         kOff,
         0,
         1,
         {B, C},
         {}},
        {"A ch 2 and B ch 7, neither from the other", zoneOf ({A, B}, {route (A, 2), route (B, 7)}), 2, 0, 1, {}, {}},
        {"B feeds C, so B's chain is longer than A's",
         zoneOf ({A, B, C}, {route (A, 2), route (B, 7), route (C, kPattern, 1, B)}),
         7,
         0,
         1,
         {C},
         {}},
        {"A from a pattern outside the zone",
         zoneOf ({A, B}, {route (A, kPattern, 1, D), route (B, 3)}),
         kPattern,
         D,
         1,
         {},
         {}},
        {"A from the pool D feeds", throughPool, 1101, 0, 1, {}, {}},
        {"the first output that is not none, A none",
         zoneOf ({A, B, C}, {route (A, 0, kNone), route (B, 0, 6), route (C, 0, 2)}),
         0,
         0,
         6,
         {},
         {A}},
        {"a source index beyond the blocks is no input and no feed from inside",
         zoneOf ({A, B}, {{0, A, {}, kPattern, 40, 1}, route (B, 6)}),
         6,
         0,
         1,
         {},
         {}},
        // An input the madrigal cannot hold loses to a member whose input works.
        {"A Global Matrix, B ch 5", zoneOf ({A, B}, {route (A, kGlobalMatrix), route (B, 5)}), 5, 0, 1, {}, {}},
        {"A Global Matrix alone", zoneOf ({A}, {route (A, kGlobalMatrix)}), kOff, 0, 1, {}, {}},
        {"A a pool B feeds, B off, C ch 9", fromPool3, 9, 0, 1, {}, {}},
        {"A from a member of another madrigal, B ch 4", fromOtherMadrigal, 4, 0, 1, {}, {}},
    };
    for (const auto& c : cases)
    {
        const auto m = planned (plan (c.inputs)).madrigal;
        EXPECT_EQ (m.midiInChannel, c.expectedIn) << c.what;
        EXPECT_EQ (m.internalSourceBlockId, c.expectedSource) << c.what;
        EXPECT_EQ (m.midiOutChannel, c.expectedOut) << c.what;
        EXPECT_EQ (m.membersNotReceivingInput, c.notReceiving) << c.what;
        EXPECT_EQ (m.membersNotUsingOutput, c.notUsingOutput) << c.what;
        EXPECT_EQ (m.memberBlockIds, c.inputs.zone.blockIds) << c.what;
    }
}

TEST (ZoneToMadrigal, TheZoneBehaviourGivesTheModeAndOnlyIgnoreSetsTheToggleMember)
{
    struct Case
    {
        int zoneBehaviour, mode, toggleMember;
    };
    // Zone behaviour 2 gives mode 1, 3 gives 2 and 6 gives 3, while 1 and 5 both give 0.
    for (const auto c : {Case{2, 1, 0}, Case{3, 2, 2}, Case{6, 3, 2}, Case{1, 0, 2}, Case{5, 0, 2}})
    {
        auto inputs = zoneOf ({A, B}, {}, c.zoneBehaviour);
        // The reused madrigal starts with toggle member 2, so a kept value can be told from one
        // that was set: behaviour 2 turns it into 0, the others leave it.
        auto reused = madrigalWith ({});
        reused.toggleMemberIndex = 2;
        reused.behaviourId = 3;
        inputs.madrigals = {reused};
        const auto m = planned (plan (inputs)).madrigal;
        EXPECT_EQ (m.behaviourId, c.mode) << c.zoneBehaviour;
        EXPECT_EQ (m.toggleMemberIndex, c.toggleMember) << c.zoneBehaviour;
    }
}

TEST (ZoneToMadrigal, TheFirstEmptyMadrigalIsReusedElseOneIsAppendedWhileThereIsRoom)
{
    int idsTaken = 0;
    auto inputs = zoneOf ({A, B}, {route (A, 5)});
    inputs.freshMadrigalId = [&idsTaken]
    {
        ++idsTaken;
        return (std::uint64_t) 700;
    };

    // The second of four is empty: it keeps its id and name and loses its old routing.
    auto emptied = madrigalWith ({}, "Choir");
    emptied.membersNotUsingOutput = {99};
    emptied.midiInChannel = 1104;
    // All four places are taken, so reusing the empty one is the only way to succeed, and index 1
    // shows that it was found by its empty member list.
    inputs.madrigals = {madrigalWith ({C}), emptied, madrigalWith ({D}), madrigalWith ({E})};
    const auto reused = planned (plan (inputs));
    EXPECT_EQ (reused.madrigalIndex, 1);
    EXPECT_EQ (reused.madrigal.madrigalId, emptied.madrigalId);
    EXPECT_EQ (reused.madrigal.name, "Choir");
    EXPECT_EQ (reused.madrigal.midiInChannel, 5);
    EXPECT_TRUE (reused.madrigal.membersNotUsingOutput.empty());
    EXPECT_EQ (idsTaken, 0);

    // Two in use: a third is appended with a fresh id and the next name.
    inputs.madrigals = {madrigalWith ({C}), madrigalWith ({D})};
    const auto appended = planned (plan (inputs));
    EXPECT_EQ (appended.madrigalIndex, 2);
    EXPECT_EQ (appended.madrigal.madrigalId, 700u);
    // The number in the name is the new index plus one.
    EXPECT_EQ (appended.madrigal.name, "Madrigal 3");
    EXPECT_EQ (idsTaken, 1);
}

TEST (ZoneToMadrigal, RefusalsSayWhyAndTakeNoId)
{
    int idsTaken = 0;
    auto full = zoneOf ({A, B}, {});
    // Member 99 is none of the five blocks. It only keeps the fourth madrigal from being empty.
    full.madrigals = {madrigalWith ({C}), madrigalWith ({D}), madrigalWith ({E}), madrigalWith ({99})};
    // No madrigal is in use here, so the number of blocks alone causes the refusal.
    auto fiveBlocks = zoneOf ({A, B, C, D, E}, {});
    for (auto* inputs : {&full, &fiveBlocks})
        inputs->freshMadrigalId = [&idsTaken]
        {
            ++idsTaken;
            return (std::uint64_t) 1;
        };

    // std::get throws if the outcome is a Plan, which GoogleTest reports as a failure.
    EXPECT_EQ (std::get<Refusal> (plan (full)),
               (Refusal{"Out of Madrigals", "All four Madrigals are already in use."}));
    EXPECT_EQ (std::get<Refusal> (plan (fiveBlocks)),
               (Refusal{"Cannot Extrapolate",
                        "This Zone contains more than four Patterns. A Madrigal has four Pattern slots."}));
    EXPECT_EQ (idsTaken, 0);
}

TEST (ZoneToMadrigal, WithoutRoutesOnlyTheMembersAndTheModeAreSet)
{
    // B stands before A to show that the zone's order is kept. A's route would give input 5 and
    // output 3, so the off and none values below prove that it was not read.
    auto inputs = zoneOf ({B, A}, {route (A, 5, 3)}, 3);
    inputs.routes.reset();
    const auto m = planned (plan (inputs)).madrigal;
    EXPECT_EQ (m.memberBlockIds, (std::vector<std::uint64_t>{B, A}));
    EXPECT_EQ (m.behaviourId, 2);
    EXPECT_EQ (m.midiInChannel, kOff);
    EXPECT_EQ (m.internalSourceBlockId, 0u);
    EXPECT_EQ (m.midiOutChannel, kNone);
    EXPECT_TRUE (m.membersNotReceivingInput.empty());
    EXPECT_TRUE (m.membersNotUsingOutput.empty());
}

TEST (ZoneToMadrigal, BehaviourKeysGoWhenTheyNameAMemberAsAWholeId)
{
    const std::map<std::string, int> behaviours{{"12,5", 2}, {"5", 3}, {"125,7", 6}, {"7,51", 2}, {"4,5,6", 1}};
    // The id is compared with each whole number between the commas: 5 matches 12,5 and 4,5,6 but
    // not 125,7 or 7,51. The result follows the map's text order, which puts 12,5 first and 5
    // last.
    EXPECT_EQ (keysNamingAny (behaviours, {5}), (std::vector<std::string>{"12,5", "4,5,6", "5"}));

    auto inputs = zoneOf ({A, B}, {});
    // One member is enough: 13,12 goes because of B, although C is not in the zone. 111,13 stays,
    // since 111 only begins like A's 11.
    inputs.behaviours = {{"11,12", 2}, {"13,12", 3}, {"111,13", 6}};
    EXPECT_EQ (planned (plan (inputs)).behaviourKeysToRemove, (std::vector<std::string>{"11,12", "13,12"}));
}
