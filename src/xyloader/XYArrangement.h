#pragma once

#include "model/MadrigalState.h"
#include "model/PackedLanes.h"
#include "model/PatternState.h"
#include "model/XYPatternBlock.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The rules of the keyboard arrangement, as free functions over values.
namespace XYArrangement
{
inline constexpr int kLowestNote = 21;
inline constexpr int kHighestNote = 108;
inline constexpr int kLaneCount = PackedLanes::kLaneCount;
inline constexpr int kCombineBehaviour = 1;

// Whether a block belongs to a madrigal; such blocks live in the Madrigal view and take no lane.
using MadrigalMemberTest = std::function<bool (const XYPatternBlock&)>;

using ::madrigalIndexForBlockId;

// The member test over a madrigal list; the list is read at each call, so it must outlive the test.
MadrigalMemberTest memberOfAnyMadrigal (const std::vector<MadrigalState>& madrigals);

// "A0 - C8".
juce::String rangeText (const XYPatternBlock& block);

// The bar's text: "[Off] " when inactive, the name, " (unsaved)" without a pattern file, two spaces, the range.
juce::String blockLabelText (const std::vector<XYPatternBlock>& blocks, int index);

// Inclusive ranges that meet, a single shared note included.
bool rangesOverlap (const XYPatternBlock& a, const XYPatternBlock& b);

// First fit in list order: each block that is not a madrigal member takes the lowest lane that no earlier
// overlapping non-member holds. False, at once, when a block finds none of the four lanes free; the candidate
// keeps the lanes written so far.
bool canAssignLanes (std::vector<XYPatternBlock>& candidate, const MadrigalMemberTest& isMadrigalMember);

// Highest lane among the non-members plus one; 0 without any.
int laneCount (const std::vector<XYPatternBlock>& blocks, const MadrigalMemberTest& isMadrigalMember);

// The active non-members that hold the note, ordered by lane.
std::vector<int> blockIndicesForNoteByLane (const std::vector<XYPatternBlock>& blocks, int note,
                                            const MadrigalMemberTest& isMadrigalMember);

// The behaviour of the first zone that holds the note; Combine outside every zone.
int behaviourIdForNote (const std::vector<XYMultiPatternRegion>& regions, int note);

// Zones. A behaviour is stored under the zone's key (the block ids in list order, joined by ","); a zone without an
// entry combines.
inline constexpr int kIgnoreBehaviour = 2;
inline constexpr int kRoundRobinBehaviour = 3;
inline constexpr int kRandomBehaviour = 6;
inline constexpr int kExtrapolateCommand = 1000; // a menu command, never stored

juce::String makeCombinationKey (const std::vector<std::uint64_t>& blockIds);
bool sameBlockSet (const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

// "Ignore" for 2, "Round Robin" for 3, "Random" for 6, "Combine" for every other id.
juce::String behaviourNameForId (int behaviourId);

// Every run of keys that the same two or more blocks share, ordered by note. Madrigal members take no part; inactive
// blocks do. Each zone takes its behaviour from the map, Combine without an entry.
std::vector<XYMultiPatternRegion> computeZones (const std::vector<XYPatternBlock>& blocks,
                                                const MadrigalMemberTest& isMadrigalMember,
                                                const std::map<std::string, int>& behaviours);

// The tab's text for its width: "Zone n" when wider than 57 px, "Zn" from 26 px, else just the number.
juce::String zoneTabText (int zoneIndex, int width);

// "Zone 1 - E2 to C#3 - Combine (click to change handling)".
juce::String zoneTooltip (int zoneIndex, const XYMultiPatternRegion& zone);

// A stored pattern as a block, without its id (which comes from the id counter). The range is taken as stored and
// the lane clamped to 0..3, so that a block of a list the lanes refuse is still drawn; the block name wins over the
// pattern's own name.
XYPatternBlock blockFromStoredPattern (const PatternState& state);
} // namespace XYArrangement
