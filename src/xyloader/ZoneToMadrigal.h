#pragma once

#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "xyloader/XYPatternIoRoute.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A zone's overlapping blocks made into a madrigal that keeps their routing, planned without a window: which madrigal
// takes them, its mode, its shared input and output, which members take the shared input and feed the shared output,
// and which stored zone behaviours go with the zone. The XY Loader shows a refusal or applies the plan.
namespace ZoneToMadrigal
{
// The zone as the zone strip has it: its blocks in zone order and its behaviour (1 Combine, 2 Ignore, 3 Round Robin,
// 6 Random).
struct Zone
{
    std::vector<std::uint64_t> blockIds;
    int behaviourId = 1;
};

// Nothing changes; the musician is told why.
struct Refusal
{
    juce::String title;
    juce::String text;
    bool operator== (const Refusal&) const = default;
};

// The madrigal to store at `madrigalIndex` (the list's size: appended) and the zone behaviour keys to drop because
// they name one of its members.
struct Plan
{
    int madrigalIndex = -1;
    MadrigalState madrigal;
    std::vector<std::string> behaviourKeysToRemove;
};

using Outcome = std::variant<Refusal, Plan>;

struct Inputs
{
    Zone zone;
    // Every block's routing as the window reports it; none when the window gives no routes (then only the members
    // and the mode are set).
    std::optional<std::vector<XYPatternIoRoute>> routes;
    std::vector<MadrigalState> madrigals;
    std::map<std::string, int> behaviours;
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools = makeDefaultMidiPoolStates();
    // Asked once, only when a new madrigal is appended.
    std::function<std::uint64_t()> freshMadrigalId;
};

Outcome plan (const Inputs& inputs);

// The zone behaviour keys ("12,5") that name one of the ids, matched as whole ids between commas.
std::vector<std::string> keysNamingAny (const std::map<std::string, int>& behaviours,
                                        const std::vector<std::uint64_t>& ids);
} // namespace ZoneToMadrigal
