/*
 * Turns the 1-based choices of a pool card's controls and the results of its sources menu into
 * changed copies of a pool's state, and derives from such a state what the card shows. The caller
 * has to keep the returned copy, as nothing is stored here. A menu result is decoded purely by its
 * number, so poolSourceMenuItems and applyPoolSourceMenuResult must agree on the id ranges. The
 * count of listed sources limits both the toggle index after a menu choice and the knob position
 * shown.
 */
#include "xyloader/XYPoolEdits.h"

#include "xyloader/XYRoutingItems.h"

#include <algorithm>
#include <bit>

namespace XYPoolEdits
{
namespace
{
constexpr std::uint16_t kAllChannels = 0xffff;

bool isListed (std::uint64_t id, const std::vector<XYPatternIoRoute>& listed)
{
    return std::any_of (listed.begin(), listed.end(), [id] (const XYPatternIoRoute& r) { return r.blockId == id; });
}

bool holdsSource (const MidiPoolState& state, std::uint64_t id)
{
    const auto& ids = state.patternSourceBlockIds;
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// Item ids start at 1 and stored choices at 0. Id 0, which a combo box reports when nothing is
// selected, clamps to choice 0; id 4 with last 3 gives 3.
int comboChoice (int itemId, int last)
{
    return std::clamp (itemId - 1, 0, last);
}
} // namespace

MidiPoolState applyPoolControl (MidiPoolState state, PoolControl control, int value)
{
    switch (control)
    {
    case PoolControl::inputRule:
        state.inputRule = comboChoice (value, 3);
        break;
    case PoolControl::outputBehaviour:
        state.outputBehaviour = comboChoice (value, 3);
        break;
    case PoolControl::evaluation:
        state.evaluation = comboChoice (value, 1);
        break;
    case PoolControl::midiOut:
        // Any value outside the 16 channels is stored as no output, so 0 and 18 both end as 18.
        state.midiOutChannel = value >= 1 && value <= 16 ? value : kNoOutputCode;
        break;
    case PoolControl::toggleKnob:
        // No upper limit is applied, as the source count is not known here; toggleKnobPosition
        // limits what is shown. Position 3 is stored as index 2.
        state.toggleSourceIndex = value < 2 ? 0 : value - 1;
        break;
    }
    return state;
}

MidiPoolState applyPoolSourceMenuResult (MidiPoolState state, int result, const std::vector<XYPatternIoRoute>& listed)
{
    // A channel item flips its own bit: 1003 flips bit 2, which is channel 3. The all-channels
    // item fills a partly set mask and empties only a full one.
    if (result == kClearSourcesItem)
    {
        state.patternSourceBlockIds.clear();
        state.sourceExternalChannelMask = 0;
    }
    else if (result >= kFirstPatternItem && result <= kFirstPatternItem + kMaxPatternBlockIndex)
    {
        const int blockIndex = result - kFirstPatternItem;
        const auto route =
            std::find_if (listed.begin(), listed.end(),
                          [blockIndex] (const XYPatternIoRoute& r) { return r.blockIndex == blockIndex; });
        // Block id 0 must not enter the list. A held pattern is removed when chosen again; a new
        // one goes to the end.
        if (route != listed.end() && route->blockId != 0)
        {
            auto& ids = state.patternSourceBlockIds;
            if (const auto held = std::find (ids.begin(), ids.end(), route->blockId); held != ids.end())
                ids.erase (held);
            else
                ids.push_back (route->blockId);
        }
    }
    else if (result == kAllChannelsItem)
        state.sourceExternalChannelMask = state.sourceExternalChannelMask == kAllChannels ? 0 : kAllChannels;
    else if (result >= kFirstChannelItem && result < kFirstChannelItem + kChannelCount)
        state.sourceExternalChannelMask ^= (std::uint16_t) (1u << (result - kFirstChannelItem));

    // Removing a source can leave the index past the end: index 2 of three sources becomes 1 once
    // one is gone, and 0 when none is left.
    const int count = poolSourceCount (state, listed);
    state.toggleSourceIndex = std::clamp (state.toggleSourceIndex, 0, std::max (count - 1, 0));
    return state;
}

int poolSourceCount (const MidiPoolState& state, const std::vector<XYPatternIoRoute>& listed)
{
    // With ids 5 and 9 stored, only 9 listed and mask 0x0003, the count is 1 + 2 = 3.
    const auto patterns = std::count_if (state.patternSourceBlockIds.begin(), state.patternSourceBlockIds.end(),
                                         [&listed] (std::uint64_t id) { return isListed (id, listed); });
    return (int) patterns + std::popcount (state.sourceExternalChannelMask);
}

juce::String poolCardTitle (const MidiPoolState& state, int poolIndex, int sourceCount)
{
    return XYRoutingItems::poolLabel (state.name, poolIndex) + "  [" + juce::String (sourceCount) + "]";
}

int toggleKnobPosition (const MidiPoolState& state, int sourceCount)
{
    if (state.toggleSourceIndex < 0)
        return 1;
    // The stored index can exceed the current count: index 5 with three sources shows position 3.
    return std::min (state.toggleSourceIndex + 1, std::max (1, sourceCount));
}

std::vector<SourceMenuItem> poolSourceMenuItems (const MidiPoolState& state,
                                                 const std::vector<XYPatternIoRoute>& listed)
{
    std::vector<SourceMenuItem> items;
    // Judged on the stored ids, not the listed ones, so sources whose patterns are not listed can
    // still be cleared.
    const bool hasSources = !state.patternSourceBlockIds.empty() || state.sourceExternalChannelMask != 0;
    items.push_back ({kClearSourcesItem, "Clear Sources", hasSources, false});
    items.push_back ({});
    // A block index above 63 gets no item, as its id would fall outside the range that
    // applyPoolSourceMenuResult decodes.
    for (const auto& route : listed)
        if (route.blockIndex >= 0 && route.blockIndex <= kMaxPatternBlockIndex)
            items.push_back ({kFirstPatternItem + route.blockIndex,
                              XYRoutingItems::patternLabel (route.displayName, route.blockIndex), true,
                              holdsSource (state, route.blockId)});
    items.push_back ({});
    items.push_back (
        {kAllChannelsItem, "Select All External Channels", true, state.sourceExternalChannelMask == kAllChannels});
    for (int c = 0; c < kChannelCount; ++c)
        items.push_back ({kFirstChannelItem + c, "External: " + juce::String (c + 1), true,
                          (state.sourceExternalChannelMask & (1u << c)) != 0});
    return items;
}
} // namespace XYPoolEdits
