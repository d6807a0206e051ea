#include "xyloader/XYArrangement.h"

#include "model/NoteNames.h"
#include "model/PackedLanes.h"
#include "model/ZoneKey.h"

#include <algorithm>
#include <array>
#include <utility>

namespace
{
bool isValidIndex (const std::vector<XYPatternBlock>& blocks, int index)
{
    return index >= 0 && index < (int) blocks.size();
}

std::vector<char> memberFlags (const std::vector<XYPatternBlock>& blocks,
                               const XYArrangement::MadrigalMemberTest& isMadrigalMember)
{
    std::vector<char> flags (blocks.size(), 0);
    if (isMadrigalMember)
        for (std::size_t i = 0; i < blocks.size(); ++i)
            flags[i] = isMadrigalMember (blocks[i]) ? 1 : 0;
    return flags;
}
} // namespace

namespace XYArrangement
{
MadrigalMemberTest memberOfAnyMadrigal (const std::vector<MadrigalState>& madrigals)
{
    return [&madrigals] (const XYPatternBlock& block) { return madrigalIndexForBlockId (madrigals, block.id) >= 0; };
}

juce::String rangeText (const XYPatternBlock& block)
{
    return noteNameForMidi (block.lowNote) + " - " + noteNameForMidi (block.highNote);
}

juce::String blockLabelText (const std::vector<XYPatternBlock>& blocks, int index)
{
    if (!isValidIndex (blocks, index))
        return {};
    const auto& block = blocks[(std::size_t) index];
    juce::String text;
    if (!block.active)
        text << "[Off] ";
    text << patternNameForIndex (blocks, index);
    if (block.patternFile == juce::File())
        text << " (unsaved)";
    return text + "  " + rangeText (block);
}

bool rangesOverlap (const XYPatternBlock& a, const XYPatternBlock& b)
{
    return a.highNote >= b.lowNote && b.highNote >= a.lowNote;
}

bool canAssignLanes (std::vector<XYPatternBlock>& candidate, const MadrigalMemberTest& isMadrigalMember)
{
    const auto members = memberFlags (candidate, isMadrigalMember);
    std::vector<PackedLanes::Span> spans;
    spans.reserve (candidate.size());
    for (std::size_t i = 0; i < candidate.size(); ++i)
        spans.push_back ({candidate[i].lowNote, candidate[i].highNote, candidate[i].lane, members[i] != 0});
    const bool packed = PackedLanes::pack (spans);
    for (std::size_t i = 0; i < candidate.size(); ++i)
        candidate[i].lane = spans[i].lane;
    return packed;
}

int laneCount (const std::vector<XYPatternBlock>& blocks, const MadrigalMemberTest& isMadrigalMember)
{
    int count = 0;
    for (const auto& block : blocks)
        if (!(isMadrigalMember && isMadrigalMember (block)))
            count = std::max (count, block.lane + 1);
    return count;
}

std::vector<int> blockIndicesForNoteByLane (const std::vector<XYPatternBlock>& blocks, int note,
                                            const MadrigalMemberTest& isMadrigalMember)
{
    std::vector<std::pair<int, int>> laneAndIndex;
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& block = blocks[(std::size_t) i];
        if (block.active && block.lowNote <= note && note <= block.highNote &&
            !(isMadrigalMember && isMadrigalMember (block)))
            laneAndIndex.emplace_back (block.lane, i);
    }
    // The lane is the only key; equal lanes (a list the lanes refused) keep list order.
    std::stable_sort (laneAndIndex.begin(), laneAndIndex.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> indices;
    indices.reserve (laneAndIndex.size());
    for (const auto& entry : laneAndIndex)
        indices.push_back (entry.second);
    return indices;
}

int behaviourIdForNote (const std::vector<XYMultiPatternRegion>& regions, int note)
{
    for (const auto& region : regions)
        if (region.startNote <= note && note <= region.endNote)
            return region.behaviourId;
    return kCombineBehaviour;
}

juce::String makeCombinationKey (const std::vector<std::uint64_t>& blockIds)
{
    return juce::String (makeZoneKey (blockIds));
}

bool sameBlockSet (const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b)
{
    return a == b;
}

juce::String behaviourNameForId (int behaviourId)
{
    switch (behaviourId)
    {
    case kIgnoreBehaviour:
        return "Ignore";
    case kRoundRobinBehaviour:
        return "Round Robin";
    case kRandomBehaviour:
        return "Random";
    default:
        return "Combine";
    }
}

std::vector<XYMultiPatternRegion> computeZones (const std::vector<XYPatternBlock>& blocks,
                                                const MadrigalMemberTest& isMadrigalMember,
                                                const std::map<std::string, int>& behaviours)
{
    const auto members = memberFlags (blocks, isMadrigalMember);
    std::vector<XYMultiPatternRegion> zones;
    std::vector<std::uint64_t> previousIds, ids;
    std::vector<int> previousIndices, indices;
    int runStart = -1;

    const auto closeRun = [&] (int endNote)
    {
        if (runStart < 0 || previousIds.size() < 2)
            return;
        XYMultiPatternRegion zone;
        zone.startNote = runStart;
        zone.endNote = endNote;
        zone.blockIds = previousIds;
        zone.blockIndices = previousIndices;
        const auto key = makeZoneKey (previousIds);
        zone.combinationKey = juce::String (key);
        const auto stored = behaviours.find (key);
        zone.behaviourId = stored != behaviours.end() ? stored->second : kCombineBehaviour;
        zones.push_back (std::move (zone));
    };

    for (int note = kLowestNote; note <= kHighestNote; ++note)
    {
        ids.clear();
        indices.clear();
        for (int i = 0; i < (int) blocks.size(); ++i)
        {
            const auto& block = blocks[(std::size_t) i];
            if (members[(std::size_t) i] == 0 && block.lowNote <= note && note <= block.highNote)
            {
                ids.push_back (block.id);
                indices.push_back (i);
            }
        }
        if (ids.size() < 2)
        {
            ids.clear();
            indices.clear();
        }

        if (!sameBlockSet (ids, previousIds))
        {
            closeRun (note - 1);
            std::swap (previousIds, ids);
            std::swap (previousIndices, indices);
            runStart = previousIds.size() >= 2 ? note : -1;
        }
        else if (ids.size() >= 2)
            std::swap (previousIndices, indices);
    }
    closeRun (kHighestNote);
    return zones;
}

juce::String zoneTabText (int zoneIndex, int width)
{
    const juce::String number (zoneIndex + 1);
    if (width > 57)
        return "Zone " + number;
    return width >= 26 ? "Z" + number : number;
}

juce::String zoneTooltip (int zoneIndex, const XYMultiPatternRegion& zone)
{
    return "Zone " + juce::String (zoneIndex + 1) + " - " + noteNameForMidi (zone.startNote) + " to " +
           noteNameForMidi (zone.endNote) + " - " + behaviourNameForId (zone.behaviourId) +
           " (click to change handling)";
}

XYPatternBlock blockFromStoredPattern (const PatternState& state)
{
    XYPatternBlock block;
    block.lowNote = state.noteMin;
    block.highNote = state.noteMax;
    block.lane = std::clamp (state.laneIndex, 0, kLaneCount - 1);
    block.active = state.active;
    block.type = state.patternType;
    block.setStoredPatchPath (state.patchFile);
    block.name = state.blockName.isNotEmpty() ? state.blockName : state.name;
    return block;
}
} // namespace XYArrangement
