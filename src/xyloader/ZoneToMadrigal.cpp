#include "xyloader/ZoneToMadrigal.h"

#include "model/MidiCodes.h"

#include <algorithm>

namespace ZoneToMadrigal
{
namespace
{
using Route = XYPatternIoRoute;

constexpr int kIgnoreZone = 2;
constexpr int kRoundRobinZone = 3;
constexpr int kRandomZone = 6;

constexpr int kCombineMode = 0;
constexpr int kToggleMode = 1;
constexpr int kRoundRobinMode = 2;
constexpr int kRandomMode = 3;

constexpr int kInputOff = -1;

bool contains (const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

const Route* routeForBlockId (const std::vector<Route>& routes, std::uint64_t id)
{
    for (const auto& route : routes)
        if (route.blockId == id)
            return &route;
    return nullptr;
}

// The id of the block a pattern input names; 0 when the index names no block.
std::uint64_t sourceIdOf (const std::vector<Route>& routes, const Route& route)
{
    if (route.internalMidiSource < 0)
        return 0;
    for (const auto& other : routes)
        if (other.blockIndex == route.internalMidiSource)
            return other.blockId;
    return 0;
}

// The madrigal that takes the zone's blocks: the first empty one, else a new one while there is room.
int chooseMadrigal (const std::vector<MadrigalState>& madrigals)
{
    for (int k = 0; k < (int) madrigals.size(); ++k)
        if (madrigals[(size_t) k].memberBlockIds.empty())
            return k;
    return (int) madrigals.size() < MadrigalState::kMaxMadrigals ? (int) madrigals.size() : -1;
}

int modeForZoneBehaviour (int behaviourId)
{
    switch (behaviourId)
    {
    case kIgnoreZone:
        return kToggleMode;
    case kRoundRobinZone:
        return kRoundRobinMode;
    case kRandomZone:
        return kRandomMode;
    default:
        return kCombineMode;
    }
}

// How the zone's members read their routes against each other and against the rest of the arrangement.
class RoutingOfZone
{
public:
    RoutingOfZone (const Inputs& in, const std::vector<Route>& allRoutes) : inputs (in), routes (allRoutes) {}

    // The member takes a fellow member's notes.
    bool fedFromInside (std::uint64_t memberId, const Route& route) const
    {
        if (route.midiInCode != MidiCodes::otherPattern)
            return false;
        const auto source = sourceIdOf (routes, route);
        return source != 0 && source != memberId && contains (inputs.zone.blockIds, source);
    }

    // Whether the member's input can become the madrigal's shared input. A madrigal input cannot hold the Global
    // Matrix route, a pool one of its own members feeds, or a pattern that is itself a madrigal member: the engine
    // would switch each of them off, so they must not win over a member whose input works.
    bool usable (const Route& route) const
    {
        const int code = route.midiInCode;
        if (code >= 0 && code <= 16)
            return true;
        if (code >= MidiCodes::firstPool && code < MidiCodes::firstPool + MidiPoolState::kPoolCount)
        {
            const auto& fed = inputs.pools[(size_t) (code - MidiCodes::firstPool)].patternSourceBlockIds;
            return std::none_of (inputs.zone.blockIds.begin(), inputs.zone.blockIds.end(),
                                 [&fed] (std::uint64_t id) { return contains (fed, id); });
        }
        if (code == MidiCodes::otherPattern)
        {
            const auto source = sourceIdOf (routes, route);
            return source != 0 && !contains (inputs.zone.blockIds, source) &&
                   std::none_of (inputs.madrigals.begin(), inputs.madrigals.end(),
                                 [source] (const MadrigalState& m) { return contains (m.memberBlockIds, source); });
        }
        return false; // Off, the Global Matrix route, or a code no input has
    }

    // The member and every member fed from it, directly or through other members.
    int chainLength (std::uint64_t start) const
    {
        std::vector<std::uint64_t> chain{start};
        for (bool grew = true; grew;)
        {
            grew = false;
            for (const auto id : inputs.zone.blockIds)
            {
                const auto* route = routeForBlockId (routes, id);
                if (contains (chain, id) || route == nullptr || route->midiInCode != MidiCodes::otherPattern)
                    continue;
                const auto source = sourceIdOf (routes, *route);
                if (source != 0 && source != id && contains (chain, source))
                {
                    chain.push_back (id);
                    grew = true;
                }
            }
        }
        return (int) chain.size();
    }

    const Route* route (std::uint64_t id) const { return routeForBlockId (routes, id); }
    std::uint64_t sourceId (const Route& r) const { return sourceIdOf (routes, r); }

private:
    const Inputs& inputs;
    const std::vector<Route>& routes;
};

void carryOverRouting (MadrigalState& madrigal, const RoutingOfZone& routing, const std::vector<std::uint64_t>& zone)
{
    bool outputTaken = false;
    for (const auto id : zone)
    {
        const auto* route = routing.route (id);
        if (route == nullptr)
            continue;
        madrigal.setMemberReceivesMadrigalInput (id, !routing.fedFromInside (id, *route));
        // A madrigal sends on a channel: a member on the Global Matrix route has none to give it.
        const bool usesOutput = route->midiOutCode >= 1 && route->midiOutCode <= 16;
        madrigal.setMemberUsesMadrigalOutput (id, usesOutput);
        if (usesOutput && !outputTaken)
        {
            madrigal.midiOutChannel = route->midiOutCode;
            outputTaken = true;
        }
    }

    // The shared input is the one that feeds the longest chain of members; a usable input beats any chain.
    const Route* best = nullptr;
    bool bestUsable = false;
    int bestLength = 0;
    for (const auto id : zone)
    {
        const auto* route = routing.route (id);
        if (route == nullptr || routing.fedFromInside (id, *route))
            continue;
        const bool usable = routing.usable (*route);
        const int length = routing.chainLength (id);
        if (best == nullptr || (usable && !bestUsable) || (usable == bestUsable && length > bestLength))
        {
            best = route;
            bestUsable = usable;
            bestLength = length;
        }
    }
    if (best == nullptr || !bestUsable)
        return;
    madrigal.midiInChannel = best->midiInCode;
    madrigal.internalSourceBlockId = best->midiInCode == MidiCodes::otherPattern ? routing.sourceId (*best) : 0;
}
} // namespace

std::vector<std::string> keysNamingAny (const std::map<std::string, int>& behaviours,
                                        const std::vector<std::uint64_t>& ids)
{
    std::vector<std::string> keys;
    for (const auto& [key, behaviour] : behaviours)
    {
        const auto padded = "," + key + ",";
        if (std::any_of (ids.begin(), ids.end(),
                         [&padded] (std::uint64_t id)
                         { return padded.find ("," + std::to_string (id) + ",") != std::string::npos; }))
            keys.push_back (key);
    }
    return keys;
}

Outcome plan (const Inputs& inputs)
{
    const auto& zone = inputs.zone.blockIds;
    if ((int) zone.size() > MadrigalState::kMaxMembers)
        return Refusal{"Cannot Extrapolate",
                       "This Zone contains more than four Patterns. A Madrigal has four Pattern slots."};

    const int index = chooseMadrigal (inputs.madrigals);
    if (index < 0)
        return Refusal{"Out of Madrigals", "All four Madrigals are already in use."};

    Plan result;
    result.madrigalIndex = index;
    auto& madrigal = result.madrigal;
    if (index < (int) inputs.madrigals.size())
    {
        madrigal = inputs.madrigals[(size_t) index]; // keeps its id, name and toggle member
    }
    else
    {
        madrigal.madrigalId = inputs.freshMadrigalId ? inputs.freshMadrigalId() : 0;
        madrigal.name = "Madrigal " + juce::String (index + 1);
    }

    madrigal.memberBlockIds = zone;
    madrigal.membersNotReceivingInput.clear();
    madrigal.membersNotUsingOutput.clear();
    madrigal.midiInChannel = kInputOff;
    madrigal.internalSourceBlockId = 0;
    madrigal.midiOutChannel = MidiCodes::noOutput;

    madrigal.behaviourId = modeForZoneBehaviour (inputs.zone.behaviourId);
    if (madrigal.behaviourId == kToggleMode)
        madrigal.toggleMemberIndex = 0;

    if (inputs.routes.has_value())
        carryOverRouting (madrigal, RoutingOfZone (inputs, *inputs.routes), zone);

    result.behaviourKeysToRemove = keysNamingAny (inputs.behaviours, zone);
    return result;
}
} // namespace ZoneToMadrigal
