/*
 * Translates stored MIDI routes to box item ids and back, builds the item lists the boxes show,
 * and works out which madrigal or pattern a row of the paged list holds. A pattern's boxes, a
 * madrigal's shared boxes and a member's boxes follow different id rules, so an id must be decoded
 * by the function for the box it came from. The pattern and madrigal input lists take the selected
 * item, so that a route whose source is gone still has an entry to select. No state is kept
 * between calls.
 */
#include "xyloader/XYRoutingItems.h"

#include <algorithm>

namespace XYRoutingItems
{
// Channels shift by 100 and pools by 900, so code 5 gives item 105 and code 1102 gives 2002;
// patternMidiInChoiceForItem undoes the same offsets.
int patternMidiInItemForRoute (int code, int source)
{
    if (code == kOffCode)
        return kOffItem;
    if (code == kAllCode)
        return kAllItem;
    if (code == kGlobalMatrixCode)
        return kGlobalMatrixItem;
    if (code >= 1 && code <= 16)
        return 100 + code;
    if (code >= kFirstPoolCode && code < kFirstPoolCode + kPoolCount)
        return code + 900;
    // Source 7 gives item 1007. A negative source gives 999, just below the pattern range, so it
    // cannot be taken for a block.
    if (code == kPatternCode)
        return source >= 0 ? kFirstPatternItem + source : kMissingSourceItem;
    return kAllItem;
}

MidiInChoice patternMidiInChoiceForItem (int itemId)
{
    if (itemId == kOffItem)
        return {kOffCode, -1};
    if (itemId == kGlobalMatrixItem)
        return {kGlobalMatrixCode, -1};
    if (itemId >= kFirstChannelItem && itemId < kFirstChannelItem + 16)
        return {itemId - 100, -1};
    if (itemId >= kFirstPoolItem && itemId < kFirstPoolItem + kPoolCount)
        return {itemId - 900, -1};
    if (itemId >= kFirstPatternItem && itemId <= kLastPatternItem)
        return {kPatternCode, itemId - kFirstPatternItem};
    // kAllItem has no branch of its own and arrives here together with the unknown ids.
    return {kAllCode, -1};
}

int midiOutItemForCode (int code)
{
    return (code >= 1 && code <= 16) || code == kMatrixOutputItem ? code : kNoOutputCode;
}

int midiOutCodeForItem (int itemId)
{
    // An unknown id is clamped to a channel, so 0 gives 1 and 25 gives 16, whereas
    // midiOutItemForCode turns an unknown code into None.
    return itemId == kNoOutputCode || itemId == kMatrixOutputItem ? itemId : std::clamp (itemId, 1, 16);
}

juce::String patternLabel (const juce::String& name, int blockIndex)
{
    return name.isNotEmpty() ? name : "Pattern " + juce::String (blockIndex + 1);
}

juce::String poolLabel (const juce::String& name, int poolIndex)
{
    return name.isNotEmpty() ? name : "Pool " + juce::String (poolIndex + 1);
}

std::vector<Item> patternMidiInItems (const std::vector<PatternChoice>& patterns, int ownBlockIndex,
                                      const juce::StringArray& poolNames, int selectedItem)
{
    std::vector<Item> items;
    items.reserve (patterns.size() + 32);
    items.push_back ({kOffItem, "Off"});
    items.push_back ({kAllItem, "All"});
    for (int channel = 1; channel <= 16; ++channel)
        items.push_back ({100 + channel, juce::String (channel)});
    items.push_back ({kGlobalMatrixItem, "Global Matrix"});
    items.push_back ({});
    // A short name list is fine: juce::StringArray gives an empty string past its end, and
    // poolLabel then falls back to the pool's number.
    for (int pool = 0; pool < kPoolCount; ++pool)
        items.push_back ({kFirstPoolItem + pool, poolLabel (poolNames[pool], pool)});
    items.push_back ({});

    bool selectedListed = false;
    for (const auto& pattern : patterns)
    {
        // Skipped before the selection is compared, so a selection naming the own block counts as
        // not listed and gets the missing entry below.
        if (pattern.blockIndex == ownBlockIndex)
            continue;
        const int id = kFirstPatternItem + pattern.blockIndex;
        selectedListed = selectedListed || id == selectedItem;
        items.push_back ({id, patternLabel (pattern.name, pattern.blockIndex)});
    }
    const bool namesPattern = selectedItem >= kFirstPatternItem && selectedItem <= kLastPatternItem;
    // Item 999 lies outside the pattern range and needs its own test. The entry reuses the
    // selected id, so the box can still select it.
    if ((namesPattern && !selectedListed) || selectedItem == kMissingSourceItem)
        items.push_back ({selectedItem, kMissingPatternText});
    return items;
}

std::vector<Item> midiOutItems()
{
    std::vector<Item> items;
    items.push_back ({kNoOutputCode, "None"});
    for (int channel = 1; channel <= 16; ++channel)
        items.push_back ({channel, juce::String (channel)});
    return items;
}

std::vector<Item> patternMidiOutItems()
{
    auto items = midiOutItems();
    items.push_back ({kMatrixOutputItem, "Matrix"});
    return items;
}

int madrigalMidiInItemForState (int midiInChannel, std::uint64_t sourceBlockId,
                                const std::vector<std::pair<int, std::uint64_t>>& listedBlocks)
{
    if (midiInChannel == kAllCode)
        return kAllItem;
    if (midiInChannel >= 1 && midiInChannel <= 16)
        return 100 + midiInChannel;
    if (midiInChannel >= kFirstPoolCode && midiInChannel < kFirstPoolCode + kPoolCount)
        return midiInChannel + 900;
    if (midiInChannel == kPatternCode)
    {
        // The source is matched by block id and the item built from the index found with it. A
        // source id of 0 matches nothing, even a listed block with id 0.
        for (const auto& [blockIndex, blockId] : listedBlocks)
            if (blockId == sourceBlockId && sourceBlockId != 0)
                return kFirstPatternItem + blockIndex;
        return kMissingMadrigalSourceItem;
    }
    // Off is the fallback here, unlike in a pattern's box, so code 17, which has no item in this
    // list, shows as Off.
    return kOffItem;
}

std::vector<Item> madrigalMidiInItems (const std::vector<PatternChoice>& patterns, const juce::StringArray& poolNames,
                                       int selectedItem)
{
    std::vector<Item> items;
    items.reserve (patterns.size() + 32);
    items.push_back ({kOffItem, "Off"});
    items.push_back ({kAllItem, "All"});
    for (int channel = 1; channel <= 16; ++channel)
        items.push_back ({100 + channel, juce::String (channel)});
    items.push_back ({});
    for (const auto& pattern : patterns)
        items.push_back ({kFirstPatternItem + pattern.blockIndex, patternLabel (pattern.name, pattern.blockIndex)});
    items.push_back ({});
    for (int pool = 0; pool < kPoolCount; ++pool)
        items.push_back ({kFirstPoolItem + pool, poolLabel (poolNames[pool], pool)});
    if (selectedItem == kMissingMadrigalSourceItem)
        items.push_back ({kMissingMadrigalSourceItem, kMissingPatternText});
    return items;
}

std::optional<MidiInChoice> madrigalMidiInChoiceForItem (int itemId)
{
    if (itemId == kOffItem)
        return MidiInChoice{kOffCode, -1};
    if (itemId == kAllItem)
        return MidiInChoice{kAllCode, -1};
    if (itemId >= kFirstChannelItem && itemId < kFirstChannelItem + 16)
        return MidiInChoice{itemId - 100, -1};
    if (itemId >= kFirstPoolItem && itemId < kFirstPoolItem + kPoolCount)
        return MidiInChoice{itemId - 900, -1};
    // The range stops short of 1999, which marks the missing source in this box; that id falls
    // through and yields no route.
    if (itemId >= kFirstPatternItem && itemId < kMissingMadrigalSourceItem)
        return MidiInChoice{kPatternCode, itemId - kFirstPatternItem};
    return std::nullopt;
}

std::vector<Item> memberMidiInItems (const std::vector<FellowMember>& fellows)
{
    std::vector<Item> items;
    items.push_back ({kMemberMadrigalItem, "Madrigal"});
    // The id carries the block index and the text the slot: block 12 in slot 3 gives item 4012
    // shown as "Pattern 3", and 8012 in the combined group.
    for (const auto& fellow : fellows)
        items.push_back ({kMemberPatternItem + fellow.blockIndex, "Pattern " + juce::String (fellow.slot)});
    items.push_back ({});
    for (const auto& fellow : fellows)
        items.push_back (
            {kMemberMadrigalAndPatternItem + fellow.blockIndex, "Madrigal + Pattern " + juce::String (fellow.slot)});
    return items;
}

std::vector<Item> memberMidiOutItems()
{
    // Item 1 means the shared output here but channel 1 in midiOutItems, so the ids of the two
    // lists must not be mixed.
    return {{kNoOutputCode, "None"}, {kMemberUsesOutputItem, "Madrigal"}};
}

int memberMidiInItemFor (int fellowSource, bool receivesMadrigalInput)
{
    // Without a fellow source the flag is not looked at, as the list has no item for a member that
    // takes neither input.
    if (fellowSource < 0)
        return kMemberMadrigalItem;
    return (receivesMadrigalInput ? kMemberMadrigalAndPatternItem : kMemberPatternItem) + fellowSource;
}

std::optional<MemberInChoice> memberMidiInChoiceForItem (int itemId)
{
    if (itemId == kMemberMadrigalItem)
        return MemberInChoice{true, -1};
    // This group ends where the combined one starts, so a block index must stay below 4000 to
    // decode correctly.
    if (itemId >= kMemberPatternItem && itemId < kMemberMadrigalAndPatternItem)
        return MemberInChoice{false, itemId - kMemberPatternItem};
    if (itemId >= kMemberMadrigalAndPatternItem)
        return MemberInChoice{true, itemId - kMemberMadrigalAndPatternItem};
    return std::nullopt;
}

int getIoPageCount (int madrigalCount, int patternCount)
{
    const int n = std::max (0, patternCount);
    // (n + 3) / 8 rounds the patterns beyond the first four up to pages of eight: 12 patterns need
    // 1 + 15 / 8 = 2 pages, 13 need 1 + 16 / 8 = 3.
    if (madrigalCount > 0)
        return n <= 4 ? 1 : 1 + (n + 3) / 8;
    // An empty list still has one page; 9 patterns give 16 / 8 = 2.
    return std::max (1, (n + 7) / 8);
}

int getIoMadrigalIndexForRow (int row, int pageIndex, int madrigalCount)
{
    // With two madrigals, rows 2 and 3 of the first page give -1 here and in
    // getIoPatternSnapshotIndexForRow, so patterns do not move up into the left column.
    return madrigalCount > 0 && row >= 0 && row <= 3 && pageIndex == 0 && row < madrigalCount ? row : -1;
}

int getIoPatternSnapshotIndexForRow (int row, int pageIndex, int madrigalCount)
{
    if (row < 0 || row > 7)
        return -1;
    if (madrigalCount <= 0)
        return row + 8 * pageIndex;
    if (pageIndex == 0)
        return row <= 3 ? -1 : row - 4;
    // The first page held four patterns instead of eight, so later positions step back by four:
    // row 0 of page 1 is 8 - 4 = 4, following position 3 in row 7 of page 0.
    return row + 8 * pageIndex - 4;
}
} // namespace XYRoutingItems
