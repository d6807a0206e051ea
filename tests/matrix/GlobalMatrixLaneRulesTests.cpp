/*
 * Checks the rules behind a Global Matrix lane in two stages, without opening a window. The fill
 * tests put a row into a small arrangement and call fillLane, which repairs the row in place and
 * returns a LaneFace with its lists, selections and knob ranges, so they look at both the face and
 * the row afterwards. The layout tests pass a LaneFace and a list area to layoutLane and compare
 * the rectangles it returns. The face links the two stages, since its flags decide which boxes get
 * room. Two sweeps, one over random rows and one over widths, check general rules instead of fixed
 * values.
 */
#include "matrix/GlobalMatrixLaneRules.h"
#include "modulation/MatrixPort.h"
#include "support/MatrixPortsForBlocks.h"
#include "support/RandomMatrixRows.h"

#include <gtest/gtest.h>

#include <memory>

using namespace GlobalMatrixLaneRules;

// What a Global Matrix lane shows for its row: the lists, the knobs and the repairs a fill makes, over a small
// arrangement of three blocks (ids 9, 5, 12; the third a void pattern), two madrigals and one zone.
namespace
{
// Tests change these members directly between fills. Each fill builds a new context, so a changed
// name, range or pool shows in the next face.
struct Arrangement
{
    std::vector<XYPatternBlock> blocks;
    std::vector<MadrigalState> madrigals;
    std::vector<XYMultiPatternRegion> zones;
    std::vector<MatrixPort> ports;
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools = makeDefaultMidiPoolStates();
    std::vector<AlternateStep> alternates;
    std::unique_ptr<Rows> rows = std::make_unique<Rows>();

    // Block ids and positions differ on purpose: Lead has id 9 at position 0, Bass id 5 at
    // position 1, the unnamed block id 12 at position 2. List items are numbered by position
    // (10000 is Lead as a source), while the row's block fields hold ids.
    Arrangement()
    {
        addBlock (9, "Lead", 60, 64, 0);
        addBlock (5, "Bass", 36, 47, 0);
        addBlock (12, "", 70, 80, 1);
        for (int k = 0; k < 2; ++k)
        {
            // The second madrigal (id 501) has no name, so the lists must fall back to its
            // position and show "Madrigal 2".
            MadrigalState madrigal;
            madrigal.madrigalId = (std::uint64_t) (500 + k);
            madrigal.name = k == 0 ? "Choir" : "";
            madrigals.push_back (madrigal);
        }
        XYMultiPatternRegion zone;
        // The ids and the indices name the same two blocks, Lead and the unnamed one, and have to
        // be kept in step by hand.
        zone.blockIds = {9, 12};
        zone.blockIndices = {0, 2};
        zones.push_back (zone);
    }

    // Adds a block and its port together, so port k belongs to block k. A block pushed without its
    // port would shift every later pattern item.
    void addBlock (std::uint64_t id, const char* name, int low, int high, int type)
    {
        XYPatternBlock block;
        block.id = id;
        block.name = name;
        block.lowNote = low;
        block.highNote = high;
        block.type = type;
        blocks.push_back (block);
        // The size is read before the port is added, so it equals the position of the block just
        // pushed.
        ports.push_back (velmo::test::matrixPortForBlock ((int) ports.size(), block));
    }

    Context context() const
    {
        Context c{blocks, madrigals, zones, ports, pools, {}};
        // Lead alone has alternate steps. The lambda holds this and reads the member when called,
        // so a context must not outlive its Arrangement.
        c.alternateSteps = [this] (std::uint64_t id) { return id == 9 ? alternates : std::vector<AlternateStep>(); };
        return c;
    }

    // The row goes in twice, as the one to repair and within the whole set, because some lists
    // depend on what the other rows hold.
    LaneFace fill (int rowIndex) { return fillLane ((*rows)[(size_t) rowIndex], rowIndex, *rows, context()); }

    ModMatrixRow& row (int index) { return (*rows)[(size_t) index]; }
};

std::vector<juce::String> texts (const ItemList& list)
{
    std::vector<juce::String> result;
    for (const auto& item : list.items)
        result.push_back (item.text);
    return result;
}

// The first part of two faces that differs, for a readable failure; empty when they are equal.
std::string differingPart (const LaneFace& x, const LaneFace& y)
{
    // Compared in this order, and the first mismatch names the failure. A difference that none of
    // these entries covers, such as a boolean or a tooltip, is reported as "flags" by the full
    // comparison at the end.
    const std::pair<const char*, bool> parts[] = {
        {"source", x.source == y.source},
        {"sourceDetail", x.sourceDetail == y.sourceDetail},
        {"cadenceMode", x.cadenceMode == y.cadenceMode},
        {"destination", x.destination == y.destination},
        {"target", x.target == y.target},
        {"amount", x.amount == y.amount},
        {"range", x.rangeMin == y.rangeMin && x.rangeMax == y.rangeMax},
    };
    for (const auto& [name, same] : parts)
        if (!same)
            return name;
    return x == y ? "" : "flags";
}

// Takes the block's position, not its id, and leaves sourceBlockId at its default. Tests that
// depend on the id set it themselves.
ModMatrixRow noteSourceRow (int block, int detail)
{
    ModMatrixRow row;
    row.sourceId = 10000 + block;
    row.sourceDetailId = detail;
    return row;
}
} // namespace

// Three rows that a fill has to rewrite, each in its own slot so that one repair cannot hide
// another.
TEST (GlobalMatrixLaneFill, RepairsRowsASyncMust)
{
    Arrangement a;
    // A reserved destination clears the row.
    a.row (0).sourceId = 8;
    a.row (0).destinationId = 10;
    a.fill (0);
    auto cleared = makeDefaultRow();
    // A cleared row differs from the default in its scope: the fill leaves it at 2, as it does for
    // the note-event row below.
    cleared.scopeId = 2;
    EXPECT_EQ (a.row (0), cleared);

    // A row aimed at a void pattern keeps only what a void pattern can take.
    auto& onVoid = a.row (1);
    // Destination 5 is not in the short list of a void pattern, so the row must fall back to id 1,
    // the "-" item. The old choice has to go as well, both the count and the value in its slot.
    onVoid.sourceId = 8;
    onVoid.destinationId = 5;
    onVoid.targetTypeId = 1;
    onVoid.targetBlockId = 12;
    onVoid.eventChoiceCount = 2;
    onVoid.eventChoices[0] = 40;
    const auto voidFace = a.fill (1);
    EXPECT_EQ (texts (voidFace.destination), (std::vector<juce::String>{"-", "Velocity", "Oct Shift"}));
    EXPECT_EQ (voidFace.destination.selectedId, 1);
    EXPECT_EQ (onVoid.destinationId, 1);
    EXPECT_EQ (onVoid.eventChoiceCount, 0);
    EXPECT_EQ (onVoid.eventChoices[0], 0);

    // A note-event row still on its range gets the range as its choices.
    auto& event = a.row (2) = noteSourceRow (0, 1);
    event.destinationId = 4;
    // The bounds are reversed on purpose. The fill must order them first: 60 to 64 gives 64 - 60 +
    // 1 = 5 choices, stored upwards from 60.
    event.rangeMin = 64;
    event.rangeMax = 60;
    a.fill (2);
    // Method 1 marks the row as using its choices, so the values copied from the range take effect
    // in its place.
    EXPECT_EQ (event.eventSelectionMethodId, 1);
    ASSERT_EQ (event.eventChoiceCount, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (event.eventChoices[(size_t) i], 60 + i);
    EXPECT_EQ (event.scopeId, 2);
}

// A reference that no longer resolves must stay visible and stay stored. If the fill cleared it,
// merely showing the lane would lose the user's routing.
TEST (GlobalMatrixLaneFill, MissingReferencesShowAsMissingItems)
{
    Arrangement a;
    struct Case
    {
        int sourceId;
        int destinationId;
        const char* sourceText;
        const char* destinationText;
    };
    for (const auto& c :
         {Case{10064, 4, "Missing Pattern Note", "Velocity"}, Case{26402, 4, "Missing Pattern CC3", "Velocity"},
          Case{2, 30064, "Midi CC", "Missing Pattern MIDI In"}})
    {
        // Each case starts from an empty row, so block ids from the case before cannot leak in.
        auto& row = a.row (0) = {};
        row.sourceId = c.sourceId;
        // Ids 77 and 78 belong to no block here. They are set just for pattern sources and pattern
        // MIDI Ins, since a plain source such as 2 refers to no block.
        row.sourceBlockId = c.sourceId >= 10000 ? 77 : 0;
        row.destinationId = c.destinationId;
        row.destinationBlockId = c.destinationId >= 30000 ? 78 : 0;
        const auto face = a.fill (0);
        SCOPED_TRACE (c.sourceText);
        EXPECT_EQ (face.source.find (face.source.selectedId)->text, c.sourceText);
        EXPECT_EQ (face.destination.find (face.destination.selectedId)->text, c.destinationText);
        EXPECT_EQ (row.sourceId, c.sourceId) << "the reference stays in the row";
    }

    // A deleted madrigal or a fourth madrigal that is not there.
    auto& row = a.row (0) = {};
    // The madrigals have ids 500 and 501, so target 999 matches none. Destination 51003 means
    // position 3, shown as "Madrigal 4", while just two exist. Both items are selected although
    // disabled.
    row.sourceId = 8;
    row.targetTypeId = 2;
    row.targetMadrigalId = 999;
    row.destinationId = 51003;
    const auto face = a.fill (0);
    const auto* target = face.target.find (face.target.selectedId);
    ASSERT_NE (target, nullptr);
    EXPECT_EQ (target->text, "Missing Madrigal");
    EXPECT_FALSE (target->enabled);
    const auto* madrigal = face.destination.find (51003);
    ASSERT_NE (madrigal, nullptr);
    EXPECT_EQ (madrigal->text, "Madrigal 4 Toggle (missing)");
    EXPECT_FALSE (madrigal->enabled);
    EXPECT_EQ (face.destination.selectedId, 51003);
}

// Pool toggles are numbered from 50000 and madrigal toggles from 51000, each by position. Usable
// ones are listed for any row; an unusable one appears when the row already points to it.
TEST (GlobalMatrixLaneFill, PoolAndMadrigalTogglesAreListedWhenUsable)
{
    Arrangement a;
    // Pool 2 gets the Toggle rule and a name, madrigal 1 a behaviour and a member. Pool 1 and
    // madrigal 0 keep their defaults and serve as the counterexamples.
    a.pools[2].inputRule = 3;
    a.pools[2].name = "Keys";
    a.madrigals[1].behaviourId = 1;
    a.madrigals[1].memberBlockIds = {5};
    auto& row = a.row (0);
    row.sourceId = 8;
    auto face = a.fill (0);
    EXPECT_EQ (face.destination.find (50002)->text, "Keys Toggle");
    EXPECT_FALSE (face.destination.contains (50001)) << "a pool that is not Toggle is left out";
    EXPECT_EQ (face.destination.find (51001)->text, "Madrigal 2 Toggle");
    EXPECT_FALSE (face.destination.contains (51000));

    // Pointing the row at the unusable pool brings its item back, disabled and marked inactive, so
    // that the selection still has an entry to show.
    row.destinationId = 50001;
    face = a.fill (0);
    const auto* inactive = face.destination.find (50001);
    ASSERT_NE (inactive, nullptr);
    EXPECT_EQ (inactive->text, "Pool 2 Toggle (inactive)");
    EXPECT_FALSE (inactive->enabled);
    EXPECT_EQ (face.destination.selectedId, 50001);

    // The pool's range counts its sources that still exist and its external channels.
    a.pools[1].patternSourceBlockIds = {9, 5, 404};
    // Bits 0 and 9 add two external channels. Of the three block ids above, 9 and 5 exist and 404
    // does not, so the range runs from 1 to 2 + 2 = 4. This relies on the row still pointing at
    // pool 1.
    a.pools[1].sourceExternalChannelMask = (1 << 0) | (1 << 9);
    face = a.fill (0);
    EXPECT_EQ (face.rangeMin.minimum, 1);
    EXPECT_EQ (face.rangeMax.maximum, 4);
}

// Items from 52000 stand for the amount of the row at that position. Whether one is listed depends
// on that row's own source and event settings, so rows 3 to 6 are prepared before row 0 is filled.
TEST (GlobalMatrixLaneFill, LaneAmountsAndMidiInsFollowTheOtherRows)
{
    Arrangement a;
    a.row (3).sourceId = 8;           // a mod wheel can drive a lane amount
    a.row (4).sourceId = 3;           // Random cannot
    a.row (5) = noteSourceRow (1, 1); // a gated note source only as a Toggle with choices
    a.row (6) = noteSourceRow (1, 1);
    // Rows 5 and 6 share a source. Row 6 also has behaviour 3 (Toggle), one choice and selection
    // method 1, which together give its amount knob something to select.
    a.row (6).eventBehaviorId = 3;
    a.row (6).eventChoiceCount = 1;
    a.row (6).eventSelectionMethodId = 1;
    a.row (0) = noteSourceRow (0, 1);
    // The block id makes Lead the source by identity as well as by position, which is what item
    // 30000, Lead's own MIDI In, is checked against.
    a.row (0).sourceBlockId = 9;
    a.row (0).eventSelectionMethodId = 1;
    const auto face = a.fill (0);
    EXPECT_TRUE (face.destination.contains (52003));
    EXPECT_FALSE (face.destination.contains (52004));
    EXPECT_FALSE (face.destination.contains (52005));
    EXPECT_TRUE (face.destination.contains (52006));
    EXPECT_FALSE (face.destination.contains (52000)) << "a row never drives its own amount";
    EXPECT_FALSE (face.destination.find (30000)->enabled) << "a pattern cannot feed its own MIDI In";
    EXPECT_TRUE (face.destination.find (30001)->enabled);
    EXPECT_EQ (face.destination.find (30001)->text, "Bass MIDI In");
}

// Detail ids fall into groups: 1 is All, 2000 plus a pitch class matches that note in any octave,
// and 1000 plus a note number is a single key. Lead spans 60 to 64, which gives 1 + 5 + 5 = 11
// items, with the single keys starting at index 6.
TEST (GlobalMatrixLaneFill, NoteSourceDetailsFollowTheBlocksRange)
{
    Arrangement a;
    a.row (0) = noteSourceRow (0, 2003);
    auto face = a.fill (0);
    EXPECT_EQ (texts (face.sourceDetail),
               (std::vector<juce::String>{"All", "C", "C#", "D", "D#", "E", "C4", "C#4", "D4", "D#4", "E4"}));
    EXPECT_EQ (face.sourceDetail.items[6].id, 1060);
    EXPECT_EQ (face.sourceDetail.items[10].id, 1064);
    EXPECT_EQ (face.sourceDetail.selectedId, 2003) << "D# is in 60..64";

    // 64 to 70 covers the pitch classes E to A#, 4 to 10. Pitch class 3 drops out of the list, so
    // the selection falls back to All.
    a.blocks[0].lowNote = 64;
    a.blocks[0].highNote = 70;
    face = a.fill (0);
    EXPECT_EQ (face.sourceDetail.selectedId, 1) << "D# is not in 64..70";
    EXPECT_EQ (face.sourceDetailTooltip, "Key / Listen For");
    EXPECT_TRUE (face.noteEventLane);
    EXPECT_FALSE (face.showsRange);

    const auto sources = texts (face.source);
    EXPECT_NE (std::find (sources.begin(), sources.end(), "Lead"), sources.end());
    EXPECT_NE (std::find (sources.begin(), sources.end(), "Pattern 3"), sources.end()) << "an unnamed port";
}

// On a cadence lane sourceDetailId holds the mode and sourceDetail2Id the quantity, yet the face
// shows the quantity in its sourceDetail list and the mode in cadenceMode.
TEST (GlobalMatrixLaneFill, CadenceModeAndQuantity)
{
    Arrangement a;
    // Without ports the quantity list is down to 1 plus the row's own 40, which shows that a
    // stored quantity stays selectable even when nothing else offers it.
    a.ports.clear();
    auto& row = a.row (0);
    row.sourceId = 10;
    // Mode 2, Trig, is not offered on Ratchet count, so the fill must reset both the selection and
    // the row to 1, Step Qty.
    row.sourceDetailId = 2;
    row.sourceDetail2Id = 40;
    row.destinationId = 7; // Ratchet count
    const auto face = a.fill (0);
    EXPECT_EQ (texts (face.cadenceMode), (std::vector<juce::String>{"Step Qty", "Specific", "Rotation"}));
    EXPECT_EQ (face.cadenceMode.selectedId, 1);
    EXPECT_EQ (row.sourceDetailId, 1);
    EXPECT_EQ (texts (face.sourceDetail), (std::vector<juce::String>{"1", "40"}));
    EXPECT_EQ (face.sourceDetail.selectedId, 40);
    EXPECT_EQ (face.sourceDetailTooltip, "Source Detail 2: Quantity");
    EXPECT_TRUE (face.cadence);

    row.destinationId = 4;
    // The fill above rewrote the mode to 1, so it has to be set to 2 again before Velocity can be
    // seen to accept it.
    row.sourceDetailId = 2;
    EXPECT_EQ (a.fill (0).cadenceMode.selectedId, 2) << "Trig is offered on Velocity";
}

// The target list runs from All Patterns through patterns and madrigals to zones. An unnamed block
// reads "Pattern 3" as a target of its own but "New Pattern 3" within a zone's name.
TEST (GlobalMatrixLaneFill, TargetsNamePatternsMadrigalsAndZones)
{
    Arrangement a;
    auto& row = a.row (0);
    row.sourceId = 8;
    auto face = a.fill (0);
    EXPECT_EQ (texts (face.target),
               (std::vector<juce::String>{"All Patterns", "Pattern: Lead", "Pattern: Bass", "Pattern: Pattern 3",
                                          "Madrigal: Choir", "Madrigal: Madrigal 2", "Zone: Lead + New Pattern 3"}));
    EXPECT_EQ (face.target.selectedId, 1);

    // A zone of five blocks is stored as its first four ids, sorted.
    a.zones[0].blockIds = {40, 9, 0, 30, 20, 10};
    int count = 0;
    // The zero is skipped and the cut to four comes before the sort: 40, 9, 30 and 20 are kept,
    // then ordered, and 10 is dropped. Sorting first would give 9, 10, 20, 30 and no longer match
    // stored rows.
    const auto ids = sortedZoneIds (a.zones[0].blockIds, count);
    EXPECT_EQ (count, 4);
    EXPECT_EQ (ids, (std::array<std::uint64_t, 4>{9, 20, 30, 40}));
    row.targetTypeId = 3;
    row.targetZoneBlockCount = 4;
    row.targetZoneBlocks = ids;
    EXPECT_EQ (a.fill (0).target.selectedId, 3000);
    // A zone is recognised by its complete set of stored ids, so one differing id makes the target
    // missing even though the other three agree.
    row.targetZoneBlocks[3] = 41;
    EXPECT_EQ (a.fill (0).target.selectedId, kMissingTargetId);
}

// The knob's range, label and active state follow from the row's source, destination and event
// settings. The fill also clamps the stored amount to the new range.
TEST (GlobalMatrixLaneFill, AmountKnobModes)
{
    Arrangement a;
    auto& row = a.row (0);

    // Alternate Knob on a pattern whose steps reach A3.
    a.alternates = {{3, 2}, {7, 3}};
    // The target must be block 9, the one block for which the context returns alternate steps.
    // Their highest level is 3, so the knob runs from 1 to 3 and the stored 50 comes down to 3.
    row.sourceId = 8;
    row.destinationId = 19;
    row.targetTypeId = 1;
    row.targetBlockId = 9;
    row.amount = 50;
    auto face = a.fill (0);
    EXPECT_EQ (face.amount.minimum, 1);
    EXPECT_EQ (face.amount.maximum, 3);
    EXPECT_EQ (row.amount, 3);
    EXPECT_EQ (knobLabelText (face.amount.label, 1, row, 19), "A1");
    EXPECT_EQ (knobLabelText (face.amount.label, 3, row, 19), "A3");
    EXPECT_FALSE (face.amount.active) << "no steps chosen";
    EXPECT_FALSE (face.showsRange);
    // Choosing a step is what makes the knob active; its range does not depend on it.
    row.eventChoiceCount = 1;
    row.eventChoices[0] = 7;
    EXPECT_TRUE (a.fill (0).amount.active);

    struct Case
    {
        int source, destination, minimum, maximum;
        KnobLabel label;
        bool active;
    };
    for (const auto& c :
         {Case{10, 14, -8, 8, KnobLabel::signedNumber, true}, Case{11, 4, -100, 100, KnobLabel::signedPercent, true},
          Case{3, 4, -100, 100, KnobLabel::dashOrNumber, false}, Case{8, 5, -100, 100, KnobLabel::dashOrNumber, true}})
    {
        // The row is reset because the fill has already clamped its amount, and choices from an
        // earlier case could change the knob's mode.
        row = {};
        row.sourceId = c.source;
        row.destinationId = c.destination;
        row.targetTypeId = 1;
        row.targetBlockId = 9;
        // 60 lies inside the percent ranges and outside the -8 to 8 one, so the same value tests
        // both keeping and clamping: it stays 60 or becomes 8.
        row.amount = 60;
        face = a.fill (0);
        // Source and destination are packed into one number for the failure message: 1014 means
        // source 10, destination 14.
        SCOPED_TRACE (c.source * 100 + c.destination);
        EXPECT_EQ (face.amount.minimum, c.minimum);
        EXPECT_EQ (face.amount.maximum, c.maximum);
        EXPECT_EQ (face.amount.label, c.label);
        EXPECT_EQ (face.amount.active, c.active);
        EXPECT_EQ (row.amount, std::min (60, c.maximum));
    }
    EXPECT_EQ (knobLabelText (KnobLabel::signedPercent, 25, row, 4), "+25%");

    // Toggle on a note-event lane makes the knob a selector over the choices.
    row = noteSourceRow (1, 1);
    // Here the amount is a position in the choices, counted from 1. With three choices the stored
    // 9 is clamped to 3, and position 3 reads the last choice, 7, shown as "+7".
    row.destinationId = 15;
    row.eventBehaviorId = 3;
    row.eventSelectionMethodId = 1;
    row.eventChoiceCount = 3;
    row.eventChoices[0] = -12;
    row.eventChoices[1] = 0;
    row.eventChoices[2] = 7;
    row.amount = 9;
    face = a.fill (0);
    EXPECT_EQ (face.amount.maximum, 3);
    EXPECT_EQ (row.amount, 3);
    EXPECT_EQ (knobLabelText (face.amount.label, 3, row, 15), "+7");
    EXPECT_TRUE (face.compactBehaviour);
    EXPECT_TRUE (face.showsAmount);
}

// The destination id decides how values are written: Oct Shift (15) shows a plus sign on positive
// ones. No choices give a prompt, a few are listed, and a long set is reduced to its count.
TEST (GlobalMatrixLaneFill, ChoiceTooltipsCountOrListTheValues)
{
    ModMatrixRow row;
    EXPECT_EQ (eventChoicesTooltipText (row, 4),
               "Choose which destination values are valid for this Pattern-note event");
    row.eventChoiceCount = 3;
    row.eventChoices = {-12, 0, 7};
    EXPECT_EQ (eventChoicesTooltipText (row, 15), "Selected: -12, 0, +7");
    row.eventChoiceCount = 13;
    EXPECT_EQ (eventChoicesTooltipText (row, 4), "13 destination values selected");
}

// A pattern routed to its own MIDI In would feed itself. Unlike a missing reference, this one is
// removed from the row, and the face reports it so that the caller can react.
TEST (GlobalMatrixLaneFill, SelfRouteFallsBackToNone)
{
    Arrangement a;
    auto& row = a.row (0) = noteSourceRow (0, 1);
    row.sourceBlockId = 9;
    row.destinationId = 30000;
    row.destinationBlockId = 9;
    const auto face = a.fill (0);
    EXPECT_TRUE (face.selfRouteDropped);
    EXPECT_EQ (row.destinationId, 1);
    EXPECT_EQ (row.destinationBlockId, 0u);
    EXPECT_EQ (face.destination.selectedId, 1);
    // The first fill already changed the row, so the second finds an ordinary "-" destination. The
    // flag describes one fill and is not a lasting state.
    EXPECT_FALSE (a.fill (0).selfRouteDropped) << "dropped once";
}

// A route plays only from a pattern that hands its notes to the Global Matrix route: otherwise the lane says so.
TEST (GlobalMatrixLaneFill, ARouteFromAPatternNotOnTheMatrixOutIsShownInactive)
{
    // A lane is inactive when three things hold together: the source is an existing pattern, the
    // destination is a MIDI In, and that pattern is not on the Matrix Out. The last three cases
    // each break one of the first two conditions.
    struct Case
    {
        const char* name;
        int source, destination;
        bool sourceOnMatrixOut, inactive;
    };
    for (const auto& c : {Case{"route, source sends on a channel", 10000, 30001, false, true},
                          Case{"route, source on the Matrix Out", 10000, 30001, true, false},
                          Case{"a pattern's notes on Velocity", 10000, 4, false, false},
                          Case{"a controller on a MIDI In", 2, 30001, false, false},
                          Case{"route from a missing pattern", 10064, 30001, false, false}})
    {
        SCOPED_TRACE (c.name);
        Arrangement a;
        a.ports[0].feedsGlobalMatrixRoute = c.sourceOnMatrixOut;
        auto& row = a.row (0) = noteSourceRow (c.source - 10000, 1);
        row.sourceId = c.source;
        row.destinationId = c.destination;
        // The rule is checked on the untouched row first, because the fill may repair the row
        // before the face is read.
        EXPECT_EQ (isInactiveRoute (row, a.ports), c.inactive);
        EXPECT_EQ (a.fill (0).routeInactive, c.inactive);
    }
}

TEST (GlobalMatrixLaneFill, HostileRowsGiveConsistentFaces)
{
    // Each set is synced on one page, as the window would show it; every fill must select an item of each list and
    // a second fill must find nothing left to change.
    Arrangement a;
    a.alternates = {{1, 4}};
    velmo::test::RandomMatrixRows random (61);
    for (int set = 0; set < 10000; ++set)
    {
        // All rows are replaced, not just those of the page under test, since the lane amounts a
        // row can pick depend on the others.
        for (auto& row : *a.rows)
            row = random.next();
        // Sets take the pages in turn, so every bank is covered with rows at its own indices.
        const int page = set % kBankCount;
        for (int index = page * kLaneCount; index < (page + 1) * kLaneCount; ++index)
        {
            auto face = a.fill (index);
            for (const auto* list : {&face.source, &face.sourceDetail, &face.destination, &face.target})
                ASSERT_TRUE (list->contains (list->selectedId)) << "set " << set << " row " << index;
            // The mode list matters on cadence lanes alone; other lanes are not required to have a
            // valid selection in it.
            if (face.cadence)
            {
                ASSERT_TRUE (face.cadenceMode.contains (face.cadenceMode.selectedId));
            }
            ASSERT_LE (face.amount.minimum, face.amount.maximum);
            ASSERT_LE (face.rangeMin.minimum, face.rangeMin.maximum);
            // Copied after the first fill, so the comparison below asks whether a repaired row is
            // stable, not whether the random row was valid.
            const auto once = a.row (index);
            // A dropped self route is reported by the first fill alone. Without this reset the
            // faces would differ in that flag although both are right.
            face.selfRouteDropped = false;
            ASSERT_EQ (differingPart (a.fill (index), face), "") << "set " << set << " row " << index;
            ASSERT_EQ (a.row (index), once) << "set " << set << " row " << index;
        }
    }
}

// Expected rectangles at the natural size, worked out in whole pixels. The list is split into two
// columns of four lanes with 7 px between them: (884 - 7) / 2 = 438 px per card, and 96 / 4 = 24
// px from one lane to the next.
TEST (GlobalMatrixLaneLayout, MatchesTheCardGeometry)
{
    const auto list = listAreaFor ({0, 0, 900, 104});
    EXPECT_EQ (list, juce::Rectangle<int> (8, 4, 884, 96));

    // A default LaneFace is a plain controller lane with amount and range knobs and without a
    // choose button.
    LaneFace midiCc;
    auto l = layoutLane (list, 0, midiCc);
    EXPECT_EQ (l.card, juce::Rectangle<int> (8, 4, 438, 21));
    EXPECT_EQ (l.menu, juce::Rectangle<int> (11, 5, 18, 19));
    EXPECT_EQ (l.source, juce::Rectangle<int> (29, 5, 62, 19));
    EXPECT_EQ (l.sourceDetail, juce::Rectangle<int> (94, 5, 48, 19));
    EXPECT_EQ (l.amount, juce::Rectangle<int> (146, 6, 37, 17));
    EXPECT_EQ (l.destination, juce::Rectangle<int> (187, 5, 92, 19));
    EXPECT_EQ (l.target, juce::Rectangle<int> (282, 5, 78, 19));
    EXPECT_EQ (l.rangeMin, juce::Rectangle<int> (364, 6, 37, 17));
    EXPECT_EQ (l.rangeMax, juce::Rectangle<int> (405, 6, 37, 17));
    EXPECT_TRUE (l.choose.isEmpty());

    LaneFace cadence;
    // Mode and quantity take 54 + 3 + 30 = 87 px where the Midi CC detail box takes 48. The 39 px
    // come out of the destination, 92 down to 53, so the target and the range knobs stay in line
    // across lanes.
    cadence.cadence = true;
    l = layoutLane (list, 0, cadence);
    EXPECT_EQ (l.cadenceMode, juce::Rectangle<int> (94, 5, 54, 19));
    EXPECT_EQ (l.sourceDetail, juce::Rectangle<int> (151, 5, 30, 19));
    EXPECT_EQ (l.amount, juce::Rectangle<int> (185, 6, 37, 17));
    EXPECT_EQ (l.destination, juce::Rectangle<int> (226, 5, 53, 19));

    LaneFace event;
    // With no amount knob the destination widens to 111 px, and the choose button takes the place
    // of both range knobs.
    event.noteEventLane = true;
    event.showsAmount = false;
    event.showsRange = false;
    l = layoutLane (list, 0, event);
    EXPECT_EQ (l.source, juce::Rectangle<int> (29, 5, 48, 19));
    EXPECT_EQ (l.sourceDetail, juce::Rectangle<int> (80, 5, 20, 19));
    EXPECT_EQ (l.behaviour, juce::Rectangle<int> (103, 5, 62, 19));
    EXPECT_EQ (l.destination, juce::Rectangle<int> (168, 5, 111, 19));
    EXPECT_EQ (l.choose, juce::Rectangle<int> (363, 5, 80, 19));
    EXPECT_TRUE (l.amount.isEmpty());
    EXPECT_TRUE (l.rangeMin.isEmpty());
    // The compact behaviour box ends at 142, which puts the amount knob back at 146, the same
    // place as on a Midi CC lane.
    event.compactBehaviour = true;
    event.showsAmount = true;
    l = layoutLane (list, 0, event);
    EXPECT_EQ (l.behaviour, juce::Rectangle<int> (103, 5, 39, 19));
    EXPECT_EQ (l.amount, juce::Rectangle<int> (146, 6, 37, 17));

    // Lane 4 opens the second column at 8 + 438 + 7 = 453; lane 1 sits 24 px below lane 0.
    EXPECT_EQ (layoutLane (list, 4, midiCc).card, juce::Rectangle<int> (453, 4, 438, 21));
    EXPECT_EQ (layoutLane (list, 1, midiCc).card, juce::Rectangle<int> (8, 28, 438, 21));
}

// Areas too small for the content must give empty boxes. A negative width would come from
// subtracting fixed gaps without a lower limit.
TEST (GlobalMatrixLaneLayout, NarrowAndLowAreasDegradeWithoutNegativeSizes)
{
    for (const auto& area : {juce::Rectangle<int> (0, 0, 400, 104), juce::Rectangle<int> (0, 0, 120, 104),
                             juce::Rectangle<int> (0, 0, 10, 30), juce::Rectangle<int> (0, 0, 900, 8)})
    {
        const auto list = listAreaFor (area);
        for (int lane = 0; lane < kLaneCount; ++lane)
        {
            for (const bool eventLane : {false, true})
            {
                LaneFace face;
                face.noteEventLane = eventLane;
                // Each lane is tried as a note-event lane and as a cadence lane, so both sets of
                // optional boxes go through the narrow sizes.
                face.cadence = !eventLane;
                const auto l = layoutLane (list, lane, face);
                for (const auto& r : {l.menu, l.source, l.sourceDetail, l.cadenceMode, l.amount, l.destination,
                                      l.target, l.behaviour, l.rangeMin, l.rangeMax, l.choose})
                {
                    EXPECT_GE (r.getWidth(), 0) << area.toString();
                    EXPECT_GE (r.getHeight(), 0) << area.toString();
                }
            }
        }
    }
    // The margins take 4 px above and 4 px below, so a height of 8 leaves nothing for the list.
    EXPECT_FALSE (layoutLane (listAreaFor ({0, 0, 900, 8}), 0, {}).visible) << "no list area, no lane";
}

namespace
{
struct LaneKind
{
    const char* name;
    LaneFace face;
};

// The order matters: the natural destination widths in the next test are matched to these entries
// by index.
std::vector<LaneKind> laneKinds()
{
    LaneFace controllerFace;
    LaneFace cadenceFace;
    cadenceFace.cadence = true;
    LaneFace eventFace;
    eventFace.noteEventLane = true;
    eventFace.showsAmount = false;
    eventFace.showsRange = false;
    // Copied from the event face, so it stays a note-event lane without range knobs and differs in
    // the compact behaviour box and the amount knob.
    LaneFace toggleFace = eventFace;
    toggleFace.compactBehaviour = true;
    toggleFace.showsAmount = true;
    return {
        {"Midi CC", controllerFace}, {"cadence", cadenceFace}, {"note event", eventFace}, {"toggle event", toggleFace}};
}

// The lane's content boxes that are shown, left to right.
std::vector<juce::Rectangle<int>> shownBoxes (const LaneLayout& l)
{
    // The order of this list is the left-to-right order that the width sweep enforces, so a new
    // box has to be inserted at its place on screen. The menu is left out because the content
    // starts at its right edge.
    std::vector<juce::Rectangle<int>> boxes;
    for (const auto& r : {l.source, l.cadenceMode, l.sourceDetail, l.behaviour, l.amount, l.destination, l.target,
                          l.rangeMin, l.rangeMax, l.choose})
        if (!r.isEmpty())
            boxes.push_back (r);
    return boxes;
}
} // namespace

// The destination box at the window's narrower widths (the lane area is the editor's width less 37 px), where a
// Midi CC lane's destination used to be 0 px wide at 640, 680 and 720, 4 px at 760, 19 at 790 and 24 at 800: it keeps
// kLeastDestinationWidth while the other boxes give way, the knobs
// last. At the natural 937 every lane is as it was.
TEST (GlobalMatrixLaneLayout, TheDestinationKeepsAUsableWidthAtEveryWindowWidth)
{
    const auto kinds = laneKinds();
    for (const int editorWidth : {640, 680, 720, 760, 790, 800})
    {
        // The editor is 37 px wider than the lane area: 640 gives 603, and the natural 937 gives
        // the 900 used in the geometry test.
        const auto list = listAreaFor ({0, 0, editorWidth - 37, 104});
        for (const auto& kind : kinds)
        {
            const auto l = layoutLane (list, 0, kind.face);
            EXPECT_EQ (l.destination.getWidth(), kLeastDestinationWidth) << editorWidth << ", " << kind.name;
            EXPECT_EQ (l.destination.getHeight(), 19) << editorWidth << ", " << kind.name;
        }
    }

    const int natural[] = {92, 53, 111, 92}; // Midi CC, cadence, note event, toggle event at 937
    for (size_t k = 0; k < kinds.size(); ++k)
        EXPECT_EQ (layoutLane (listAreaFor ({0, 0, 900, 104}), 0, kinds[k].face).destination.getWidth(), natural[k])
            << kinds[k].name;

    // At 640 the knobs of a Midi CC lane keep their width: the text boxes alone give way, none below 30 px.
    const auto narrow = layoutLane (listAreaFor ({0, 0, 603, 104}), 0, LaneFace{});
    EXPECT_EQ (narrow.amount.getWidth(), 37);
    EXPECT_EQ (narrow.rangeMin.getWidth(), 37);
    EXPECT_EQ (narrow.rangeMax.getWidth(), 37);
    EXPECT_GE (narrow.source.getWidth(), 30);
    EXPECT_GE (narrow.sourceDetail.getWidth(), 20);
    EXPECT_GE (narrow.target.getWidth(), 30);
}

// Every lane area width from 1100 px down to 40: the boxes stay in their order inside the card, none overlaps the
// next, and the destination keeps kLeastDestinationWidth while the card's content holds it, else the whole content.
// Wider areas than the natural one keep the boxes' widths and give the rest to the destination.
TEST (GlobalMatrixLaneLayout, BoxesStayInOrderInsideTheCardAtEveryWidth)
{
    for (const auto& kind : laneKinds())
        for (int width = 1100; width >= 40; --width)
        {
            const auto list = listAreaFor ({0, 0, width, 104});
            // The first lane of each column, so that rounding and the column offset are tested on
            // both sides.
            for (const int lane : {0, 4})
            {
                const auto l = layoutLane (list, lane, kind.face);
                ASSERT_TRUE (l.visible);
                const int contentLeft = l.menu.getRight();
                // Recomputes the content's right edge independently of the layout. At width 900 in
                // the first column it is 8 + 3 + (884 - 7) / 2 - 6 = 443, and the limit at 0 keeps
                // tiny widths from giving a negative size.
                const int contentRight = l.card.getX() + 3 + std::max ((list.getWidth() - 7) / 2 - 6, 0);
                const int content = std::max (contentRight - contentLeft, 0);
                const auto where =
                    juce::String (kind.name) + ", width " + juce::String (width) + ", lane " + juce::String (lane + 1);
                // When the content is narrower than the least width, the destination has to take
                // all of it, hence the smaller of the two.
                ASSERT_GE (l.destination.getWidth(), std::min (kLeastDestinationWidth, content)) << where;
                int x = contentLeft;
                for (const auto& box : shownBoxes (l))
                {
                    // x carries the right edge of the box before, so this one check covers both
                    // order and overlap. Boxes may touch.
                    ASSERT_GE (box.getX(), x) << where << ": " << box.toString();
                    x = box.getRight();
                }
                // In a very narrow card the menu can already reach past the computed right edge;
                // the limit is then the menu's own edge.
                ASSERT_LE (x, std::max (contentRight, contentLeft)) << where;
                if (width >= 900)
                {
                    const auto natural = layoutLane (listAreaFor ({0, 0, 900, 104}), lane, kind.face);
                    ASSERT_EQ (l.source.getWidth(), natural.source.getWidth()) << where;
                    ASSERT_EQ (l.target.getWidth(), natural.target.getWidth()) << where;
                    // The destination gains exactly what its column gains. At width 1100 a column
                    // is (1084 - 7) / 2 = 538 px against 438, so it grows by 100. Both halves are
                    // rounded down separately, as in the layout, or odd widths would be off by
                    // one.
                    ASSERT_EQ (l.destination.getWidth() - natural.destination.getWidth(),
                               (list.getWidth() - 7) / 2 - (884 - 7) / 2)
                        << where;
                }
            }
        }
}
