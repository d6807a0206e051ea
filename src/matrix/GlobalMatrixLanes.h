#pragma once

#include "controls/CircleKnob.h"
#include "matrix/GlobalMatrixLaneRules.h"
#include "model/ModMatrixRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct MatrixPort;

// The Global Matrix view of the XY Loader: the 64 rows as eight pages of eight lanes, one lane of twelve controls
// each. Each lane's widgets mirror its face; a user change goes through the lane rules, then into the row, and
// leaves through onChanged. The owner gives the rows and what their faces depend on, places the view over its grid,
// paints the panel behind the lanes (paintPanel) and presents the lane menus; the view owns its widgets, the page
// controls, the Choose pop-ups, the learn wait and the rows' clipboard. It takes no clicks of its own: between its
// widgets the owner's grid is under the pointer. Message thread only.
class GlobalMatrixLanes : public juce::Component
{
public:
    using Rows = GlobalMatrixLaneRules::Rows;

    // The rows outlive the view.
    explicit GlobalMatrixLanes (Rows& rows);
    ~GlobalMatrixLanes() override;

    // The ports of the moment; fetched once per sync and per edit.
    std::function<std::vector<MatrixPort>()> getPorts;
    // What the faces depend on besides the rows (the owner's blocks, madrigals, zones, pools and alternate steps),
    // over the given ports.
    std::function<GlobalMatrixLaneRules::Context (const std::vector<MatrixPort>& ports)> context;
    // Called first by every sync: the owner brings the rows' pattern references and its pools up to date.
    std::function<void()> beforeSync;
    // Whether the owner shows the view now.
    std::function<bool()> isShown;
    // A row was written.
    std::function<void()> onChanged;
    // The lane's menu button was clicked: the owner shows the lane menu and answers through handleLaneMenuResult.
    std::function<void (int lane)> onLaneMenuRequested;

    // Bank page b shows rows 8b + 1 to 8b + 8 (made by the first sync, then refilled). `face` is what the last fill
    // showed; the widgets mirror it.
    struct LaneControls
    {
        std::unique_ptr<juce::ComboBox> sourceBox;
        std::unique_ptr<juce::ComboBox> sourceDetailBox;
        std::unique_ptr<juce::ComboBox> sourceDetail1Box;
        std::unique_ptr<CircleKnob> amountKnob;
        std::unique_ptr<juce::ComboBox> destinationBox;
        std::unique_ptr<juce::ComboBox> targetBox;
        std::unique_ptr<juce::ComboBox> selectionMethodBox;
        std::unique_ptr<juce::TextButton> chooseButton;
        std::unique_ptr<juce::ComboBox> sourceDetail2Box;
        std::unique_ptr<CircleKnob> rangeMinKnob;
        std::unique_ptr<CircleKnob> rangeMaxKnob;
        std::unique_ptr<juce::TextButton> rowMenuButton;
        GlobalMatrixLaneRules::LaneFace face;

        // Every control of the lane, in the order they stack.
        std::array<juce::Component*, 12> controls() const
        {
            return {sourceBox.get(),        sourceDetailBox.get(), sourceDetail1Box.get(),   amountKnob.get(),
                    destinationBox.get(),   targetBox.get(),       selectionMethodBox.get(), chooseButton.get(),
                    sourceDetail2Box.get(), rangeMinKnob.get(),    rangeMaxKnob.get(),       rowMenuButton.get()};
        }
    };
    std::vector<LaneControls> lanes;
    std::unique_ptr<juce::TextButton> prevBankButton;
    std::unique_ptr<juce::TextButton> nextBankButton;
    std::unique_ptr<juce::Label> bankLabel;
    int bankIndex = 0;
    // The first of each column's four lines on screen: a view too low for four lines shows a page a screen of two
    // lines, or of one, at a time, and the page controls step through the screens.
    int firstLine = 0;
    int learnLane = -1;             // the lane waiting for a controller number
    bool syncingControls = false;   // set while the lanes fill their widgets, so no handler reports a refill
    bool announcementsHeld = false; // while set, lane edits announce nothing: a handler announces once, at its end

    // Refills every lane of the shown page from its row, then lays them out and shows or hides them.
    void sync();
    // Where the view lies: over the owner's grid, whose top `headerStripHeight` pixels are the owner's header strip
    // (the page controls take at most a button's height of it). Lays nothing out.
    void place (juce::Rectangle<int> grid, int headerStripHeight);
    // Places the page controls and the lanes within the view, shown while the owner shows the view.
    void layOut();
    // Shows the page controls and the lanes, or hides them all.
    void setControlsVisible (bool visible);
    // The view's background, its page strip and the lane cards, in the owner's coordinates: the owner paints them
    // beneath its own frame.
    void paintPanel (juce::Graphics& g) const;

    // The row that the lane shows on the present page, -1 for no lane.
    int rowForLane (int lane) const;
    void announceChange();
    // Repaints the owner, whose paint holds the panel behind the lanes.
    void repaintOwner();
    void updateRangeKnobsForDestination (int lane, bool reset);
    // Refreshes what the lane's row shows about its route (tooltips, enabled controls, the Choose button).
    void updateRouteFace (int lane);

    // Editing a lane: every edit lands in its row and is announced through onChanged.
    void captureLane (int lane);
    void clearLane (int lane);

    // The lane menu's items: 1 (De)activate, 2 Clear, 3 Copy, 4 Paste (only with a copied row).
    bool rowIsEnabled (int row) const;
    bool hasCopiedRow() const { return clipboardValid; }
    // The lane menu's answer for `row` (taken when the menu opened), whatever page the lanes show by then.
    void handleLaneMenuResult (int row, int result);

    // A controller arrived while a lane waits for one: that lane's row takes it. False when none waits.
    bool handleControllerLearn (int controllerNumber);

    // "Choose" on a lane: the pop-up its row calls for, beside the lane's button, or nothing; the Alternate Knob grid
    // is reached through the first (matrix/GlobalMatrixChoicePopups.cpp).
    void showChoices (int lane);
    void showAlternateStepChoices (int lane);
    // The pop-up for `row` beside `anchor`, opened from `lane` (-1: none). Its changes are written into that row,
    // whatever page the lanes show by then, and only while the row keeps the destination, target and kind of source
    // it had at opening (a Clear or a preset load in between leaves it alone).
    void showRowChoices (int row, juce::Component& anchor, int lane = -1);

    Rows& rows;

private:
    bool shown() const { return isShown && isShown(); }
    // After a new face or a new layout: the box tells the whole destination in its tooltip where it cuts it.
    void refreshDestinationTooltip (LaneControls& lane);
    bool isBuiltLane (int lane) const { return lane >= 0 && lane < (int) lanes.size(); }
    std::vector<MatrixPort> currentPorts() const;
    GlobalMatrixLaneRules::Context makeContext (const std::vector<MatrixPort>& ports) const;
    void createBankControls();
    void createLane (int lane);
    void applyLaneFace (int lane, const GlobalMatrixLaneRules::LaneFace& face);
    void pageBank (int step);
    void installLaneHandlers (LaneControls& lane, int index);
    GlobalMatrixLaneRules::LaneControls readLaneControls (int lane) const;
    void populateSourceDetail (int lane, int sourceId);
    void captureRouteFaceAndSync (int lane);
    void handleSourceChanged (int lane);
    void handleSourceDetailChanged (int lane);
    void handleCadenceModeChanged (int lane);
    void handleDestinationChanged (int lane);
    void handleTargetChanged (int lane);
    void handleRangeKnobChanged (int lane, bool minimum);

    int headerStripHeight = 0;
    // The lane menu's copy, shared by every page.
    ModMatrixRow clipboard;
    bool clipboardValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalMatrixLanes)
};
