#pragma once

#include "model/MadrigalState.h"
#include "model/ModMatrixRow.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <span>
#include <vector>

// The madrigal editor's rules without a window: what a published list looks like, how the Global Matrix follows a
// deleted madrigal, the shared-input box's items, and where the Madrigal view puts its slots and widgets.
namespace MadrigalEdits
{
inline constexpr int kToggleMode = 1;
inline constexpr int kFirstToggleDestination = 51000; // the toggle of madrigal k is 51000 + k
inline constexpr int kNoOutputChannel = 18;

// Every madrigal as it leaves the XY Loader: an empty name becomes "Madrigal n" (its 1-based place), at most four
// members, and the toggle member inside the member list (0 with no members).
void normaliseForPublishing (std::vector<MadrigalState>& madrigals);

// After madrigal `deleted` has gone, the rows aimed at its toggle aim at nothing (range 0..127, no block) and rows
// aimed at a later madrigal's toggle follow it down one place. True when a row changed.
bool remapGlobalMatrixAfterDeletion (std::span<ModMatrixRow> rows, int deleted);

// The shared-input box's items: 1 Off, 2 All MIDI, 101..116 a channel, 1000 + block index a pattern outside every
// madrigal, 2000..2007 a pool.
inline constexpr int kInputOffItem = 1;
inline constexpr int kInputAllItem = 2;
inline constexpr int kFirstChannelItem = 101;
inline constexpr int kFirstPatternItem = 1000;
inline constexpr int kFirstPoolItem = 2000;

// The item showing an input code; `sourceBlockIndex` is the index of the block named as the source, -1 when it is
// missing or is itself a madrigal member (the box offers no such item).
int inputItemForCode (int midiInChannel, int sourceBlockIndex);

// What an item asks for: the input code with a source block index (code 1000) or a pool (codes 1100..1107).
struct InputChoice
{
    int midiInChannel = -1;
    int sourceBlockIndex = -1;
    int pool = -1;
};
InputChoice inputChoiceForItem (int itemId);

// The Madrigal view over the grid area (the XY Loader less its toolbar).
struct ViewLayout
{
    std::array<juce::Rectangle<int>, MadrigalState::kMaxMembers> slots; // empty where a slot does not fit
    int columnX = 0;                                                    // the routing column right of the slots
    int columnWidth = 0;
    bool widgetsShown = false; // only on a grid of 102 px and more, with room for the column
    juce::Rectangle<int> label, input, mode, knob, output;
};
ViewLayout layoutView (juce::Rectangle<int> grid, bool toggleMode);

// The parts of a member's slot: the On/Off chip at the left, then from the right the type text, the MIDI Out box,
// the MIDI In box, and the name in what is left.
struct SlotParts
{
    juce::Rectangle<int> chip;     // the click area that switches the member (the whole height, 44 px at most)
    juce::Rectangle<int> chipFill; // the drawn chip inside it
    juce::Rectangle<int> textRow;  // everything right of the chip
    juce::Rectangle<int> typeText; // opens the type menu
    juce::Rectangle<int> midiOutBox;
    juce::Rectangle<int> midiInBox;
    juce::Rectangle<int> name;
};
SlotParts slotParts (juce::Rectangle<int> slot);

// The captions beside the routing widgets: "MIDI IN", "MODE" and "MIDI OUT".
std::array<juce::Rectangle<int>, 3> captionBounds (juce::Rectangle<int> grid);
} // namespace MadrigalEdits
