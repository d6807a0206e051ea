/*
 * Follows one removed member through its whole course: seatOf reads the madrigals and routes as
 * they stood before the deletion, seatAgain writes the member back into the list, and
 * linksToGiveBack compares the seat with the routes of the moment. The tests act out the deletion
 * themselves with without(), so the seat has to be taken first and its toggleAfter filled in
 * afterwards. Table rows may then change the madrigal through a meanwhile callback before the undo
 * is tried. The fixtures abc() and routes() build fresh values on each call, so no state passes
 * from one case to the next.
 */
#include "xyloader/MadrigalSeat.h"

#include <gtest/gtest.h>

#include <functional>

// A deleted madrigal member's seat, without a window: what the deletion keeps of its place, when its undo can seat it
// again and where, and which links between it and its fellow members come back.
namespace
{
using Route = XYPatternIoRoute;
using Links = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Blocks A..F at indices 0..5 with ids 11..16.
constexpr std::uint64_t A = 11, B = 12, C = 13, D = 14, E = 15, F = 16;
// Must not be 0: a madrigal with id 0 gets no seat, as the first test shows.
constexpr std::uint64_t kMadrigalId = 70;
// kPattern goes with the index of a source block, kOff with source -1.
constexpr int kPattern = 1000, kOff = -1;

// Every block on channel 1, except those given another input; `source` names the block a code 1000 plays.
std::vector<Route> routes (std::vector<std::pair<std::uint64_t, std::uint64_t>> listening = {})
{
    std::vector<Route> list;
    // The ids are consecutive, so id - A is the block's index: D gives 14 - 11 = 3.
    for (const auto id : {A, B, C, D, E, F})
        list.push_back ({(int) (id - A), id, {}, 1, -1, 1});
    // Each pair is {listener, source} by id, and a source of 0 switches the input off. {B, A}
    // gives B code 1000 with source index 0; {B, 0} gives it code -1 with source -1.
    for (const auto& [listener, source] : listening)
    {
        // The listener must be one of A to F: an id below A would wrap round in the unsigned
        // subtraction, and nothing here checks the index.
        auto& route = list[(size_t) (listener - A)];
        route.midiInCode = source != 0 ? kPattern : kOff;
        // A route names its source by index, not by id. A's index is 0, so "no source" has to be
        // -1.
        route.internalMidiSource = source != 0 ? (int) (source - A) : -1;
    }
    return list;
}

// Madrigal 70 = {A, B, C}: B plays A's notes and takes no shared input, C sends nothing of its own, Toggle on C.
MadrigalState abc()
{
    MadrigalState madrigal;
    madrigal.madrigalId = kMadrigalId;
    madrigal.memberBlockIds = {A, B, C};
    // This list and the next one name the exceptions: a member found in neither, such as A, takes
    // the shared input and uses the output.
    madrigal.membersNotReceivingInput = {B};
    madrigal.membersNotUsingOutput = {C};
    madrigal.behaviourId = 1;
    // The last slot on purpose: removing any one member leaves two, whose highest index is 1, so
    // each single deletion moves the toggle.
    madrigal.toggleMemberIndex = 2;
    return madrigal;
}

// The madrigal as a deletion leaves it: the member gone from both lists, the toggle clamped.
MadrigalState without (MadrigalState madrigal, std::uint64_t id)
{
    std::erase (madrigal.memberBlockIds, id);
    std::erase (madrigal.membersNotReceivingInput, id);
    // With two members left, a toggle of 2 becomes min (2, 2 - 1) = 1. With none left, max (1, 0)
    // - 1 gives 0, so the index never turns negative.
    madrigal.toggleMemberIndex =
        std::min (madrigal.toggleMemberIndex, std::max (1, (int) madrigal.memberBlockIds.size()) - 1);
    return madrigal;
}
} // namespace

TEST (MadrigalSeat, KeepsTheSlotTheSettingsAndTheLinksToFellowMembers)
{
    const std::vector madrigals{abc()};
    const auto fellowLinks = routes ({{B, A}, {C, B}, {A, D}});

    const auto ofA = MadrigalSeats::seatOf (madrigals, A, fellowLinks);
    ASSERT_TRUE (ofA.has_value());
    EXPECT_EQ (ofA->madrigalId, kMadrigalId);
    EXPECT_EQ (ofA->slot, 0);
    EXPECT_TRUE (ofA->receivesInput);
    EXPECT_TRUE (ofA->usesOutput);
    EXPECT_EQ (ofA->listensTo, 0u) << "D is no member";
    // The flag says whether the listener took the shared input at the time: false for B, which
    // abc() lists as not receiving it, and true for C further down.
    EXPECT_EQ (ofA->listeners, (std::vector<MadrigalSeat::Listener>{{B, false}}));

    const auto ofB = MadrigalSeats::seatOf (madrigals, B, fellowLinks);
    ASSERT_TRUE (ofB.has_value());
    EXPECT_EQ (ofB->slot, 1);
    EXPECT_FALSE (ofB->receivesInput);
    EXPECT_EQ (ofB->listensTo, A);
    EXPECT_EQ (ofB->listeners, (std::vector<MadrigalSeat::Listener>{{C, true}}));

    const auto ofC = MadrigalSeats::seatOf (madrigals, C, {});
    ASSERT_TRUE (ofC.has_value());
    EXPECT_FALSE (ofC->usesOutput);
    EXPECT_TRUE (ofC->listeners.empty()) << "without routes no links are kept";

    EXPECT_FALSE (MadrigalSeats::seatOf (madrigals, D, fellowLinks).has_value()) << "no member";
    auto unnamed = madrigals;
    unnamed[0].madrigalId = 0;
    EXPECT_FALSE (MadrigalSeats::seatOf (unnamed, A, fellowLinks).has_value()) << "nothing to find it by";
}

// What the madrigal became while the member was away decides where, and whether, the undo seats it.
TEST (MadrigalSeat, SeatsTheMemberAgainOnlyWhereItsMadrigalCanStillTakeIt)
{
    struct SeatCase
    {
        const char* what;
        std::uint64_t member;
        // Runs after the deletion and before the undo; nullptr leaves the madrigal as the deletion
        // left it.
        std::function<void (std::vector<MadrigalState>&)> meanwhile;
        int seatedIn; // -1: stays out
        std::vector<std::uint64_t> members;
        int toggle;
    };
    // Deleting C leaves {A, B} with the toggle clamped from 2 to 1. If it is still 1 at the undo,
    // it returns to 2. If A goes as well, {B} has toggle 0, which no longer matches, so it stays 0
    // and C's slot 2 is clamped to 1.
    const std::vector<SeatCase> cases{
        {"untouched, first slot", A, nullptr, 0, {A, B, C}, 2},
        {"untouched, last slot: the toggle comes back to it", C, nullptr, 0, {A, B, C}, 2},
        {"a fellow deleted too: the slot is clamped", C, [] (auto& m) { m[0] = without (m[0], A); }, 0, {B, C}, 0},
        {"every fellow deleted: the empty madrigal takes it",
         B,
         [] (auto& m) { m[0] = without (without (m[0], A), C); },
         0,
         {B},
         0},
        {"a member added meanwhile", A, [] (auto& m) { m[0].memberBlockIds.push_back (D); }, 0, {A, B, C, D}, 2},
        {"the toggle chosen meanwhile stays", C, [] (auto& m) { m[0].toggleMemberIndex = 0; }, 0, {A, B, C}, 0},
        {"now in another madrigal",
         A,
         [] (auto& m)
         {
             // A already sits in madrigal 71, and seating it in 70 too would make it a member of
             // both, so the undo is refused and 70 stays {B, C}.
             MadrigalState other;
             other.madrigalId = 71;
             other.memberBlockIds = {A};
             m.push_back (other);
         },
         -1,
         {B, C},
         1},
        {"full",
         A,
         [] (auto& m) {
             // Four members fill a madrigal, so there is no seat left for A.
             m[0].memberBlockIds = {B, C, D, E};
         },
         -1,
         {B, C, D, E},
         1},
        {"deleted", A, [] (auto& m) { m.clear(); }, -1, {}, 0},
        {"emptied and given other members: it goes back to its slot before them",
         A,
         [] (auto& m) {
             // Only the members are replaced. The toggle is still the 1 the deletion left, which
             // is why it goes back to 2.
             m[0].memberBlockIds = {D, E};
         },
         0,
         {A, D, E},
         2},
        {"moved to the second place",
         A,
         [] (auto& m)
         {
             MadrigalState before;
             before.madrigalId = 71;
             // Madrigal 70 now stands at index 1. The seat finds it by its id, so a changed
             // position does no harm.
             m.insert (m.begin(), before);
         },
         1,
         {A, B, C},
         2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector madrigals{abc()};
        const auto seat = MadrigalSeats::seatOf (madrigals, c.member, routes ({{B, A}}));
        ASSERT_TRUE (seat.has_value());
        auto left = without (madrigals[0], c.member);
        auto afterDeletion = seat;
        // The seat was taken before the deletion and cannot know the clamped toggle, so it is
        // added here. seatAgain needs it to tell a toggle the deletion moved from one chosen
        // since.
        afterDeletion->toggleAfter = left.toggleMemberIndex;
        madrigals = {left};
        if (c.meanwhile)
            c.meanwhile (madrigals);

        EXPECT_EQ (MadrigalSeats::seatAgain (madrigals, c.member, *afterDeletion), c.seatedIn);
        if (madrigals.empty())
            continue;
        // A refused case returns -1, but the madrigal must still be checked as unchanged; in those
        // rows madrigal 70 is at index 0.
        const auto& now = madrigals[c.seatedIn > 0 ? (size_t) c.seatedIn : 0];
        EXPECT_EQ (now.memberBlockIds, c.members);
        EXPECT_EQ (now.toggleMemberIndex, c.toggle);
        if (c.seatedIn < 0)
            continue;
        const auto has = [] (const std::vector<std::uint64_t>& ids, std::uint64_t id)
        { return std::find (ids.begin(), ids.end(), id) != ids.end(); };
        // without() took B off this list, so seatAgain has to put it back from the seat.
        EXPECT_EQ (has (now.membersNotReceivingInput, c.member), c.member == B);
        EXPECT_EQ (has (now.membersNotUsingOutput, c.member), c.member == C);
    }
}

// A link comes back where its listener is as the deletion left it: still a member, playing no other member's notes.
// The deletion itself put the listener on the shared input, which is no choice; a choice made meanwhile stands.
TEST (MadrigalSeat, GivesBackTheLinksTheDeletionSwitchedOffUnlessAnotherWasChosenSince)
{
    struct LinkCase
    {
        const char* what;
        std::uint64_t member;
        // The routes at the time of the undo. Blocks not named here are on channel 1 and play no
        // other block.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> routesNow;
        std::function<void (MadrigalState&)> meanwhile;
        Links expected;
    };
    // Before the deletion B plays A's notes and C plays B's.
    const std::vector<LinkCase> cases{
        {"A back: B plays it again", A, {{B, 0}, {C, B}}, nullptr, {{B, A}}},
        {"B back: it plays A again, and C plays B", B, {{B, 0}, {C, 0}}, nullptr, {{B, A}, {C, B}}},
        {"B back while it came with its own link to A", B, {{B, A}, {C, 0}}, nullptr, {{C, B}}},
        {"A back, B chose to play C meanwhile", A, {{B, C}, {C, B}}, nullptr, {}},
        {"A back, the deletion left B on the shared input: it plays A again",
         A,
         {{B, 0}},
         [] (MadrigalState& m) { m.setMemberReceivesMadrigalInput (B, true); },
         {{B, A}}},
        {"A back, B left the madrigal", A, {{B, 0}}, [] (MadrigalState& m) { std::erase (m.memberBlockIds, B); }, {}},
        {"B back, A deleted meanwhile",
         B,
         {{B, 0}, {C, 0}},
         [] (MadrigalState& m) { std::erase (m.memberBlockIds, A); },
         {{C, B}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::vector madrigals{abc()};
        const auto seat = MadrigalSeats::seatOf (madrigals, c.member, routes ({{B, A}, {C, B}}));
        ASSERT_TRUE (seat.has_value());
        // The member is already back in this copy, because links are worked out after the seating;
        // the case below the loop shows that a member still out gets none.
        auto madrigal = abc();
        if (c.meanwhile)
            c.meanwhile (madrigal);
        EXPECT_EQ (MadrigalSeats::linksToGiveBack (madrigal, c.member, *seat, routes (c.routesNow)), c.expected);
    }

    auto gone = abc();
    std::erase (gone.memberBlockIds, A);
    const auto seat = MadrigalSeats::seatOf ({abc()}, A, routes ({{B, A}}));
    EXPECT_TRUE (MadrigalSeats::linksToGiveBack (gone, A, *seat, routes ({{B, 0}})).empty())
        << "a member that stayed out gives nothing back";

    auto sharedInputChosen = MadrigalSeats::seatOf ({abc()}, A, routes ({{B, A}}));
    EXPECT_FALSE (MadrigalSeats::listenerTakesInput (*sharedInputChosen, B)) << "B takes its setting back with A";
    // Without this call the state is the same as in the row where the deletion left B on the
    // shared input, and B would play A again. The mark alone tells the two apart.
    MadrigalSeats::inputChosen (*sharedInputChosen, B);
    auto onSharedInput = abc();
    onSharedInput.setMemberReceivesMadrigalInput (B, true);
    EXPECT_TRUE (MadrigalSeats::linksToGiveBack (onSharedInput, A, *sharedInputChosen, routes ({{B, 0}})).empty())
        << "B chose the shared input meanwhile";

    auto chosenSince = MadrigalSeats::seatOf ({abc()}, B, routes ({{B, A}, {C, B}}));
    // Drops only the link from C to B. B's own link to A belongs to the returning member and still
    // comes back.
    MadrigalSeats::inputChosen (*chosenSince, C);
    EXPECT_EQ (MadrigalSeats::linksToGiveBack (abc(), B, *chosenSince, routes ({{B, 0}, {C, 0}})), (Links{{B, A}}))
        << "C's input chosen meanwhile stands, though it left C as the deletion did";
}
