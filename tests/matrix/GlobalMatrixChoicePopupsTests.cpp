/*
 * Opens the choice pop-ups of matrix rows, finds the grid among the desktop's windows by name,
 * drives it with clicks and drags, and checks what lands in the row. One rig puts a bare loader on
 * screen, fills its rows directly and counts its change reports; the other works through the whole
 * editor over a processor. Both hand back a grid whose component is null when nothing opened, so
 * it has to be checked before use. Menus and triggered buttons act through the message loop, so
 * messages must be pumped between an action and the check of its result. Both rigs close open
 * pop-ups when they are destroyed.
 */
#include "matrix/ClockReadChoiceToggle.h"
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/gui/ChoiceGridDriver.h"
#include "support/gui/DesktopSearch.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Global Matrix "Choose" pop-ups, opened on a loader on screen, found among the open windows and driven as a
// person would: which grid a row calls for, what it offers and checks, and what its clicks and drags write.

namespace
{
// Destination ids as the rows store them.
constexpr int velocity = 4, duration = 9, patternBank = 3, octShift = 15, alternateKnob = 19;
// Source ids, apart from anyNote, which is the detail id stored beside a note source. A note
// source's id is 10000 plus the index of the block whose notes trigger the row.
constexpr int noteSource = 10000, anyNote = 1, midiCc = 2;
constexpr std::uint64_t targetBlock = 77;
// Waiting for a pop-up and waiting for it to close both go by these names, so a grid with a name
// not listed here would count as not open.
const juce::StringArray gridNames{"GlobalMatrixChoiceGrid", "GlobalMatrixAlternateStepGrid",
                                  "GlobalMatrixOctShiftGrid"};

// The grid of an open pop-up, or null.
juce::Component* openGrid (const juce::String& name)
{
    return findNamedOnDesktop (name);
}

juce::Component* anyOpenGrid()
{
    for (const auto& name : gridNames)
        if (auto* grid = openGrid (name))
            return grid;
    return nullptr;
}

void closePopups()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu goes away through the message loop. Without this wait, a test that opens its next
    // pop-up at once could find the old grid again.
    pumpMessagesUntil ([] { return anyOpenGrid() == nullptr; }, 2000);
}

// The Global Matrix grids add the persistence label and the scrolling viewport.
struct Grid : ChoiceGridDriver
{
    // Null for the grid that has no such label, and present but hidden where the row's source is a
    // MIDI CC, so callers check both.
    juce::Component* persistence() const { return findNamed (*component, "GlobalMatrixPersistenceDrag"); }
    juce::Viewport* viewport() const
    {
        std::vector<juce::Viewport*> found;
        collectBelow (*component, found);
        return found.empty() ? nullptr : found.front();
    }
};

// The grid as the pop-up shows it: over the menu's own background.
juce::Image renderGrid (juce::Component& grid)
{
    juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
    juce::Graphics g (image);
    // The grid is painted here without the menu window around it, so the menu's background has to
    // be laid down first.
    g.fillAll (grid.findColour (juce::PopupMenu::backgroundColourId));
    grid.paintEntireComponent (g, false);
    return image;
}

struct LoaderRig
{
    LoaderRig()
    {
        loader = std::make_unique<XYLoader>();
        // The targets are looked up at the time of the call, so a test may change them after the
        // rig is built, as long as it does so before opening the grid. An id other than the target
        // block's gets an empty list.
        loader->getAlternateStepTargets = [this] (std::uint64_t id)
        { return id == targetBlock ? targets : std::vector<XYLoader::AlternateStepTargetInfo>{}; };
        loader->onGlobalMatrixChanged = [this] { ++reports; };
        screen = std::make_unique<OnScreen> (*loader, 900, 600);
        loader->toggleGlobalMatrixView(); // the lanes are built and shown
    }
    ~LoaderRig()
    {
        // Pop-ups go first, while the loader they report to normally still exists, and then the
        // window that shows the loader. Where a test has already reset these pointers, the second
        // reset does nothing.
        closePopups();
        screen.reset();
    }

    // Writes straight into the loader's stored row. The lanes learn of it only when open() syncs
    // them, so set up the row before opening.
    ModMatrixRow& row (int index, int source, int destination, std::vector<int> choices = {})
    {
        auto& r = loader->globalMatrixRows[(size_t) index];
        r.sourceId = source;
        r.sourceDetailId = source == midiCc ? 7 : anyNote;
        r.destinationId = destination;
        r.targetTypeId = 1;
        r.targetBlockId = targetBlock;
        r.eventSelectionMethodId = 1; // a row already set up, which a lane refill leaves as it is
        // Only the first eventChoiceCount entries of the fixed array count; what lies behind them
        // is ignored. The choices given have to fit into that array, since the copy below does not
        // check.
        r.eventChoiceCount = (int) choices.size();
        std::copy (choices.begin(), choices.end(), r.eventChoices.begin());
        return r;
    }

    // Opens what "Choose" opens on lane `lane` of the page shown, after the lanes took the rows set up.
    Grid open (int lane)
    {
        // Has to come before the lane is asked for its choices, or the lane would still go by the
        // rows it held earlier.
        loader->syncModMatrixControls();
        giveKeyboardFocus (*loader);
        loader->getGlobalMatrixLanes().showChoices (lane);
        return waitForGrid();
    }

    // Opens the pop-up straight from the row as stored, for rows the lanes would not keep (a preset's Pattern Bank).
    Grid openStored (int row)
    {
        giveKeyboardFocus (*loader);
        // Takes a row index, not a lane, and skips the sync. Lane 0's button is passed along
        // whichever row is asked for.
        loader->getGlobalMatrixLanes().showRowChoices (row, *loader->getGlobalMatrixLanes().lanes[0].chooseButton);
        return waitForGrid();
    }

    Grid waitForGrid()
    {
        // Where a case expects no grid, this wait runs out and the result holds a null component.
        // The short pump after it lets a grid that was found settle before it is measured or
        // clicked.
        pumpMessagesUntil ([] { return anyOpenGrid() != nullptr; }, 1000);
        pumpMessages (20);
        return {anyOpenGrid()};
    }

    std::vector<int> choices (int index) const
    {
        const auto& r = loader->globalMatrixRows[(size_t) index];
        return {r.eventChoices.begin(), r.eventChoices.begin() + r.eventChoiceCount};
    }
    // Runs parallel to choices(): entry i holds the odds of choice i, so both lists have the same
    // length and order.
    std::vector<int> probabilities (int index) const
    {
        const auto& r = loader->globalMatrixRows[(size_t) index];
        return {r.eventChoiceProbabilities.begin(), r.eventChoiceProbabilities.begin() + r.eventChoiceCount};
    }

    std::unique_ptr<XYLoader> loader;
    // Declared after the loader, so it is destroyed before it in any case.
    std::unique_ptr<OnScreen> screen;
    // Three entries, so the alternate-step grid shows three toggles.
    std::vector<XYLoader::AlternateStepTargetInfo> targets{{2, 2}, {5, 3}, {9, 2}};
    int reports = 0;
};

// The real window over the real processor, its Matrix view opened from the toolbar; "Choose" is clicked on screen.
struct ChoicesWindow
{
    explicit ChoicesWindow (EditorRig& rig)
        : editor (rig.open()), screen (editor, editor.getWidth(), editor.getHeight())
    {
        // The button is an area inside the view rather than a component, so the click goes to the
        // centre of its bounds.
        SyntheticMouse (xy).click (xy.getMultiPatternButtonBounds().getCentre().toFloat());
    }
    ~ChoicesWindow() { closePopups(); }

    Grid choose (int lane)
    {
        auto& button = *xy.getGlobalMatrixLanes().lanes[(size_t) lane].chooseButton;
        // Goes through the window at the button's place on screen, so the click also depends on
        // the button being visible and uncovered, which a direct call to the lanes would not show.
        clickOnScreen (screen.window(), button.getScreenBounds().getCentre());
        pumpMessagesUntil ([] { return anyOpenGrid() != nullptr; }, 1000);
        pumpMessages (20);
        return {anyOpenGrid()};
    }

    VelmoAudioProcessorEditor& editor;
    OnScreen screen;
    // Initialised last, from the editor above it, and therefore ready when the constructor's body
    // clicks.
    XYLoader& xy = editor.xyLoader;
};

// A press, move or release of the left button at a point on the screen, through the window's peer as a real mouse
// arrives (so the input source knows the button is down).
void mouseOnScreen (juce::Component& inWindow, juce::Point<int> screenPosition, bool buttonDown)
{
    auto* peer = inWindow.getPeer();
    // ASSERT_NE leaves this helper only, not the test that called it, and needs the helper to
    // return void.
    ASSERT_NE (peer, nullptr);
    // The peer receives positions and button states, not named events: button down after up is a
    // press, down after down a drag, and empty modifiers after down a release. A caller therefore
    // has to send the press before any drag and finish with the release.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            peer->globalToLocal (screenPosition.toFloat()),
                            buttonDown ? leftButton() : juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

// A note-triggered row of the Global Matrix, with its choices still to be made.
ModMatrixRow noteRow (int sourceBlock, int destination, std::uint64_t target)
{
    ModMatrixRow row;
    // Block 0 gives source id 10000, block 1 gives 10001, and so on.
    row.sourceId = noteSource + sourceBlock;
    row.sourceDetailId = anyNote;
    row.destinationId = destination;
    row.targetTypeId = 1;
    row.targetBlockId = target;
    row.eventSelectionMethodId = 1;
    return row;
}
} // namespace

TEST (GlobalMatrixChoicePopups, TheRowDecidesWhichGridOpens)
{
    struct Case
    {
        const char* name;
        int source, destination;
        bool withTargets;
        juce::String grid; // empty: nothing opens
        int toggles;
    };
    // For octShift the source decides the grid: a CC opens the one with its own name, notes the
    // general one, both with 49 toggles for -24..24. For alternateKnob the targets decide: with
    // none, nothing opens at all. The remaining rows have a destination without values to offer,
    // or a CC source on a destination that offers choices to notes only.
    const Case cases[] = {
        {"oct shift, cc", midiCc, octShift, true, "GlobalMatrixOctShiftGrid", 49},
        {"oct shift, notes", noteSource, octShift, true, "GlobalMatrixChoiceGrid", 49},
        {"alternate, no alternates", midiCc, alternateKnob, false, "", 0},
        {"alternate, cc", midiCc, alternateKnob, true, "GlobalMatrixAlternateStepGrid", 3},
        {"alternate, notes", noteSource, alternateKnob, true, "GlobalMatrixAlternateStepGrid", 3},
        {"notes on -", noteSource, 1, true, "", 0},
        {"notes on a MIDI In", noteSource, 30001, true, "", 0},
        {"notes on a pool toggle", noteSource, 50002, true, "", 0},
        {"notes on a madrigal toggle", noteSource, 51000, true, "", 0},
        {"cc on velocity", midiCc, velocity, true, "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoaderRig rig;
        // Has to happen before the grid is opened, as that is when the loader asks for them.
        if (!c.withTargets)
            rig.targets.clear();
        rig.row (3, c.source, c.destination);
        const auto grid = rig.open (3);
        if (c.grid.isEmpty())
        {
            EXPECT_EQ (grid.component, nullptr);
            continue;
        }
        ASSERT_NE (grid.component, nullptr);
        EXPECT_EQ (grid.component->getName(), c.grid);
        EXPECT_EQ ((int) grid.toggles().size(), c.toggles);
        const bool notes = c.source == noteSource;
        // The label exists in two of the grids and is hidden unless notes trigger the row; the
        // octave-shift grid has none, so a missing label is accepted only there.
        if (auto* drag = grid.persistence())
            EXPECT_EQ (drag->isVisible(), notes);
        else
            EXPECT_EQ (c.grid, "GlobalMatrixOctShiftGrid");
        // Odds belong to note sources, so the percent mode must be off for a CC even in a grid
        // that offers it to notes.
        for (auto* t : grid.toggles())
            EXPECT_EQ (t->showsPercent, notes && c.grid != "GlobalMatrixOctShiftGrid");
    }
}

TEST (GlobalMatrixChoicePopups, OctShiftGridKeepsZeroAndWritesTheFullRange)
{
    LoaderRig rig;
    auto& row = rig.row (5, midiCc, octShift, {7, 30, -5, 7});
    // Narrower than the grid's own range, so that the overwrite checked at the end can be seen.
    row.rangeMin = -12;
    row.rangeMax = 12;
    const auto grid = rig.open (5);
    ASSERT_NE (grid.component, nullptr);
    // Of the stored 7, 30, -5, 7 the grid drops 30 as outside -24..24 and shows the double 7 once;
    // 0 is added although it was not stored.
    EXPECT_EQ (grid.checked(), (std::vector<int>{-5, 0, 7}));
    EXPECT_TRUE (grid.toggle (0).lockedOn);
    EXPECT_EQ (grid.toggle (-24).label, "-24");
    EXPECT_EQ (grid.toggle (24).label, "+24");
    EXPECT_EQ (grid.idealSize(), juce::Point<int> (380, 206));

    grid.clickLabel (0);
    // The click meets the lock, and without percent mode a locked toggle has nothing to report.
    EXPECT_EQ (rig.reports, 0);
    grid.button ("None").triggerClick();
    // triggerClick only posts the click, so the button acts during this pump.
    pumpMessages (20);
    // "None" clears all but the locked zero, so the row never ends up without a choice here.
    EXPECT_EQ (rig.choices (5), (std::vector<int>{0}));
    EXPECT_EQ (row.rangeMin, -24);
    EXPECT_EQ (row.rangeMax, 24);
    EXPECT_EQ (rig.reports, 1);
}

TEST (GlobalMatrixChoicePopups, ValueGridsOfferTheDestinationsValues)
{
    struct Case
    {
        int destination;
        int toggles;
        juce::Point<int> size;
        std::vector<juce::String> firstLabels;
    };
    const Case cases[] = {
        {velocity, 128, {514, 330}, {"0", "1"}},
        {duration, 8, {514, 70}, {"-", "1/8", "1/4"}},
        {patternBank, 4, {266, 70}, {"A", "B", "C", "D"}},
        {octShift, 49, {514, 192}, {"-24", "-23"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.destination);
        LoaderRig rig;
        rig.row (0, noteSource, c.destination);
        const auto grid = c.destination == patternBank ? rig.openStored (0) : rig.open (0);
        ASSERT_NE (grid.component, nullptr);
        // The toggles come in the order of their values, so the labels can be compared by index.
        const auto toggles = grid.toggles();
        ASSERT_EQ ((int) toggles.size(), c.toggles);
        EXPECT_EQ (grid.idealSize(), c.size);
        for (size_t i = 0; i < c.firstLabels.size(); ++i)
            EXPECT_EQ (toggles[i]->label, c.firstLabels[i]);
        auto* viewport = grid.viewport();
        ASSERT_NE (viewport, nullptr);
        EXPECT_FALSE (viewport->getHorizontalScrollBar().isVisible());
        // Only the 128 velocity values are too many for the viewport's height; the 49 octave-shift
        // values still fit.
        EXPECT_EQ (viewport->getVerticalScrollBar().isVisible(), c.destination == velocity);
        if (c.destination == octShift)
        {
            // The values start at -24, so index 24 is 0.
            EXPECT_EQ (toggles[24]->label, "0");
        }
        // Every column lies inside the part of the viewport one can see.
        for (auto* t : toggles)
            EXPECT_LE (t->getRight(), viewport->getMaximumVisibleWidth()) << t->label;
        closePopups();
    }
}

TEST (GlobalMatrixChoicePopups, EightStepColumnsStayInsideTheViewport)
{
    LoaderRig rig;
    rig.targets.clear();
    for (int step = 1; step <= 8; ++step)
        rig.targets.push_back ({step, 2});
    // Stored odds other than 100, set so that the check of the reported odds below has something
    // to replace.
    rig.row (1, midiCc, alternateKnob, {3}).eventChoiceProbabilities[0] = 40;
    const auto grid = rig.open (1);
    ASSERT_NE (grid.component, nullptr);
    EXPECT_EQ (grid.idealSize(), juce::Point<int> (520, 70));
    auto* viewport = grid.viewport();
    ASSERT_NE (viewport, nullptr);
    // The view area is in the coordinates of the scrolled content, as the toggles' bounds are, so
    // the two can be compared directly.
    const auto visible = viewport->getViewArea();
    for (auto* t : grid.toggles())
        EXPECT_TRUE (visible.contains (t->getBounds())) << t->label;

    saveScreenshot (renderGrid (*grid.component), "global-matrix/alternate-steps-8.png");

    // A Midi CC source reports 100 for every step, whatever odds were stored.
    grid.button ("All").triggerClick();
    pumpMessages (20);
    EXPECT_EQ (rig.choices (1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ (rig.probabilities (1), std::vector<int> (8, 100));
}

TEST (GlobalMatrixChoicePopups, ClicksWriteValuesOddsAndDropStaleChoices)
{
    LoaderRig rig;
    // The odds run parallel to the choices, so index 0 belongs to value 3 and index 2 to value 5.
    auto& row = rig.row (6, noteSource, duration, {3, 40, 5});
    row.eventChoiceProbabilities[0] = 100;
    row.eventChoiceProbabilities[2] = 300;
    const auto grid = rig.open (6);
    ASSERT_NE (grid.component, nullptr);
    EXPECT_EQ (grid.checked(), (std::vector<int>{3, 5}));
    // The stored 300 is held at 100.
    EXPECT_EQ (grid.toggle (5).percentage, 100);

    grid.clickLabel (1);
    // The whole list is written anew in the order of the values, not in the order of the clicks,
    // which is also when the stale entry disappears.
    EXPECT_EQ (rig.choices (6), (std::vector<int>{1, 3, 5})); // 40 lies outside 0..7 and is gone
    EXPECT_EQ (rig.reports, 1);

    // Dragging a label down sets its odds, written once on release.
    SyntheticMouse mouse (grid.toggle (3));
    mouse.press ({40.0f, 11.0f});
    mouse.drag ({40.0f, 31.0f});
    mouse.drag ({40.0f, 71.0f});
    mouse.release ({40.0f, 71.0f});
    EXPECT_EQ (rig.reports, 2);
    // One per cent per pixel: from y 11 to y 71 is 60 px down, so 100 - 60 = 40. Value 3 is now at
    // index 1, behind the newly added 1, and that is where its odds land.
    EXPECT_EQ (rig.probabilities (6), (std::vector<int>{100, 40, 100}));
}

TEST (GlobalMatrixChoicePopups, ToggleRowsKeepTheirSelectedValue)
{
    struct Case
    {
        const char* action;
        int amount;
    };
    // The amount is the position, counted from 1, of the selected value among the choices; 2
    // stands for 20 here. Unchecking 10 moves 20 up to position 1, so the amount must follow it.
    // Unchecking 20 itself leaves the 2, which now means 30. With no choices left the amount falls
    // back to 1.
    for (const auto& c : {Case{"deselect 1", 1}, Case{"deselect 2", 2}, Case{"None", 1}})
    {
        SCOPED_TRACE (c.action);
        LoaderRig rig;
        auto& row = rig.row (2, noteSource, velocity, {10, 20, 30});
        row.eventBehaviorId = 3;
        row.amount = 2;
        const auto grid = rig.open (2);
        ASSERT_NE (grid.component, nullptr);
        const juce::String action (c.action);
        if (action == "None")
            grid.button ("None").triggerClick();
        else
            grid.clickLabel (action.endsWith ("1") ? 10 : 20);
        pumpMessages (20);
        EXPECT_EQ (row.amount, c.amount);
        closePopups();
    }
}

TEST (GlobalMatrixChoicePopups, ASwipeFromACheckedCircleUnchecksWhatItPasses)
{
    LoaderRig rig;
    rig.row (4, noteSource, duration, {0, 1, 2, 3});
    const auto grid = rig.open (4);
    ASSERT_NE (grid.component, nullptr);
    auto& first = grid.toggle (0);
    SyntheticMouse mouse (first);
    mouse.press ({8.0f, 11.0f});
    for (int value : {1, 2})
    {
        // Mouse events keep going to the toggle that was pressed, so the other circles have to be
        // expressed in its coordinates.
        const auto centre =
            grid.toggle (value).getBounds().getPosition() - first.getPosition() + juce::Point<int> (8, 11);
        mouse.drag (centre.toFloat());
    }
    EXPECT_EQ (rig.reports, 0);
    mouse.releaseHere();
    EXPECT_EQ (rig.reports, 1);
    // The press unchecked 0 and the sweep 1 and 2. All three arrive in one report, so no half-done
    // list is written on the way.
    EXPECT_EQ (rig.choices (4), (std::vector<int>{3}));
}

TEST (GlobalMatrixChoicePopups, PersistenceIsDraggedAndWrittenOnRelease)
{
    struct Case
    {
        int from;
        std::vector<float> moves; // upward pixels, in order
        int written;              // -2: nothing written
        juce::String label;
    };
    // Seven pixels make one step, rounded: 3 px is none, 4 px is one, 14 px is two. The steps run
    // Soft (0), Sticky (-1), then 1 to 16, so the stored number does not simply rise with the
    // drag. Both ends hold, but a drag that has moved still writes: 20 px down from Soft reports
    // 0, and 50 px up from 16 reports 16.
    const Case cases[] = {
        {0, {3.0f}, -2, "Soft"},  {0, {4.0f}, -1, "Sticky"}, {0, {14.0f}, 1, "1"},       {0, {-20.0f}, 0, "Soft"},
        {-1, {-7.0f}, 0, "Soft"}, {16, {50.0f}, 16, "16"},   {0, {14.0f, 0.0f}, 1, "1"}, // back at the start keeps the
                                                                                         // last step reached
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        LoaderRig rig;
        auto& row = rig.row (7, noteSource, velocity);
        row.eventPersistence = c.from;
        const auto grid = rig.open (7);
        ASSERT_NE (grid.component, nullptr);
        auto* drag = grid.persistence();
        ASSERT_NE (drag, nullptr);
        SyntheticMouse mouse (*drag);
        mouse.press ({30.0f, 12.0f});
        for (float up : c.moves)
            mouse.drag ({30.0f, 12.0f - up});
        // The row is untouched while the button is down; the release alone writes.
        EXPECT_EQ (rig.reports, 0);
        mouse.releaseHere();
        // -2 can serve as the marker for "nothing written" because the lowest stored value is -1.
        EXPECT_EQ (rig.reports, c.written == -2 ? 0 : 1);
        EXPECT_EQ (row.eventPersistence, c.written == -2 ? c.from : c.written);
        // The label was found as a plain component, so this casts across to its tooltip interface;
        // a reference cast throws if the label does not have one, which fails the test.
        EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient&> (*drag).getTooltip(),
                   "Drag: Soft, Sticky, or 1-16 subsequent source note triggers");
        if (c.label == "Sticky")
            saveScreenshot (renderGrid (*grid.component), "global-matrix/persistence-sticky.png");
        closePopups();
    }
}

TEST (GlobalMatrixChoicePopups, BadRowsAndVanishedOwnersAreHarmless)
{
    {
        LoaderRig rig;
        auto& row = rig.row (0, noteSource, velocity);
        // A count beyond the array's size. The grid must stop at kMaxEventChoices instead of
        // reading on.
        row.eventChoiceCount = 5000;
        for (int i = 0; i < ModMatrixRow::kMaxEventChoices; ++i)
            row.eventChoices[(size_t) i] = i % 128;
        // Odds outside 0..100 are brought to the nearer end: -7 is shown as 0 and 300 as 100.
        row.eventChoiceProbabilities[0] = -7;
        row.eventChoiceProbabilities[1] = 300;
        const auto grid = rig.open (0);
        ASSERT_NE (grid.component, nullptr);
        EXPECT_EQ (grid.toggle (0).percentage, 0);
        EXPECT_EQ (grid.toggle (1).percentage, 100);
        EXPECT_EQ ((int) grid.checked().size(), 128);
    }
    {
        LoaderRig rig;
        rig.loader->getAlternateStepTargets = nullptr;
        rig.loader->getMatrixPorts = nullptr;
        rig.row (0, midiCc, alternateKnob);
        // With no callback to ask, the loader behaves as if there were no alternates, and nothing
        // opens.
        EXPECT_EQ (rig.open (0).component, nullptr);
        rig.row (1, noteSource, 14); // an Offset row without ports takes the destination's own range
        EXPECT_NE (rig.open (1).component, nullptr);
        closePopups();
        // A page has eight lanes, 0 to 7, so these are the first index past either end.
        for (int lane : {-1, 8})
            EXPECT_EQ (rig.open (lane).component, nullptr) << lane;
    }
    {
        // The loader goes while its pop-up stays open: the grid's reports write nothing.
        LoaderRig rig;
        rig.row (0, noteSource, velocity);
        const auto grid = rig.open (0);
        ASSERT_NE (grid.component, nullptr);
        // Turns null when the grid is deleted, while the plain pointer inside the Grid would be
        // left dangling.
        juce::Component::SafePointer<juce::Component> alive (grid.component);
        rig.screen.reset();
        rig.loader.reset();
        // The grid may or may not have gone with its owner; both are accepted. Only a surviving
        // one is clicked, and its report must find that the loader no longer exists.
        if (alive != nullptr)
            grid.button ("All").triggerClick();
        pumpMessages (20);
        EXPECT_EQ (rig.reports, 0);
    }
}

TEST (GlobalMatrixChoicePopups, Screenshots)
{
    {
        LoaderRig rig;
        rig.row (0, noteSource, velocity, {0, 9, 64});
        const auto grid = rig.open (0);
        ASSERT_NE (grid.component, nullptr);
        const auto image = renderGrid (*grid.component);
        saveScreenshot (image, "global-matrix/value-grid-velocity.png");
        auto* viewport = grid.viewport();
        // The scroll bar's bounds are relative to the viewport, so the viewport's own position is
        // added to reach the grid's image.
        const auto bar = viewport->getVerticalScrollBar().getBoundsInParent() + viewport->getPosition();
        // A flat area would mean that the bar was not painted or lies outside what was drawn.
        EXPECT_FALSE (isUniform (image.getClippedImage (bar)));
        // The eighth column's label ("7") has text pixels.
        auto label = grid.toggle (7).getBounds().withTrimmedLeft (ClockReadChoiceToggle::labelX);
        // Toggle bounds are in the coordinates of the scrolled content. Adding the viewport's
        // position is enough here because the grid has not been scrolled.
        label = label + viewport->getPosition();
        EXPECT_GT (countPixelsMatching (image.getClippedImage (label),
                                        [] (juce::Colour c) { return c.getBrightness() > 0.7f; }),
                   3);
        const auto circle =
            grid.toggle (9).getBounds().getPosition() + viewport->getPosition() + juce::Point<int> (8, 11);
        // Light blue marks a checked circle, so its blue channel is high; value 9 was among the
        // stored choices.
        EXPECT_GT (pixelAt (image, circle.x, circle.y).getBlue(), 150);
    }
    {
        LoaderRig rig;
        rig.row (0, noteSource, duration, {3, 5});
        const auto grid = rig.open (0);
        ASSERT_NE (grid.component, nullptr);
        saveScreenshot (renderGrid (*grid.component), "global-matrix/value-grid-duration.png");
    }
    {
        LoaderRig rig;
        rig.row (0, midiCc, octShift, {-12, 7});
        const auto grid = rig.open (0);
        ASSERT_NE (grid.component, nullptr);
        saveScreenshot (renderGrid (*grid.component), "global-matrix/octshift-global.png");
    }
}

TEST (GlobalMatrixChoicePopups, AReportLandsInTheRowItWasOpenedFor)
{
    LoaderRig rig;
    rig.row (2, noteSource, velocity, {10});
    // Index 26 is 3 * 8 + 2, so after three page turns lane 2 shows this row instead of row 2.
    rig.row (26, noteSource, velocity, {90});
    const auto grid = rig.open (2);
    ASSERT_NE (grid.component, nullptr);
    auto& choose = *rig.loader->getGlobalMatrixLanes().lanes[2].chooseButton;
    const auto tooltipBefore = choose.getTooltip();

    grid.clickLabel (20);
    EXPECT_EQ (rig.choices (2), (std::vector<int>{10, 20}));
    EXPECT_NE (choose.getTooltip(), tooltipBefore) << "the lane shows what its row now chooses";

    // The lanes page on to rows 25-32 while the grid stays open: it still writes row 3, not what lane 2 shows now.
    for (int page = 0; page < 3; ++page)
        rig.loader->getGlobalMatrixLanes().nextBankButton->triggerClick();
    // The three clicks were only posted; they run here and turn the pages.
    pumpMessages (20);
    ASSERT_EQ (rig.loader->getGlobalMatrixLanes().rowForLane (2), 26);
    const auto tooltipOfRow27 = choose.getTooltip();
    grid.clickLabel (30);
    EXPECT_EQ (rig.choices (2), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ (rig.choices (26), (std::vector<int>{90}));
    // The lane now shows another row, so a report for row 3 must not refresh its tooltip.
    EXPECT_EQ (choose.getTooltip(), tooltipOfRow27);
    EXPECT_EQ (rig.reports, 2);

    // The lane menu clears row 3 meanwhile: the grid's next changes have nothing left to land in.
    rig.loader->getGlobalMatrixLanes().handleLaneMenuResult (2, 2);
    // Read after the clear, so a report made by the clearing itself does not count against the
    // grid.
    const int reportsAfterClear = rig.reports;
    grid.clickLabel (40);
    grid.button ("All").triggerClick();
    pumpMessages (20);
    EXPECT_EQ (rig.choices (2), std::vector<int>{});
    EXPECT_EQ (rig.reports, reportsAfterClear);
}

TEST (GlobalMatrixChoicePopups, AChoiceMadeInTheWindowShiftsTheTargetPattern)
{
    // Pattern A over the low keys, pattern B over the rest, both the Init pattern; A's notes choose B's shift.
    EditorRig rig;
    rig.host.block (0).state.noteMin = 21;
    rig.host.block (0).state.noteMax = 40;
    // The key ranges meet without overlapping, 21..40 and 41..108, so each note sent below reaches
    // one pattern only.
    const int b = rig.host.appendBlock (41, 108);
    std::array<ModMatrixRow, VelmoAudioProcessor::kGlobalMatrixRowCount> rows{};
    rows[0] = noteRow (0, octShift, rig.host.block (b).state.blockId);
    // The rows go to the processor before the window is built, as the window's lanes are what
    // opens the grid.
    rig.processor().setGlobalModMatrixRows (rows);
    ChoicesWindow window (rig);

    const auto grid = window.choose (0);
    ASSERT_NE (grid.component, nullptr);
    EXPECT_EQ (grid.component->getName(), "GlobalMatrixChoiceGrid");
    const auto menu = grid.component->getTopLevelComponent()->getScreenBounds();
    // Grown by 8 px because the menu may leave a small gap beside the button.
    EXPECT_TRUE (
        menu.expanded (8).intersects (window.xy.getGlobalMatrixLanes().lanes[0].chooseButton->getScreenBounds()))
        << "the grid opens next to the lane's button";
    saveScreenshot (renderScreenArea (window.xy.getScreenBounds().getUnion (menu)),
                    "global-matrix/choose-in-window.png");
    grid.clickLabel (7);
    closePopups();

    constexpr int stepSamples = 22050; // a quarter-note step at 120 BPM
    const auto play = [&rig] (int steps)
    {
        // The division rounds down: two steps are 44100 samples, which makes 86 blocks or 44032
        // samples. A's note is therefore sent 68 samples before B's third step and is picked up in
        // the block that contains it.
        for (int block = 0; block < steps * stepSamples / 512; ++block)
        {
            rig.host.renderBlock();
            // Work queued by a block is run before the next one, so that it takes effect while
            // playing.
            rig.host.runAsyncWork();
        }
    };
    // Kept as an index rather than an iterator, since the list grows while the patterns play.
    const auto from = rig.host.events().size();
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    play (2);
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100));
    play (3);

    std::vector<int> bNotes;
    for (auto event = rig.host.events().begin() + (std::ptrdiff_t) from; event != rig.host.events().end(); ++event)
        if (event->kind == HostEvent::Kind::noteOn && event->data1 >= 50)
            bNotes.push_back (event->data1);
    // Needed before the fixed indices below are read.
    ASSERT_GE (bNotes.size(), 5u);
    EXPECT_EQ (bNotes[2], 62) << "A's first note falls with B's third step";
    // Without a shift B climbs one semitone per step: 60, 61, 62, 63, 64. The chosen 7 is added
    // from the fourth note on.
    EXPECT_EQ (bNotes[3], 63 + 7) << "from the step after it, B is shifted";
    EXPECT_EQ (bNotes[4], 64 + 7);
}

TEST (GlobalMatrixChoicePopups, ChoicesOddsAndPersistenceTravelWithThePreset)
{
    constexpr std::uint64_t lead = 9101;
    juce::String text;
    {
        EditorRig rig;
        auto preset = makeArrangedPreset();
        // The target has to be the id of a block in the arranged preset, or the row would point at
        // nothing.
        preset->globalMatrixRows[0] = noteRow (0, duration, lead);
        rig.processor().applyPresetData (*preset);
        ChoicesWindow window (rig);
        const auto grid = window.choose (0);
        ASSERT_NE (grid.component, nullptr);
        grid.clickLabel (3);
        grid.clickLabel (5);
        SyntheticMouse label (grid.toggle (5));
        label.dragFromTo ({40.0f, 11.0f}, {40.0f, 71.0f}); // 60 px down: 40 %
        // 28 px at 7 px a step are four steps up from Soft.
        SyntheticMouse persistence (*grid.persistence());
        persistence.dragFromTo ({30.0f, 12.0f}, {30.0f, 12.0f - 28.0f}); // Soft, Sticky, 1, 2, 3

        DeviceState state;
        rig.processor().captureDeviceState (state);
        // Only this text leaves the block. The first window and processor are destroyed at its
        // end, so the second pair can know the choices from the preset alone.
        text = PresetSerializer::presetToXml (PresetSerializer::savePreset (state));
    }

    DeviceState loaded;
    ASSERT_TRUE (PresetSerializer::loadPreset (PresetSerializer::presetFromXml (text), loaded));
    EditorRig rig;
    rig.processor().applyPresetData (loaded);
    ChoicesWindow window (rig);
    const auto grid = window.choose (0);
    ASSERT_NE (grid.component, nullptr);
    EXPECT_EQ (grid.checked(), (std::vector<int>{3, 5}));
    // Value 3 was clicked but not dragged, so it keeps the full odds.
    EXPECT_EQ (grid.toggle (3).percentage, 100);
    EXPECT_EQ (grid.toggle (5).percentage, 40);
    // The label starts from 3: one step up reaches 4.
    SyntheticMouse persistence (*grid.persistence());
    // From y 12 to y 5 is 7 px, exactly one step. Ending at 4 proves that the 3 was loaded, as a
    // label starting at Soft would have reached Sticky.
    persistence.dragFromTo ({30.0f, 12.0f}, {30.0f, 5.0f});
    EXPECT_EQ (window.xy.globalMatrixRows[0].eventPersistence, 4);
}

TEST (GlobalMatrixChoicePopups, OddsAndPersistenceDragsHoldThePointerInsideThePopUp)
{
    // The pop-up closes when the button is released outside it. A real drag therefore keeps the pointer where it was
    // pressed and adds up how far each move pulled it, so the release lands inside.
    LoaderRig rig;
    rig.row (6, noteSource, duration, {5});
    const auto grid = rig.open (6);
    ASSERT_NE (grid.component, nullptr);
    struct Case
    {
        juce::Component* component;
        juce::Point<int> press;
        int pull; // px per move, three moves
    };
    auto* persistence = grid.persistence();
    ASSERT_NE (persistence, nullptr);
    // The odds are pulled down 3 * 20 = 60 px, from 100 to 40. The label is pulled up 3 * 7 = 21
    // px, which is three steps.
    for (const auto& c : {Case{&grid.toggle (5), {40, 11}, 20}, Case{persistence, {30, 12}, -7}})
    {
        const auto pressed = c.component->getScreenPosition() + c.press;
        mouseOnScreen (*c.component, pressed, true);
        for (int move = 0; move < 3; ++move)
        {
            mouseOnScreen (*c.component, pressed + juce::Point<int> (0, c.pull), true);
            EXPECT_EQ (juce::Desktop::getMousePosition(), pressed) << "the pointer is held at the press";
            // Putting the pointer back produces this move too. If it were taken for a drag the
            // other way, each pull would be cancelled and nothing would add up.
            mouseOnScreen (*c.component, pressed, true); // the move the display reports for that
        }
        mouseOnScreen (*c.component, pressed, false);
    }
    pumpMessages (20);
    EXPECT_EQ (rig.probabilities (6), std::vector<int>{40});
    EXPECT_EQ (rig.loader->globalMatrixRows[6].eventPersistence, 2) << "Soft, Sticky, 1, 2";
    // The grid is still open after both releases, which shows that they landed inside the pop-up.
    EXPECT_NE (anyOpenGrid(), nullptr);
}
