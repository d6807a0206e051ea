/*
 * Drives an XYLoader with synthetic input and checks its block list, tool, undo stack and the
 * order of the callbacks it raises. Rig builds a loader, loads a preset if given one, and only
 * then attaches Recorder and Presenters, so nothing raised by that first load is recorded.
 * Recorder turns callbacks into lines of text that tests compare in order, while Presenters keep
 * menus and rename requests with their answer callbacks, so a test can answer after the list has
 * changed. Tests usually clear the recorded events after their setup and then act. The screenshot
 * tests compare pixels, and the last test makes random edits in a full editor and compares its
 * loader with the processor after each step.
 */
#include "controls/LitColours.h"
#include "support/ArrangedPreset.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace velmo::test;

// Editing the arrangement by hand at the window's size (903 x 140), through synthetic mouse and key events.
namespace
{
constexpr int kLaneTop = 14; // 140 px: a 14 px header strip above the four lanes

juce::ModifierKeys ctrlLeft()
{
    return leftButton (juce::ModifierKeys::ctrlModifier);
}

// Sets nothing but the note ranges, both ends inclusive, so {60, 60} is a block of one note.
// Names, ids and the rest keep the defaults of PatternState; a test that needs particular ids
// writes them into the result afterwards.
std::unique_ptr<DeviceState> presetOf (std::initializer_list<std::pair<int, int>> ranges)
{
    auto preset = std::make_unique<DeviceState>();
    for (const auto& [low, high] : ranges)
    {
        PatternState block;
        block.noteMin = low;
        block.noteMax = high;
        preset->blocks.push_back (block);
    }
    return preset;
}

// Writes down every slot the loader raises, in order, with its arguments.
struct Recorder
{
    // Oldest first. Tests compare the whole list when the order of the callbacks matters, and
    // clear it when the events of their setup would get in the way.
    std::vector<juce::String> events;

    void attach (XYLoader& loader)
    {
        // Joins three parts with bars and prints an empty part as nothing. A block without a file
        // therefore ends in "| ", and an empty selection reads "selection  |  | ", spaces
        // included, which expected texts must match exactly.
        loader.onSelectedPatternChanged =
            [this] (const juce::String& name, const juce::String& range, const juce::File& file)
        { events.push_back ("selection " + name + " | " + range + " | " + file.getFullPathName()); };
        // The second argument is left out of the text, so expected events can be written without
        // knowing a block's id.
        loader.onBlockAdded = [this] (int index, std::uint64_t, int low, int high)
        { events.push_back ("added " + juce::String (index) + " " + juce::String (low) + ".." + juce::String (high)); };
        loader.onBlockDeleted = [this] (int index) { events.push_back ("deleted " + juce::String (index)); };
        loader.onBlockRangeChanged = [this] (int index, int low, int high)
        { events.push_back ("range " + juce::String (index) + " " + juce::String (low) + ".." + juce::String (high)); };
        loader.onStateChanged = [this] { events.push_back ("state"); };
        loader.onZoneBehavioursChanged = [this] { events.push_back ("zones"); };
        loader.onBlockActiveChanged = [this] (int index, bool active)
        { events.push_back ("active " + juce::String (index) + (active ? " on" : " off")); };
        loader.onBlockTypeChanged = [this] (int index, PatternType type)
        { events.push_back ("type " + juce::String (index) + " " + juce::String (type)); };
        loader.onCopyBlock = [this] (int index) { events.push_back ("copy " + juce::String (index)); };
        loader.onPasteBlock = [this] (int index) { events.push_back ("paste " + juce::String (index)); };
        loader.onResetBlock = [this] (int index) { events.push_back ("reset " + juce::String (index)); };
    }

    // Matches the start of an event, so "added" finds an addition at whatever index and range. It
    // says nothing about order or count; tests that need those compare the list itself.
    bool has (const juce::String& prefix) const
    {
        return std::any_of (events.begin(), events.end(), [&] (const auto& e) { return e.startsWith (prefix); });
    }
};

// The menus and the dialog as the loader shows them, kept to be answered later.
struct Presenters
{
    struct Menu
    {
        std::vector<std::tuple<int, juce::String, bool>> items; // id (0 separator), text, ticked
        std::function<void (int)> answer;
    };
    // Grows with every menu shown, so back() is the latest and earlier ones stay answerable by
    // position. Answering does not remove a menu.
    std::vector<Menu> menus;
    std::vector<std::pair<XYLoader::RenameRequest, std::function<void (int, juce::String)>>> renames;

    void attach (XYLoader& loader)
    {
        // The menu arrives by reference, so its items are read out here and now, and only plain
        // values plus the callback are kept. Nothing is displayed and no answer is given until a
        // test calls it.
        loader.menuPresenter = [this] (const juce::PopupMenu& menu, juce::Rectangle<int>, std::function<void (int)> cb)
        {
            Menu shown;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                // A separator is written as id 0 whatever its own id is, which lets expected lists
                // mark it as {0, "", false}. An answer of 0 means something else: the menu was
                // closed without a choice.
                shown.items.emplace_back (item.isSeparator ? 0 : item.itemID, item.text, item.isTicked);
            }
            shown.answer = std::move (cb);
            menus.push_back (std::move (shown));
        };
        loader.renamePresenter =
            [this] (const XYLoader::RenameRequest& request, std::function<void (int, juce::String)> cb)
        { renames.emplace_back (request, std::move (cb)); };
    }
};

// A loader at the window's size with its input and its listeners. The callbacks set up in the
// constructor capture this object and its members by address, so a Rig must stay where it was
// built; a test that needs to end its life early holds it through a pointer.
struct Rig
{
    // Declared before the mouse, which is built from a reference to the loader. Members are
    // constructed in the order of declaration, so moving this line below the mouse would
    // dereference a pointer not yet set.
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    SyntheticMouse mouse{*loader};
    Recorder recorder;
    Presenters presenters;
    // Read again on every query of the loader, so assigning to it is enough to press or let go of
    // a modifier. Key presses carry their own modifiers and do not depend on it.
    juce::ModifierKeys heldKeys;

    // With no preset the loader keeps the arrangement it starts with, a single block named Init.
    // The pointer is used only during construction, which is why callers can pass get() of a
    // temporary preset that dies at the end of the declaration.
    explicit Rig (const DeviceState* preset = nullptr)
    {
        // Sized before anything else, because the positions tests compute from keys and bars
        // depend on the width.
        loader->setSize (903, 140);
        loader->currentModifiers = [this] { return heldKeys; };
        if (preset != nullptr)
            loader->rebuildFromPreset (*preset);
        recorder.attach (*loader);
        presenters.attach (*loader);
    }

    XYLoader& xy() { return *loader; }

    // The middle of key n, at the height of lane l's bar (or of the gap under it).
    juce::Point<float> at (int note, int lane, float dy = 13.0f) const
    {
        // Lanes repeat every 26 px, so at (60, 1) has y = 14 + 26 + 13 = 53. A dy of 25 is the
        // last pixel row of a lane, below its bar, which gives empty space even where a bar lies
        // over the note.
        return {loader->keyBoundsForNote (note).getCentreX(), (float) (kLaneTop + 26 * lane) + dy};
    }

    // Works from the list as it is now. After a move, a reorder or a deletion the same index can
    // give another point, so a test that measures a drag from its start keeps the first result.
    juce::Point<float> middleOf (int index) const
    {
        return loader->blockToRect (loader->blocks[(size_t) index]).getCentre();
    }

    // A copy in list order, so position i belongs to block i and the result stays valid while the
    // blocks change.
    std::vector<std::pair<int, int>> ranges() const
    {
        std::vector<std::pair<int, int>> r;
        for (const auto& b : loader->blocks)
            r.emplace_back (b.lowNote, b.highNote);
        return r;
    }

    // Calls the loader directly, so no window or keyboard focus is needed. The result tells
    // whether the loader used the key; false leaves it for someone else.
    bool key (const juce::KeyPress& k) { return loader->keyPressed (k); }
};

// The Ctrl state travels inside the key press, so shortcuts work in these tests while heldKeys is
// empty.
juce::KeyPress ctrlKey (juce::juce_wchar c)
{
    return characterKey (c, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
}
} // namespace

//======================================================================================================================
// Tools.

TEST (XYLoaderEditing, ButtonsKeysAndModifiersChooseTheTool)
{
    Rig rig;
    auto& xy = rig.xy();
    rig.mouse.click (xy.getDrawButtonBounds().getCentre().toFloat());
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw);
    rig.mouse.click (xy.getSelectButtonBounds().getCentre().toFloat());
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);

    EXPECT_TRUE (rig.key (ctrlKey ('s')));
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw);
    EXPECT_TRUE (rig.key (characterKey ('q')));
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);
    EXPECT_FALSE (rig.key (characterKey ('z'))) << "a plain key is left to the window's keyboard";

    // Key activity while Ctrl is held lights Draw; the next without it lights Select. Neither is used up.
    rig.heldKeys = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (xy.keyStateChanged (true));
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw);
    // Letting go of Ctrl changes nothing by itself; the tool follows at the next key change, when
    // the loader asks for the modifiers again.
    rig.heldKeys = {};
    EXPECT_FALSE (xy.keyStateChanged (false));
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);

    // Deleting the last block brings Draw; a finished drawing brings Select back.
    EXPECT_TRUE (rig.key (keyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (xy.blocks.empty());
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw);
    // Press and release on the same note make a complete drawing, so one click is enough to bring
    // Select back.
    rig.mouse.click (rig.at (60, 0));
    EXPECT_EQ (xy.blocks.size(), 1u);
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);
}

TEST (XYLoaderEditing, APressTakesTheKeyboardFocusAndItsKeysActInEveryView)
{
    // Both blocks end up above the fourth lane, which leaves that lane free for the press on empty
    // space below.
    Rig rig (presetOf ({{21, 59}, {60, 108}}).get());
    auto& xy = rig.xy();
    OnScreen screen (xy, 903, 140);
    xy.giveAwayKeyboardFocus();
    rig.mouse.click (rig.at (100, 3)); // empty space
    // The window system may grant focus later than the press, so messages are pumped in short
    // rounds until it arrives. The limit of 20 keeps a refused focus from hanging the test; the
    // expectation after the loop then reports it. Passing false asks for the loader's own focus,
    // not that of a child.
    for (int i = 0; i < 20 && !xy.hasKeyboardFocus (false); ++i)
        pumpMessages (10);
    EXPECT_TRUE (xy.hasKeyboardFocus (false));

    // Pointers to members let one loop body switch on each view flag in turn.
    for (auto view : {&XYLoader::ioViewShown, &XYLoader::poolViewShown, &XYLoader::modMatrixViewShown,
                      &XYLoader::madrigalViewShown})
    {
        // The previous round ended with one block, so the pair is loaded again. Each round then
        // counts 2, 1 after Backspace, 2 after undo and 1 after Delete, showing that both keys and
        // the undo work in that view.
        rig.xy().rebuildFromPreset (*presetOf ({{21, 59}, {60, 108}}));
        xy.*view = true;
        EXPECT_TRUE (sendKey (xy, keyPress (juce::KeyPress::backspaceKey)));
        EXPECT_EQ (xy.blocks.size(), 1u);
        EXPECT_TRUE (sendKey (xy, ctrlKey ('z')));
        EXPECT_EQ (xy.blocks.size(), 2u);
        EXPECT_TRUE (sendKey (xy, keyPress (juce::KeyPress::deleteKey)));
        EXPECT_EQ (xy.blocks.size(), 1u);
    }
}

//======================================================================================================================
// Drawing.

TEST (XYLoaderEditing, DrawingMakesAOneNoteBlockThatGrowsBothWays)
{
    Rig rig;
    auto& xy = rig.xy();
    // A new loader has Select lit, so this press must leave the single Init block alone. The
    // release ends the gesture before the tool is changed.
    rig.mouse.press (rig.at (60, 1));
    EXPECT_EQ (xy.blocks.size(), 1u) << "Select draws nothing";
    rig.mouse.release (rig.at (60, 1));

    xy.setToolMode (XYLoader::ToolMode::Draw);
    rig.recorder.events.clear();
    rig.mouse.press (rig.at (60, 1));
    ASSERT_EQ (xy.blocks.size(), 2u);
    // A reference into the list, read only before the drags. The checks after them index the list
    // afresh, which stays right even if the vector has moved its elements.
    const auto& drawn = xy.blocks[1];
    EXPECT_EQ (std::make_pair (drawn.lowNote, drawn.highNote), std::make_pair (60, 60));
    EXPECT_EQ (drawn.name, "New Pattern 2");
    EXPECT_EQ (drawn.lane, 1) << "Init holds lane 0";
    EXPECT_EQ (xy.selectedBlockIndex, 1);
    // The block exists and is reported at the press, before any movement or release. The exact
    // order is checked: listeners hear of the new block first, then of the changed state, then of
    // the selection.
    EXPECT_EQ (rig.recorder.events,
               (std::vector<juce::String>{"added 1 60..60", "state", "selection New Pattern 2 | C4 - C4 | "}));

    // The pressed note 60 is the fixed end and the pointer gives the other. Going to 64 gives
    // 60..64, and going on to 57 gives 57..60, not 57..64: each step starts again from the pressed
    // note instead of widening what was there.
    const std::vector<std::tuple<int, int, int>> steps{{64, 60, 64}, {57, 57, 60}};
    for (const auto& [note, low, high] : steps)
    {
        rig.mouse.drag (rig.at (note, 1));
        EXPECT_EQ (std::make_pair (xy.blocks[1].lowNote, xy.blocks[1].highNote), std::make_pair (low, high)) << note;
    }
    // Positions outside the loader count as the nearest end of the keyboard, so 40 px left of it
    // gives note 21 and, below, 2000 px gives note 108.
    rig.mouse.drag ({-40.0f, rig.at (60, 1).y});
    EXPECT_EQ (std::make_pair (xy.blocks[1].lowNote, xy.blocks[1].highNote), std::make_pair (21, 60));
    rig.mouse.drag ({2000.0f, rig.at (60, 1).y});
    EXPECT_EQ (std::make_pair (xy.blocks[1].lowNote, xy.blocks[1].highNote), std::make_pair (60, 108));
    EXPECT_EQ (rig.recorder.events.back(), "range 1 60..108");

    // However many steps a drawing takes, it leaves one record, and only at the release. The
    // record has kind 1 and names the block by id, so that undo can find it after the list has
    // been reordered.
    ASSERT_TRUE (xy.undoStack.empty());
    rig.mouse.release ({2000.0f, rig.at (60, 1).y});
    ASSERT_EQ (xy.undoStack.size(), 1u);
    EXPECT_EQ (xy.undoStack.back().kind, 1);
    EXPECT_EQ (xy.undoStack.back().block.id, xy.blocks[1].id);
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Select);
}

TEST (XYLoaderEditing, AFifthBlockOverANoteIsRefused)
{
    // All four ranges contain note 60, which is the most blocks a note can hold. The refusal must
    // be silent: no block, and no selection or state event either.
    Rig rig (presetOf ({{21, 108}, {60, 60}, {55, 65}, {48, 72}}).get());
    auto& xy = rig.xy();
    xy.setToolMode (XYLoader::ToolMode::Draw);
    rig.recorder.events.clear();
    rig.mouse.press (rig.at (60, 3, 25.0f)); // the gap under the fourth bar: empty space over C4
    rig.mouse.release (rig.at (60, 3, 25.0f));
    EXPECT_EQ (xy.blocks.size(), 4u);
    EXPECT_TRUE (rig.recorder.events.empty());
}

TEST (XYLoaderEditing, CtrlLeftOnEmptySpaceDrawsOnlyWithDrawLit)
{
    Rig rig (presetOf ({{21, 59}}).get());
    auto& xy = rig.xy();
    // With Select lit, Ctrl and left button on empty space must neither draw nor open a menu, so
    // both counts are checked. Note 72 lies outside 21..59, which makes lane 0 empty there.
    rig.mouse.click (rig.at (72, 0), ctrlLeft());
    EXPECT_EQ (xy.blocks.size(), 1u) << "Select lit";
    EXPECT_TRUE (rig.presenters.menus.empty());

    xy.setToolMode (XYLoader::ToolMode::Draw);
    rig.mouse.click (rig.at (72, 0), ctrlLeft());
    ASSERT_EQ (xy.blocks.size(), 2u);
    EXPECT_EQ (xy.blocks[1].lowNote, 72);

    // On a block the same press opens its menu.
    rig.mouse.click (rig.middleOf (0), ctrlLeft());
    EXPECT_EQ (rig.presenters.menus.size(), 1u);
    EXPECT_EQ (xy.blocks.size(), 2u);
}

//======================================================================================================================
// Moving and resizing.

TEST (XYLoaderEditing, DraggingMovesAndResizesWithinTheKeyboard)
{
    // The values index the array of press positions further down, so both must keep the same
    // order.
    enum Where
    {
        leftEdge,
        rightEdge,
        whereBothEdgesReach,
        middle
    };
    struct Case
    {
        const char* what;
        std::pair<int, int> range;
        Where press;
        float dragBy; // px
        std::pair<int, int> result;
    };
    // A drag in pixels becomes whole keys through the white keys: 52 of them share 903 px, about
    // 17.4 px each, and an octave has seven. Fourteen are about 243 px, which takes 60..72 down by
    // 24 notes to 36..48.
    const float twoOctaves = 14 * 903.0f / 52; // fourteen white keys
    // An edge stops at the opposite edge or at the end of the keyboard, so a range never turns
    // inside out. A move keeps its span: 60..72 pushed far left becomes 21..33, not 21..21, and
    // 21..108 has no room to move at all.
    const Case cases[] = {
        {"left edge, far right", {60, 72}, leftEdge, 2000, {72, 72}},
        {"right edge, far right", {60, 72}, rightEdge, 2000, {60, 108}},
        {"right edge, far left", {60, 72}, rightEdge, -2000, {60, 60}},
        {"inside a 9 px bar the left edge wins", {61, 61}, whereBothEdgesReach, 2000, {61, 61}},
        {"middle, two octaves down", {60, 72}, middle, -twoOctaves, {36, 48}},
        {"middle of a span of 87", {21, 108}, middle, -300, {21, 108}},
        {"middle, far left", {60, 72}, middle, -2000, {21, 33}},
        {"middle, far right", {60, 72}, middle, 2000, {96, 108}},
    };
    for (const auto& c : cases)
    {
        Rig rig (presetOf ({c.range}).get());
        auto& xy = rig.xy();
        if (c.press == whereBothEdgesReach)
            xy.setSize (780, 140); // a black key 9 px wide
        // Taken after the width may have changed, since the bar's position and size follow the
        // width.
        const auto bar = xy.blockToRect (xy.blocks[0]);
        const float x[] = {bar.getX() + 3, bar.getRight() - 3, bar.getX() + 5, bar.getCentreX()};
        if (c.press == whereBothEdgesReach)
        {
            ASSERT_NEAR (bar.getWidth(), 9.0f, 0.01f);
        }
        const juce::Point<float> from (x[c.press], bar.getCentreY());
        rig.mouse.dragFromTo (from, from + juce::Point<float> (c.dragBy, 0));
        EXPECT_EQ (rig.ranges().front(), c.result) << c.what;
    }
}

TEST (XYLoaderEditing, AStepThatWouldStackFiveBlocksIsRefusedAndTheNextTriesAgain)
{
    Rig rig (presetOf ({{21, 108}, {60, 60}, {55, 65}, {48, 72}, {80, 84}}).get());
    // One octave is seven white keys, about 122 px.
    const float octave = 7 * 903.0f / 52;
    const auto from = rig.middleOf (4);
    rig.mouse.press (from);
    // Drops whatever the press itself raised, so that the empty list below speaks for the refused
    // step alone.
    rig.recorder.events.clear();
    // Two octaves down would lay it over C4, which four blocks share: refused, the last accepted range stays.
    rig.mouse.drag (from - juce::Point<float> (2 * octave, 0));
    // Two octaves down is 56..60, whose last note would be the fifth block over C4.
    EXPECT_EQ (rig.ranges()[4], std::make_pair (80, 84));
    EXPECT_TRUE (rig.recorder.events.empty());
    // The distance counts from the press, not from the last accepted range, so one octave gives 80
    // - 12 = 68. At 68..72 only two other blocks are underneath, and the same gesture goes on
    // without a new press.
    rig.mouse.drag (from - juce::Point<float> (octave, 0));
    EXPECT_EQ (rig.ranges()[4], std::make_pair (68, 72));
    EXPECT_EQ (rig.recorder.events.front(), "range 4 68..72");
    rig.mouse.releaseHere();
}

TEST (XYLoaderEditing, DraggingALaneUpOrDownReorders)
{
    struct Case
    {
        float dy;
        int to;
    };
    // The list index follows the vertical distance in lanes of 26 px. Half a lane, 13 px, is
    // enough for one place in either direction, while 12 px leaves block 1 where it is.
    for (const auto& c : {Case{13, 2}, Case{12, 1}, Case{-13, 0}, Case{-12, 1}})
    {
        Rig rig (presetOf ({{21, 40}, {50, 70}, {80, 108}}).get());
        auto& xy = rig.xy();
        // The index is what changes here, so the block is followed by its id. The checks come
        // before the release, because the reorder happens during the drag.
        const auto id = xy.blocks[1].id;
        const auto from = rig.middleOf (1);
        rig.mouse.press (from);
        rig.recorder.events.clear();
        rig.mouse.drag (from + juce::Point<float> (0, c.dy));
        EXPECT_EQ (xy.getBlockIndexForId (id), c.to) << c.dy;
        EXPECT_EQ (xy.selectedBlockIndex, c.to) << c.dy;
        EXPECT_TRUE (rig.recorder.has ("range " + juce::String (c.to) + " 50..70")) << c.dy;
        rig.mouse.releaseHere();
    }
}

//======================================================================================================================
// Deleting and undo.

TEST (XYLoaderEditing, DeletingSelectsThePreviousBlock)
{
    // Block 0 has no predecessor, so the block that moves up into index 0 is selected. Otherwise
    // it is the one before: 3 gives 2, and 1 gives 0.
    for (const auto& [deleted, selected] : std::vector<std::pair<int, int>>{{0, 0}, {3, 2}, {1, 0}})
    {
        Rig rig (presetOf ({{21, 40}, {41, 60}, {61, 80}, {81, 108}}).get());
        auto& xy = rig.xy();
        // Read before the deletion, while the old indices still hold. For block 0 the expected
        // successor is the old block 1, which will have index 0 afterwards.
        const auto next = xy.blocks[(size_t) (deleted == 0 ? 1 : deleted - 1)].id;
        bool listedWhenReported = false;
        // Replaces the Recorder's callback to look at the list during the report. The deleted
        // block must still be there, all four in place, so a listener can use the index to read
        // it.
        xy.onBlockDeleted = [&] (int index) { listedWhenReported = xy.blocks.size() == 4u && index == deleted; };
        xy.selectBlock (deleted);
        // Even indices use Delete and odd ones Backspace, so the three cases cover both keys.
        EXPECT_TRUE (rig.key (keyPress (deleted % 2 == 0 ? juce::KeyPress::deleteKey : juce::KeyPress::backspaceKey)));
        EXPECT_TRUE (listedWhenReported) << deleted;
        EXPECT_EQ (xy.selectedBlockIndex, selected) << deleted;
        EXPECT_EQ (xy.blocks[(size_t) selected].id, next) << deleted;
        EXPECT_EQ (xy.blocks.size(), 3u);
    }
}

TEST (XYLoaderEditing, DeletingTheLastBlockLeavesAnEmptyGridToDrawOn)
{
    Rig rig;
    auto& xy = rig.xy();
    rig.key (keyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (xy.blocks.empty());
    // With no block left the selection is -1, which must not be used as an index. The selection
    // event still goes out, with empty parts, so that listeners clear what they show.
    EXPECT_EQ (xy.selectedBlockIndex, -1);
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw);
    EXPECT_EQ (rig.recorder.events, (std::vector<juce::String>{"deleted 0", "zones", "state", "selection  |  | "}));

    rig.recorder.events.clear();
    // The key counts as used even though there is nothing to delete, but no event may follow.
    EXPECT_TRUE (rig.key (keyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (rig.recorder.events.empty()) << "nothing left to delete";
}

TEST (XYLoaderEditing, UndoRemovesTheDrawnBlockThenRestoresTheDeletedOne)
{
    Rig rig (presetOf ({{21, 40}, {41, 60}, {61, 80}}).get());
    auto& xy = rig.xy();
    // Copied before the block is selected, so its selected flag may differ from the restored one.
    // The comparison further down sets the flag and expects every other field to be equal.
    const auto deleted = xy.blocks[1];
    xy.selectBlock (1);
    rig.key (keyPress (juce::KeyPress::deleteKey));

    xy.setToolMode (XYLoader::ToolMode::Draw);
    rig.mouse.click (rig.at (100, 1));
    // A drawn block goes to the end of the list, here index 2 after the two that remain.
    const auto drawnId = xy.blocks.back().id;
    // The drawn block moves to the front of the list.
    rig.mouse.press (rig.middleOf (2));
    // Two lanes of 26 px move it two places, from index 2 to 0. The undo that follows can then
    // succeed only by id, since the index at which it was drawn now holds another block.
    rig.mouse.drag (rig.middleOf (2) - juce::Point<float> (0, 2 * 26));
    rig.mouse.releaseHere();
    ASSERT_EQ (xy.getBlockIndexForId (drawnId), 0);

    rig.recorder.events.clear();
    // Records come off newest first: the drawing, then the older deletion. Removing the drawn
    // block is reported as a deletion at its present index 0.
    EXPECT_TRUE (rig.key (ctrlKey ('z')));
    EXPECT_EQ (xy.getBlockIndexForId (drawnId), -1);
    EXPECT_EQ (rig.recorder.events.front(), "deleted 0");
    EXPECT_EQ (xy.blocks.size(), 2u);

    rig.recorder.events.clear();
    EXPECT_TRUE (rig.key (ctrlKey ('z')));
    ASSERT_EQ (xy.blocks.size(), 3u);
    EXPECT_EQ (xy.blocks[1],
               [&]
               {
                   auto b = deleted;
                   b.selected = true;
                   return b;
               }())
        << "back at its index, with its id";
    EXPECT_EQ (xy.selectedBlockIndex, 1);
    // A restored block is not reported as added; listeners learn of it through the state event.
    EXPECT_FALSE (rig.recorder.has ("added"));
    EXPECT_TRUE (rig.recorder.has ("state"));
    EXPECT_TRUE (xy.undoStack.empty());
}

TEST (XYLoaderEditing, UndoDuringADragIsUsedAndChangesNothing)
{
    Rig rig (presetOf ({{21, 40}, {41, 60}}).get());
    auto& xy = rig.xy();
    rig.key (keyPress (juce::KeyPress::deleteKey));
    rig.mouse.press (rig.middleOf (0));
    // The key is used, so nobody else acts on it, but the record stays on the stack and can be
    // undone once the drag has ended.
    EXPECT_TRUE (rig.key (ctrlKey ('z')));
    EXPECT_EQ (xy.blocks.size(), 1u);
    EXPECT_EQ (xy.undoStack.size(), 1u);
    rig.mouse.releaseHere();
}

// Without a free lane the block cannot come back yet: nothing changes and its record stays on top until there is room.
TEST (XYLoaderEditing, ARestoreWithoutAFreeLaneKeepsItsRecordUntilThereIsRoom)
{
    Rig rig (presetOf ({{60, 60}}).get());
    auto& xy = rig.xy();
    rig.key (keyPress (juce::KeyPress::deleteKey));
    // Each finished drawing switches back to Select, so Draw is chosen again every time. The four
    // one-note blocks sit on the same note in different lanes, which fills every lane there.
    for (int lane = 0; lane < 4; ++lane)
    {
        xy.setToolMode (XYLoader::ToolMode::Draw);
        rig.mouse.click (rig.at (60, lane));
    }
    ASSERT_EQ (xy.blocks.size(), 4u);
    // The stack holds the deletion first and four drawings above it. Without removing those,
    // Ctrl+Z would take back a drawing instead of trying the restore.
    xy.undoStack.erase (xy.undoStack.begin() + 1, xy.undoStack.end()); // keep only the deletion
    const auto deleted = xy.undoStack.front().block.id;
    rig.key (ctrlKey ('z'));
    EXPECT_EQ (xy.blocks.size(), 4u);
    ASSERT_EQ (xy.undoStack.size(), 1u);

    // With false the deletion leaves no record of its own; otherwise the next Ctrl+Z would restore
    // this block and the stack would not end empty. It frees one lane over note 60, which is all
    // the waiting restore needs.
    xy.deleteBlock (3, false);
    rig.key (ctrlKey ('z'));
    // Only the return of the block is checked, not its index.
    EXPECT_GE (xy.getBlockIndexForId (deleted), 0);
    EXPECT_TRUE (xy.undoStack.empty());
}

//======================================================================================================================
// Menus and renaming.

TEST (XYLoaderEditing, TheBlockMenuOffersWhatTheBlockAllows)
{
    Rig rig (presetOf ({{21, 59}, {60, 108}}).get());
    auto& xy = rig.xy();
    xy.blocks[1].active = false;
    // The last argument decides whether Delete is offered. Without it the separator before it goes
    // too, so ten items become eight.
    xy.showBlockContextMenu (0, {}, true);
    xy.showBlockContextMenu (1, {}, false);
    ASSERT_EQ (rig.presenters.menus.size(), 2u);
    using Item = std::tuple<int, juce::String, bool>;
    EXPECT_EQ (rig.presenters.menus[0].items, (std::vector<Item>{{101, "Intervals", true},
                                                                 {102, "Void", false},
                                                                 {0, "", false},
                                                                 {1, "Copy Pattern", false},
                                                                 {2, "Paste Pattern", false},
                                                                 {3, "Reset Pattern", false},
                                                                 {6, "Rename Pattern", false},
                                                                 {4, "Deactivate Pattern", false},
                                                                 {0, "", false},
                                                                 {5, "Delete Pattern", false}}));
    const auto& second = rig.presenters.menus[1].items;
    EXPECT_EQ (second.size(), 8u) << "no delete";
    EXPECT_EQ (std::get<1> (second.back()), "Activate Pattern");

    struct Answer
    {
        int item;
        std::vector<juce::String> events;
    };
    // The answers build on each other. Choosing 101 does nothing because the type is already 0,
    // 102 then sets type 1, and 4 switches the block off; 0 closes the menu without a choice. The
    // preset gave the block no name, so the selection event shows "New Pattern" and the index plus
    // one.
    const Answer answers[] = {{1, {"copy 0"}},
                              {2, {"paste 0"}},
                              {3, {"reset 0"}},
                              {101, {}}, // unchanged
                              {102, {"type 0 1", "state", "selection New Pattern 1 | A0 - B3 | "}},
                              {4, {"active 0 off", "state", "zones", "selection New Pattern 1 | A0 - B3 | "}},
                              {0, {}}};
    for (const auto& a : answers)
    {
        rig.recorder.events.clear();
        xy.showBlockContextMenu (0, {}, true);
        rig.presenters.menus.back().answer (a.item);
        EXPECT_EQ (rig.recorder.events, a.events) << a.item;
    }
    // Takes back the type that answer 102 set. Writing the field directly raises no event.
    xy.blocks[0].type = 0;

    xy.showPatternTypeMenu (1, {});
    using TypeItem = std::tuple<int, juce::String, bool>;
    // The type menu numbers the same choices from 1 where the block menu uses 101 and 102, so its
    // answer 2 means type 1.
    EXPECT_EQ (rig.presenters.menus.back().items, (std::vector<TypeItem>{{1, "Intervals", true}, {2, "Void", false}}));
    rig.presenters.menus.back().answer (2);
    EXPECT_EQ (xy.blocks[1].type, 1);

    // The type button on a wide bar opens the type menu.
    const auto button = xy.getPatternTypeButtonBounds (xy.blocks[0]);
    rig.mouse.click (button.getCentre().toFloat());
    EXPECT_EQ (std::get<1> (rig.presenters.menus.back().items.front()), "Intervals");
    EXPECT_EQ (rig.presenters.menus.back().items.size(), 2u);
}

TEST (XYLoaderEditing, AMenuAnswerFindsItsBlockByIdOrDoesNothing)
{
    // Held by pointer so that the loader can be destroyed while answers to its menus are still
    // waiting.
    auto rig = std::make_unique<Rig> (presetOf ({{21, 59}, {60, 108}}).get());
    auto& xy = rig->xy();
    xy.showBlockContextMenu (1, {}, true);
    xy.showBlockContextMenu (0, {}, true);
    xy.showPatternTypeMenu (1, {});
    xy.selectBlock (0);
    // From here the three stored menus disagree with the list: the first was opened on index 1 and
    // its block is now at 0, while the second belongs to the block just deleted.
    rig->key (keyPress (juce::KeyPress::deleteKey)); // block 1 moves to index 0
    rig->recorder.events.clear();

    rig->presenters.menus[0].answer (5); // delete the block that was 1, now 0
    EXPECT_EQ (rig->recorder.events.front(), "deleted 0");
    EXPECT_TRUE (xy.blocks.empty());
    rig->recorder.events.clear();
    // Both blocks are gone by now, the second one through the answer above, so neither switching
    // on or off nor retyping may find a target.
    rig->presenters.menus[1].answer (4);
    rig->presenters.menus[2].answer (2);
    EXPECT_TRUE (rig->recorder.events.empty()) << "their blocks are gone";

    xy.rebuildFromPreset (*presetOf ({{21, 108}}));
    xy.showBlockContextMenu (0, {}, true);
    xy.showRenameDialog (0);
    // Copied out of the Rig, because the stored callbacks would otherwise be destroyed together
    // with it.
    auto menu = rig->presenters.menus.back();
    auto rename = rig->presenters.renames.back();
    rig.reset();
    // Nothing is compared afterwards; the test is that both answers return without reaching for
    // the loader they came from.
    menu.answer (5);
    rename.second (1, "Late");
}

TEST (XYLoaderEditing, RenamingTrimsAndIgnoresBlanks)
{
    Rig rig (presetOf ({{21, 40}, {41, 60}, {61, 80}}).get());
    auto& xy = rig.xy();
    xy.selectBlock (2);
    EXPECT_EQ (xy.getSelectedPatternName(), "New Pattern 3");
    xy.showBlockContextMenu (2, {}, true);
    rig.presenters.menus.back().answer (6);
    ASSERT_EQ (rig.presenters.renames.size(), 1u);
    const auto& request = rig.presenters.renames.back().first;
    EXPECT_EQ (request.title, "Rename Pattern");
    EXPECT_EQ (request.message, "Name this XYL Pattern without saving an .vlm file:");
    EXPECT_EQ (request.fieldLabel, "Pattern name:");
    // An unnamed block is offered as "Pattern 3", without the "New" shown elsewhere. The stored
    // name stays empty until a rename is accepted.
    EXPECT_EQ (request.text, "Pattern 3");

    // The first pair confirms a name of blanks, the second cancels a usable one. Both must leave
    // the block unnamed and raise nothing; a result of 1 is the one that confirms.
    for (const auto& [result, text] : std::vector<std::pair<int, juce::String>>{{1, "   "}, {0, "Lead"}})
    {
        rig.recorder.events.clear();
        rig.presenters.renames.back().second (result, text);
        EXPECT_TRUE (xy.blocks[2].name.isEmpty()) << text;
        EXPECT_TRUE (rig.recorder.events.empty()) << text;
    }
    rig.presenters.renames.back().second (1, "  Lead ");
    EXPECT_EQ (xy.blocks[2].name, "Lead");
    // Renaming reports the selection before the state, the reverse of the order after drawing. The
    // range 61..80 reads C#4 - G#5.
    EXPECT_EQ (rig.recorder.events, (std::vector<juce::String>{"selection Lead | C#4 - G#5 | ", "state"}));
}

//======================================================================================================================
// Faults mended: a preset load ends what the old list had in hand.

TEST (XYLoaderEditing, APresetLoadEndsTheGestureAndDropsTheUndoRecords)
{
    Rig rig;
    auto& xy = rig.xy();
    xy.setToolMode (XYLoader::ToolMode::Draw);
    rig.mouse.click (rig.at (60, 1));
    const auto drawnId = xy.blocks[1].id;

    // The state captured with the drawn block comes back as a preset: its undo record must not delete it.
    auto captured = presetOf ({{21, 108}, {60, 60}});
    captured->blocks[0].blockId = xy.blocks[0].id;
    captured->blocks[1].blockId = drawnId;
    xy.rebuildFromPreset (*captured);
    rig.key (ctrlKey ('z'));
    EXPECT_EQ (xy.getBlockIndexForId (drawnId), 1);

    // A deletion does not come back into another preset.
    rig.key (keyPress (juce::KeyPress::deleteKey));
    xy.rebuildFromPreset (*presetOf ({{30, 40}}));
    rig.key (ctrlKey ('z'));
    EXPECT_EQ (xy.blocks.size(), 1u);

    // A drag in progress ends, so the next drag event moves nothing of the new preset.
    xy.rebuildFromPreset (*presetOf ({{60, 72}}));
    rig.mouse.press (rig.middleOf (0));
    // The load comes between press and drag, with the button still down. Both drag fields must be
    // back at rest, since the index they would name belongs to the old list.
    xy.rebuildFromPreset (*presetOf ({{21, 30}}));
    EXPECT_EQ (xy.dragMode, 0);
    EXPECT_EQ (xy.dragBlockIndex, -1);
    // A drag of 300 px would move the bar if the gesture were still alive, so the unchanged range
    // shows that it is over.
    rig.mouse.drag (rig.middleOf (0) + juce::Point<float> (300, 0));
    EXPECT_EQ (rig.ranges().front(), std::make_pair (21, 30));
    rig.mouse.releaseHere();
}

// Ctrl alone is no key event here, so the first key change Ctrl meets is often a note key going up. The window's
// computer keyboard must still see it.
TEST (XYLoaderEditing, AKeyReleasedWithCtrlHeldStillReachesTheWindowsKeyboard)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    editor.setStandaloneKeyboardEnabled (true);
    auto& xy = editor.xyLoader;
    juce::ModifierKeys held;
    xy.currentModifiers = [&held] { return held; };
    ASSERT_TRUE (giveKeyboardFocus (xy));

    // Sent through the window's peer and not straight to the loader, so the key travels the real
    // route from the focused component up through its parents.
    sendKeyThroughPeer (editor, characterKey ('z'));
    ASSERT_EQ (editor.standaloneKeyboard.getHeldKeys().count (L'z'), 1u) << "z plays its note";
    held = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // z goes up (the display reports no key down).
    editor.getPeer()->handleKeyUpOrDown (false);
    EXPECT_EQ (xy.toolMode, XYLoader::ToolMode::Draw);
    // No auto-repeat follows the key-up, so the note stops once the grace has run out.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.standaloneKeyboard.getHeldKeys().empty(); }))
        << "the note is released";
}

//======================================================================================================================
// Screens.

TEST (XYLoaderEditingScreenshots, DrawingResizingAndSwitchingOff)
{
    const juce::Colour lit = LitColours::toolbarBlue;
    // The window lives only as long as the call, so each picture is taken from a loader put on
    // screen anew, after its pending messages have run.
    const auto shoot = [] (XYLoader& xy, const char* name)
    {
        OnScreen screen (xy, 903, 140);
        pumpMessages (10);
        const auto image = renderComponent (xy);
        saveScreenshot (image, juce::String ("xyloader/") + name);
        return image;
    };
    const auto fillAt = [] (const juce::Image& image, XYLoader& xy, int index)
    {
        const auto bar = xy.blockToRect (xy.blocks[(size_t) index]);
        return pixelAt (image, (int) bar.getCentreX(), (int) bar.getY() + 4);
    };
    // Bars are drawn translucent over the background 161717, so the expected pixel is the mix of
    // both and not the bar's own colour.
    const auto over = [] (juce::uint32 colour, float alpha)
    { return juce::Colour (0xff161717).overlaidWith (juce::Colour (colour).withAlpha (alpha)); };
    // Looks near the button's corner, and allows a difference of 6.
    const auto buttonLit = [&] (const juce::Image& image, juce::Rectangle<int> button)
    { return coloursClose (pixelAt (image, button.getX() + 2, button.getY() + 1), lit, 6); };

    Rig rig (presetOf ({{21, 47}}).get());
    auto& xy = rig.xy();
    xy.setToolMode (XYLoader::ToolMode::Draw);
    rig.mouse.press (rig.at (60, 0));
    rig.mouse.drag (rig.at (72, 0));
    // Taken before the release, while Draw must still be lit and the growing bar must already be
    // painted as selected.
    auto image = shoot (xy, "drawing.png");
    EXPECT_TRUE (buttonLit (image, xy.getDrawButtonBounds()));
    EXPECT_TRUE (coloursClose (fillAt (image, xy, 1), over (0xff3d7a88, 0.75f))) << "the new bar, selected";

    rig.mouse.release (rig.at (72, 0));
    image = shoot (xy, "after-draw.png");
    EXPECT_TRUE (buttonLit (image, xy.getSelectButtonBounds()));
    EXPECT_FALSE (buttonLit (image, xy.getDrawButtonBounds()));

    const auto bar = xy.blockToRect (xy.blocks[1]);
    // Starts 2 px inside the right edge, so it resizes instead of moving, and ends on the centre
    // of key 96 so that rounding cannot choose a neighbour.
    rig.mouse.dragFromTo ({bar.getRight() - 2, bar.getCentreY()},
                          {xy.keyBoundsForNote (96).getCentreX(), bar.getCentreY()});
    EXPECT_EQ (rig.ranges()[1], std::make_pair (60, 96));
    image = shoot (xy, "resized.png");
    EXPECT_TRUE (buttonLit (image, xy.getSelectButtonBounds()));
    EXPECT_TRUE (coloursClose (fillAt (image, xy, 1), over (0xff3d7a88, 0.75f)));

    // Block 1 is still selected after the resize, so block 0 shows the inactive look without the
    // selected one.
    xy.setBlockActive (0, false);
    image = shoot (xy, "inactive.png");
    EXPECT_TRUE (buttonLit (image, xy.getSelectButtonBounds()));
    EXPECT_TRUE (coloursClose (fillAt (image, xy, 0), over (0xff2d2823, 0.48f))) << "Off, not selected";

    // Index 0 is valid as long as something is left, and each deletion shortens the list by one,
    // so the loop ends with an empty grid and Draw lit.
    while (!xy.blocks.empty())
        xy.deleteBlock (0, true);
    image = shoot (xy, "empty-draw.png");
    EXPECT_TRUE (buttonLit (image, xy.getDrawButtonBounds()));
    EXPECT_TRUE (coloursClose (pixelAt (image, 450, 60), juce::Colour (0xff161717))) << "an empty grid";
}

TEST (XYLoaderEditingScreenshots, TheRenameDialog)
{
    // No presenter is attached, so the loader opens its own dialog, which is then found as the
    // current modal component.
    XYLoader xy;
    OnScreen screen (xy, 903, 140);
    xy.showRenameDialog (0);
    pumpMessages (40);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Init");
    // The dialog can reach beyond the loader, so the picture covers both. Its top left corner is
    // that of the union, and loader coordinates need the origin computed below added to them.
    const auto area = xy.getScreenBounds().getUnion (dialog->getScreenBounds());
    const auto image = renderScreenArea (area);
    saveScreenshot (image, "xyloader/rename-dialog.png");
    const auto origin = xy.getScreenPosition() - area.getPosition();
    const auto select = xy.getSelectButtonBounds() + origin;
    EXPECT_TRUE (coloursClose (pixelAt (image, select.getX() + 2, select.getY() + 1), LitColours::toolbarBlue, 6))
        << "Select is lit";
    // The height adds the 14 px header, 2 px down to the bar and 4 px into it.
    EXPECT_TRUE (coloursClose (pixelAt (image, origin.x + 100, origin.y + 14 + 2 + 4),
                               juce::Colour (0xff161717).overlaidWith (juce::Colour (0xff3d7a88).withAlpha (0.75f))))
        << "the Init bar beside the dialog";
    // More than four colours show that the dialog was really painted and is not a flat area.
    EXPECT_GT (countDistinctColours (image.getClippedImage (dialog->getScreenBounds() - area.getPosition())), 4);

    dialog->getTextEditor ("name")->setText ("  Keys ");
    // JUCE delivers the result of a modal component through the message loop, so the name changes
    // only once messages have been pumped.
    dialog->exitModalState (1);
    pumpMessages (20);
    EXPECT_EQ (xy.blocks[0].name, "Keys");
}

//======================================================================================================================
// The real window over the real processor: whatever the hand does, both keep the same arrangement.

TEST (XYLoaderEditing, TheProcessorFollowsEveryEditOfTheWindow)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& processor = rig.processor();
    auto& xy = editor.xyLoader;
    SyntheticMouse mouse (xy);
    Presenters presenters;
    presenters.attach (xy);

    const auto at = [&xy] (int note, int lane, float dy)
    { return juce::Point<float> (xy.keyBoundsForNote (note).getCentreX(), (float) (kLaneTop + 26 * lane) + dy); };
    const auto expectAgreement = [&] (int step, const char* edit)
    {
        // Sizes come first because the loop indexes both lists. A failed ASSERT leaves only this
        // lambda, so the caller has to check for failures itself.
        ASSERT_EQ (processor.blocks.size(), xy.blocks.size()) << step << " " << edit;
        for (std::size_t i = 0; i < xy.blocks.size(); ++i)
        {
            const auto& state = processor.blocks[i]->state;
            const auto& block = xy.blocks[i];
            EXPECT_EQ (state.blockId, block.id) << step << " " << edit << " block " << i;
            EXPECT_EQ (std::make_pair (state.noteMin, state.noteMax), std::make_pair (block.lowNote, block.highNote))
                << step << " " << edit << " block " << i;
            EXPECT_EQ (state.laneIndex, block.lane) << step << " " << edit << " block " << i;
            EXPECT_EQ (state.active, block.active) << step << " " << edit << " block " << i;
            EXPECT_EQ (state.patternType, block.type) << step << " " << edit << " block " << i;
        }
        // Compares, for each of the 88 keys, which blocks lie over it and in what lane order, as
        // each side works it out.
        for (int note = 21; note <= 108; ++note)
            EXPECT_EQ (xy.getBlockIndicesForNoteByLane (note), processor.coordinator->blockIndicesForNoteByLane (note))
                << step << " " << edit << " note " << note;

        // The zones' keys are the keys the playback side looks behaviours up by; outside them a key names one block.
        std::set<int> inZone;
        for (const auto& zone : xy.multiPatternRegions)
            for (int note = zone.startNote; note <= zone.endNote; ++note)
            {
                inZone.insert (note);
                EXPECT_EQ (zone.combinationKey.toStdString(), processor.coordinator->combinationKeyForNote (note))
                    << step << " " << edit << " note " << note;
            }
        for (int note = 21; note <= 108; ++note)
            if (inZone.count (note) == 0)
            {
                // A comma separates the blocks of a combination, so a key without one names no
                // more than a single block.
                EXPECT_EQ (processor.coordinator->combinationKeyForNote (note).find (','), std::string::npos)
                    << step << " " << edit << " note " << note;
            }
    };

    // The fixed seed gives the same numbers with every standard library. The plain remainder below
    // keeps that, where std::uniform_int_distribution may differ between libraries.
    std::mt19937 random (4647);
    const auto pick = [&random] (int count) { return (int) (random() % (unsigned) count); };
    const auto anyNote = [&] { return 21 + pick (88); };
    const char* const edits[] = {"draw", "move", "resize", "reorder", "delete", "undo", "switch", "retype"};
    int changes = 0;
    int stepsWithZones = 0;
    for (int step = 0; step < 40; ++step)
    {
        const auto before = xy.blocks;
        // An empty list allows only drawing and has no index to choose; pick (0) would divide by
        // zero.
        const int edit = xy.blocks.empty() ? 0 : pick (8);
        const int index = xy.blocks.empty() ? -1 : pick ((int) xy.blocks.size());
        const auto bar = index >= 0 ? xy.blockToRect (xy.blocks[(size_t) index]) : juce::Rectangle<float>();
        switch (edit)
        {
        case 0: // on the gap under a bar: always empty lane space
            xy.setToolMode (XYLoader::ToolMode::Draw);
            mouse.press (at (anyNote(), pick (4), 25.0f));
            // Only the note matters once the press has started a drawing. A press over four blocks
            // is refused, and the step then changes nothing.
            mouse.drag (at (anyNote(), 0, 13.0f));
            mouse.releaseHere();
            break;
        case 1:
            mouse.dragFromTo ({bar.getX() + bar.getWidth() * 0.4f, bar.getCentreY()},
                              {(float) (pick (903)), bar.getCentreY()});
            break;
        case 2:
            // One pixel inside the left or right edge, chosen at random, grabs that edge.
            mouse.dragFromTo ({pick (2) == 0 ? bar.getX() + 1 : bar.getRight() - 1, bar.getCentreY()},
                              {(float) (pick (903)), bar.getCentreY()});
            break;
        case 3:
            // One lane up or down asks for one place in the list; at the first or last place the
            // block may have nowhere to go.
            mouse.dragFromTo (
                {bar.getX() + bar.getWidth() * 0.4f, bar.getCentreY()},
                {bar.getX() + bar.getWidth() * 0.4f, bar.getCentreY() + (pick (2) == 0 ? -26.0f : 26.0f)});
            break;
        case 4:
            if (xy.blocks.size() > 1) // the last block stays in the processor, as MIDI through
            {
                inAMessage ([&] { xy.selectBlock (index); });
                inAMessage ([&] { xy.keyPressed (keyPress (juce::KeyPress::deleteKey)); });
            }
            break;
        case 5:
            // Undoing a drawing removes a block, so it needs a second one just as Delete does. A
            // record of kind 0 brings a block back and needs no such guard.
            if (!xy.undoStack.empty() && (xy.undoStack.back().kind == 0 || xy.blocks.size() > 1))
                inAMessage ([&] { xy.keyPressed (ctrlKey ('z')); });
            break;
        case 6:
        case 7:
            mouse.click (bar.getCentre(), rightButton());
            // Id 4 switches the block on or off. Retyping picks 101 or 102 at random, and may
            // choose the type the block already has.
            inAMessage ([&] { presenters.menus.back().answer (edit == 6 ? 4 : (pick (2) == 0 ? 101 : 102)); });
            break;
        }
        expectAgreement (step, edits[edit]);
        // Stops at the first step that disagrees, so one divergence is not reported again by all
        // the steps after it.
        if (::testing::Test::HasFailure())
            return;
        changes += xy.blocks != before ? 1 : 0;
        stepsWithZones += xy.multiPatternRegions.empty() ? 0 : 1;
    }
    // Refused or pointless edits would agree trivially. These two limits, out of 40 steps, make
    // sure that the arrangement really changed and that overlapping blocks occurred.
    EXPECT_GT (changes, 15) << "most edits change the arrangement";
    EXPECT_GT (stepsWithZones, 10) << "the keys were compared over zones";
}
