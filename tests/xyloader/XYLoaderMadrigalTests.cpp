/*
 * Clicks through the Madrigal view and checks the loader's blocks and madrigals, its widgets and
 * the reports it sends to its host. A preset builder lays out free blocks followed by madrigals
 * with a chosen number of members, and the rig loads it, logs each report as a short text and
 * keeps menus and alerts with their answer functions. A test presses a spot found through the
 * loader's own bounds, answers any menu or alert by calling its function, and compares state and
 * log. Logs are cleared before the step under test, because loading and showing a tab may report
 * too.
 */
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/MadrigalEdits.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Madrigal view at the window's size (903 x 140), driven by synthetic clicks: adding madrigals, the slot presses,
// the shared routing widgets and deleting. A recorder stands in for the window; menus and alert boxes are kept to be
// answered by the test.
namespace
{
// The first block id. Ids rise by one in the order the blocks are added, so kFirstId + n is the
// block at index n.
constexpr std::uint64_t kFirstId = 7001;

// `free` blocks outside the madrigals ("Free 1".., ids from 7001, switched on), then one madrigal per entry of
// `members` with that many member blocks ("Member k.m", switched off).
std::unique_ptr<DeviceState> presetWith (int free, std::initializer_list<int> members)
{
    // Free blocks are added first and members after them, madrigal by madrigal. presetWith (1,
    // {2}) gives the free block index 0 and the members indices 1 and 2.
    auto preset = std::make_unique<DeviceState>();
    std::uint64_t id = kFirstId;
    const auto addBlock = [&] (const juce::String& name, bool active)
    {
        PatternState block;
        block.blockId = id++;
        block.blockName = name;
        // Each block gets the next twelve notes, 21..32 and then 33..44, so no two overlap and no
        // zone arises. The size is read before the block is pushed, which makes the first offset
        // zero.
        block.noteMin = 21 + (int) preset->blocks.size() * 12;
        block.noteMax = block.noteMin + 11;
        block.active = active;
        preset->blocks.push_back (block);
        return block.blockId;
    };
    for (int f = 0; f < free; ++f)
        addBlock ("Free " + juce::String (f + 1), true);
    int k = 0;
    for (const int count : members)
    {
        MadrigalState madrigal;
        madrigal.madrigalId = 500 + (std::uint64_t) k;
        madrigal.name = "Madrigal " + juce::String (k + 1);
        for (int m = 0; m < count; ++m)
            madrigal.memberBlockIds.push_back (
                addBlock ("Member " + juce::String (k + 1) + "." + juce::String (m + 1), false));
        preset->madrigals.push_back (madrigal);
        ++k;
    }
    preset->focusedBlock = 0;
    return preset;
}

// Stands in for the loader's host. The callbacks capture this, so a Rig has to stay where it was
// constructed.
struct Rig
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    std::vector<juce::String> events;
    std::vector<std::vector<MadrigalState>> published;
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools = makeDefaultMidiPoolStates();
    int matrixChanges = 0;

    // An opened menu, kept instead of shown. Calling answer with an item id acts as the user's
    // choice.
    struct Menu
    {
        juce::PopupMenu menu;
        juce::Rectangle<int> area;
        std::function<void (int)> answer;
    };
    std::vector<Menu> menus;
    std::vector<std::pair<XYLoader::AlertRequest, std::function<void (int)>>> alerts;

    explicit Rig (const DeviceState& preset, int height = 140)
    {
        auto& xy = *loader;
        // The minus button deletes at once unless a test turns the warning back on.
        xy.warnBeforeDeletingMadrigal = false;
        xy.onBlockAdded = [this] (int index, std::uint64_t, int low, int high)
        { events.push_back ("added " + juce::String (index) + " " + juce::String (low) + ".." + juce::String (high)); };
        xy.onBlockDeleted = [this] (int index) { events.push_back ("deleted " + juce::String (index)); };
        xy.onStateChanged = [this] { events.push_back ("state"); };
        xy.onBlockActiveChanged = [this] (int index, bool active)
        { events.push_back ("active " + juce::String (index) + (active ? " on" : " off")); };
        xy.onSelectedPatternChanged = [this] (const juce::String& name, const juce::String&, const juce::File&)
        { events.push_back ("selection " + name); };
        xy.onMadrigalsChanged = [this] (const std::vector<MadrigalState>& list)
        {
            events.push_back ("madrigals");
            published.push_back (list);
        };
        // Counted apart from the event log, so expected event lists need not mention it. clearLogs
        // leaves the count alone, which makes it a total for the whole test.
        xy.onGlobalMatrixChanged = [this] { ++matrixChanges; };
        // Returns the pools as they are at the time of the call, so a test can change them after
        // the loader is built.
        xy.getMidiPoolStates = [this] { return pools; };
        xy.menuPresenter = [this] (const juce::PopupMenu& menu, juce::Rectangle<int> area, std::function<void (int)> cb)
        {
            menus.push_back ({menu, area, std::move (cb)});
        };
        xy.alertPresenter = [this] (const XYLoader::AlertRequest& request, std::function<void (int)> cb)
        { alerts.emplace_back (request, std::move (cb)); };
        // All callbacks are in place before loading, so the log may already hold events from the
        // load.
        xy.rebuildFromPreset (preset);
        xy.setSize (903, height);
    }

    XYLoader& xy() { return *loader; }
    // Refers into the loader's vector, so the reference must not be kept across adding or deleting
    // a madrigal.
    MadrigalState& madrigal (int k) { return loader->madrigals[(size_t) k]; }
    const XYLoader::MadrigalControls& widgets() { return loader->madrigalControls; }
    // The parts are computed anew from the current slot bounds, so they are right after a resize
    // as well.
    MadrigalEdits::SlotParts slot (int i)
    {
        return MadrigalEdits::slotParts (loader->getMadrigalPatternSlotBounds (i));
    }

    void click (juce::Point<int> at, juce::ModifierKeys mods = leftButton())
    {
        SyntheticMouse (*loader).click (at.toFloat(), mods);
    }
    void showTab (int k) { click (loader->getMadrigalTabBounds (k).getCentre()); }
    void clearLogs()
    {
        events.clear();
        published.clear();
        menus.clear();
        alerts.clear();
    }
    // The parameter hides the method of the same name, hence the explicit this. The result is
    // negative when the member's block no longer exists.
    int indexOf (int madrigal, int member)
    {
        return loader->getBlockIndexForId (this->madrigal (madrigal).memberBlockIds[(size_t) member]);
    }
};

std::vector<juce::String> menuTexts (const juce::PopupMenu& menu)
{
    // Walks the top level only, because the iterator does not enter submenus unless it is told to.
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.push_back (it.getItem().text);
    return texts;
}

std::vector<juce::String> boxTexts (const juce::ComboBox& box)
{
    std::vector<juce::String> texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.push_back (box.getItemText (i));
    return texts;
}
} // namespace

//======================================================================================================================
// Adding.

TEST (XYLoaderMadrigals, PlusMakesAFourthMadrigalOfFourSilentInitPatterns)
{
    // Four blocks in all, one free and one in each madrigal, so the new patterns take indices 4 to
    // 7.
    auto preset = presetWith (1, {1, 1, 1});
    Rig rig (*preset);
    auto& xy = rig.xy();
    const auto blocksBefore = xy.blocks.size();
    ASSERT_FALSE (xy.getMadrigalPlusButtonBounds().isEmpty());

    rig.click (xy.getMadrigalPlusButtonBounds().getCentre());

    ASSERT_EQ (xy.madrigals.size(), 4u);
    const auto& made = rig.madrigal (3);
    EXPECT_EQ (made.name, juce::String ("Madrigal 4"));
    EXPECT_NE (made.madrigalId, 0u);
    // The new id must be non-zero and differ from those the preset already uses, here 500 to 502.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE (made.madrigalId, rig.madrigal (k).madrigalId);
    EXPECT_EQ (made.midiInChannel, -1);
    EXPECT_EQ (made.internalSourceBlockId, 0u);
    EXPECT_EQ (made.behaviourId, 0);
    EXPECT_EQ (made.toggleMemberIndex, 0);
    EXPECT_EQ (made.midiOutChannel, 1);
    EXPECT_TRUE (made.membersNotReceivingInput.empty() && made.membersNotUsingOutput.empty());

    ASSERT_EQ (made.memberBlockIds.size(), 4u);
    ASSERT_EQ (xy.blocks.size(), blocksBefore + 4);
    for (int m = 0; m < 4; ++m)
    {
        // The new blocks are appended in slot order, so slot m is the block at index 4 + m.
        const auto& block = xy.blocks[blocksBefore + (size_t) m];
        EXPECT_EQ (block.id, made.memberBlockIds[(size_t) m]) << m;
        EXPECT_EQ (block.name, juce::String ("Init"));
        EXPECT_EQ (block.lowNote, 21);
        EXPECT_EQ (block.highNote, 108);
        EXPECT_FALSE (block.active) << "a slot's pattern starts Off";
        EXPECT_EQ (block.type, 0);
        // Adding a pattern selects it, so after four additions the selection rests on the last one
        // alone.
        EXPECT_EQ (block.selected, m == 3);
    }
    EXPECT_EQ (xy.selectedBlockIndex, (int) blocksBefore + 3) << "slot 4's pattern is selected";
    EXPECT_TRUE (xy.madrigalViewShown);
    EXPECT_EQ (xy.selectedMadrigalIndex, 3);
    EXPECT_TRUE (xy.getMadrigalPlusButtonBounds().isEmpty()) << "four madrigals leave no \"+\"";

    // Each slot block is announced, then the state, then the list with the new member.
    std::vector<juce::String> order;
    // Selection reports are left out, as their number and place between the others are not part of
    // what is checked here.
    for (const auto& e : rig.events)
        if (!e.startsWith ("selection"))
            order.push_back (e);
    std::vector<juce::String> expected;
    for (int m = 0; m < 4; ++m)
    {
        // The first round is "added 4 21..108", "state", "madrigals", and the same follows for 5,
        // 6 and 7. The list therefore goes out once per pattern and not once at the end.
        expected.push_back ("added " + juce::String ((int) blocksBefore + m) + " 21..108");
        expected.push_back ("state");
        expected.push_back ("madrigals");
    }
    // Guards the range copied below. Further events after these twelve are allowed.
    ASSERT_GE (order.size(), expected.size());
    EXPECT_EQ (std::vector<juce::String> (order.begin(), order.begin() + (long) expected.size()), expected);
    ASSERT_FALSE (rig.published.empty());
    EXPECT_EQ (rig.published.back(), xy.madrigals);

    // A fifth is refused silently.
    rig.clearLogs();
    // Called directly, because the button has no bounds left to click. The limit has to hold in
    // the method as well as in the button.
    xy.addMadrigal();
    EXPECT_EQ (xy.madrigals.size(), 4u);
    EXPECT_EQ (xy.blocks.size(), blocksBefore + 4);
    EXPECT_TRUE (rig.events.empty());
}

TEST (XYLoaderMadrigals, MembersLeaveTheGridAndAreReachedThroughTheirSlots)
{
    auto preset = presetWith (1, {});
    Rig rig (*preset);
    auto& xy = rig.xy();
    rig.click (xy.getMadrigalPlusButtonBounds().getCentre());
    ASSERT_EQ (xy.madrigals.size(), 1u);

    // Back on the grid, only the free block has a bar; its lane holds it alone.
    xy.setToolMode (XYLoader::ToolMode::Select);
    // The four Init patterns cover 21..108, so they would overlap the free block at 21..32 and
    // need more lanes if they still counted.
    EXPECT_EQ (xy.getLaneCount(), 1);
    // Note 25 lies in the free block and also in every member, but only the free block is
    // reported. Note 60 lies in members alone, so nothing is.
    EXPECT_EQ (xy.getBlockIndicesForNoteByLane (25), std::vector<int>{0});
    EXPECT_TRUE (xy.getBlockIndicesForNoteByLane (60).empty());
    // Block 1 is a member. A rectangle can still be worked out for it, but a press there must find
    // nothing.
    EXPECT_EQ (xy.hitTestBlock (xy.blockToRect (xy.blocks[1]).getCentre().toInt()), -1);

    // The tab brings the slots back.
    rig.showTab (0);
    EXPECT_TRUE (xy.madrigalViewShown);
    EXPECT_EQ (xy.getMadrigalSlotAt (xy.getMadrigalPatternSlotBounds (2).getCentre()), 2);
    // The slots span x 12 to 504, so 700 falls among the routing widgets. Slot numbers outside
    // 0..3 give an empty rectangle, as the next two checks show.
    EXPECT_EQ (xy.getMadrigalSlotAt ({700, 100}), -1);
    EXPECT_TRUE (xy.getMadrigalPatternSlotBounds (4).isEmpty());
    EXPECT_TRUE (xy.getMadrigalPatternSlotBounds (-1).isEmpty());
}

//======================================================================================================================
// Slot presses.

TEST (XYLoaderMadrigals, SlotPressesSwitchTypeSelectAndOpenTheBlockMenu)
{
    auto preset = presetWith (1, {2});
    Rig rig (*preset);
    auto& xy = rig.xy();
    rig.showTab (0);
    const int first = rig.indexOf (0, 0);
    const int second = rig.indexOf (0, 1);
    rig.clearLogs();

    // The chip switches its pattern.
    rig.click (rig.slot (0).chip.getCentre());
    EXPECT_TRUE (xy.blocks[(size_t) first].active);
    // Only the first event is compared, so other reports may follow the switch.
    EXPECT_EQ (rig.events.front(), "active " + juce::String (first) + " on");
    rig.click (rig.slot (0).chip.getCentre());
    EXPECT_FALSE (xy.blocks[(size_t) first].active);

    // The type text selects the pattern and opens the type menu over that text.
    rig.clearLogs();
    rig.click (rig.slot (1).typeText.getCentre());
    EXPECT_EQ (xy.selectedBlockIndex, second);
    ASSERT_EQ (rig.menus.size(), 1u);
    EXPECT_EQ (menuTexts (rig.menus[0].menu), (std::vector<juce::String>{"Intervals", "Void"}));
    EXPECT_EQ (rig.menus[0].area, xy.localAreaToGlobal (rig.slot (1).typeText));
    // Item ids are one above the stored type, because a PopupMenu uses 0 for "nothing chosen":
    // item 2 gives type 1.
    rig.menus[0].answer (2);
    EXPECT_EQ (xy.blocks[(size_t) second].type, 1);

    // Anywhere else selects the pattern, and the window is told.
    rig.clearLogs();
    rig.click (rig.slot (0).name.getCentre());
    EXPECT_EQ (xy.selectedBlockIndex, first);
    // The whole log is compared, so selecting a pattern must not also report a state or madrigal
    // change.
    EXPECT_EQ (rig.events, (std::vector<juce::String>{"selection Member 1.1"}));
    EXPECT_TRUE (rig.menus.empty());

    // A popup press selects and opens the block menu with "Delete Pattern", on the chip too.
    for (const auto at : {rig.slot (1).name.getCentre(), rig.slot (1).chip.getCentre()})
    {
        rig.clearLogs();
        // The chip is the spot to watch. The popup check has to come before the part under the
        // mouse is acted on, or a right click would also switch the pattern.
        rig.click (at, rightButton());
        EXPECT_EQ (xy.selectedBlockIndex, second);
        ASSERT_EQ (rig.menus.size(), 1u);
        const auto texts = menuTexts (rig.menus[0].menu);
        EXPECT_NE (std::find (texts.begin(), texts.end(), "Delete Pattern"), texts.end());
        EXPECT_FALSE (xy.blocks[(size_t) second].active) << "a popup press on the chip switches nothing";
    }
}

TEST (XYLoaderMadrigals, AnEmptySlotAddsAPatternOnAPlainClickOnly)
{
    auto preset = presetWith (1, {2});
    Rig rig (*preset);
    auto& xy = rig.xy();
    rig.showTab (0);
    rig.clearLogs();

    // Neither press may add a pattern: the first is a popup press, the second a left press with
    // Ctrl held. Both hit slots beyond the two members.
    rig.click (xy.getMadrigalPatternSlotBounds (3).getCentre(), rightButton());
    rig.click (xy.getMadrigalPatternSlotBounds (2).getCentre(), leftButton (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (rig.madrigal (0).memberBlockIds.size(), 2u);
    EXPECT_TRUE (rig.events.empty());
    EXPECT_TRUE (rig.menus.empty());

    rig.click (xy.getMadrigalPatternSlotBounds (3).getCentre());
    // The click was on the fourth slot, but the pattern becomes the third member, since the list
    // is filled without gaps.
    ASSERT_EQ (rig.madrigal (0).memberBlockIds.size(), 3u);
    EXPECT_EQ (xy.blocks.back().id, rig.madrigal (0).memberBlockIds[2]);
    EXPECT_EQ (xy.selectedBlockIndex, (int) xy.blocks.size() - 1);
    // The preset has three blocks, so the new one gets index 3.
    EXPECT_EQ (rig.events[0], "added 3 21..108");
}

TEST (XYLoaderMadrigals, AStaleMemberLeavesItsSlotInert)
{
    auto preset = presetWith (1, {1});
    // No block has id 99999. Put in front, it takes slot 0 and moves the real member to slot 1.
    preset->madrigals[0].memberBlockIds.insert (preset->madrigals[0].memberBlockIds.begin(), 99999);
    Rig rig (*preset);
    auto& xy = rig.xy();
    rig.showTab (0);
    const int selected = xy.selectedBlockIndex;
    rig.clearLogs();

    for (const auto at :
         {rig.slot (0).chip.getCentre(), rig.slot (0).typeText.getCentre(), rig.slot (0).name.getCentre()})
    {
        rig.click (at);
        rig.click (at, rightButton());
    }
    EXPECT_TRUE (rig.events.empty());
    EXPECT_TRUE (rig.menus.empty());
    EXPECT_EQ (xy.selectedBlockIndex, selected);
    // The stale id is neither removed nor replaced by a new pattern, so the slot does not count as
    // empty.
    EXPECT_EQ (rig.madrigal (0).memberBlockIds.size(), 2u);
}

//======================================================================================================================
// Shared routing.

TEST (XYLoaderMadrigals, TheSharedInputListsChannelsOutsidePatternsAndPools)
{
    // Blocks: Free 1, Free 2, Free 3, Free 4 (indices 0..3), then the madrigal's two members.
    auto preset = presetWith (4, {2});
    Rig rig (*preset);
    auto& xy = rig.xy();
    rig.showTab (0);
    const auto& box = *rig.widgets().inputBox;

    std::vector<juce::String> expected{"Off", "All MIDI"};
    for (int c = 1; c <= 16; ++c)
        expected.push_back ("MIDI Ch " + juce::String (c));
    // The two members are missing from the expected list, because a madrigal cannot take its input
    // from its own patterns.
    for (int f = 1; f <= 4; ++f)
        expected.push_back ("Free " + juce::String (f));
    for (int p = 1; p <= 8; ++p)
        expected.push_back ("Pool " + juce::String (p));
    EXPECT_EQ (boxTexts (box), expected);

    // Maps a stored input to the item shown. A block is found by id and shown by index: 7004 is
    // block 3 and gives 1003. Four of the inputs end on item 1, "Off": a member as the source,
    // code 17, code -1, and an id no block has.
    struct Case
    {
        int code;
        std::uint64_t source;
        int item;
    };
    const std::uint64_t outside = kFirstId + 3; // block 3
    const std::uint64_t member = kFirstId + 4;
    const Case cases[] = {{0, 0, 2},  {5, 0, 105}, {1000, outside, 1003}, {1000, member, 1}, {1102, 0, 2002},
                          {17, 0, 1}, {-1, 0, 1},  {1000, 123456, 1}};
    for (const auto& c : cases)
    {
        rig.madrigal (0).midiInChannel = c.code;
        rig.madrigal (0).internalSourceBlockId = c.source;
        // The fields were written directly, so the view is shown again to make the box read them.
        xy.showMadrigalView (0);
        EXPECT_EQ (box.getSelectedId(), c.item) << c.code << " from " << c.source;
    }
}

TEST (XYLoaderMadrigals, ChoosingTheSharedInputPublishesItUnlessAPoolWouldLoop)
{
    auto preset = presetWith (4, {2});
    Rig rig (*preset);
    auto& xy = rig.xy();
    rig.showTab (0);
    auto& box = *rig.widgets().inputBox;

    struct Case
    {
        int item;
        int code;
        std::uint64_t source;
    };
    // Blanked so the published copy can show that a name is filled in from the madrigal's place.
    rig.madrigal (0).name = {};
    // Each item differs from the one before it. This matters because a ComboBox sends no
    // notification when the item already selected is set again.
    const Case cases[] = {{105, 5, 0}, {2, 0, 0}, {1002, 1000, kFirstId + 2}, {2001, 1101, 0}, {1, -1, 0}};
    for (const auto& c : cases)
    {
        rig.clearLogs();
        box.setSelectedId (c.item, juce::sendNotificationSync);
        ASSERT_EQ (rig.published.size(), 1u) << c.item;
        EXPECT_EQ (rig.published[0][0].midiInChannel, c.code) << c.item;
        EXPECT_EQ (rig.published[0][0].internalSourceBlockId, c.source) << c.item;
        EXPECT_EQ (rig.published[0][0].name, juce::String ("Madrigal 1")) << "an empty name is published by place";
    }

    // Pool 3 takes a member's notes: using it as the input would loop.
    rig.pools[2].patternSourceBlockIds = {kFirstId + 5};
    // An outside pattern is chosen first, so the refusal has a known input to keep. Its reports
    // are cleared to let the empty log below prove that nothing was published.
    box.setSelectedId (1003, juce::sendNotificationSync);
    rig.clearLogs();
    box.setSelectedId (2002, juce::sendNotificationSync);
    EXPECT_TRUE (rig.published.empty());
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts[0].first.title, juce::String ("Madrigal Feedback"));
    EXPECT_EQ (rig.alerts[0].first.message,
               juce::String ("That Pool already receives MIDI from a Pattern in this Madrigal, so using it as the "
                             "Madrigal input would create a feedback loop."));
    EXPECT_EQ (rig.alerts[0].first.buttons, juce::StringArray ("OK"));
    EXPECT_EQ (rig.madrigal (0).midiInChannel, 1000);
    EXPECT_EQ (rig.madrigal (0).internalSourceBlockId, kFirstId + 3);
    // The box had already moved to the pool, so the loader must set it back after refusing.
    EXPECT_EQ (box.getSelectedId(), 1003) << "the box shows the input that stayed";

    // Without a pool provider the default pools stand in: none is fed, so the choice passes.
    xy.getMidiPoolStates = nullptr;
    box.setSelectedId (2002, juce::sendNotificationSync);
    EXPECT_EQ (rig.madrigal (0).midiInChannel, 1102);
}

TEST (XYLoaderMadrigals, ModeKnobAndOutput)
{
    // The second madrigal has no members and serves the last part of the test.
    auto preset = presetWith (1, {4, 0});
    Rig rig (*preset);
    rig.showTab (0);
    const auto& w = rig.widgets();
    EXPECT_TRUE (w.label->isVisible() && w.inputBox->isVisible() && w.modeBox->isVisible() && w.outputBox->isVisible());
    EXPECT_EQ (w.label->getText(), juce::String ("Shared Madrigal routing"));
    EXPECT_EQ (boxTexts (*w.modeBox), (std::vector<juce::String>{"Combine", "Toggle", "Round Robin", "Random"}));
    EXPECT_FALSE (w.toggleKnob->isVisible());

    w.modeBox->setSelectedId (2, juce::sendNotificationSync);
    // Mode items are one above the stored behaviour, so item 2 is behaviour 1, Toggle, the only
    // mode of the four that shows the knob.
    EXPECT_EQ (rig.madrigal (0).behaviourId, 1);
    EXPECT_TRUE (w.toggleKnob->isVisible());
    EXPECT_EQ (w.toggleKnob->getBounds(), juce::Rectangle<int> (863, 45, 28, 28));
    // The box gives up 32 pixels for the knob: it ends at 859, leaves a gap of 4, and the knob
    // runs from 863 to 891, where the box ends when it is alone. Both are centred on y 59.
    EXPECT_EQ (w.modeBox->getBounds(), juce::Rectangle<int> (574, 50, 285, 18));
    // The knob reaches as far as there are members, four here.
    EXPECT_EQ (w.toggleKnob->slider.getMaximum(), 4.0);

    rig.clearLogs();
    w.toggleKnob->slider.setValue (3.0, juce::sendNotificationSync);
    ASSERT_FALSE (rig.published.empty());
    // The knob counts from 1 and the stored index from 0, so 3 becomes 2.
    EXPECT_EQ (rig.published.back()[0].toggleMemberIndex, 2);

    // Toggle is left for each of the other three modes in turn. The knob must go and the box must
    // take its full width again.
    for (const int item : {3, 4, 1})
    {
        w.modeBox->setSelectedId (item, juce::sendNotificationSync);
        EXPECT_EQ (rig.madrigal (0).behaviourId, item - 1);
        EXPECT_FALSE (w.toggleKnob->isVisible()) << item;
        EXPECT_EQ (w.modeBox->getBounds(), juce::Rectangle<int> (574, 50, 317, 18));
    }

    EXPECT_EQ (w.outputBox->getNumItems(), 17);
    // Output items carry the stored value itself, so there is no offset as there is with the
    // modes.
    w.outputBox->setSelectedId (18, juce::sendNotificationSync);
    EXPECT_EQ (rig.madrigal (0).midiOutChannel, 18);
    w.outputBox->setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (rig.published.back()[0].midiOutChannel, 9);

    // A Toggle madrigal without members: the knob sits at 1 with nothing to choose.
    rig.madrigal (1).behaviourId = 1;
    // Index 3 points past the end of an empty member list. The knob must settle on its lowest
    // value instead of showing 4.
    rig.madrigal (1).toggleMemberIndex = 3;
    rig.showTab (1);
    EXPECT_TRUE (w.toggleKnob->isVisible());
    EXPECT_EQ (w.toggleKnob->slider.getValue(), 1.0);
    EXPECT_FALSE (w.toggleKnob->isInteractive());
}

TEST (XYLoaderMadrigals, WidgetsSitBesideTheSlotsAndLeaveAShortGrid)
{
    auto preset = presetWith (1, {2});
    Rig rig (*preset);
    auto& xy = rig.xy();
    rig.showTab (0);
    const auto& w = rig.widgets();
    EXPECT_EQ (w.label->getBounds(), juce::Rectangle<int> (516, 8, 375, 14));
    EXPECT_EQ (w.inputBox->getBounds(), juce::Rectangle<int> (574, 24, 317, 18));
    EXPECT_EQ (w.modeBox->getBounds(), juce::Rectangle<int> (574, 50, 317, 18));
    EXPECT_EQ (w.outputBox->getBounds(), juce::Rectangle<int> (574, 76, 317, 18));
    // The tops are 8, 34, 60 and 86, so the last slot ends at 108. The three boxes use the same
    // step of 26 from y 24.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (xy.getMadrigalPatternSlotBounds (i), juce::Rectangle<int> (12, 8 + 26 * i, 492, 22));

    // Too low for the widgets, though the slots stay. Returning to the full height must bring the
    // widgets back without the tab being clicked again.
    xy.setSize (903, 123);
    EXPECT_FALSE (w.label->isVisible() || w.inputBox->isVisible() || w.modeBox->isVisible() ||
                  w.outputBox->isVisible() || w.toggleKnob->isVisible());
    EXPECT_FALSE (xy.getMadrigalPatternSlotBounds (3).isEmpty());
    xy.setSize (903, 140);
    EXPECT_TRUE (w.inputBox->isVisible());

    // Another view or a tool hides them.
    rig.click (xy.getIoButtonBounds().getCentre());
    EXPECT_FALSE (xy.madrigalViewShown);
    EXPECT_FALSE (w.inputBox->isVisible());
    rig.showTab (0);
    xy.setToolMode (XYLoader::ToolMode::Draw);
    EXPECT_FALSE (w.inputBox->isVisible());
}

//======================================================================================================================
// Deleting.

TEST (XYLoaderMadrigals, DeletingASecondMadrigalRemapsTheGlobalMatrixAndKeepsTheViewOpen)
{
    auto preset = presetWith (1, {1, 2, 1, 1});
    Rig rig (*preset);
    auto& xy = rig.xy();
    // Destination 51001 stands for the toggle of the madrigal at index 1, the one about to go, and
    // 51002 for the one after it. Row 0 also gets a range and a block id, so that resetting them
    // can be seen.
    xy.globalMatrixRows[0].destinationId = 51001;
    xy.globalMatrixRows[0].rangeMin = 2;
    xy.globalMatrixRows[0].rangeMax = 3;
    xy.globalMatrixRows[0].destinationBlockId = 42;
    xy.globalMatrixRows[5].destinationId = 51002;
    const auto third = rig.madrigal (2).madrigalId;
    // Copies, taken now because the madrigal and its member list are gone after the click.
    const auto members = rig.madrigal (1).memberBlockIds;
    rig.showTab (1);
    rig.clearLogs();

    rig.click (xy.getMadrigalMinusButtonBounds().getCentre());

    ASSERT_EQ (xy.madrigals.size(), 3u);
    EXPECT_EQ (rig.madrigal (1).madrigalId, third);
    // The row whose target went falls back to destination 1 with the full range 0..127 and no
    // block.
    EXPECT_EQ (xy.globalMatrixRows[0].destinationId, 1);
    EXPECT_EQ (xy.globalMatrixRows[0].rangeMin, 0);
    EXPECT_EQ (xy.globalMatrixRows[0].rangeMax, 127);
    EXPECT_EQ (xy.globalMatrixRows[0].destinationBlockId, 0u);
    // The madrigal at index 2 moved down to 1, so the row that aimed at it has to follow or it
    // would steer the wrong one.
    EXPECT_EQ (xy.globalMatrixRows[5].destinationId, 51001);
    // Two rows changed, but the matrix is reported once for the whole deletion.
    EXPECT_EQ (rig.matrixChanges, 1);
    // The index stays at 1 and now names the madrigal that was third, so the view has something to
    // show.
    EXPECT_EQ (xy.selectedMadrigalIndex, 1);
    EXPECT_TRUE (xy.madrigalViewShown);
    EXPECT_TRUE (rig.widgets().inputBox->isVisible());

    // Both members went through deleteBlock, without an undo record.
    EXPECT_EQ (
        std::count_if (rig.events.begin(), rig.events.end(), [] (const auto& e) { return e.startsWith ("deleted"); }),
        2);
    // A negative index means the id no longer resolves, so the blocks themselves are gone and not
    // just the membership.
    for (const auto id : members)
        EXPECT_LT (xy.getBlockIndexForId (id), 0);
    EXPECT_TRUE (xy.undoStack.empty());
    EXPECT_EQ (rig.published.back(), xy.madrigals);

    // Nothing aimed at the last madrigal's toggle: no Global Matrix report.
    rig.showTab (2);
    rig.click (xy.getMadrigalMinusButtonBounds().getCentre());
    EXPECT_EQ (xy.madrigals.size(), 2u);
    EXPECT_EQ (rig.matrixChanges, 1);
}

TEST (XYLoaderMadrigals, DeletingTheLastMadrigalClosesTheViewWithTheToolThatFits)
{
    struct Case
    {
        int free;
        XYLoader::ToolMode tool;
    };
    // With a free block left the loader goes to Select. With none there is nothing to select, so
    // it goes to Draw.
    for (const auto& c : {Case{1, XYLoader::ToolMode::Select}, Case{0, XYLoader::ToolMode::Draw}})
    {
        auto preset = presetWith (c.free, {2});
        Rig rig (*preset);
        auto& xy = rig.xy();
        rig.showTab (0);
        rig.click (xy.getMadrigalMinusButtonBounds().getCentre());

        EXPECT_TRUE (xy.madrigals.empty());
        EXPECT_EQ (xy.selectedMadrigalIndex, -1);
        EXPECT_FALSE (xy.madrigalViewShown);
        EXPECT_EQ (xy.toolMode, c.tool) << c.free << " blocks left";
        // The members are deleted with their madrigal, and only the free blocks remain.
        EXPECT_EQ ((int) xy.blocks.size(), c.free);
        EXPECT_FALSE (rig.widgets().inputBox->isVisible());
        EXPECT_TRUE (xy.getMadrigalMinusButtonBounds().isEmpty());
    }
}

TEST (XYLoaderMadrigals, TheWarningAsksFirstAndAnAnswerAfterTheLoaderIsGoneDoesNothing)
{
    auto preset = presetWith (1, {2, 1});
    Rig rig (*preset);
    auto& xy = rig.xy();
    xy.warnBeforeDeletingMadrigal = true;
    rig.showTab (0);
    // A full copy, compared after the question and again after Cancel. It also supplies the second
    // madrigal's id once the first is gone.
    const auto madrigalsBefore = xy.madrigals;
    const auto blocksBefore = xy.blocks.size();
    rig.clearLogs();

    rig.click (xy.getMadrigalMinusButtonBounds().getCentre());
    ASSERT_EQ (rig.alerts.size(), 1u);
    const auto& request = rig.alerts[0].first;
    EXPECT_EQ (request.title, juce::String ("Delete Madrigal?"));
    EXPECT_EQ (request.message, juce::String ("Warning: Deleting this Madrigal will also delete all Patterns it "
                                              "contains. Make sure to save your work!"));
    EXPECT_EQ (request.buttons, juce::StringArray ("Delete Madrigal", "Cancel"));
    EXPECT_EQ (xy.madrigals, madrigalsBefore) << "nothing goes before the answer";

    rig.alerts[0].second (0); // Cancel
    EXPECT_EQ (xy.madrigals, madrigalsBefore);
    EXPECT_EQ (xy.blocks.size(), blocksBefore);
    EXPECT_TRUE (rig.events.empty());

    rig.click (xy.getMadrigalMinusButtonBounds().getCentre());
    // The log was not cleared, so this is the second alert. Answer 1 stands for the first button,
    // "Delete Madrigal", and 0 for "Cancel".
    rig.alerts[1].second (1);
    ASSERT_EQ (xy.madrigals.size(), 1u);
    EXPECT_EQ (xy.madrigals[0].madrigalId, madrigalsBefore[1].madrigalId);
    EXPECT_EQ (xy.blocks.size(), blocksBefore - 2);

    // The list changed under an open box: the answer still deletes the madrigal it asked about, or nothing.
    rig.click (xy.getMadrigalMinusButtonBounds().getCentre());
    // Copied out, so the answer can be given later, whatever happens to the alert log.
    auto answer = rig.alerts.back().second;
    xy.addMadrigal();
    // Deletes without asking, as the warning belongs to the button. The madrigal in question is
    // now gone and the one just added has taken index 0.
    xy.deleteMadrigalAtIndex (0);
    ASSERT_EQ (xy.madrigals.size(), 1u);
    const auto survivor = xy.madrigals[0];
    // An answer that remembered index 0 would delete the survivor. It has to look for the madrigal
    // it was asked about, and finding none it does nothing.
    answer (1);
    EXPECT_EQ (xy.madrigals.size(), 1u);
    EXPECT_EQ (xy.madrigals[0], survivor);

    // The loader has gone before the answer.
    rig.click (xy.getMadrigalMinusButtonBounds().getCentre());
    answer = rig.alerts.back().second;
    // Destroys the loader while the answer function is still held, so xy must not be used from
    // here on. The answer has to notice that its loader is gone, and the check is that the call
    // returns normally.
    rig.loader.reset();
    answer (1);
}
