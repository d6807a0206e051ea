/*
 * Drives an XYLoader through its madrigal routing calls and combo boxes, then compares the
 * loader's madrigal list, the ids and texts its boxes show, and the order of the callbacks it
 * fired. A rig builds the loader from a four-block preset, answers its requests for routes and
 * pools from plain members, and logs events, published lists and alerts. The tests first change
 * that data, then open a view or call a method so that the loader reads it, and only then check.
 * Two tests also render the component and sample pixels.
 */
#include "support/gui/ContrastRatio.h"
#include "support/gui/Screenshots.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Madrigal routing in the XY Loader at the window's size (903 x 140): the madrigals' rows of the MIDI I/O view, the
// member routes, and a zone made into a madrigal. A recorder stands in for the window.
namespace
{
using Route = XYLoader::PatternIoRoute;

// Low 21..59, Lead 60..84, High 72..108 and Bass 21..40 (ids 9001, 9101, 9201, 9301): zones Lead+High and Low+Bass.
std::unique_ptr<DeviceState> fourBlocks()
{
    // Low and Bass share notes 21..40, Lead and High share 72..84, and no other pair overlaps,
    // which is what yields two zones. Within a lane the blocks stay apart: Low ends at 59 where
    // Lead begins at 60, and Bass ends at 40 where High begins at 72.
    auto preset = std::make_unique<DeviceState>();
    const auto add = [&preset] (std::uint64_t id, const char* name, int low, int high, int lane)
    {
        PatternState block;
        block.blockId = id;
        block.blockName = name;
        block.noteMin = low;
        block.noteMax = high;
        block.laneIndex = lane;
        preset->blocks.push_back (block);
    };
    add (9001, "Low", 21, 59, 0);
    add (9101, "Lead", 60, 84, 0);
    add (9201, "High", 72, 108, 1);
    add (9301, "Bass", 21, 40, 1);
    return preset;
}

// Holds the loader together with the data it asks for and the logs it writes to. The callbacks
// capture this, so a Rig has to stay where it was constructed.
struct Rig
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    // Each route reads block index, block id, name, input code, source block index and output. A
    // source of -1 means no pattern feeds the block; code 1000 goes with a source index.
    std::vector<Route> routes{{0, 9001, "Low", 0, -1, 1},
                              {1, 9101, "Lead", 0, -1, 2},
                              {2, 9201, "High", 0, -1, 3},
                              {3, 9301, "Bass", 0, -1, 4}};
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools = makeDefaultMidiPoolStates();
    std::vector<juce::String> events;
    std::vector<XYLoader::AlertRequest> refusals;
    std::vector<std::vector<MadrigalState>> published;

    // The callbacks are set before rebuildFromPreset, so the loader can already ask for routes and
    // pools while it builds. The given madrigals are put into the preset as they stand, even when
    // their member ids name no block.
    explicit Rig (std::vector<MadrigalState> madrigals = {})
    {
        auto preset = fourBlocks();
        preset->madrigals = std::move (madrigals);
        auto& xy = *loader;
        xy.getPatternIoRoutes = [this] { return routes; };
        xy.getMidiPoolStates = [this] { return pools; };
        // The choice is written back into routes because the loader fetches them again to fill its
        // boxes. Without this a box would show the old source after a choice. A block index that
        // matches no route is still logged but changes nothing.
        xy.onSetPatternMidiIn = [this] (int block, int code, int source)
        {
            events.push_back ("in " + juce::String (block) + " " + juce::String (code) + " " + juce::String (source));
            for (auto& route : routes)
                if (route.blockIndex == block)
                    route.midiInCode = code, route.internalMidiSource = source;
        };
        xy.onSetPatternMidiOut = [this] (int block, int code)
        { events.push_back ("out " + juce::String (block) + " " + juce::String (code)); };
        xy.onMadrigalsChanged = [this] (const std::vector<MadrigalState>& list)
        {
            published.push_back (list);
            events.push_back ("madrigals");
        };
        xy.onZoneBehavioursChanged = [this] { events.push_back ("zones"); };
        // The answer callback is ignored, so an alert raised here is recorded and stays
        // unanswered.
        xy.alertPresenter = [this] (const XYLoader::AlertRequest& request, auto) { refusals.push_back (request); };
        xy.rebuildFromPreset (*preset);
        xy.setSize (903, 140);
        // Set after the rebuild, so the selection made while loading is not logged.
        xy.onSelectedPatternChanged = [this] (const juce::String& name, const juce::String&, const juce::File&)
        { events.push_back ("selected " + name); };
        // Drops whatever building and sizing reported, so a test can compare the whole log with
        // the events of its own calls.
        events.clear();
        published.clear();
    }

    XYLoader& xy() { return *loader; }

    // Finds a zone by its set of blocks, so tests need not rely on the order in which the loader
    // builds its regions. It returns -1 when no region matches, and callers assert on that before
    // using the index.
    int zoneOver (std::vector<std::uint64_t> ids)
    {
        for (int z = 0; z < (int) loader->multiPatternRegions.size(); ++z)
            if (XYLoader::sameBlockSet (loader->multiPatternRegions[(size_t) z].blockIds, ids))
                return z;
        return -1;
    }
};

MadrigalState madrigalOf (std::vector<std::uint64_t> members)
{
    MadrigalState madrigal;
    // The id is taken from the member count, so it must be set before the vector is moved from on
    // the next line. Two members give 302. Madrigals of equal size get equal ids, so tests that
    // use this helper tell them apart by index.
    madrigal.madrigalId = 300 + members.size();
    madrigal.memberBlockIds = std::move (members);
    return madrigal;
}

bool offers (const juce::ComboBox& box, int id)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemId (i) == id)
            return true;
    return false;
}

std::vector<int> itemIds (const juce::ComboBox& box)
{
    // The ids come back in the order shown, so a comparison checks order as well as content. JUCE
    // leaves headings and separators out of getNumItems.
    std::vector<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));
    return ids;
}

bool listed (const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

//======================================================================================================================
// Member routes.

TEST (XYLoaderMemberRoutes, AMemberTakesItsOwnInputOnlyFromAFellowMemberAndEveryCallPublishes)
{
    // One call with its expected result. The flag is true when the member should take the shared
    // input or use the shared output, while the madrigal's two lists name the members that do not,
    // so a true flag means the id must be absent.
    struct Case
    {
        const char* call;
        bool in;
        int block;
        bool flag;
        // A block index into the routes, not a block id; 9 lies beyond the four blocks.
        int source;
        bool returns;
        // The complete log expected. An accepted input call reports the block's own route first
        // and the madrigals second. An output call reports the madrigals alone, since a member's
        // output is a flag on the madrigal and not a route of its own.
        std::vector<juce::String> fired;
    };
    // Low and Lead are members; High is outside.
    const std::vector<Case> cases{
        {"In (Low, true, -1)", true, 0, true, -1, true, {"in 0 -1 -1", "madrigals"}},
        {"In (Low, false, Lead)", true, 0, false, 1, true, {"in 0 1000 1", "madrigals"}},
        {"In (Low, true, High outside)", true, 0, true, 2, true, {"in 0 -1 -1", "madrigals"}},
        {"In (Low, true, Low)", true, 0, true, 0, true, {"in 0 -1 -1", "madrigals"}},
        {"In (Low, true, beyond the list)", true, 0, true, 9, true, {"in 0 -1 -1", "madrigals"}},
        {"Out (Low, false)", false, 0, false, -1, true, {"madrigals"}},
        {"Out (Lead, true)", false, 1, true, -1, true, {"madrigals"}},
        {"In on High, a non-member", true, 2, true, 0, false, {}},
        {"Out on High, a non-member", false, 2, false, -1, false, {}},
        {"In on a block beyond the list", true, 7, true, 0, false, {}},
    };
    // Of the sources tried, only Lead, a fellow member, gets through, as code 1000 with index 1.
    // High from outside, Low itself and index 9 all end as code -1 with source -1, yet the call
    // still succeeds and publishes.
    for (const auto& c : cases)
    {
        // Each flag starts opposite to the call, so the call shows in the list.
        auto madrigal = madrigalOf ({9001, 9101});
        // Blocks 2 and 7 also fall to Lead's id here. That does no harm, because for them the test
        // only checks that the madrigal stays equal to the one passed in.
        const auto id = c.block == 0 ? 9001u : 9101u;
        if (c.flag)
            (c.in ? madrigal.membersNotReceivingInput : madrigal.membersNotUsingOutput).push_back (id);
        Rig rig ({madrigal});
        auto& xy = rig.xy();

        const bool returned = c.in ? xy.setMadrigalMemberMidiInRoute (c.block, c.flag, c.source)
                                   : xy.setMadrigalMemberMidiOutRoute (c.block, c.flag);
        EXPECT_EQ (returned, c.returns) << c.call;
        EXPECT_EQ (rig.events, c.fired) << c.call;
        // A refused call must leave the madrigal untouched. It publishes nothing, so the checks
        // further down, which read the published list, do not apply.
        if (!c.returns)
        {
            EXPECT_EQ (xy.madrigals[0], madrigal) << c.call;
            continue;
        }
        const auto& now = xy.madrigals[0];
        const auto& list = c.in ? now.membersNotReceivingInput : now.membersNotUsingOutput;
        EXPECT_EQ (listed (list, id), !c.flag) << c.call;
        // Setting a flag must not enter an id twice. At most one member was ever listed, so more
        // than one entry would be a duplicate.
        EXPECT_LE (list.size(), 1u) << c.call;
        ASSERT_EQ (rig.published.size(), 1u) << c.call;
        // The published list must already hold the change, so the loader has to update its
        // madrigal before it calls out.
        EXPECT_EQ (rig.published[0][0], now) << c.call;
    }
}

//======================================================================================================================
// The members' boxes in their slots.

TEST (XYLoaderMemberBoxes, OnlyTheShownMadrigalsMembersCarryBoxesThatSetTheirRoutes)
{
    // The three members are blocks 0, 1 and 2, so here a member's place in the madrigal equals its
    // block index.
    auto choir = madrigalOf ({9001, 9101, 9201}); // Low, Lead, High
    choir.membersNotReceivingInput = {9001};
    choir.membersNotUsingOutput = {9201};
    Rig rig ({choir, madrigalOf ({9301})});
    // The routes are replaced after the rig is built but before the view opens, and opening the
    // view is what makes the loader read them.
    rig.routes[0] = {0, 9001, "Low", 1000, 1, 1};  // Lead's notes only
    rig.routes[1] = {1, 9101, "Lead", 1000, 0, 1}; // Low's notes and the shared input
    rig.routes[2] = {2, 9201, "High", 1000, 3, 1}; // names Bass, outside its madrigal
    auto& xy = rig.xy();
    xy.showMadrigalView (0);
    ASSERT_TRUE (xy.madrigalViewShown);
    // These references are used again after later choices and after the view moves to the other
    // madrigal, so the test relies on the pairs staying in place.
    auto& low = xy.patternBubbleIo[0];
    auto& lead = xy.patternBubbleIo[1];
    auto& high = xy.patternBubbleIo[2];
    for (auto* pair : {&low, &lead, &high})
    {
        ASSERT_NE (pair->midiInBox, nullptr);
        EXPECT_TRUE (pair->midiInBox->isVisible() && pair->midiOutBox->isVisible());
    }
    // Either state is accepted, since the pair may not have been created yet or may exist hidden.
    EXPECT_TRUE (xy.patternBubbleIo[3].midiInBox == nullptr || !xy.patternBubbleIo[3].midiInBox->isVisible())
        << "Bass belongs to the madrigal not shown";

    // In slot 1 at 903 x 140, then one slot lower.
    EXPECT_EQ (low.midiInBox->getBounds(), juce::Rectangle<int> (254, 10, 124, 18));
    EXPECT_EQ (low.midiOutBox->getBounds(), juce::Rectangle<int> (381, 10, 54, 18));
    // Slots repeat every 26 pixels, so the box top moves from 10 to 36. The x position and the
    // size stay the same.
    EXPECT_EQ (lead.midiInBox->getBounds(), juce::Rectangle<int> (254, 36, 124, 18));

    // Item 3000 is the shared input alone, 4000 plus a place is that pattern alone, and 8000 plus
    // a place is both. Low gets no 4000 or 8000 because it cannot feed itself, and no 4003 or 8003
    // because Bass is not a member.
    EXPECT_EQ (itemIds (*low.midiInBox), (std::vector<int>{3000, 4001, 4002, 8001, 8002}));
    EXPECT_EQ (low.midiInBox->getText(), "Pattern 2");
    EXPECT_EQ (lead.midiInBox->getText(), "Madrigal + Pattern 1");
    // A source outside the madrigal is not shown as a pattern: High still takes the shared input,
    // so that is all its box names.
    EXPECT_EQ (high.midiInBox->getText(), "Madrigal");
    EXPECT_EQ (low.midiOutBox->getText(), "Madrigal");
    EXPECT_EQ (high.midiOutBox->getText(), "None");
    EXPECT_EQ (low.midiInBox->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff252a2d));

    // Choices go through the member routes and the boxes read them back.
    struct Case
    {
        int pair, item;
        std::vector<juce::String> fired;
        juce::String shown;
    };
    // The cases run on one loader and build on each other. Item 4000 takes Lead off the shared
    // input, 8002 puts Low back on it and adds High as a source, 8000 gives High Low's notes, and
    // 3000 clears Low's source but leaves it on the shared input.
    for (const auto& c : {Case{1, 4000, {"in 1 1000 0", "madrigals"}, "Pattern 1"},
                          Case{0, 8002, {"in 0 1000 2", "madrigals"}, "Madrigal + Pattern 3"},
                          Case{2, 8000, {"in 2 1000 0", "madrigals"}, "Madrigal + Pattern 1"},
                          Case{0, 3000, {"in 0 -1 -1", "madrigals"}, "Madrigal"}})
    {
        rig.events.clear();
        xy.patternBubbleIo[(size_t) c.pair].midiInBox->setSelectedId (c.item, juce::sendNotificationSync);
        EXPECT_EQ (rig.events, c.fired) << c.item;
        EXPECT_EQ (xy.patternBubbleIo[(size_t) c.pair].midiInBox->getText(), c.shown) << c.item;
    }
    // Low started in this list and left it through item 8002. Lead entered it through item 4000
    // and was not changed again.
    EXPECT_EQ (xy.madrigals[0].membersNotReceivingInput, std::vector<std::uint64_t>{9101});

    rig.events.clear();
    // Item 18 is "None" and item 1 the madrigal's output, so Low enters the list and High leaves
    // it. Neither choice logs an "out" event.
    low.midiOutBox->setSelectedId (18, juce::sendNotificationSync);
    high.midiOutBox->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (xy.madrigals[0].membersNotUsingOutput, std::vector<std::uint64_t>{9001});
    EXPECT_EQ (rig.events, (std::vector<juce::String>{"madrigals", "madrigals"}));

    const auto image = renderComponent (xy);
    saveScreenshot (image, "xyloader-madrigals/member-combos.png");
    // Two pixels inside the top left corner of Low's box at (254, 10), clear of its border.
    EXPECT_EQ (pixelAt (image, 256, 12), juce::Colour (0xff252a2d));

    // The other madrigal: only Bass has its pair, in slot 1.
    xy.showMadrigalView (1);
    EXPECT_FALSE (low.midiInBox->isVisible());
    ASSERT_NE (xy.patternBubbleIo[3].midiInBox, nullptr);
    EXPECT_TRUE (xy.patternBubbleIo[3].midiInBox->isVisible());
    EXPECT_EQ (xy.patternBubbleIo[3].midiInBox->getBounds(), juce::Rectangle<int> (254, 10, 124, 18));
    // Bass has no fellow member, so the shared input is the only choice left.
    EXPECT_EQ (itemIds (*xy.patternBubbleIo[3].midiInBox), std::vector<int>{3000});
}

//======================================================================================================================
// The madrigals' rows of the MIDI I/O view.

TEST (XYLoaderMadrigalRows, ASharedInputOffersThePatternsOutsideAndThePoolsButNoGlobalMatrix)
{
    auto madrigal = madrigalOf ({9001}); // Low
    madrigal.midiInChannel = 1000;
    // The source is stored as a block id, while the box uses 1000 plus the block's index: 9201 is
    // block 2, hence item 1002 below.
    madrigal.internalSourceBlockId = 9201; // High
    madrigal.midiOutChannel = 18;
    Rig rig ({madrigal});
    auto& xy = rig.xy();
    xy.toggleIoView();

    auto& row = xy.ioRows[0];
    // Madrigal rows come before the pattern rows, so row 0 belongs to madrigal 0.
    ASSERT_EQ (row.madrigalIndex, 0);
    ASSERT_TRUE (row.midiInBox->isVisible());
    EXPECT_EQ (row.midiInBox->getSelectedId(), 1002);
    EXPECT_EQ (row.midiInBox->getText(), "High");
    EXPECT_EQ (row.midiOutBox->getText(), "None");
    EXPECT_FALSE (offers (*row.midiInBox, 3)) << "no Global Matrix";
    EXPECT_FALSE (offers (*row.midiInBox, 1000)) << "a member is no source";
    // These are Off, All MIDI, the first and last channel, the three blocks that are not members,
    // and the first and last pool.
    for (const int id : {1, 2, 101, 116, 1001, 1002, 1003, 2000, 2007})
        EXPECT_TRUE (offers (*row.midiInBox, id)) << id;

    // Its source joins the madrigal: the row names it missing.
    xy.madrigals[0].memberBlockIds.push_back (9201);
    xy.syncIoControls();
    // The stored source is kept, and the row shows a separate item for it instead of falling back
    // to Off. The sync call is needed because the member was added directly to the list.
    EXPECT_EQ (xy.ioRows[0].midiInBox->getSelectedId(), 1999);
    EXPECT_EQ (xy.ioRows[0].midiInBox->getText(), "Missing Pattern");
}

TEST (XYLoaderMadrigalRows, ChoicesWriteTheMadrigalAndAPoolAMemberFeedsIsRefused)
{
    Rig rig ({madrigalOf ({9001, 9101})});
    // The pool's sources mix Bass, an outsider, with Lead, a member. One member among them is
    // enough for the refusal.
    rig.pools[2].patternSourceBlockIds = {9301, 9101}; // Lead feeds pool 3
    auto& xy = rig.xy();
    xy.toggleIoView();
    // Makes a choice as a user would and returns a copy of the madrigal as it stands afterwards.
    // The row is looked up on every call.
    const auto choose = [&xy] (bool in, int id)
    {
        auto& row = xy.ioRows[0];
        (in ? row.midiInBox : row.midiOutBox)->setSelectedId (id, juce::sendNotificationSync);
        return xy.madrigals[0];
    };

    struct Case
    {
        bool in;
        int item;
        int midiIn;
        std::uint64_t source;
        int midiOut;
    };
    // State carries over from case to case, so the fields a choice must not touch are checked as
    // well: output 18 keeps the All MIDI input chosen before it. Pool items map to codes by place,
    // so 2003 becomes 1103, and it passes because Lead feeds pool 3 and not pool 4.
    for (const auto& c : {Case{true, 1003, 1000, 9301, 1}, Case{true, 105, 5, 0, 1}, Case{true, 2003, 1103, 0, 1},
                          Case{true, 1002, 1000, 9201, 1}, Case{true, 2, 0, 0, 1}, Case{false, 18, 0, 0, 18},
                          Case{false, 7, 0, 0, 7}, Case{true, 1, -1, 0, 7}})
    {
        rig.events.clear();
        const auto m = choose (c.in, c.item);
        EXPECT_EQ (m.midiInChannel, c.midiIn) << c.item;
        // The source id has meaning only with code 1000. A channel, pool, All MIDI or Off resets
        // it to 0.
        EXPECT_EQ (m.internalSourceBlockId, c.source) << c.item;
        EXPECT_EQ (m.midiOutChannel, c.midiOut) << c.item;
        EXPECT_EQ (rig.events, std::vector<juce::String>{"madrigals"}) << c.item;
        EXPECT_EQ ((c.in ? xy.ioRows[0].midiInBox : xy.ioRows[0].midiOutBox)->getSelectedId(), c.item) << c.item;
    }

    // Pool 3 hears Lead: as the madrigal's input it would feed itself. Nothing changes and the row snaps back.
    choose (true, 1003);
    // The accepted choice just made gives the refusal something to fall back to, and its event is
    // cleared so that an empty log proves nothing was published.
    rig.events.clear();
    const auto kept = choose (true, 2002);
    EXPECT_EQ (kept.midiInChannel, 1000);
    EXPECT_EQ (kept.internalSourceBlockId, 9301u);
    EXPECT_TRUE (rig.events.empty());
    ASSERT_EQ (rig.refusals.size(), 1u);
    EXPECT_EQ (rig.refusals[0].title, "Madrigal Feedback");
    EXPECT_EQ (rig.refusals[0].message,
               "That Pool already receives MIDI from a Pattern in this Madrigal, so using it as "
               "the Madrigal input would create a feedback loop.");
    EXPECT_EQ (xy.ioRows[0].midiInBox->getSelectedId(), 1003);
}

TEST (XYLoaderMadrigalRows, TheMadrigalCardIsLighterThanThePatternCards)
{
    Rig rig ({madrigalOf ({9001}), madrigalOf ({9101})});
    auto& xy = rig.xy();
    xy.toggleIoView();
    const auto image = renderComponent (xy);
    saveScreenshot (image, "xyloader-madrigals/io-madrigal-rows.png");

    // Inside each card, left of its label: madrigal rows 1 and 2, then a pattern row in the right column.
    const auto lanes = xy.getLaneAreaBounds();
    // The sample points are worked out from the lane area with the row layout's own spacing, so a
    // change to that layout has to be matched here or the samples miss the cards.
    const int pitch = (lanes.getHeight() - 8) / 4;
    const int column = (lanes.getWidth() - 28) / 2 + 12;
    const auto cardPixel = [&] (int col, int line)
    { return pixelAt (image, lanes.getX() + 11 + col * column, lanes.getY() + 5 + line * pitch + (pitch - 5) / 2); };
    EXPECT_EQ (cardPixel (0, 0), juce::Colour (0xff3a4852));
    EXPECT_EQ (cardPixel (0, 1), juce::Colour (0xff3a4852));
    EXPECT_EQ (cardPixel (1, 0), juce::Colour (0xff202225));
    EXPECT_EQ (xy.ioRows[1].rowLabel->getText(), "Madrigal 2");
    EXPECT_EQ (xy.ioRows[1].midiInBox->getText(), "Off");

    // A madrigal row's boxes stand out from its card: boxes, not floating text.
    for (auto* box : {xy.ioRows[0].midiInBox.get(), xy.ioRows[0].midiOutBox.get()})
    {
        // One sample lies just inside the box, the other two pixels left of it on the card, so the
        // ratio compares the box's fill with its surroundings.
        const auto inside = box->getBounds().getTopLeft() + juce::Point<int> (3, 2);
        const auto beside = juce::Point<int> (box->getX() - 2, box->getBounds().getCentreY());
        EXPECT_GE (contrastRatio (pixelAt (image, inside.x, inside.y), pixelAt (image, beside.x, beside.y)), 1.25)
            << box->getBounds().toString();
    }
}

//======================================================================================================================
// A zone made into a madrigal.

TEST (XYLoaderExtrapolate, TheZonesBlocksBecomeAMadrigalThatKeepsTheirRoutingAndTheZoneGoes)
{
    Rig rig;
    rig.routes[1] = {1, 9101, "Lead", 5, -1, 3};    // channel 5, out 3
    rig.routes[2] = {2, 9201, "High", 1000, 1, 18}; // hears Lead, no output
    auto& xy = rig.xy();
    // Behaviours are stored under the zone's block ids joined by commas. The third key names High
    // alone and matches neither zone, and it must go too, because High becomes a member.
    xy.multiPatternBehaviours = {{"9101,9201", 2}, {"9001,9301", 3}, {"9201", 6}};
    xy.rebuildMultiPatternRegions();
    const int zone = rig.zoneOver ({9101, 9201});
    ASSERT_GE (zone, 0);
    rig.events.clear();

    xy.extrapolateZoneToMadrigal (zone);
    ASSERT_EQ (xy.madrigals.size(), 1u);
    const auto& m = xy.madrigals[0];
    EXPECT_NE (m.madrigalId, 0u);
    EXPECT_EQ (m.name, "Madrigal 1");
    EXPECT_EQ (m.memberBlockIds, (std::vector<std::uint64_t>{9101, 9201}));
    EXPECT_EQ (m.behaviourId, 1) << "Ignore becomes Toggle";
    EXPECT_EQ (m.toggleMemberIndex, 0);
    // Lead supplies the shared input 5 and output 3. High is fed by Lead and has no output, so it
    // opts out of both and sounds as it did before.
    EXPECT_EQ (m.midiInChannel, 5);
    EXPECT_EQ (m.midiOutChannel, 3);
    EXPECT_EQ (m.membersNotReceivingInput, std::vector<std::uint64_t>{9201});
    EXPECT_EQ (m.membersNotUsingOutput, std::vector<std::uint64_t>{9201});

    // The zone, its stored behaviour and every key naming a member go; the other zone stays.
    EXPECT_EQ (xy.multiPatternBehaviours, (std::map<std::string, int>{{"9001,9301", 3}}));
    ASSERT_EQ (xy.multiPatternRegions.size(), 1u);
    EXPECT_TRUE (XYLoader::sameBlockSet (xy.multiPatternRegions[0].blockIds, {9001, 9301}));
    // The tabs have to follow the regions, one for the zone that is left.
    EXPECT_EQ (xy.multiPatternTabs.size(), 1u);

    // The madrigals go out before the zones, and its first member is selected.
    EXPECT_EQ (rig.events, (std::vector<juce::String>{"madrigals", "zones", "selected Lead"}));
    EXPECT_EQ (xy.selectedMadrigalIndex, 0);
    EXPECT_EQ (xy.selectedBlockIndex, 1);
    EXPECT_TRUE (xy.madrigalViewShown);
    ASSERT_NE (xy.patternBubbleIo[1].midiInBox, nullptr);
    EXPECT_TRUE (xy.patternBubbleIo[1].midiInBox->isVisible());
    // The number is the member's place in the madrigal, not its block index: Lead is block 1 but
    // the first member.
    EXPECT_EQ (xy.patternBubbleIo[2].midiInBox->getText(), "Pattern 1") << "High hears Lead only";
}

TEST (XYLoaderExtrapolate, RefusalsChangeNothing)
{
    // Four madrigals in use.
    {
        // The ids 1 to 7 name no block. The madrigals only fill the four places, so the two zones
        // of the preset stay as they are.
        Rig rig ({madrigalOf ({1}), madrigalOf ({2, 3}), madrigalOf ({4, 5, 6}), madrigalOf ({7})});
        auto& xy = rig.xy();
        const auto before = xy.madrigals;
        const int zone = rig.zoneOver ({9101, 9201});
        ASSERT_GE (zone, 0);
        xy.extrapolateZoneToMadrigal (zone);
        ASSERT_EQ (rig.refusals.size(), 1u);
        EXPECT_EQ (rig.refusals[0].title, "Out of Madrigals");
        EXPECT_EQ (rig.refusals[0].message, "All four Madrigals are already in use.");
        EXPECT_EQ (xy.madrigals, before);
        EXPECT_TRUE (rig.events.empty());
        EXPECT_EQ (xy.multiPatternRegions.size(), 2u);
    }
    // A zone index that names no zone does nothing.
    {
        Rig rig;
        // Two zones exist, so 5 lies past the end and -1 before the start. Neither may raise an
        // alert.
        rig.xy().extrapolateZoneToMadrigal (5);
        rig.xy().extrapolateZoneToMadrigal (-1);
        EXPECT_TRUE (rig.xy().madrigals.empty());
        EXPECT_TRUE (rig.events.empty());
        EXPECT_TRUE (rig.refusals.empty());
    }
}

TEST (XYLoaderExtrapolate, AZoneOfFiveBlocksFromAPresetWhoseLanesDidNotFitIsRefused)
{
    Rig rig;
    auto preset = fourBlocks();
    PatternState fifth;
    fifth.blockId = 9401;
    fifth.noteMin = 21;
    fifth.noteMax = 108;
    preset->blocks.push_back (fifth);
    // Giving all five blocks the same range of 21..108 makes them one zone, one block more than a
    // madrigal has slots for.
    for (auto& block : preset->blocks)
        block.noteMin = 21, block.noteMax = 108;
    auto& xy = rig.xy();
    xy.rebuildFromPreset (*preset);
    ASSERT_EQ (xy.multiPatternRegions.size(), 1u);
    ASSERT_EQ (xy.multiPatternRegions[0].blockIds.size(), 5u);
    // Loading the second preset into the finished loader may have logged events, and these must
    // not count against the refusal.
    rig.events.clear();

    xy.extrapolateZoneToMadrigal (0);
    ASSERT_EQ (rig.refusals.size(), 1u);
    EXPECT_EQ (rig.refusals[0].title, "Cannot Extrapolate");
    EXPECT_EQ (rig.refusals[0].message,
               "This Zone contains more than four Patterns. A Madrigal has four Pattern slots.");
    EXPECT_TRUE (xy.madrigals.empty());
    EXPECT_TRUE (rig.events.empty());
}
