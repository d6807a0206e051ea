/*
 * Translates between stored routing codes and the item ids of the title bar's combos, in both
 * directions. The list builders put the items together and mark the one that stands for the
 * current code, while the decoders turn a chosen id back into a code and a source. Both sides rely
 * on the same id blocks: low ids for fixed choices, 101 to 116 for channels, 300 to 307 for pools,
 * and bases of 10000 and 20000 to which a pattern index is added. Changing a block means changing
 * its builder and its decoder together.
 */
#include "stepfx/MidiRoutingItems.h"

#include <algorithm>

namespace stepfx
{
namespace
{
bool isPoolCode (int code)
{
    return code >= 1100 && code <= 1107;
}

bool listed (const SourcePatternList& sources, int index)
{
    return std::any_of (sources.begin(), sources.end(), [index] (const auto& s) { return s.first == index; });
}

// The first text given for an id wins, so a pattern listed twice appears once.
void addUnique (RoutingItems& out, int id, const juce::String& text)
{
    const bool taken =
        std::any_of (out.items.begin(), out.items.end(), [id] (const RoutingItem& item) { return item.id == id; });
    if (!taken)
        out.items.push_back ({id, text});
}
} // namespace

// Code, source and multiplier come from the same owner, so a bank's override is never combined
// with the pattern's source.
MidiInput effectiveMidiInput (const StepFxPattern& pattern, bool voidPatternMode)
{
    const auto& cue = pattern.banks[(size_t) std::clamp (pattern.cueBank, 0, StepFxPattern::kBankCount - 1)];
    if (!voidPatternMode && cue.separateMidiInput)
        return {cue.midiInOverrideChannel, cue.internalMidiSourceBlock, cue.internalMidiClockMultiplier};
    return {pattern.midiInChannel, pattern.internalMidiSourceBlock, pattern.internalMidiClockMultiplier};
}

juce::String sourcePatternItemText (int index, const juce::String& name)
{
    const auto text = name.isEmpty() ? "Pattern " + juce::String (index + 1) : name;
    // The prefix is 8 characters long and the space after it stays, so "MIDI In: Bass" becomes
    // "In: Bass".
    if (text.startsWithIgnoreCase ("MIDI In:"))
        return "In:" + text.substring (8);
    if (text.startsWithIgnoreCase ("In:"))
        return text;
    return "In: " + text;
}

int midiInItemIdFor (const MidiInput& input)
{
    // Asked before the plain code 1000, which then means a pattern input without a source.
    if (input.isFromPattern())
        return kMemberInItemBase + input.source;
    if (input.code == 1000)
        return kMissingSourceItemId;
    // Pool code 1102 becomes item 302; decodeMidiInItem adds the 800 back.
    if (isPoolCode (input.code))
        return input.code - 800;
    if (input.code == -1)
        return 1;
    if (input.code == 17)
        return 200;
    if (input.code == 0)
        return 2;
    // Codes not handled above are forced onto a channel: 40 selects item 116.
    return 100 + std::clamp (input.code, 1, 16);
}

RoutingItems midiInItems (const SourcePatternList& sources, const MidiInput& input)
{
    RoutingItems out;
    out.items.push_back ({1, "In: Off"});
    out.items.push_back ({2, "In: All"});
    for (int channel = 1; channel <= 16; ++channel)
        out.items.push_back ({100 + channel, "In: " + juce::String (channel)});
    out.items.push_back ({200, "In: Global Matrix"});
    for (int pool = 0; pool < 8; ++pool)
        out.items.push_back ({300 + pool, "In: Pool " + juce::String (pool + 1)});
    for (const auto& [index, name] : sources)
        if (index >= 0)
            addUnique (out, kMemberInItemBase + index, sourcePatternItemText (index, name));
    // The selected id needs an item to show, so a source missing from the list gets one under its
    // own id, and a lost source index gets the fixed missing item.
    if (input.isFromPattern() && !listed (sources, input.source))
        out.items.push_back ({kMemberInItemBase + input.source, "In: Missing Pattern"});
    else if (input.code == 1000 && input.source < 0)
        out.items.push_back ({kMissingSourceItemId, "In: Missing Pattern"});
    out.selectedId = midiInItemIdFor (input);
    return out;
}

RoutingItems madrigalMidiInItems (const SourcePatternList& otherMembers, bool receivesMadrigalInput,
                                  const MidiInput& input)
{
    RoutingItems out;
    out.items.push_back ({kMadrigalInItemId, "In: Madrigal"});
    bool anyMember = false;
    for (const auto& [index, name] : otherMembers)
        if (index >= 0)
        {
            addUnique (out, kMemberInItemBase + index, "In: " + name);
            anyMember = true;
        }
    // The separator and the combined choices appear only when there is a member to combine with.
    if (anyMember)
    {
        out.items.push_back ({0, {}});
        for (const auto& [index, name] : otherMembers)
            if (index >= 0)
                addUnique (out, kMadrigalPlusMemberInItemBase + index, "In: Madrigal + " + name);
    }
    if (input.isFromPattern())
        out.selectedId = (receivesMadrigalInput ? kMadrigalPlusMemberInItemBase : kMemberInItemBase) + input.source;
    else
        out.selectedId = kMadrigalInItemId;
    return out;
}

// Item 2 and unknown ids below the member base end at the last line as code 0, all channels.
std::optional<MidiInChoice> decodeMidiInItem (int id)
{
    if (id == kMissingSourceItemId)
        return std::nullopt;
    if (id == 1)
        return MidiInChoice{-1, -1};
    if (id == 200)
        return MidiInChoice{17, -1};
    if (id >= 300 && id <= 307)
        return MidiInChoice{id + 800, -1};
    if (id >= 101 && id <= 116)
        return MidiInChoice{id - 100, -1};
    if (id >= kMemberInItemBase)
        return MidiInChoice{1000, id - kMemberInItemBase};
    return MidiInChoice{0, -1};
}

std::optional<MadrigalInChoice> decodeMadrigalInItem (int id)
{
    if (id == kMadrigalInItemId)
        return MadrigalInChoice{true, -1};
    // The higher base is tested first; otherwise 20003 would be read as member 10003 instead of
    // the madrigal plus member 3.
    if (id >= kMadrigalPlusMemberInItemBase)
        return MadrigalInChoice{true, id - kMadrigalPlusMemberInItemBase};
    if (id >= kMemberInItemBase)
        return MadrigalInChoice{false, id - kMemberInItemBase};
    return std::nullopt;
}

int midiOutCodeFor (int codeOrId)
{
    if (codeOrId == kOutMatrixItemId || codeOrId == kOutNoneItemId)
        return codeOrId;
    return codeOrId >= 1 && codeOrId <= 16 ? codeOrId : 1;
}

RoutingItems midiOutItems (bool madrigalMember, bool usesMadrigalOutput, int effectiveOutCode)
{
    RoutingItems out;
    out.items.push_back ({kOutNoneItemId, "Out: None"});
    if (madrigalMember)
    {
        out.items.push_back ({kMadrigalOutItemId, "Out: Madrigal"});
        out.selectedId = usesMadrigalOutput ? kMadrigalOutItemId : kOutNoneItemId;
        return out;
    }
    for (int channel = 1; channel <= 16; ++channel)
        out.items.push_back ({channel, "Out: " + juce::String (channel)});
    out.items.push_back ({kOutMatrixItemId, "Out: Matrix"});
    out.selectedId = midiOutCodeFor (effectiveOutCode);
    return out;
}

int normalisedClockMultiplier (int multiplier)
{
    // Rounds down to the nearest step offered: 3 becomes 2, 6 becomes 4, and 0 or less becomes 1.
    if (multiplier > 7)
        return 8;
    if (multiplier > 3)
        return 4;
    return multiplier >= 2 ? 2 : 1;
}

RoutingItems playModeItems (int playModeIndex, bool inputFromPattern)
{
    RoutingItems out;
    out.items = {{1, "Loop On"}, {2, "Loop Off"}, {3, "Trig Refresh"}};
    if (inputFromPattern)
        out.items.push_back ({4, "Trig Cycle"});
    out.items.push_back ({5, "Trig Free"});
    // Index 3 is Trig Cycle, which has no item without a pattern input, so Trig Free is selected
    // then. Other indexes map to index + 1.
    out.selectedId = playModeIndex == 3 && !inputFromPattern ? 5 : std::clamp (playModeIndex + 1, 1, 5);
    return out;
}

int patternSyncItemId (int mode)
{
    return mode < 0 ? 1 : std::min (mode, 2) + 1;
}
} // namespace stepfx
