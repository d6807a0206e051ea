#pragma once

#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "model/ModMatrixRow.h"
#include "model/XYPatternBlock.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct MatrixPort;

// What a Global Matrix lane shows and how its controls write back into the row, as pure functions over a row and the
// arrangement of the moment. The XY Loader's lane widgets only mirror the face computed here, so every rule can be
// checked without a window. Message thread only.
namespace GlobalMatrixLaneRules
{
using Rows = std::array<ModMatrixRow, 64>;

inline constexpr int kLaneCount = 8;
inline constexpr int kBankCount = 8;
inline constexpr int kMidiCcNoneId = 9000;
inline constexpr int kMidiCcLearnId = 9001;
inline constexpr int kMissingTargetId = 9000;
inline constexpr int kDisabledAlpha100 = 42; // a switched-off row's controls are drawn at alpha 0.42
inline const char* const kInactiveRouteTooltip =
    "Inactive route: the source Pattern's MIDI Out must be \"Matrix\" for its notes to reach this MIDI In";

// One step of a pattern that plays alternates: its StepFX step number and how many alternates it has.
struct AlternateStep
{
    int step = 1;
    int laneCount = 2;
};

// Everything outside the row that a lane's face depends on. The lists are those of the moment: the XY Loader's
// blocks, madrigals and zones, the ports fetched once per sync and the pools' states.
struct Context
{
    const std::vector<XYPatternBlock>& blocks;
    const std::vector<MadrigalState>& madrigals;
    const std::vector<XYMultiPatternRegion>& zones;
    const std::vector<MatrixPort>& ports;
    const std::array<MidiPoolState, MidiPoolState::kPoolCount>& pools;
    std::function<std::vector<AlternateStep> (std::uint64_t blockId)> alternateSteps; // unset: no steps anywhere
};

struct Item
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool separatorBefore = false;

    bool operator== (const Item&) const = default;
};

// A combo box's items and the one it selects (0: none).
struct ItemList
{
    std::vector<Item> items;
    int selectedId = 0;

    bool contains (int id) const;
    const Item* find (int id) const;
    void add (int id, juce::String text, bool enabled = true);
    void addSeparator() { pendingSeparator = true; }
    // Selects the id when it is listed; returns whether it is.
    bool select (int id);

    bool operator== (const ItemList& other) const { return items == other.items && selectedId == other.selectedId; }

private:
    bool pendingSeparator = false;
};

// How a knob is scaled and labelled.
enum class KnobLabel
{
    dashOrNumber,   // 0 "-", else the number
    alternate,      // "A1".."A4"
    selectorChoice, // the chosen value of the row's choices
    signedPercent,  // "-" for 0, else "+5%" / "-5%"
    signedNumber,   // "-" for 0, else "+5" / "-5"
    rangeValue      // the destination's own units
};

struct KnobFace
{
    int minimum = -100;
    int maximum = 100;
    int value = 0;
    bool active = true;
    juce::String tooltip;
    KnobLabel label = KnobLabel::dashOrNumber;

    bool operator== (const KnobFace&) const = default;
};

// What a lane's twelve controls show for its row.
struct LaneFace
{
    ItemList source;
    ItemList sourceDetail; // a cadence source's quantity
    ItemList cadenceMode;  // only for a cadence source
    ItemList destination;
    ItemList target;
    int selectionMethodId = 1; // 1 Range, 2 Selection; the box is never shown
    int behaviourId = 1;       // 1 Fixed .. 4 Toggle
    bool behaviourEnabled = false;
    juce::String behaviourTooltip;
    juce::String sourceDetailTooltip = "Source Detail";
    KnobFace amount;
    KnobFace rangeMin;
    KnobFace rangeMax;
    bool chooseEnabled = false;
    juce::String chooseTooltip;
    bool targetEnabled = true;
    juce::String targetTooltip = "Target";
    bool rowEnabled = true;

    // Which controls the lane shows.
    bool noteEventLane = false;
    bool cadence = false;
    bool showsAmount = true;
    bool showsRange = true; // else the "Choose" button
    bool compactBehaviour = false;

    // The row routed a pattern's notes into its own MIDI In: the destination went back to "-".
    bool selfRouteDropped = false;
    // A route from a pattern whose MIDI Out is not the Global Matrix route: it plays nothing, and the lane says so.
    bool routeInactive = false;

    bool operator== (const LaneFace&) const = default;
};

// The row codes.
bool isPatternNoteEventSource (const ModMatrixRow& row);
// A row from a pattern's notes to a pattern's MIDI In whose source pattern does not hand its notes to the route.
bool isInactiveRoute (const ModMatrixRow& row, const std::vector<MatrixPort>& ports);
bool isNoteEventLane (const ModMatrixRow& row);
bool isRouteDestination (int destinationId);
bool canDriveLaneAmount (const ModMatrixRow& row);
ModMatrixRow makeDefaultRow();
void clearChoices (ModMatrixRow& row);

// The item lists of the lane's boxes.
ItemList sourceItems (const ModMatrixRow& row, const std::vector<MatrixPort>& ports);
ItemList sourceDetailItems (int sourceId, int detailId, const std::vector<XYPatternBlock>& blocks);
ItemList cadenceModeItems (int shownDestination, int mode);
ItemList cadenceQuantityItems (const std::vector<MatrixPort>& ports, int quantity);
ItemList destinationItems (const ModMatrixRow& row, int rowIndex, const Rows& rows, const Context& context,
                           bool voidTarget);
ItemList targetItems (const ModMatrixRow& row, const Context& context);

// The four zone block ids a row stores for a zone: the first four non-zero ids, ascending.
std::array<std::uint64_t, ModMatrixRow::kMaxZoneBlocks> sortedZoneIds (const std::vector<std::uint64_t>& ids,
                                                                       int& count);
// The value range of an event row's choices, aware of the pattern it aims at.
std::pair<int, int> targetAwareEventRangeSpec (const ModMatrixRow& row, const std::vector<MatrixPort>& ports);
juce::String eventChoicesTooltipText (const ModMatrixRow& row, int destinationId);
// The destination box's tooltip: its manual key (or why its route cannot play), and below it the destination's whole
// name when the box cannot show it whole.
juce::String destinationTooltip (bool routeInactive, const juce::String& destinationName, bool nameShownWhole);
// The alternate steps of the pattern an Alternate Knob row aims at (empty for any other row) and its highest
// alternate (1..4).
std::vector<AlternateStep> alternateStepsFor (const ModMatrixRow& row, const Context& context);
int highestAlternate (const ModMatrixRow& row, const Context& context);

// The text of a knob's value.
juce::String knobLabelText (KnobLabel label, int value, const ModMatrixRow& row, int destinationId);

// Brings the range (and, for the alternate and semitone cases, the choices and amount) in line with the destination
// shown, then stores it as the row's destination. Returns the range knobs' face.
std::pair<KnobFace, KnobFace> updateRangeForDestination (ModMatrixRow& row, int shownDestination, bool reset,
                                                         const Context& context);

// The source, amount, tooltip and enabled parts of the face; normalises the amount, selection method and behaviour.
// Drops a pattern's notes routed to its own MIDI In back to "-".
void applyRouteFace (ModMatrixRow& row, LaneFace& face, const Context& context);

// Fills a lane from its row as a sync does: the row's repairs, the lists, the range and the face. Writes only the
// normalisations a sync makes (and scope 2).
LaneFace fillLane (ModMatrixRow& row, int rowIndex, const Rows& rows, const Context& context);

// What a lane's widgets show when it is captured. Ids below 2 (or a missing box) count as 1; a target or behaviour of
// 0 means the box selects nothing.
struct LaneControls
{
    int sourceId = 1;
    int sourceDetailId = 1;
    int cadenceModeId = 1;
    int destinationId = 1;
    int targetId = 0;
    int behaviourId = 0;
    bool hasAmountKnob = true;
    int amount = 0;
    bool hasRangeKnobs = true;
    int rangeMin = 0;
    int rangeMax = 127;
};

// Writes the lane's controls into its row, with every clamp and normalisation of an edit. Returns true when the
// target was cleared (a route destination takes no target), so the target box must show "All Patterns".
bool captureLane (ModMatrixRow& row, const LaneControls& shown, const Context& context);

// The destination box keeps at least this width wherever a lane is drawn, enough for a few characters of its text:
// where the card is narrower than the lane's boxes at ease, the other boxes give way to it.
inline constexpr int kLeastDestinationWidth = 48;

// Where a lane's controls sit in its card, for the lane area's list rectangle. The list shows `linesShown` of each
// column's four lines (4, 2 or 1), from `firstLine` on; a lane on another line is not visible.
struct LaneLayout
{
    juce::Rectangle<int> card, menu, source, sourceDetail, cadenceMode, amount, destination, target, behaviour,
        rangeMin, rangeMax, choose;
    bool visible = false;
};
juce::Rectangle<int> listAreaFor (juce::Rectangle<int> laneArea);
LaneLayout layoutLane (juce::Rectangle<int> listArea, int lane, const LaneFace& face, int linesShown = 4,
                       int firstLine = 0);
} // namespace GlobalMatrixLaneRules
