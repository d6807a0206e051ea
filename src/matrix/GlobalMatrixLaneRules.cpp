/*
 * Turns a matrix row into the lane that shows it, and the lane's controls back into the row.
 * fillLane builds the lists, then lets updateRangeForDestination and applyRouteFace settle range,
 * choices, amount and enabled controls; these steps also correct the row itself, so filling is not
 * a read-only act. captureLane goes the other way, from the chosen item ids to the row. layoutLane
 * then places the boxes that the finished face asks for. Lists name patterns, madrigals and zones
 * by index, while rows store their ids, with 0 for none, so a row can outlive what it points at.
 */
#include "matrix/GlobalMatrixLaneRules.h"

#include "matrix/MatrixRowEdits.h"
#include "modulation/MatrixPort.h"
#include "modulation/ModulationRangeRegistry.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace GlobalMatrixLaneRules
{
namespace
{
constexpr int kVoidPatternType = 1;
constexpr int kOctShift = 15;
constexpr int kAlternateKnob = 19;
constexpr int kMaxCadenceQuantity = 4096;

const char* const kPitchClassNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

bool between (int value, int low, int high)
{
    return value >= low && value <= high;
}

bool isPoolToggle (int destinationId)
{
    return between (destinationId, 50000, 50007);
}

bool isMadrigalToggle (int destinationId)
{
    return between (destinationId, 51000, 51003);
}

bool isLaneAmount (int destinationId)
{
    return between (destinationId, 52000, 52063);
}

juce::String portName (const MatrixPort& port)
{
    // An unnamed port is numbered from 1, so block index 0 reads "Pattern 1".
    return port.label.isNotEmpty() ? port.label : "Pattern " + juce::String (port.blockIndex + 1);
}

const XYPatternBlock* blockWithId (const std::vector<XYPatternBlock>& blocks, std::uint64_t id)
{
    // Id 0 means no block, so it must not match a block that itself carries 0.
    if (id == 0)
        return nullptr;
    for (const auto& block : blocks)
        if (block.id == id)
            return &block;
    return nullptr;
}

const MatrixPort* portWithBlockId (const std::vector<MatrixPort>& ports, std::uint64_t id)
{
    // The same rule as for blocks: a row without a target id finds no port.
    if (id == 0)
        return nullptr;
    for (const auto& port : ports)
        if (port.blockId == id)
            return &port;
    return nullptr;
}

bool aimsAtOnePattern (const ModMatrixRow& row)
{
    return row.targetTypeId == 1 && row.targetBlockId != 0;
}

// The destination is passed in rather than read from the row, because updateRangeForDestination
// asks about a new destination before it has stored it.
bool isOctShiftSelection (const ModMatrixRow& row, int destinationId)
{
    return aimsAtOnePattern (row) && destinationId == kOctShift && !isPatternNoteEventSource (row);
}

int choiceCount (const ModMatrixRow& row)
{
    // A stored count may lie outside the slots; every loop over the choices relies on this clamp
    // to stay inside the arrays.
    return std::clamp (row.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
}

// Replaces the row's choices by the values (each with its probability), the rest of the slots emptied.
void setChoices (ModMatrixRow& row, const std::vector<std::pair<int, int>>& values)
{
    // Clearing first leaves the slots past the new count at value 0 and probability 100.
    clearChoices (row);
    const int count = std::min ((int) values.size(), ModMatrixRow::kMaxEventChoices);
    for (int i = 0; i < count; ++i)
    {
        row.eventChoices[(size_t) i] = values[(size_t) i].first;
        row.eventChoiceProbabilities[(size_t) i] = values[(size_t) i].second;
    }
    row.eventChoiceCount = count;
}

// Semitone shifts always hold 0, the neutral shift (room permitting), ascending and each certain.
void setShiftChoices (ModMatrixRow& row, std::vector<std::pair<int, int>> shifts)
{
    // A list that already fills every slot is left without 0, since adding it would push another
    // shift out.
    if (std::none_of (shifts.begin(), shifts.end(), [] (const auto& k) { return k.first == 0; }) &&
        (int) shifts.size() < ModMatrixRow::kMaxEventChoices)
        shifts.emplace_back (0, 100);
    std::sort (shifts.begin(), shifts.end());
    for (auto& k : shifts)
        k.second = 100;
    setChoices (row, shifts);
}

// The row's choices that pass the test, in order and without repeats, with their probabilities clamped.
std::vector<std::pair<int, int>> keptChoices (const ModMatrixRow& row, const std::function<bool (int)>& keep)
{
    std::vector<std::pair<int, int>> kept;
    for (int i = 0; i < choiceCount (row); ++i)
    {
        // The first of several equal values wins, together with its probability; later repeats are
        // dropped.
        const int value = row.eventChoices[(size_t) i];
        if (!keep (value))
            continue;
        if (std::any_of (kept.begin(), kept.end(), [value] (const auto& k) { return k.first == value; }))
            continue;
        kept.emplace_back (value, std::clamp (row.eventChoiceProbabilities[(size_t) i], 0, 100));
    }
    return kept;
}

// Adds the pool's pattern sources that still exist to the external channels set in its mask. Two
// blocks found and a mask of binary 101 give 4; ids of deleted blocks count for nothing.
int countPoolSources (const MidiPoolState& pool, const std::vector<XYPatternBlock>& blocks)
{
    int count = 0;
    for (const auto id : pool.patternSourceBlockIds)
        if (blockWithId (blocks, id) != nullptr)
            ++count;
    return count + std::popcount ((unsigned) pool.sourceExternalChannelMask);
}

bool isActiveMadrigalToggle (const MadrigalState& madrigal)
{
    // A madrigal without members has nothing to toggle between, so its toggle counts as inactive
    // whatever its behaviour.
    return madrigal.behaviourId == 1 && !madrigal.memberBlockIds.empty();
}

juce::String rangeLabel (int destinationId, int value)
{
    return labelForModMatrixRangeValue (destinationId, value, ModMatrixRangeLabelStyle::globalMatrix);
}

juce::String choiceLabel (int destinationId, int value)
{
    // Only positive shifts need a sign added; negative numbers bring their own and 0 stays bare.
    if (destinationId == kOctShift)
        return (value > 0 ? "+" : "") + juce::String (value);
    return rangeLabel (destinationId, value);
}
} // namespace

//======================================================================================================================
// Items.

bool ItemList::contains (int id) const
{
    return find (id) != nullptr;
}

const Item* ItemList::find (int id) const
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

void ItemList::add (int id, juce::String text, bool enabled)
{
    // A separator waits until an item follows it and is used up by that item. An empty group
    // therefore leaves no stray or doubled line, and a list cannot start with one.
    items.push_back ({id, std::move (text), enabled, pendingSeparator && !items.empty()});
    pendingSeparator = false;
}

bool ItemList::select (int id)
{
    // A failed selection leaves the earlier one in place, so callers can try an id and then fall
    // back.
    if (!contains (id))
        return false;
    selectedId = id;
    return true;
}

//======================================================================================================================
// Row codes.

bool isPatternNoteEventSource (const ModMatrixRow& row)
{
    const int detail = row.sourceDetailId;
    return ModMatrixRow::isPatternNoteSource (row.sourceId) &&
           (detail == 1 || between (detail, 1000, 1127) || between (detail, 2000, 2011));
}

// True only for a route from a pattern's notes to a pattern's MIDI In whose source port exists but
// does not feed the route. A source that is not found is not reported as inactive.
bool isInactiveRoute (const ModMatrixRow& row, const std::vector<MatrixPort>& ports)
{
    if (!ModMatrixRow::isPatternNoteSource (row.sourceId) ||
        !ModMatrixRow::isPatternMidiInDestination (row.destinationId))
        return false;
    const int source = row.sourceId - 10000;
    const auto port = std::find_if (ports.begin(), ports.end(),
                                    [source] (const MatrixPort& p) { return p.blockIndex == source && p.exists; });
    return port != ports.end() && !port->feedsGlobalMatrixRoute;
}

bool isRouteDestination (int destinationId)
{
    // Pattern MIDI routes and lane amounts both act without a pattern target, which is why
    // captureLane clears the target for them.
    return ModMatrixRow::isRoutingDestination (destinationId) || isLaneAmount (destinationId);
}

bool isNoteEventLane (const ModMatrixRow& row)
{
    return isPatternNoteEventSource (row) && !ModMatrixRow::isRoutingDestination (row.destinationId);
}

// Decides which rows other lanes may offer as "Source Amount" destinations: those whose source and
// settings make the amount count.
bool canDriveLaneAmount (const ModMatrixRow& row)
{
    const int source = row.sourceId;
    // A controller lane qualifies only with a real controller chosen: items 1..128 stand for
    // CC0..CC127.
    if (source == 2)
        return between (row.sourceDetailId, 1, 128);
    if (between (source, 4, 11))
        return source != 3;
    if (source >= 20000 && source < 30000)
        return true;
    if (ModMatrixRow::isPatternNoteSource (source))
    {
        // A pattern source whose detail is not a note event passes as it is; a note event needs
        // Toggle behaviour and at least one choice, because only then does its amount select
        // something.
        if (!isPatternNoteEventSource (row))
            return true;
        return !ModMatrixRow::isRoutingDestination (row.destinationId) && row.eventBehaviorId == 3 &&
               choiceCount (row) > 0;
    }
    return false;
}

ModMatrixRow makeDefaultRow()
{
    return {};
}

void clearChoices (ModMatrixRow& row)
{
    row.eventChoices.fill (0);
    row.eventChoiceProbabilities.fill (100);
    row.eventChoiceCount = 0;
}

//======================================================================================================================
// The lists.

ItemList sourceItems (const ModMatrixRow& row, const std::vector<MatrixPort>& ports)
{
    ItemList list;
    list.add (1, "-");
    list.add (2, "Midi CC");
    list.add (3, "Random");
    list.add (10, "Round Robin");
    list.add (11, "Pendulum");
    list.add (4, "Midi Aftertouch");
    list.add (5, "Midi Velocity");
    list.add (6, "Sustain Pedal");
    list.add (7, "Expression Pedal");
    list.add (8, "Mod Wheel");
    list.add (9, "Pitch Bend");
    list.addSeparator();
    for (const auto& port : ports)
    {
        // A port without a block index cannot be encoded in an item id.
        if (port.blockIndex < 0)
            continue;
        const auto name = portName (port);
        if (port.exists)
            list.add (10000 + port.blockIndex, name);
        for (int c = 0; c < (int) port.internalCcLanes.size() && c < ModMatrixRow::kPatternLaneCount; ++c)
            if (port.internalCcLanes[(size_t) c])
                list.add (20000 + 100 * port.blockIndex + c, name + " CC" + juce::String (c + 1));
    }

    // A row that stores 0 for no source shows item 1, the dash.
    if (list.select (std::max (row.sourceId, 1)))
        return list;
    const int source = row.sourceId;
    // The row still names a block, but the list no longer offers it. The id is added back as a
    // missing entry so that filling the lane does not lose the setting; 20203 becomes "Missing
    // Pattern CC4".
    if (row.sourceBlockId != 0 && source >= 10000 && source < 30000)
    {
        list.addSeparator();
        list.add (source, ModMatrixRow::isPatternNoteSource (source)
                              ? juce::String ("Missing Pattern Note")
                              : "Missing Pattern CC" + juce::String ((source - 20000) % 100 + 1));
        list.select (source);
        return list;
    }
    list.select (1);
    return list;
}

// Offers what a source can be narrowed to: a controller, or all notes, a pitch class or one note
// of a pattern. Other sources get a single dash.
ItemList sourceDetailItems (int sourceId, int detailId, const std::vector<XYPatternBlock>& blocks)
{
    ItemList list;
    if (sourceId == 2)
    {
        list.add (kMidiCcNoneId, "-");
        list.add (kMidiCcLearnId, "Learn");
        for (int cc = 0; cc < 128; ++cc)
            list.add (cc + 1, "CC" + juce::String (cc));
    }
    else if (ModMatrixRow::isPatternNoteSource (sourceId))
    {
        const int k = sourceId - 10000;
        // These limits stand when the source's block index lies past the blocks; otherwise the
        // block's own low and high notes replace them, swapped if they are reversed.
        int lo = 21, hi = 108;
        if (k < (int) blocks.size())
        {
            lo = std::clamp (blocks[(size_t) k].lowNote, 0, 127);
            hi = std::clamp (blocks[(size_t) k].highNote, 0, 127);
            if (lo > hi)
                std::swap (lo, hi);
        }
        list.add (1, "All");
        list.addSeparator();
        std::array<bool, 12> present{};
        // Twelve neighbouring notes already cover every pitch class, so the loop stops there.
        // Notes 60..63 list just C, C#, D and D#.
        for (int n = lo; n <= hi && n - lo < 12; ++n)
            present[(size_t) (n % 12)] = true;
        for (int pc = 0; pc < 12; ++pc)
            if (present[(size_t) pc])
                list.add (2000 + pc, kPitchClassNames[pc]);
        list.addSeparator();
        for (int n = lo; n <= hi; ++n)
            list.add (1000 + n, juce::String (kPitchClassNames[n % 12]) + juce::String (n / 12 - 1));
    }
    else
        list.add (1, "-");

    // A controller lane keeps only a chosen controller (CC0 is Bank Select, item 1): anything else waits on "-".
    if (sourceId == 2)
    {
        if (detailId < 1 || !list.select (detailId))
            list.select (kMidiCcNoneId);
    }
    else if (!list.select (detailId < 2 ? 1 : detailId))
        list.select (1);
    return list;
}

ItemList cadenceModeItems (int shownDestination, int mode)
{
    ItemList list;
    // The set of modes depends on the destination the lane shows, so this list has to be built
    // after the destination list.
    const bool perStep = shownDestination == 0 || shownDestination == 1 || between (shownDestination, 4, 6);
    for (const auto& item : matrixedits::cadenceModeItems (perStep))
        list.add (item.id, item.text);
    // A mode that the other set does not contain falls back to item 1; fillLane then stores that
    // in the row.
    if (!list.select (mode))
        list.select (1);
    return list;
}

ItemList cadenceQuantityItems (const std::vector<MatrixPort>& ports, int quantity)
{
    // The longest cycle of any port bounds the list; without ports it holds just 1.
    int longest = 1;
    for (const auto& port : ports)
        longest = std::max (longest, port.cycleLength);
    const int shown = std::min (longest, kMaxCadenceQuantity);

    ItemList list;
    list.items.reserve ((size_t) shown + 1);
    for (int q = 1; q <= shown; ++q)
        list.add (q, juce::String (q));
    const int clamped = std::clamp (quantity, 1, kMaxCadenceQuantity);
    // A stored quantity beyond the longest cycle keeps an item of its own. With cycles up to 16
    // and a quantity of 40, the list runs 1..16 and then 40.
    if (clamped > shown)
        list.add (clamped, juce::String (clamped));
    if (!list.select (clamped))
        list.select (1);
    return list;
}

// Lists the destinations this row may take, with the rows, pools, madrigals and ports that exist
// now. What the row already names stays visible where possible, even if it can no longer be
// picked.
ItemList destinationItems (const ModMatrixRow& row, int rowIndex, const Rows& rows, const Context& context,
                           bool voidTarget)
{
    ItemList list;
    list.add (1, "-");
    list.add (4, "Velocity");
    // This short list must agree with the destinations that fillLane lets a row with such a target
    // keep.
    if (voidTarget)
        list.add (kOctShift, "Oct Shift");
    else
    {
        list.add (5, "Gate Length");
        list.add (7, "Ratchet count");
        list.add (8, "Ratchet Type");
        list.add (9, "Duration");
        list.add (11, "Stack Bank Choice");
        list.add (12, "Direction Bank Choice");
        list.add (13, "Range");
        list.add (14, "Offset");
        list.add (20, "Offset (optimized)");
        list.add (kOctShift, "Oct Shift");
        list.add (16, "Stack Arp amount");
        list.add (17, "Stack Note Gate");
        list.add (kAlternateKnob, "Alternate Knob");

        list.addSeparator();
        for (int q = 0; q < (int) rows.size(); ++q)
            if (q != rowIndex && canDriveLaneAmount (rows[(size_t) q]))
                list.add (52000 + q, "Lane " + juce::String (q + 1) + " Source Amount");

        list.addSeparator();
        for (int j = 0; j < MidiPoolState::kPoolCount; ++j)
        {
            const auto& pool = context.pools[(size_t) j];
            const bool toggle = pool.inputRule == 3;
            // A pool that is not set to toggle is hidden, unless this row already points at it;
            // then it stays listed but disabled, so the lane shows what is stored.
            if (!toggle && row.destinationId != 50000 + j)
                continue;
            const auto name = pool.name.isNotEmpty() ? pool.name : "Pool " + juce::String (j + 1);
            list.add (50000 + j, name + " Toggle" + (toggle ? "" : " (inactive)"), toggle);
        }

        list.addSeparator();
        for (int k = 0; k < (int) context.madrigals.size(); ++k)
        {
            // The fourth madrigal and all later ones share the id 51003. The contains test below
            // keeps the first of them that is listed.
            const int id = 51000 + std::min (k, 3);
            const bool active = isActiveMadrigalToggle (context.madrigals[(size_t) k]);
            if ((!active && row.destinationId != id) || list.contains (id))
                continue;
            list.add (id, "Madrigal " + juce::String (k + 1) + " Toggle" + (active ? "" : " (inactive)"), active);
        }
        // The row names a madrigal past the end of the list. Its number still follows from the id:
        // 51002 - 50999 = 3.
        if (isMadrigalToggle (row.destinationId) && row.destinationId - 51000 >= (int) context.madrigals.size())
        {
            list.add (row.destinationId, "Madrigal " + juce::String (row.destinationId - 50999) + " Toggle (missing)",
                      false);
        }

        list.addSeparator();
        const bool noteSource = ModMatrixRow::isPatternNoteSource (row.sourceId);
        for (const auto& port : context.ports)
        {
            if (!port.acceptsGlobalMatrixMidi || port.blockIndex < 0)
                continue;
            // A pattern's own MIDI In is shown but disabled, because picking it would make a loop.
            // applyRouteFace drops such a route if a row holds one anyway.
            const bool own = noteSource && row.sourceBlockId != 0 && row.sourceBlockId == port.blockId;
            list.add (30000 + port.blockIndex, portName (port) + " MIDI In", !own);
        }
    }

    if (list.select (std::max (row.destinationId, 1)))
        return list;
    // As with sources, a stored block id keeps a vanished MIDI In visible as a missing entry
    // instead of silently turning the row into one without a destination.
    if (ModMatrixRow::isPatternMidiInDestination (row.destinationId) && row.destinationBlockId != 0)
    {
        list.addSeparator();
        list.add (row.destinationId, "Missing Pattern MIDI In");
        list.select (row.destinationId);
        return list;
    }
    list.select (1);
    return list;
}

// Builds the target list and selects by stored id rather than by position, so the row still shows
// the right pattern or madrigal after they have been reordered.
ItemList targetItems (const ModMatrixRow& row, const Context& context)
{
    ItemList list;
    list.add (1, "All Patterns");

    list.addSeparator();
    for (int j = 0; j < (int) context.blocks.size(); ++j)
    {
        const auto& block = context.blocks[(size_t) j];
        const auto name = block.displayName();
        list.add (1000 + j, "Pattern: " + (name.isNotEmpty() ? name : "Pattern " + juce::String (j + 1)));
        // Id 0 is ruled out first, so an empty target does not match a block without an id.
        if (row.targetTypeId == 1 && row.targetBlockId != 0 && row.targetBlockId == block.id)
            list.selectedId = 1000 + j;
    }

    list.addSeparator();
    for (int k = 0; k < (int) context.madrigals.size(); ++k)
    {
        const auto& madrigal = context.madrigals[(size_t) k];
        list.add (2000 + k,
                  "Madrigal: " + (madrigal.name.isNotEmpty() ? madrigal.name : "Madrigal " + juce::String (k + 1)));
        if (row.targetTypeId == 2 && row.targetMadrigalId != 0 && row.targetMadrigalId == madrigal.madrigalId)
            list.selectedId = 2000 + k;
    }

    list.addSeparator();
    for (int c = 0; c < (int) context.zones.size(); ++c)
    {
        const auto& zone = context.zones[(size_t) c];
        juce::StringArray names;
        for (const int index : zone.blockIndices)
            names.add (XYArrangement::patternNameForIndex (context.blocks, index));
        list.add (3000 + c, "Zone: " + names.joinIntoString (" + "));
        // The first zone that fits is kept; the test on the selection skips the comparison for the
        // rest.
        if (row.targetTypeId == 3 && list.selectedId == 0)
        {
            int count = 0;
            // Both sides are sorted the same way, captureLane having stored the row's ids through
            // this function. The order of a zone's blocks therefore does not matter, only its
            // members.
            const auto ids = sortedZoneIds (zone.blockIds, count);
            if (count == row.targetZoneBlockCount && ids == row.targetZoneBlocks)
                list.selectedId = 3000 + c;
        }
    }

    if (row.targetTypeId == 0)
        list.selectedId = 1;
    else if (between (row.targetTypeId, 1, 3) && list.selectedId == 0)
    {
        static const char* const missing[] = {"Missing Pattern", "Missing Madrigal", "Missing Zone"};
        list.addSeparator();
        list.add (kMissingTargetId, missing[row.targetTypeId - 1], false);
        list.selectedId = kMissingTargetId;
    }
    else if (list.selectedId == 0)
        list.selectedId = 1; // an unknown target kind acts on no pattern; show it as the plain choice
    return list;
}

//======================================================================================================================
// Shared small rules.

std::array<std::uint64_t, ModMatrixRow::kMaxZoneBlocks> sortedZoneIds (const std::vector<std::uint64_t>& ids,
                                                                       int& count)
{
    std::array<std::uint64_t, ModMatrixRow::kMaxZoneBlocks> slots{};
    count = 0;
    for (const auto id : ids)
    {
        if (id == 0)
            continue;
        if (count == ModMatrixRow::kMaxZoneBlocks)
            break;
        slots[(size_t) count++] = id;
    }
    // At most four ids: an insertion sort in place.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && slots[(size_t) j - 1] > slots[(size_t) j]; --j)
            std::swap (slots[(size_t) j - 1], slots[(size_t) j]);
    return slots;
}

// Gives the value range a destination has for this row. Offset on one pattern follows that
// pattern's cycle, at least 1 long, and falls back to the general range when the pattern has no
// port.
std::pair<int, int> targetAwareEventRangeSpec (const ModMatrixRow& row, const std::vector<MatrixPort>& ports)
{
    const int destination = row.destinationId;
    if ((destination == 14 || destination == 20) && row.targetTypeId == 1)
        if (const auto* port = portWithBlockId (ports, row.targetBlockId))
            return {1, std::max (1, port->cycleLength)};
    if (isPatternNoteEventSource (row) && destination == kOctShift)
        return {-24, 24};
    return getModMatrixRangeSpecForDestination (destination);
}

juce::String destinationTooltip (bool routeInactive, const juce::String& destinationName, bool nameShownWhole)
{
    const juce::String key = routeInactive ? kInactiveRouteTooltip : "Destination";
    // The name is added on a second line only when the box cuts it off; an empty name adds
    // nothing.
    return nameShownWhole || destinationName.isEmpty() ? key : key + "\n" + destinationName;
}

juce::String eventChoicesTooltipText (const ModMatrixRow& row, int destinationId)
{
    const int count = choiceCount (row);
    if (count == 0)
        return "Choose which destination values are valid for this Pattern-note event";
    // Up to twelve values are spelled out; a longer list would make an unwieldy tooltip, so only
    // its size is given.
    if (count >= 13)
        return juce::String (count) + " destination values selected";
    juce::StringArray values;
    for (int i = 0; i < count; ++i)
        values.add (choiceLabel (destinationId, row.eventChoices[(size_t) i]));
    return "Selected: " + values.joinIntoString (", ");
}

std::vector<AlternateStep> alternateStepsFor (const ModMatrixRow& row, const Context& context)
{
    // Without a single target pattern or a provider for its steps there is nothing to list, and
    // callers treat the empty result as "no alternates".
    if (row.destinationId != kAlternateKnob || !aimsAtOnePattern (row) || !context.alternateSteps)
        return {};
    return context.alternateSteps (row.targetBlockId);
}

int highestAlternate (const ModMatrixRow& row, const Context& context)
{
    // The result stays within 1..4 even when there are no steps: lane counts 2, 3 and 6 give 4, no
    // steps give 1.
    int highest = 1;
    for (const auto& step : alternateStepsFor (row, context))
        highest = std::max (highest, std::min (step.laneCount, 4));
    return highest;
}

juce::String knobLabelText (KnobLabel label, int value, const ModMatrixRow& row, int destinationId)
{
    switch (label)
    {
    case KnobLabel::dashOrNumber:
        return value == 0 ? juce::String ("-") : juce::String (value);
    case KnobLabel::alternate:
        return "A" + juce::String (std::clamp (value, 1, 4));
    case KnobLabel::selectorChoice:
    {
        // A Toggle amount is a position counted from 1. With the choices -12, 0, 7 on Oct Shift,
        // the value 3 reads "+7"; a value past the end reads as the last choice.
        const int count = choiceCount (row);
        if (count == 0)
            return "-";
        return choiceLabel (destinationId, row.eventChoices[(size_t) std::clamp (value - 1, 0, count - 1)]);
    }
    case KnobLabel::signedPercent:
        return value == 0 ? juce::String ("-") : (value > 0 ? "+" : "") + juce::String (value) + "%";
    case KnobLabel::signedNumber:
        return value == 0 ? juce::String ("-") : (value > 0 ? "+" : "") + juce::String (value);
    case KnobLabel::rangeValue:
        return rangeLabel (destinationId, value);
    }
    return {};
}

//======================================================================================================================
// The range and the face.

std::pair<KnobFace, KnobFace> updateRangeForDestination (ModMatrixRow& row, int shownDestination, bool reset,
                                                         const Context& context)
{
    const int m = shownDestination < 2 ? 1 : shownDestination;
    // Compared before the destination is stored at the end; storing it earlier would make every
    // change look like none.
    const bool changed = m != row.destinationId;
    const bool event = isPatternNoteEventSource (row);

    // The tests below run from general to specific and later ones override earlier ones, so their
    // order matters: an Oct Shift fired by notes ends at -24..24 whatever was chosen first.
    std::pair<int, int> range;
    if (aimsAtOnePattern (row) && m == kOctShift)
        range = getModMatrixRangeSpecForDestination (kOctShift);
    else if (ModMatrixRow::isPatternMidiInDestination (m))
        range = {21, 108};
    else if (isPoolToggle (m))
        range = {1, std::max (1, countPoolSources (context.pools[(size_t) (m - 50000)], context.blocks))};
    else if (isMadrigalToggle (m))
    {
        const int k = m - 51000;
        // A madrigal that is gone counts as one member, which keeps the range valid.
        const int members =
            k < (int) context.madrigals.size() ? (int) context.madrigals[(size_t) k].memberBlockIds.size() : 1;
        range = {1, std::max (1, members)};
    }
    else
        range = getModMatrixRangeSpecForDestination (m);
    if (event && m == kOctShift)
        range = {-24, 24};
    if ((m == 14 || m == 20) && row.targetTypeId == 1)
        if (const auto* port = portWithBlockId (context.ports, row.targetBlockId))
            range = {1, std::max (1, port->cycleLength)};
    auto [lo, hi] = range;

    if (m == kAlternateKnob)
    {
        // The alternate steps are those of the pattern the row aims at, read as if the row already were on the knob.
        auto asKnobRow = row;
        // alternateStepsFor returns nothing for any other destination, and the real row may not
        // have been switched yet; hence the copy.
        asKnobRow.destinationId = kAlternateKnob;
        const auto steps = alternateStepsFor (asKnobRow, context);
        const int h = highestAlternate (asKnobRow, context);
        lo = 1;
        hi = h;
        // A fresh Alternate Knob row starts with every step checked and the highest alternate as
        // its amount.
        if (reset || changed)
        {
            std::vector<std::pair<int, int>> values;
            for (const auto& step : steps)
                values.emplace_back (step.step, 100);
            setChoices (row, values);
            row.eventBehaviorId = 0;
            row.amount = h;
        }
        else
        {
            // On a plain refill only steps the pattern still has survive, with their stored odds.
            // The amount comes down with the highest alternate, and one below 1 is read as
            // "highest".
            setChoices (row, keptChoices (row,
                                          [&steps] (int v) {
                                              return std::any_of (steps.begin(), steps.end(),
                                                                  [v] (const auto& s) { return s.step == v; });
                                          }));
            row.amount = row.amount < 1 ? h : std::min (row.amount, h);
        }
        row.rangeMin = 1;
        row.rangeMax = h;
    }
    else if (isOctShiftSelection (row, m))
    {
        auto kept = keptChoices (row, [] (int v) { return between (v, -24, 24); });
        if (reset || changed)
        {
            // A new Oct Shift row allows all 49 shifts from -24 to 24.
            kept.clear();
            for (int v = -24; v <= 24; ++v)
                kept.emplace_back (v, 100);
            // A reset without a change of destination keeps the depth that was set; only arriving
            // from another destination sets it to 100.
            if (changed)
                row.amount = 100;
        }
        else
        {
            // Octave knobs become their semitone shifts; 0 stays neutral there as everywhere, so that the next fill
            // finds the list as it left it.
            if (kept.empty())
            {
                // The old range is read as octaves, in either order and at most two each way. A
                // range of 1..2 gives the shifts 12 and 24, and setShiftChoices then adds the
                // neutral 0.
                const int a = std::clamp (std::min (row.rangeMin, row.rangeMax), -2, 2);
                const int b = std::clamp (std::max (row.rangeMin, row.rangeMax), -2, 2);
                for (int octave = a; octave <= b; ++octave)
                    kept.emplace_back (12 * octave, 100);
            }
        }
        setShiftChoices (row, std::move (kept));
        lo = -24;
        hi = 24;
        row.rangeMin = -24;
        row.rangeMax = 24;
    }
    else if (reset || changed)
    {
        row.rangeMin = lo;
        row.rangeMax = hi;
    }
    else
    {
        // Both ends are pulled into the range, then the maximum is raised to the minimum if they
        // crossed. In 1..16 a stored 12..4 becomes 12..12.
        row.rangeMin = std::clamp (row.rangeMin, lo, hi);
        row.rangeMax = std::max (std::clamp (row.rangeMax, lo, hi), row.rangeMin);
    }

    // Stored only now, since the branches above compare against the previous destination.
    row.destinationId = m;
    KnobFace minimum{lo, hi, row.rangeMin, true, "Range Min", KnobLabel::rangeValue};
    KnobFace maximum{lo, hi, row.rangeMax, true, "Range Max", KnobLabel::rangeValue};
    return {minimum, maximum};
}

// Derives the lane's remaining look from the row and corrects amount and behaviour on the way. It
// expects the source list to be filled and updateRangeForDestination to have run, because the
// amount's limits depend on the choices left there.
void applyRouteFace (ModMatrixRow& row, LaneFace& face, const Context& context)
{
    const int d = row.destinationId;
    const bool event = isPatternNoteEventSource (row);
    const bool eventLane = event && !ModMatrixRow::isRoutingDestination (d);
    const bool selector = eventLane && row.eventBehaviorId == 3;
    const bool octSelection = isOctShiftSelection (row, d);
    const int source = row.sourceId;

    face.cadence = ModMatrixRow::isCadenceSource (face.source.selectedId);
    face.sourceDetailTooltip = event          ? "Key / Listen For"
                               : face.cadence ? "Source Detail 2: Quantity"
                                              : "Source Detail";

    auto& knob = face.amount;
    // Starting from a fresh knob keeps limits and label of an earlier pass from leaking into
    // branches that do not set them, which matters when this function calls itself below.
    knob = {};
    knob.tooltip = "Amount";
    if (d == kAlternateKnob)
    {
        const int h = highestAlternate (row, context);
        knob.minimum = 1;
        knob.maximum = h;
        knob.label = KnobLabel::alternate;
        row.amount = row.amount < 1 ? h : std::min (row.amount, h);
        // With fewer than two alternates, or no step checked, turning the knob could change
        // nothing.
        knob.active = choiceCount (row) > 0 && h >= 2;
        knob.tooltip = "Amount: highest Alternate value";
    }
    else if (octSelection)
    {
        row.amount = std::clamp (row.amount, -100, 100);
        knob.active = source != 3;
        knob.tooltip = "Amount: signed chromatic depth from 0 through the values enabled in Choose";
    }
    else if (selector)
    {
        // The knob keeps one position even for an empty list, but is then inactive. With three
        // choices it runs 1..3 and a stored 100 becomes 3.
        const int n = std::clamp (choiceCount (row), 1, ModMatrixRow::kMaxEventChoices);
        knob.minimum = 1;
        knob.maximum = n;
        knob.label = KnobLabel::selectorChoice;
        row.amount = std::min (n, std::max (row.amount, 1));
        knob.active = choiceCount (row) > 0;
        knob.tooltip = "Source Amount: choose one of the values in Choose";
    }
    else if (event || (source != 10 && source != 11))
    {
        row.amount = std::clamp (row.amount, -100, 100);
        knob.active = !event && source != 3;
    }
    else if (d == 4 || d == 5 || d == 6 || d == 13 || d == 16 || between (d, 40000, 40007) || isLaneAmount (d))
    {
        row.amount = std::clamp (row.amount, -100, 100);
        knob.label = KnobLabel::signedPercent;
    }
    else
    {
        const auto [lo, hi] = (d == 14 || d == 20) ? targetAwareEventRangeSpec (row, context.ports)
                                                   : getModMatrixRangeSpecForDestination (d);
        // The depth reaches half the destination's values either way: 1..16 gives -8..8 and
        // -24..24 gives -24..24. A single value still gets -1..1.
        const int extent = std::max (1, (hi - lo + 1) / 2);
        knob.minimum = -extent;
        knob.maximum = extent;
        knob.label = KnobLabel::signedNumber;
        row.amount = std::clamp (row.amount, -extent, extent);
    }
    knob.value = row.amount;

    face.rowEnabled = row.enabled;
    face.routeInactive = isInactiveRoute (row, context.ports);
    face.targetEnabled = !isRouteDestination (d);
    face.targetTooltip = eventLane ? "Specify Pattern / Zone / Madrigal" : "Target";

    // A note event lane picks from its choices, so the row is marked accordingly. This also keeps
    // fillLane from rebuilding the choices out of the range next time.
    if (eventLane)
        row.eventSelectionMethodId = 1;
    face.selectionMethodId = eventLane || row.eventSelectionMethodId > 0 ? 2 : 1;

    const auto steps = alternateStepsFor (row, context);
    // Choose opens for checked steps, for semitone shifts on one pattern, and for note event lanes
    // that have a destination.
    face.chooseEnabled = (d == kAlternateKnob && !steps.empty()) || octSelection || (eventLane && d != 1);
    if (d == kAlternateKnob)
        face.chooseTooltip = steps.empty() ? "Specify a Pattern with active Alternates (local Random/RR must be Off)"
                                           : "Choose which steps' Alternate knobs are affected";
    else if (octSelection)
        face.chooseTooltip =
            "Choose the semitone transpositions this Pattern Matrix route may visit; 0 is always neutral";
    else if (eventLane && d == kOctShift)
        face.chooseTooltip = choiceCount (row) == 0 ? "Choose exact semitone transpositions from -24 through +24"
                                                    : eventChoicesTooltipText (row, kOctShift) + " semitones";
    else
        face.chooseTooltip = eventChoicesTooltipText (row, d);

    // Every checked step is affected by each event, so there is nothing to pick between and the
    // behaviour is fixed at 0 with its box disabled.
    if (d == kAlternateKnob && eventLane)
    {
        row.eventBehaviorId = 0;
        face.behaviourEnabled = false;
    }
    else
        face.behaviourEnabled = eventLane && d != 1;
    // The box counts its items from 1 while the row stores 0..3; captureLane takes the 1 off
    // again.
    face.behaviourId = std::clamp (row.eventBehaviorId, 0, 3) + 1;
    face.behaviourTooltip = d == kAlternateKnob ? "Fixed: the Pattern-note event affects the checked steps"
                                                : "Source Detail 2: Fixed, Random, Round Robin, or Toggle";

    // A pattern cannot feed its own MIDI In: the route would loop.
    if (ModMatrixRow::isPatternNoteSource (source) && row.sourceBlockId != 0 &&
        row.sourceBlockId == row.destinationBlockId)
    {
        // Clearing the id first is what ends the recursion below: the source id is not 0, so the
        // test above cannot match a second time.
        row.destinationBlockId = 0;
        face.destination.select (1);
        std::tie (face.rangeMin, face.rangeMax) = updateRangeForDestination (row, 1, true, context);
        // Tells fillLane that its destination list was built for the dropped route and has to be
        // made again.
        face.selfRouteDropped = true;
        applyRouteFace (row, face, context);
        face.selfRouteDropped = true;
        return;
    }

    // Which controls show.
    const int shown = row.destinationId;
    face.noteEventLane = eventLane;
    // The short behaviour box makes room for the amount knob, which a note event lane needs only
    // for Toggle and the Alternate Knob.
    face.compactBehaviour = eventLane && (shown == kAlternateKnob || row.eventBehaviorId == 3);
    face.showsAmount = !eventLane || face.compactBehaviour;
    // Where the range knobs are hidden, layoutLane gives their place to the Choose button.
    face.showsRange = !eventLane && shown != kAlternateKnob && !(shown == kOctShift && aimsAtOnePattern (row));
}

// Builds the whole face of a lane and repairs the row while doing so. The steps depend on each
// other: destination before cadence modes and range, range before the amount and the enabled
// controls.
LaneFace fillLane (ModMatrixRow& row, int rowIndex, const Rows& rows, const Context& context)
{
    LaneFace face;
    // Destination 10 is in no list this code builds, so such a row starts over as a default one.
    if (row.destinationId == 10)
        row = makeDefaultRow();

    const auto* target = row.targetTypeId == 1 ? blockWithId (context.blocks, row.targetBlockId) : nullptr;
    const bool voidTarget = target != nullptr && target->type == kVoidPatternType;
    // A target of this type takes just velocity and Oct Shift. Any other destination is dropped
    // together with its choices and behaviour, in line with the short list from destinationItems.
    if (voidTarget && row.destinationId != 1 && row.destinationId != 4 && row.destinationId != kOctShift)
    {
        row.destinationId = 1;
        row.destinationBlockId = 0;
        clearChoices (row);
        row.eventBehaviorId = 0;
    }

    // A note event row that still works by range gets that range written out as choices, each
    // certain: 3..5, or 5..3, becomes 3, 4, 5. Setting the method afterwards makes this happen
    // once only.
    if (isPatternNoteEventSource (row) && row.eventSelectionMethodId == 0)
    {
        const int lo = std::min (row.rangeMin, row.rangeMax);
        // The difference is taken in 64 bits so that extreme limits cannot overflow, and capped so
        // that at most 1024 values are written.
        const auto span = std::min<std::int64_t> (std::llabs ((std::int64_t) row.rangeMax - row.rangeMin), 1023);
        std::vector<std::pair<int, int>> values;
        for (std::int64_t i = 0; i <= span; ++i)
            values.emplace_back ((int) (lo + i), 100);
        setChoices (row, values);
        row.eventSelectionMethodId = 1;
    }

    face.source = sourceItems (row, context.ports);
    face.destination = destinationItems (row, rowIndex, rows, context, voidTarget);
    const int shownSource = face.source.selectedId;
    if (ModMatrixRow::isCadenceSource (shownSource))
    {
        face.cadenceMode = cadenceModeItems (face.destination.selectedId, row.sourceDetailId);
        row.sourceDetailId = face.cadenceMode.selectedId;
        // For these sources the detail box shows the quantity, which lives in the row's second
        // detail, while the mode box takes the first. Both are written back in case a stored value
        // was not available.
        face.sourceDetail = cadenceQuantityItems (context.ports, row.sourceDetail2Id);
        row.sourceDetail2Id = face.sourceDetail.selectedId;
    }
    else
        face.sourceDetail = sourceDetailItems (shownSource, row.sourceDetailId, context.blocks);

    face.target = targetItems (row, context);
    face.selectionMethodId = row.eventSelectionMethodId < 1 ? 1 : 2;
    std::tie (face.rangeMin, face.rangeMax) =
        updateRangeForDestination (row, face.destination.selectedId, false, context);
    applyRouteFace (row, face, context);
    // A dropped self-route may have listed a missing MIDI In that the row no longer names.
    if (face.selfRouteDropped)
        face.destination = destinationItems (row, rowIndex, rows, context, voidTarget);
    row.scopeId = 2;
    return face;
}

//======================================================================================================================
// Capture.

bool captureLane (ModMatrixRow& row, const LaneControls& shown, const Context& context)
{
    const auto atLeastOne = [] (int id) { return id < 2 ? 1 : id; };
    row.sourceId = atLeastOne (shown.sourceId);
    if (ModMatrixRow::isCadenceSource (row.sourceId))
    {
        row.sourceDetailId = atLeastOne (shown.cadenceModeId);
        // Mirrors fillLane: for these sources the detail box holds the quantity.
        row.sourceDetail2Id = atLeastOne (shown.sourceDetailId);
    }
    else
    {
        // While the box waits for a controller ("Learn"), the row keeps the controller it had: a row on "Learn" could
        // never act.
        const bool learning = row.sourceId == 2 && shown.sourceDetailId == kMidiCcLearnId;
        if (!learning)
            row.sourceDetailId = atLeastOne (shown.sourceDetailId);
        row.sourceDetail2Id = 1;
    }
    row.destinationId = atLeastOne (shown.destinationId);
    // A behaviour id of 0 or less means nothing is chosen there, and the stored behaviour stays.
    if (shown.behaviourId > 0)
        row.eventBehaviorId = std::min (shown.behaviourId, 4) - 1;

    const bool event = isPatternNoteEventSource (row);
    const int h = highestAlternate (row, context);
    if (shown.hasAmountKnob)
    {
        const int k = shown.amount;
        if (row.destinationId == kAlternateKnob)
            row.amount = k <= 0 ? 1 : std::min (k, h);
        else if (event && row.eventBehaviorId == 3)
            row.amount = k <= 0 ? 1 : std::min (k, std::clamp (choiceCount (row), 1, ModMatrixRow::kMaxEventChoices));
        else if (!event)
            row.amount = std::clamp (k, -100, 100);
    }
    if (event)
        row.eventSelectionMethodId = 1;

    const int source = row.sourceId;
    if (source >= 10000 && source < 30000)
    {
        // Takes the block index back out of the item id: 10002 gives 2, and 20203 gives 203 / 100
        // = 2.
        const int k = source < 20000 ? source - 10000 : (source - 20000) / 100;
        // An index past the blocks belongs to a missing entry. The old block id is left in place
        // so that the entry can still be shown.
        if (k < (int) context.blocks.size())
            row.sourceBlockId = context.blocks[(size_t) k].id;
    }
    else
        row.sourceBlockId = 0;

    // Resets every target field, so a row carries the ids of one target kind at most and nothing
    // is left from an earlier kind.
    const auto clearTarget = [&row]
    {
        row.targetTypeId = 0;
        row.targetBlockId = 0;
        row.targetMadrigalId = 0;
        row.targetZoneBlocks = {};
        row.targetZoneBlockCount = 0;
    };
    const int d = row.destinationId;
    bool targetCleared = false;
    if (ModMatrixRow::isPatternMidiInDestination (d))
    {
        const int k = d - 30000;
        // As with the source, the id of a vanished pattern is kept rather than overwritten.
        if (k < (int) context.blocks.size())
            row.destinationBlockId = context.blocks[(size_t) k].id;
        clearTarget();
        targetCleared = true;
    }
    else
    {
        row.destinationBlockId = 0;
        if (isRouteDestination (d))
        {
            clearTarget();
            targetCleared = true;
        }
        else
        {
            // An id that fits none of the branches below, such as an index past the end of its
            // list, leaves the stored target as it was.
            const int t = shown.targetId;
            if (t == 1)
                clearTarget();
            else if (between (t, 1000, 1999) && t - 1000 < (int) context.blocks.size())
            {
                clearTarget();
                row.targetTypeId = 1;
                row.targetBlockId = context.blocks[(size_t) (t - 1000)].id;
            }
            else if (between (t, 2000, 2999) && t - 2000 < (int) context.madrigals.size())
            {
                clearTarget();
                row.targetTypeId = 2;
                row.targetMadrigalId = context.madrigals[(size_t) (t - 2000)].madrigalId;
            }
            else if (between (t, 3000, 3999) && t - 3000 < (int) context.zones.size())
            {
                clearTarget();
                row.targetTypeId = 3;
                row.targetZoneBlocks =
                    sortedZoneIds (context.zones[(size_t) (t - 3000)].blockIds, row.targetZoneBlockCount);
            }
        }
    }

    // Worked out only after the target is stored, because an Offset range follows the cycle of the
    // pattern aimed at.
    auto [lo, hi] = targetAwareEventRangeSpec (row, context.ports);
    const bool octSelection = isOctShiftSelection (row, d);
    if (d == kAlternateKnob)
    {
        lo = 1;
        hi = highestAlternate (row, context);
        const auto steps = alternateStepsFor (row, context);
        auto kept = keptChoices (
            row, [&steps] (int v)
            { return std::any_of (steps.begin(), steps.end(), [v] (const auto& s) { return s.step == v; }); });
        // Odds belong to note events; without them every checked step is certain.
        if (!event)
            for (auto& k : kept)
                k.second = 100;
        setChoices (row, kept);
    }
    else if (octSelection)
    {
        lo = -24;
        hi = 24;
        // Shifts outside -24..24 and repeats go, and the neutral 0 comes back if it was unchecked.
        setShiftChoices (row, keptChoices (row, [] (int v) { return between (v, -24, 24); }));
    }
    else if (d == kOctShift && !event)
        clearChoices (row); // octave knobs act on this row: hidden semitone choices
                            // would override them
    else if (event && choiceCount (row) > 0)
        setChoices (row, keptChoices (row, [lo = lo, hi = hi] (int v) { return between (v, lo, hi); }));

    // -1 is a setting of its own and has to escape the clamp, which would turn it into 0.
    if (row.eventPersistence != -1)
        row.eventPersistence = std::clamp (row.eventPersistence, 0, 16);

    // These rows have no range knobs; their range is fixed by the steps or the shifts.
    if (d == kAlternateKnob || octSelection)
    {
        row.rangeMin = lo;
        row.rangeMax = hi;
    }
    else
    {
        // Without range knobs on the lane the row takes the full range. With them, a maximum below
        // the minimum is raised to it.
        row.rangeMin = std::clamp (shown.hasRangeKnobs ? shown.rangeMin : lo, lo, hi);
        row.rangeMax = std::max (std::clamp (shown.hasRangeKnobs ? shown.rangeMax : hi, lo, hi), row.rangeMin);
    }
    return targetCleared;
}

//======================================================================================================================
// Layout.

juce::Rectangle<int> listAreaFor (juce::Rectangle<int> laneArea)
{
    // Insets the list within its area: 300 x 100 px leaves 284 x 92, starting 8 px in and 4 px
    // down. A tiny area ends at 0 rather than at a negative size.
    const int width = std::max (laneArea.getWidth() - 16, 0);
    const int height = std::max (laneArea.getHeight() - 6, 2) - 2;
    return {laneArea.getX() + 8, laneArea.getY() + 4, width, height};
}

// A lane is too low for a knob's face to hold its value at a legible size, so each knob writes its value beside its
// circle: the circle and room for "-100" at 9 px or "+500" at 8 px; the destination box gives up the width.
constexpr int kKnobWithValueWidth = 39;

namespace
{
// One piece of a lane's content, left to right: a box (or a knob's slot) or the gap after it. A piece has the width it
// takes when the card is wide enough and the least it gives way to for the destination box.
struct LanePiece
{
    juce::Rectangle<int>* box = nullptr; // null: a gap
    int width = 0;
    int least = 0;
    // Marks the one piece that stretches; its own width is not used, as pieceWidths works it out
    // from the others.
    bool destination = false;
};

void addBox (std::vector<LanePiece>& pieces, juce::Rectangle<int>& box, int width, int least, int gapAfter)
{
    // The gap after a box has equal natural and least widths, so it stays whole until every box is
    // down to its least.
    pieces.push_back ({&box, width, least, false});
    if (gapAfter > 0)
        pieces.push_back ({nullptr, gapAfter, gapAfter, false});
}

// The widths of the pieces in `content` px. The destination takes what the others leave; when that is less than
// kLeastDestinationWidth, the others give way, first each in proportion to what it has above its least width, then,
// all at their least, together (gaps too) in proportion to it, down to nothing. Whole pixels go to the pieces whose
// shares were cut most by rounding, so the destination gets exactly its least width.
std::vector<int> pieceWidths (const std::vector<LanePiece>& pieces, int content)
{
    content = std::max (content, 0);
    int natural = 0, least = 0;
    for (const auto& piece : pieces)
        if (!piece.destination)
        {
            natural += piece.width;
            least += piece.least;
        }

    std::vector<int> widths;
    widths.reserve (pieces.size());
    // There is room for everything, so the boxes keep their natural widths and the destination
    // takes all that is left.
    if (content - natural >= kLeastDestinationWidth)
    {
        for (const auto& piece : pieces)
            widths.push_back (piece.destination ? content - natural : piece.width);
        return widths;
    }

    // Below the destination's least width the others get 0 and the destination takes the whole
    // content.
    const int others = content - std::min (kLeastDestinationWidth, content);
    std::vector<double> shares;
    for (const auto& piece : pieces)
    {
        double share = 0.0;
        if (piece.destination)
            share = 0.0;
        else if (others >= least && natural > least)
            share = piece.least + (double) (piece.width - piece.least) * (others - least) / (natural - least);
        else if (least > 0)
            share = piece.least * std::min ((double) others / least, 1.0);
        shares.push_back (share);
        // Cutting to whole pixels loses less than one per piece, so the loop below needs at most
        // one extra pixel for each.
        widths.push_back ((int) share);
    }
    int given = 0;
    for (const int width : widths)
        given += width;
    std::vector<size_t> order;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].destination)
            order.push_back (i);
    // The stable sort lets equal fractions go to the piece further left, so the same width gives
    // the same layout each time.
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return shares[a] - widths[a] > shares[b] - widths[b]; });
    for (size_t k = 0; k < order.size() && given < others; ++k, ++given)
        ++widths[order[k]];
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].destination)
            widths[i] = content - given;
    return widths;
}
} // namespace

LaneLayout layoutLane (juce::Rectangle<int> list, int lane, const LaneFace& face, int linesShown, int firstLine)
{
    LaneLayout layout;
    const int w = list.getWidth();
    const int h = list.getHeight();
    const int lines = std::clamp (linesShown, 1, 4);
    const int line = lane % 4 - firstLine;
    // At least 1 px, so the sizes derived from it hold for a list that is nearly or fully closed.
    const int pitch = std::max (h / lines, 1);
    const int cardWidth = std::max ((w - 7) / 2, 1);
    const int cardX = list.getX() + (lane / 4) * (cardWidth + 7);
    const int cardY = list.getY() + line * pitch;
    // The 3 px left off the height are the gap to the card below; the card is at least 1 px high.
    layout.card = {cardX, cardY, cardWidth, std::max (pitch, 4) - 3};
    // A lane scrolled out of view returns with its boxes still empty and just the card placed.
    layout.visible = h >= 1 && line >= 0 && line < lines && layout.card.intersects (list);
    if (!layout.visible)
        return layout;

    const int y = cardY + 1;
    // The boxes start 1 px below the card's top and end 1 px above its bottom: a pitch of 30 gives
    // a card of 27 and boxes of 25.
    const int height = std::max (pitch, 5) - 5;
    const int interior = std::max ((w - 7) / 2 - 6, 0);
    const int right = cardX + 3 + interior;
    // The menu is placed first and takes up to 18 px; the pieces share what remains to its right.
    layout.menu = {cardX + 3, y, std::min (interior, 18), height};

    // The left group, the destination, the target and the right-hand slot (the range knobs or "Choose"). A text box
    // gives way down to a width whose text still reads squeezed; a knob keeps its circle and value.
    std::vector<LanePiece> pieces;
    if (face.noteEventLane)
    {
        addBox (pieces, layout.source, 48, 30, 3);
        addBox (pieces, layout.sourceDetail, 20, 20, 3);
        // The behaviour box shrinks from 62 to 39 px here, because the amount knob has to fit next
        // to it.
        if (face.compactBehaviour)
        {
            addBox (pieces, layout.behaviour, 39, 30, 3);
            addBox (pieces, layout.amount, kKnobWithValueWidth, kKnobWithValueWidth, 3);
        }
        else
            addBox (pieces, layout.behaviour, 62, 30, 3);
    }
    else
    {
        addBox (pieces, layout.source, 62, 30, 3);
        if (face.cadence)
        {
            addBox (pieces, layout.cadenceMode, 54, 26, 3);
            addBox (pieces, layout.sourceDetail, 30, 18, 3);
        }
        else
            addBox (pieces, layout.sourceDetail, 48, 20, 3);
        addBox (pieces, layout.amount, kKnobWithValueWidth, kKnobWithValueWidth, 3);
    }
    pieces.push_back ({&layout.destination, 0, kLeastDestinationWidth, true});
    pieces.push_back ({nullptr, 3, 3, false});
    addBox (pieces, layout.target, 78, 30, 3);
    if (face.showsRange)
    {
        addBox (pieces, layout.rangeMin, kKnobWithValueWidth, kKnobWithValueWidth, 2);
        addBox (pieces, layout.rangeMax, kKnobWithValueWidth, kKnobWithValueWidth, 0);
    }
    else
        addBox (pieces, layout.choose, 2 * kKnobWithValueWidth + 2, 44, 0);

    const int left = layout.menu.getRight();
    // The widths come back in the order of the pieces; the loop below relies on that and walks x
    // over boxes and gaps alike.
    const auto widths = pieceWidths (pieces, std::max (right - left, 0));
    int x = left;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (pieces[i].box != nullptr)
            *pieces[i].box = {x, y, widths[i], height};
        x += widths[i];
    }

    // A knob sits 1 px inside its slot. A slot too small for that gives an empty rectangle instead
    // of an inverted one.
    const auto knobIn = [] (juce::Rectangle<int> slot)
    { return slot.getWidth() > 2 && slot.getHeight() > 2 ? slot.reduced (1) : juce::Rectangle<int>(); };
    layout.amount = knobIn (layout.amount);
    layout.rangeMin = knobIn (layout.rangeMin);
    layout.rangeMax = knobIn (layout.rangeMax);

    // Controls the face does not call for end with empty bounds, whichever branch above may have
    // placed them.
    if (!face.showsAmount)
        layout.amount = {};
    if (!face.noteEventLane)
        layout.behaviour = {};
    if (!(face.cadence && !face.noteEventLane))
        layout.cadenceMode = {};
    return layout;
}
} // namespace GlobalMatrixLaneRules
