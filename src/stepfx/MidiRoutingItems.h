#pragma once

#include "model/StepFxPattern.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The title bar's routing and play-mode choices as plain values: the items each combo offers, which item stands for
// the stored codes, what a chosen item means, and the normalisation that keeps the pattern's and the banks' codes
// within what the engine understands.
namespace stepfx
{
using SourcePatternList = std::vector<std::pair<int, juce::String>>;

struct RoutingItem
{
    int id = 0; // 0 is a separator
    juce::String text;
    bool operator== (const RoutingItem&) const = default;
};

struct RoutingItems
{
    std::vector<RoutingItem> items;
    int selectedId = 0;
};

// The MIDI In a pattern listens to: a code (-1 off, 0 all, 1..16, 17 Global Matrix, 1000 a pattern, 1100..1107 a
// pool), the source pattern index for 1000 (-1 none) and the clock multiplier taken from that pattern.
struct MidiInput
{
    int code = 0;
    int source = -1;
    int multiplier = 1;
    bool isFromPattern() const { return code == 1000 && source >= 0; }
};

inline constexpr int kMadrigalInItemId = 5000;
inline constexpr int kMemberInItemBase = 10000;
inline constexpr int kMadrigalPlusMemberInItemBase = 20000;
// A pattern input whose source index was lost; choosing it changes nothing.
inline constexpr int kMissingSourceItemId = 9999;
inline constexpr int kMadrigalOutItemId = 1000;
inline constexpr int kOutNoneItemId = 18;
inline constexpr int kOutMatrixItemId = 17; // the Global Matrix's MIDI route

// The cue bank's own input when it has one, else the pattern's; always the pattern's in void mode.
MidiInput effectiveMidiInput (const StepFxPattern& pattern, bool voidPatternMode);

// A source pattern's item text: the name, or "Pattern n" when empty, always starting with "In:".
juce::String sourcePatternItemText (int index, const juce::String& name);

// Off, All, the channels, the Global Matrix, the pools, then the listed patterns; a source no longer listed is
// shown as "In: Missing Pattern".
RoutingItems midiInItems (const SourcePatternList& sources, const MidiInput& input);
// A madrigal member's input: the madrigal, a single other member, or the madrigal together with one member.
RoutingItems madrigalMidiInItems (const SourcePatternList& otherMembers, bool receivesMadrigalInput,
                                  const MidiInput& input);
// The item that stands for an input.
int midiInItemIdFor (const MidiInput& input);

struct MidiInChoice
{
    int code = 0;
    int source = -1;
    bool operator== (const MidiInChoice&) const = default;
};
// What a chosen MIDI In item asks for; nothing for the missing-source item.
std::optional<MidiInChoice> decodeMidiInItem (int id);

struct MadrigalInChoice
{
    bool receivesMadrigalInput = false;
    int sourcePatternIndex = -1;
    bool operator== (const MadrigalInChoice&) const = default;
};
// A madrigal member's choice; nothing for an id the member menu does not offer.
std::optional<MadrigalInChoice> decodeMadrigalInItem (int id);

// "Out: None", the sixteen channels and "Out: Matrix" (or "Out: None" and "Out: Madrigal" for a madrigal member).
RoutingItems midiOutItems (bool madrigalMember, bool usesMadrigalOutput, int effectiveOutCode);
// 17 (the Global Matrix route), 18 (none) and 1..16 stay; anything else is channel 1.
int midiOutCodeFor (int codeOrId);

// 1, 2, 4 or 8.
int normalisedClockMultiplier (int multiplier);

// Play Mode: Loop On, Loop Off, Trig Refresh, Trig Cycle (only while the input is another pattern), Trig Free; the
// item of a play-mode index (0..4).
RoutingItems playModeItems (int playModeIndex, bool inputFromPattern);
// The Pattern Sync item (1 Free, 2 Beat, 3 Bar) of a sync mode.
int patternSyncItemId (int mode);
} // namespace stepfx
