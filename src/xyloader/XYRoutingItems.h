#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The MIDI routing boxes' vocabulary, shared by the MIDI I/O rows, the bars' boxes and the madrigal rows: MIDI In
// codes to the boxes' item ids and back, the MIDI Out ids, and the paging of the MIDI I/O list. Pure functions.
//
// MIDI In codes: -1 off, 0 all external MIDI, 1..16 one channel, 17 the Global Matrix route, 1000 another pattern
// (with a source block index), 1100..1107 pools 1..8. MIDI Out codes: 1..16 a channel, 17 the Global Matrix route
// (a pattern's only), 18 none.
namespace XYRoutingItems
{
inline constexpr int kOffItem = 1;
inline constexpr int kAllItem = 2;
inline constexpr int kGlobalMatrixItem = 3;
inline constexpr int kFirstChannelItem = 101;  // channel c is 100 + c
inline constexpr int kFirstPatternItem = 1000; // pattern at block index b is 1000 + b
inline constexpr int kLastPatternItem = 1999;
inline constexpr int kFirstPoolItem = 2000; // pool p (0-based) is 2000 + p
inline constexpr int kPoolCount = 8;
// A pattern route whose source was deleted: the block hears nothing, and the box says so.
inline constexpr int kMissingSourceItem = 999;

inline constexpr int kOffCode = -1;
inline constexpr int kAllCode = 0;
inline constexpr int kGlobalMatrixCode = 17;
inline constexpr int kPatternCode = 1000;
inline constexpr int kFirstPoolCode = 1100;
inline constexpr int kNoOutputCode = 18;
inline constexpr int kMatrixOutputItem = 17; // a pattern's notes handed to the Global Matrix route, as code 17

inline const char* const kMissingPatternText = "Missing Pattern";

// What a MIDI In item asks for: the code and, for another pattern, its block index (else -1).
struct MidiInChoice
{
    int code = kAllCode;
    int source = -1;
    bool operator== (const MidiInChoice&) const = default;
};

// The item a pattern's MIDI In box selects for its stored route. A pattern source that no longer exists (source < 0)
// selects kMissingSourceItem.
int patternMidiInItemForRoute (int code, int source);
// The route an item of a pattern's MIDI In box stands for; an unknown id means all external MIDI.
MidiInChoice patternMidiInChoiceForItem (int itemId);

int midiOutItemForCode (int code);
int midiOutCodeForItem (int itemId);

// One entry of a box's item list; id 0 is a separator.
struct Item
{
    int id = 0;
    juce::String text;
    bool operator== (const Item&) const = default;
};

// A pattern the boxes can name: its block index and the name it shows.
struct PatternChoice
{
    int blockIndex = -1;
    juce::String name;
};

// "Pattern n" for a block without a name, and "Pool n" for a pool without one.
juce::String patternLabel (const juce::String& name, int blockIndex);
juce::String poolLabel (const juce::String& name, int poolIndex);

// A pattern's MIDI In items: Off, All, 1..16, Global Matrix, the pools, then every listed pattern but its own
// block; "Missing Pattern" is appended when the selected item names a pattern not listed.
std::vector<Item> patternMidiInItems (const std::vector<PatternChoice>& patterns, int ownBlockIndex,
                                      const juce::StringArray& poolNames, int selectedItem);
// A madrigal's shared MIDI Out: "None" and 1..16.
std::vector<Item> midiOutItems();
// A pattern's MIDI Out: "None", 1..16 and "Matrix".
std::vector<Item> patternMidiOutItems();

// A madrigal's shared MIDI In box: Off, All, 1..16, the listed patterns, then the pools; there is no Global Matrix
// item. A pattern source that is not listed (deleted, or now a madrigal member) shows "Missing Pattern".
inline constexpr int kMissingMadrigalSourceItem = 1999;
int madrigalMidiInItemForState (int midiInChannel, std::uint64_t sourceBlockId,
                                const std::vector<std::pair<int, std::uint64_t>>& listedBlocks);
std::vector<Item> madrigalMidiInItems (const std::vector<PatternChoice>& patterns, const juce::StringArray& poolNames,
                                       int selectedItem);
// What an item of that box asks for: the code with, for a pattern, its block index; nothing for "Missing Pattern"
// or an unknown id.
std::optional<MidiInChoice> madrigalMidiInChoiceForItem (int itemId);

// A madrigal member's own boxes. In: "Madrigal" (the shared input), "Pattern n" (only fellow member b, at slot n)
// or "Madrigal + Pattern n" (both). Out: "Madrigal" feeds the shared output, "None" does not.
inline constexpr int kMemberMadrigalItem = 3000;
inline constexpr int kMemberPatternItem = 4000;            // + the fellow member's block index
inline constexpr int kMemberMadrigalAndPatternItem = 8000; // + the fellow member's block index
inline constexpr int kMemberUsesOutputItem = 1;

// A fellow member: its block index and its 1-based slot.
struct FellowMember
{
    int blockIndex = -1;
    int slot = 1;
};
std::vector<Item> memberMidiInItems (const std::vector<FellowMember>& fellows);
std::vector<Item> memberMidiOutItems();
// `fellowSource` is the block index of the fellow member the member listens to, -1 when it listens to none.
int memberMidiInItemFor (int fellowSource, bool receivesMadrigalInput);
struct MemberInChoice
{
    bool receivesMadrigalInput = true;
    int source = -1;
    bool operator== (const MemberInChoice&) const = default;
};
std::optional<MemberInChoice> memberMidiInChoiceForItem (int itemId);

// Paging of the MIDI I/O list: eight rows a page, rows 0..3 the left column, 4..7 the right one. With madrigals the
// first page gives its left column to them and holds four patterns.
int getIoPageCount (int madrigalCount, int patternCount);
int getIoMadrigalIndexForRow (int row, int pageIndex, int madrigalCount);
// The position in the pattern list that row shows (it may lie past the list's end), or -1.
int getIoPatternSnapshotIndexForRow (int row, int pageIndex, int madrigalCount);
} // namespace XYRoutingItems
