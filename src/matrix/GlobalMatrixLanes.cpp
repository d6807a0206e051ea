/*
 * Shows the 64 matrix rows eight at a time as widgets and writes edits back into them. Data goes
 * round in a loop: sync turns the rows into faces and mirrors them into the widgets; a widget's
 * handler captures the lane into its row, lets the rules normalise it and usually syncs again. Two
 * flags keep that loop quiet: syncingControls mutes handlers while widgets are refilled, and
 * announcementsHeld mutes onChanged while a handler is halfway. Widgets are built by the first
 * sync, so place and sync come before anything can be seen. The position on screen is the pair
 * bankIndex and firstLine; lanes are counted within a bank, rows across the whole array.
 */
#include "matrix/GlobalMatrixLanes.h"

#include "controls/PageScreens.h"
#include "controls/WholeText.h"
#include "controls/XYLoaderLookAndFeels.h"
#include "matrix/MatrixRowEdits.h"
#include "modulation/MatrixPort.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The Global Matrix lanes: the 64 rows as eight pages of lanes. The rules of what a lane shows live in
// GlobalMatrixLaneRules; this file builds the widgets, mirrors each lane's face into them, lays them out and paints
// the cards behind them.

namespace Rules = GlobalMatrixLaneRules;

namespace
{
const juce::Colour kViewBackground{0xff161717};
const juce::Colour kCardFill{0xff202326};
const juce::Colour kButtonOn{0xff30363a};
// The same veil as Rules::kDisabledAlpha100 (42 hundredths). Nothing ties the two constants
// together, so change both.
constexpr float kDisabledRowAlpha = 0.42f;
// The view divides the grid itself: the bank page controls keep a button's height at the top, and the lanes take
// the rest, growing up to lanes of kTallestLanePitch, so a taller loader gives its height to the lanes. A view too
// low for four lines of kLeastLanePitch shows each page two lines, or one, at a time, and one lower than a line of
// kLeastLanePitch shows none.
constexpr int kPageStripHeight = 24;
constexpr int kTallestLanePitch = 30;
constexpr int kLeastLanePitch = 18;

// The page controls take the header strip (the grid above its 104 px lane area), at most kPageStripHeight of it;
// where that strip is lower than the controls need, they take their height from the top of the lanes.
juce::Rectangle<int> pageStripOf (juce::Rectangle<int> grid, int headerStripHeight)
{
    // Works for a rectangle in either the view's own or the parent's coordinates: layOut passes
    // the local bounds, paintPanel the bounds within the parent.
    return PageScreens::pageStrip (grid, headerStripHeight, kPageStripHeight);
}

// The lanes' list and how many of each column's four lines it shows at once.
struct LaneList
{
    juce::Rectangle<int> area;
    int lines = PageScreens::kLinesPerPage;
};

// The line count comes from the height left under the page strip, and only then is the height
// capped at that many lines of the tallest pitch plus 8 px. Four lines therefore take at most 128
// px, two 68 and one 38, however tall the view is. Both layOut and paintPanel go through here,
// which keeps the widgets on top of their painted cards.
LaneList laneListOf (juce::Rectangle<int> grid, int headerStripHeight)
{
    const auto lanes = grid.withTrimmedTop (pageStripOf (grid, headerStripHeight).getHeight());
    const int lines = PageScreens::linesPerScreen (Rules::listAreaFor (lanes).getHeight(), kLeastLanePitch);
    return {Rules::listAreaFor (lanes.withHeight (std::min (lanes.getHeight(), lines * kTallestLanePitch + 8))), lines};
}

std::unique_ptr<CircleKnob> makeLaneKnob (const char* tooltip, int minimum, int maximum, int value,
                                          std::function<juce::String (int)> label)
{
    auto knob = std::make_unique<CircleKnob> ("", std::move (label));
    knob->slider.setRange (minimum, maximum, 1.0);
    // Set silently, as nothing may be captured from a lane that is still being built.
    knob->slider.setValue (value, juce::dontSendNotification);
    knob->ringStyle = 0;
    knob->valuePlacement = CircleKnob::ValuePlacement::beside; // a lane's knob is too small to write on
    knob->setTooltip (tooltip);
    return knob;
}

void styleLaneButton (juce::TextButton& button, float offAlpha, float onAlpha)
{
    button.setColour (juce::TextButton::buttonColourId, kXYLoaderBoxFill);
    button.setColour (juce::TextButton::buttonOnColourId, kButtonOn);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (offAlpha));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (onAlpha));
    button.setWantsKeyboardFocus (false);
}

// Refills a box only when its items changed, so a sync of an unchanged page rebuilds no menu.
void mirrorItems (juce::ComboBox& box, const Rules::ItemList& shown, const Rules::ItemList& list)
{
    // The last face shown stands in for the box's contents, and the count catches a box that does
    // not hold what that face says. getNumItems leaves out separators, so it can be held against
    // the list's size directly.
    const bool sameItems = shown.items == list.items && box.getNumItems() == (int) list.items.size();
    if (!sameItems)
    {
        box.clear (juce::dontSendNotification);
        for (const auto& item : list.items)
        {
            if (item.separatorBefore)
                box.addSeparator();
            box.addItem (item.text, item.id);
            if (!item.enabled)
                box.setItemEnabled (item.id, false);
        }
    }
    // Clearing a box also drops its selection, so a refilled box is selected again even where the
    // id is the same as before. An id of 0 leaves the box with nothing selected.
    if (box.getSelectedId() != list.selectedId || !sameItems)
        box.setSelectedId (list.selectedId, juce::dontSendNotification);
}

// A knob range needs two ends; a one-value range keeps a second, unreachable step.
void mirrorKnob (CircleKnob& knob, const Rules::KnobFace& face)
{
    // A face of 1 to 1, for instance, gives the slider the range 1 to 2.
    const int maximum = std::max (face.maximum, face.minimum + 1);
    if ((int) knob.slider.getMinimum() != face.minimum || (int) knob.slider.getMaximum() != maximum)
        knob.slider.setRange (face.minimum, maximum, 1.0);
    // Must follow setRange: a slider clips a value to the range it has at that moment, so 127 set
    // while the range still ended at 100 would stay 100.
    knob.slider.setValue (face.value, juce::dontSendNotification);
    knob.setInteractive (face.active);
    knob.setTooltip (face.tooltip);
    knob.repaint();
}

// An empty rectangle hides the child whatever the caller asked for, so a layout can leave a
// control out simply by giving it no area. A hidden child also loses its old bounds.
void placeChild (juce::Component* child, juce::Rectangle<int> bounds, bool shown)
{
    if (child == nullptr)
        return;
    shown = shown && bounds.getWidth() > 0 && bounds.getHeight() > 0;
    child->setBounds (shown ? bounds : juce::Rectangle<int>());
    child->setVisible (shown);
}
} // namespace

GlobalMatrixLanes::GlobalMatrixLanes (Rows& rowsToEdit) : rows (rowsToEdit)
{
    // Between its widgets the owner's grid takes the pointer.
    setInterceptsMouseClicks (false, true);
}

GlobalMatrixLanes::~GlobalMatrixLanes() = default;

//======================================================================================================================
// Building and filling.

void GlobalMatrixLanes::createBankControls()
{
    // sync takes a null prevBankButton as the sign that none of these three controls exists yet,
    // so they have to be made together.
    prevBankButton = std::make_unique<juce::TextButton> ("<");
    nextBankButton = std::make_unique<juce::TextButton> (">");
    for (auto* button : {prevBankButton.get(), nextBankButton.get()})
    {
        stylePageArrowButton (*button);
        addAndMakeVisible (*button);
    }
    prevBankButton->onClick = [this] { pageBank (-1); };
    nextBankButton->onClick = [this] { pageBank (1); };

    bankLabel = std::make_unique<juce::Label>();
    bankLabel->setJustificationType (juce::Justification::centredLeft);
    bankLabel->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.78f));
    bankLabel->setFont (juce::Font (10.5f, juce::Font::bold));
    bankLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*bankLabel);
}

// One step is one screen, which need not be a whole bank: a view showing fewer than four lines per
// column can move firstLine and stay on the same page. At either end the call does nothing, and a
// pending controller learn stays alive.
void GlobalMatrixLanes::pageBank (int step)
{
    const int lines = laneListOf (getLocalBounds(), headerStripHeight).lines;
    const PageScreens::Position at{bankIndex, firstLine};
    if (!PageScreens::canStep (at, step, Rules::kBankCount, lines))
        return;
    const auto next = PageScreens::step (at, step, Rules::kBankCount, lines);
    bankIndex = next.page;
    firstLine = next.firstLine;
    // learnLane counts lanes, not rows. After paging, lane 3 stands for another row (row 3 in bank
    // 0, row 11 in bank 1), so a learn left waiting would land in the wrong one.
    learnLane = -1;
    sync();
    layOut();
    repaintOwner();
}

// Lanes must be appended in index order, because the callbacks made here keep the index for good
// and look the lane up in the vector at each call. They may not keep a reference: the vector moves
// its elements as it grows.
void GlobalMatrixLanes::createLane (int index)
{
    LaneControls lane;
    lane.sourceBox = makeNoArrowComboBox ("Source");
    lane.sourceDetailBox = makeNoArrowComboBox ("Source Detail");
    lane.sourceDetail1Box = makeNoArrowComboBox ("Source Detail 1");

    // The labels read the row live, so a selector shows the choice its value picks.
    const auto labelFor = [this, index] (bool range)
    {
        return [this, index, range] (int value)
        {
            const int row = rowForLane (index);
            // A lane that is not built yet has no face to read, so its knobs fall back to the bare
            // number.
            if (row < 0 || !isBuiltLane (index))
                return juce::String (value);
            const auto& r = rows[(size_t) row];
            const auto& face = lanes[(size_t) index].face;
            // Range knobs speak in the units of the stored destination, so the row must already
            // carry a new destination when they are redrawn. The amount knob takes its kind of
            // label from the face last applied.
            return Rules::knobLabelText (range ? Rules::KnobLabel::rangeValue : face.amount.label, value, r,
                                         r.destinationId);
        };
    };
    lane.amountKnob = makeLaneKnob ("Amount", -100, 100, 0, labelFor (false));
    lane.destinationBox = makeNoArrowComboBox ("Destination");
    lane.targetBox = makeNoArrowComboBox ("Target");

    lane.selectionMethodBox = makeNoArrowComboBox ("Selection Method");
    lane.selectionMethodBox->addItem ("Range", 1);
    lane.selectionMethodBox->addItem ("Selection", 2);
    lane.selectionMethodBox->setSelectedId (1, juce::dontSendNotification);

    lane.chooseButton = std::make_unique<juce::TextButton> ("Choose");
    styleLaneButton (*lane.chooseButton, 0.88f, 0.96f);
    lane.chooseButton->setTooltip ("Choose destination values. Drag a value label to set its probability; drag the "
                                   "top-right value for Soft, Sticky, or 1-16 trigger persistence.");
    lane.chooseButton->onClick = [this, index] { showChoices (index); };

    lane.sourceDetail2Box = makeNoArrowComboBox (
        "Source Detail 2: Fixed uses the first chosen value; Random chooses on each matching note; Round Robin "
        "advances through the chosen values; Toggle exposes Source Amount as a selector");
    // The ids count from 1 in the order of LaneFace::behaviourId, 1 Fixed to 4 Toggle, so these
    // words cannot be reordered on their own.
    int id = 1;
    for (const auto* text : {"Fixed", "Random", "Round Robin", "Toggle"})
        lane.sourceDetail2Box->addItem (text, id++);
    lane.sourceDetail2Box->setSelectedId (1, juce::dontSendNotification);

    lane.rangeMinKnob = makeLaneKnob ("Range Min", 0, 127, 0, labelFor (true));
    lane.rangeMaxKnob = makeLaneKnob ("Range Max", 0, 127, 127, labelFor (true));

    lane.rowMenuButton = std::make_unique<juce::TextButton>();
    lane.rowMenuButton->setLookAndFeel (&matrixLaneMenuHitLF());
    lane.rowMenuButton->setTooltip ("Matrix Row Menu");
    lane.rowMenuButton->setWantsKeyboardFocus (false);

    // The lane is still a local here and is moved into the vector below, so the handlers must work
    // from the index and not from this reference.
    installLaneHandlers (lane, index);

    // The selection method box starts hidden: only some rows show it.
    for (juce::Component* child : lane.controls())
        if (child != lane.selectionMethodBox.get())
            addAndMakeVisible (child);
    addChildComponent (*lane.selectionMethodBox);
    lanes.push_back (std::move (lane));
}

std::vector<MatrixPort> GlobalMatrixLanes::currentPorts() const
{
    // An owner that sets no getPorts gets lanes without ports.
    return getPorts ? getPorts() : std::vector<MatrixPort>();
}

// The context only refers to the ports it is given. Callers keep the vector in a named local that
// lives as long as the context; passing the result of currentPorts() straight in would leave a
// dangling reference.
Rules::Context GlobalMatrixLanes::makeContext (const std::vector<MatrixPort>& ports) const
{
    if (context)
        return context (ports);
    // Without an owner's arrangement: no patterns, madrigals, zones or pools to refer to.
    static const std::vector<XYPatternBlock> noBlocks;
    static const std::vector<MadrigalState> noMadrigals;
    static const std::vector<XYMultiPatternRegion> noZones;
    static const std::array<MidiPoolState, MidiPoolState::kPoolCount> noPools{};
    // The lists are static because the context holds references to them, which locals would not
    // survive. The last, empty member leaves alternateSteps unset, meaning no alternate steps
    // anywhere.
    return {noBlocks, noMadrigals, noZones, ports, noPools, {}};
}

// Brings the eight lanes in line with the rows of the current bank. It can also write to those
// rows where the rules mend one, so it is more than a redraw; apart from a dropped self-route,
// such a mend is not announced from here.
void GlobalMatrixLanes::sync()
{
    if (beforeSync)
        beforeSync();
    if (prevBankButton == nullptr)
        createBankControls();
    bankIndex = std::clamp (bankIndex, 0, Rules::kBankCount - 1);
    // The current size is the index of the next lane, which gives createLane the order it relies
    // on. Later syncs find eight lanes and build nothing.
    while ((int) lanes.size() < Rules::kLaneCount)
        createLane ((int) lanes.size());

    // Fetched once, so the eight lanes are judged against the same ports, and kept in a local
    // because the context below refers to it.
    const auto ports = currentPorts();
    const auto laneContext = makeContext (ports);

    bool selfRouteDropped = false;
    {
        // Handlers wrapped by unlessSyncing return at once while this is set; otherwise a refill
        // could be captured back into the rows as if the user had edited them.
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        for (int lane = 0; lane < Rules::kLaneCount; ++lane)
        {
            const int row = rowForLane (lane);
            // Shown from a copy: the lane's mark alone (scopeId) is no change of the row, which stays as stored
            // unless the lane had to mend it (a route into its own pattern, a repair of an old destination).
            auto shownRow = rows[(size_t) row];
            // The rules see the stored array beside the copy. A row mended for an earlier lane is
            // already in that array when the next lane is filled.
            auto face = Rules::fillLane (shownRow, row, rows, laneContext);
            // Putting the stored scope back into a second copy takes it out of the comparison. If
            // fillLane only turned the scope into 2, mended equals the stored row and nothing is
            // written; if anything else changed, the whole shown row is stored, scope included.
            auto mended = shownRow;
            mended.scopeId = rows[(size_t) row].scopeId;
            if (mended != rows[(size_t) row])
                rows[(size_t) row] = shownRow;
            // The lane waiting for a controller shows "Learn" until one arrives, whatever else was edited meanwhile.
            if (lane == learnLane && face.source.selectedId == 2)
                face.sourceDetail.select (Rules::kMidiCcLearnId);
            applyLaneFace (lane, face);
            selfRouteDropped = selfRouteDropped || face.selfRouteDropped;
        }
    }

    // Layout comes after the faces, since a lane's face decides which of its controls get a place.
    layOut();
    setControlsVisible (shown());

    // A pattern routed into its own MIDI In went back to "-": the engine must hear of it.
    if (selfRouteDropped)
        announceChange();
}

// Both callers hold syncingControls around this. lane.face is the record of what the boxes hold,
// and the next call compares against it, so code that refills a box elsewhere must update the
// matching part of the face as well.
void GlobalMatrixLanes::applyLaneFace (int index, const Rules::LaneFace& face)
{
    auto& lane = lanes[(size_t) index];
    const auto shown = lane.face;

    mirrorItems (*lane.sourceBox, shown.source, face.source);
    mirrorItems (*lane.sourceDetailBox, shown.sourceDetail, face.sourceDetail);
    mirrorItems (*lane.sourceDetail1Box, shown.cadenceMode, face.cadenceMode);
    mirrorItems (*lane.destinationBox, shown.destination, face.destination);
    mirrorItems (*lane.targetBox, shown.target, face.target);
    // Stored after the boxes, which were compared with the old face, and before the knobs, whose
    // label functions read lane.face and would otherwise write the new value in the old style.
    lane.face = face;

    lane.sourceDetailBox->setTooltip (face.sourceDetailTooltip);
    lane.sourceDetail1Box->setTooltip ("Source Detail 1: Cadence Mode");
    lane.targetBox->setEnabled (face.targetEnabled);
    lane.targetBox->setTooltip (face.targetTooltip);
    lane.selectionMethodBox->setEnabled (false);
    lane.selectionMethodBox->setSelectedId (face.selectionMethodId, juce::dontSendNotification);
    lane.sourceDetail2Box->setEnabled (face.behaviourEnabled);
    lane.sourceDetail2Box->setSelectedId (face.behaviourId, juce::dontSendNotification);
    lane.sourceDetail2Box->setTooltip (face.behaviourTooltip);
    lane.chooseButton->setButtonText ("Choose");
    lane.chooseButton->setEnabled (face.chooseEnabled);
    lane.chooseButton->setTooltip (face.chooseTooltip);
    mirrorKnob (*lane.amountKnob, face.amount);
    mirrorKnob (*lane.rangeMinKnob, face.rangeMin);
    mirrorKnob (*lane.rangeMaxKnob, face.rangeMax);

    // A switched-off row and a route that cannot play are both drawn veiled; the route says why.
    const float alpha = face.rowEnabled && !face.routeInactive ? 1.0f : kDisabledRowAlpha;
    // The menu button is left out of the veil: its menu is where a switched-off row is switched on
    // again.
    for (juce::Component* child : lane.controls())
        if (child != lane.rowMenuButton.get())
            child->setAlpha (alpha);
    lane.rowMenuButton->setAlpha (1.0f);
    lane.sourceBox->setTooltip (face.routeInactive ? Rules::kInactiveRouteTooltip : "Source");
    refreshDestinationTooltip (lane);
}

// Whether the name fits depends on the box's width as well as its text, so this runs after a face
// is applied and again whenever the box is placed. A box without a label child counts as showing
// its whole text.
void GlobalMatrixLanes::refreshDestinationTooltip (LaneControls& lane)
{
    auto& box = *lane.destinationBox;
    bool whole = true;
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            whole = WholeText::showsWhole (*label);
    box.setTooltip (Rules::destinationTooltip (lane.face.routeInactive, box.getText(), whole));
}

// An announcement made while held is dropped, not kept for later. Code that holds them has to
// announce once itself after releasing the hold.
void GlobalMatrixLanes::announceChange()
{
    if (!announcementsHeld && onChanged)
        onChanged();
}

// The cards and row numbers are drawn by paintPanel in the parent's coordinates, so repainting
// this component alone is only the fallback for a view without a parent.
void GlobalMatrixLanes::repaintOwner()
{
    if (auto* owner = getParentComponent())
        owner->repaint();
    else
        repaint();
}

// Bank 2, lane 3 is row 19. A lane beyond the last is treated as the last, so lane 11 of bank 2
// gives row 23, while a negative lane gives -1 and must not be used as an index.
int GlobalMatrixLanes::rowForLane (int lane) const
{
    if (lane < 0)
        return -1;
    return std::clamp (bankIndex, 0, Rules::kBankCount - 1) * Rules::kLaneCount +
           std::min (lane, Rules::kLaneCount - 1);
}

// Runs before the capture in the destination and target handlers. The capture reads the knobs back
// into the row, so knobs still standing at the old destination's range would overwrite the new
// one. On the way the rules also store the shown destination in the row.
void GlobalMatrixLanes::updateRangeKnobsForDestination (int index, bool reset)
{
    if (!isBuiltLane (index))
        return;
    const int row = rowForLane (index);
    auto& lane = lanes[(size_t) index];
    auto& r = rows[(size_t) row];
    const int shownDestination = std::max (lane.destinationBox->getSelectedId(), 1);
    const auto ports = currentPorts();
    const auto laneContext = makeContext (ports);
    // Has to be worked out before the next statement, which makes the row's destination equal to
    // the shown one.
    const bool changed = shownDestination != r.destinationId;
    std::tie (lane.face.rangeMin, lane.face.rangeMax) =
        Rules::updateRangeForDestination (r, shownDestination, reset, laneContext);
    // Turning a pattern-aimed row to Oct Shift starts it at full depth.
    if (changed && !Rules::isPatternNoteEventSource (r) && r.destinationId == 15 && r.targetTypeId == 1 &&
        r.targetBlockId != 0)
        lane.amountKnob->slider.setValue (r.amount, juce::dontSendNotification);
    // An Alternate Knob row reaches up to its pattern's highest alternate: the knob shows that limit before the
    // capture that follows reads it back.
    if (r.destinationId == 19)
    {
        // applyRouteFace normalises the row it is given and fills a whole face, while only the
        // amount knob's limits are wanted here. Copies keep the row and the lane's face as they
        // are until the capture and updateRouteFace do that work.
        auto scratch = r;
        auto face = lane.face;
        Rules::applyRouteFace (scratch, face, laneContext);
        mirrorKnob (*lane.amountKnob, face.amount);
    }
    mirrorKnob (*lane.rangeMinKnob, lane.face.rangeMin);
    mirrorKnob (*lane.rangeMaxKnob, lane.face.rangeMax);
}

// Unlike sync, this lets the rules normalise the stored row itself, so it belongs after
// captureLane, once the row holds what the widgets show.
void GlobalMatrixLanes::updateRouteFace (int index)
{
    if (!isBuiltLane (index))
        return;
    const int row = rowForLane (index);
    auto& r = rows[(size_t) row];
    const auto ports = currentPorts();
    const auto laneContext = makeContext (ports);
    // Starts from the face now shown, so the parts applyRouteFace does not touch, such as item
    // lists, carry over unchanged.
    auto face = lanes[(size_t) index].face;
    Rules::applyRouteFace (r, face, laneContext);
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        applyLaneFace (index, face);
    }
    // The new face may show other controls than the old one, for example the Choose button in
    // place of the range knobs.
    layOut();
    // Under captureRouteFaceAndSync this is held back, and the one announcement at its end covers
    // it.
    if (face.selfRouteDropped)
        announceChange();
}

//======================================================================================================================
// Layout, visibility and painting.

void GlobalMatrixLanes::place (juce::Rectangle<int> grid, int stripHeight)
{
    setBounds (grid);
    // The strip and the lane list are both derived from this height, so layOut has to run after
    // place for the widgets to follow.
    headerStripHeight = stripHeight;
}

void GlobalMatrixLanes::layOut()
{
    const auto list = laneListOf (getLocalBounds(), headerStripHeight);
    // A new height may show fewer or more lines at once: the screen shown starts where one of that many starts.
    const auto at = PageScreens::fit ({bankIndex, firstLine}, Rules::kBankCount, list.lines);
    // The fitted position is written back, so paintPanel and the next pageBank start from the same
    // screen as the widgets.
    bankIndex = at.page;
    firstLine = at.firstLine;

    // Before the first sync there are no page controls, and the lane loop below finds no lanes
    // either.
    if (prevBankButton != nullptr && nextBankButton != nullptr && bankLabel != nullptr)
    {
        bankLabel->setText (PageScreens::shownRowsText (at, list.lines, (int) rows.size()), juce::dontSendNotification);
        prevBankButton->setEnabled (PageScreens::canStep (at, -1, Rules::kBankCount, list.lines));
        nextBankButton->setEnabled (PageScreens::canStep (at, 1, Rules::kBankCount, list.lines));

        const auto strip = pageStripOf (getLocalBounds(), headerStripHeight);
        // Leaves 8 px at each side and 1 px above and below. A strip 24 px high gives a row of 22,
        // which the next step trims to 20 around its centre.
        auto row = juce::Rectangle<int> (strip.getX() + 8, strip.getY() + 1, std::max (strip.getWidth() - 16, 0),
                                         std::max (strip.getHeight() - 2, 0));
        row = row.withSizeKeepingCentre (row.getWidth(), std::min (row.getHeight(), 20));
        // Each call cuts its slice off the left of what remains, so the order of the calls is the
        // order on screen. With room to spare the arrows take 24 px each with gaps of 3 and 6, and
        // the label begins 57 px in; a narrow strip runs out from the right.
        const auto take = [&row] (int width) { return row.removeFromLeft (std::min (width, row.getWidth())); };
        prevBankButton->setBounds (take (24));
        take (3);
        nextBankButton->setBounds (take (24));
        take (6);
        // The rest of the strip, for the words of a view too low to show a lane.
        bankLabel->setBounds (row);
        // A strip too low for the controls to read shows none of them.
        const bool controlsShown = shown() && PageScreens::stripHoldsControls (strip);
        for (auto* control : {(juce::Component*) prevBankButton.get(), (juce::Component*) nextBankButton.get(),
                              (juce::Component*) bankLabel.get()})
            control->setVisible (controlsShown);
    }

    // With no room for even one line, the loop still runs so that placeChild hides each control.
    const bool viewShown = shown() && list.lines > 0;
    for (int index = 0; index < (int) lanes.size(); ++index)
    {
        auto& lane = lanes[(size_t) index];
        // A control whose rectangle comes back empty is hidden by placeChild, so which controls a
        // lane shows is settled by layoutLane and not repeated here.
        const auto layout = Rules::layoutLane (list.area, index, lane.face, list.lines, firstLine);
        const bool laneShown = viewShown && layout.visible;
        placeChild (lane.rowMenuButton.get(), layout.menu, laneShown);
        placeChild (lane.sourceBox.get(), layout.source, laneShown);
        placeChild (lane.sourceDetailBox.get(), layout.sourceDetail, laneShown);
        placeChild (lane.sourceDetail1Box.get(), layout.cadenceMode, laneShown);
        placeChild (lane.amountKnob.get(), layout.amount, laneShown);
        placeChild (lane.destinationBox.get(), layout.destination, laneShown);
        // Must come after the destination box has its new bounds, as the width decides whether the
        // name is cut.
        refreshDestinationTooltip (lane);
        placeChild (lane.targetBox.get(), layout.target, laneShown);
        placeChild (lane.sourceDetail2Box.get(), layout.behaviour, laneShown);
        placeChild (lane.rangeMinKnob.get(), layout.rangeMin, laneShown);
        placeChild (lane.rangeMaxKnob.get(), layout.rangeMax, laneShown);
        placeChild (lane.chooseButton.get(), layout.choose, laneShown);
        placeChild (lane.selectionMethodBox.get(), {}, false);
    }
}

// True is a request rather than an order: layOut then hides the page controls again if the strip
// is too low, and the lanes off the screen. False hides each control directly. The null checks
// allow a call before the first sync.
void GlobalMatrixLanes::setControlsVisible (bool visible)
{
    for (auto* control : {(juce::Component*) prevBankButton.get(), (juce::Component*) nextBankButton.get(),
                          (juce::Component*) bankLabel.get()})
        if (control != nullptr)
            control->setVisible (visible);

    if (visible)
    {
        layOut();
        return;
    }
    for (auto& lane : lanes)
        for (juce::Component* child : lane.controls())
            child->setVisible (false);
}

// Draws in the parent's coordinates (getBounds, not getLocalBounds), so it is meant to be called
// while the parent paints. A parent paints before its children, which puts the cards behind the
// widgets.
void GlobalMatrixLanes::paintPanel (juce::Graphics& g) const
{
    const auto grid = getBounds();
    g.setColour (kViewBackground);
    g.fillRect (grid);

    // The page strip is painted here, not by the zone strip, whose height the lanes may take.
    if (const auto strip = pageStripOf (grid, headerStripHeight); strip.getHeight() > 0)
        PageScreens::paintStrip (g, strip);

    const auto [list, lines] = laneListOf (grid, headerStripHeight);
    if (lines < 1 || list.getHeight() < 1 || list.getWidth() < 1)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    // Keeps cards and numbers inside the list; the saved state gives the caller its clip region
    // back on return.
    g.reduceClipRegion (list);
    const juce::Font numberFont (8.5f, juce::Font::bold);
    g.setFont (numberFont);
    // The width for the number lies between 0 and 17 px. A list 400 px wide hits the cap, 25 - 8 =
    // 17; one 30 px wide gives 11 - 8 = 3; a very narrow one is lifted to 8 and leaves 0.
    const int numberWidth = std::min (std::max ((list.getWidth() - 7) / 2, 8), 25) - 8;
    for (int lane = 0; lane < Rules::kLaneCount; ++lane)
    {
        // Only the card and the visible flag are read from this layout, so a default face does in
        // place of the lane's own.
        const auto layout = Rules::layoutLane (list, lane, {}, lines, firstLine);
        if (!layout.visible)
            continue;
        const auto card = layout.card.toFloat();
        g.setColour (kCardFill.withAlpha (0.88f));
        g.fillRoundedRectangle (card, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.28f));
        g.drawRoundedRectangle (card.reduced (0.5f), 3.0f, 1.0f);

        g.setColour (juce::Colours::white.withAlpha (0.58f));
        // Numbers on screen count from 1: bank 2, lane 3 is row index 19 and reads 20.
        const int number = bankIndex * Rules::kLaneCount + lane + 1;
        g.drawFittedText (juce::String (number),
                          juce::Rectangle<int> ((int) card.getX() + 4, (int) card.getY(), std::max (numberWidth, 0),
                                                (int) card.getHeight()),
                          juce::Justification::centred, 1);
    }
}

//======================================================================================================================
// Editing.

namespace
{
// A handler's own captures stay quiet: the handler announces once, after its last sync, so the engine gets the rows
// exactly as the lanes end up.
struct QuietCaptures
{
    // The setter puts back the value it found, so a hold inside another hold does not end the
    // outer one.
    explicit QuietCaptures (GlobalMatrixLanes& lanes) : held (lanes.announcementsHeld, true) {}
    const juce::ScopedValueSetter<bool> held;
};
} // namespace

// Most handlers end the same way: capture, the route controls, a sync, then one announcement.
void GlobalMatrixLanes::captureRouteFaceAndSync (int lane)
{
    {
        // The inner braces end the hold before the announcement below; inside them that
        // announcement would be dropped too.
        const QuietCaptures quiet (*this);
        captureLane (lane);
        updateRouteFace (lane);
        // Refills the other lanes as well, because the destination list of one lane is built with
        // the whole array of rows in view.
        sync();
    }
    announceChange();
}

// Each handler knows its lane.
void GlobalMatrixLanes::installLaneHandlers (LaneControls& lane, int index)
{
    // A refill (syncingControls) reports nothing.
    const auto unlessSyncing = [this] (std::function<void()> handler)
    {
        // The flag is looked at when the widget fires, not when the handler is installed.
        return [this, handler = std::move (handler)]
        {
            if (!syncingControls)
                handler();
        };
    };
    // Knob callbacks pass the new value, but the handlers ignore it and read the knobs themselves,
    // so that one capture takes the lane as a whole.
    const auto onKnob = [&unlessSyncing] (std::function<void()> handler)
    { return [handler = unlessSyncing (std::move (handler))] (int) { handler(); }; };

    lane.sourceBox->onChange = unlessSyncing ([this, index] { handleSourceChanged (index); });
    lane.sourceDetail1Box->onChange = unlessSyncing ([this, index] { handleCadenceModeChanged (index); });
    lane.sourceDetailBox->onChange = unlessSyncing ([this, index] { handleSourceDetailChanged (index); });
    // Captures without a sync, so a drag writes the row and announces at each step but does not
    // refill the eight lanes.
    lane.amountKnob->onValueChange = onKnob ([this, index] { captureLane (index); });
    lane.destinationBox->onChange = unlessSyncing ([this, index] { handleDestinationChanged (index); });
    lane.targetBox->onChange = unlessSyncing ([this, index] { handleTargetChanged (index); });
    lane.selectionMethodBox->onChange = unlessSyncing (
        [this, index]
        {
            captureLane (index);
            updateRouteFace (index);
        });
    lane.sourceDetail2Box->onChange = unlessSyncing ([this, index] { captureRouteFaceAndSync (index); });
    lane.rangeMinKnob->onValueChange = onKnob ([this, index] { handleRangeKnobChanged (index, true); });
    lane.rangeMaxKnob->onValueChange = onKnob ([this, index] { handleRangeKnobChanged (index, false); });
    // The callback is given a lane, whereas handleLaneMenuResult expects a row index. The owner
    // should turn one into the other with rowForLane when the menu opens, before any paging.
    lane.rowMenuButton->onClick = [this, index]
    {
        if (onLaneMenuRequested)
            onLaneMenuRequested (index);
    };
}

// Needs a built lane. The ids are passed on raw, 0 for a box with no selection, and
// Rules::captureLane decides what that counts as. The flags for present knobs keep their default
// of true.
Rules::LaneControls GlobalMatrixLanes::readLaneControls (int index) const
{
    const auto& lane = lanes[(size_t) index];
    // Knob values are whole numbers, rounded half away from zero.
    const auto knobValue = [] (const CircleKnob& knob) { return (int) std::lround (knob.slider.getValue()); };
    Rules::LaneControls shown;
    shown.sourceId = lane.sourceBox->getSelectedId();
    shown.sourceDetailId = lane.sourceDetailBox->getSelectedId();
    shown.cadenceModeId = lane.sourceDetail1Box->getSelectedId();
    shown.destinationId = lane.destinationBox->getSelectedId();
    shown.targetId = lane.targetBox->getSelectedId();
    shown.behaviourId = lane.sourceDetail2Box->getSelectedId();
    shown.amount = knobValue (*lane.amountKnob);
    shown.rangeMin = knobValue (*lane.rangeMinKnob);
    shown.rangeMax = knobValue (*lane.rangeMaxKnob);
    return shown;
}

// Takes the lane as its widgets show it and stores it through the rules' clamps. Only the target
// and the range knobs are brought back in line here; lists, amount and tooltips wait for
// updateRouteFace or sync.
void GlobalMatrixLanes::captureLane (int index)
{
    if (!isBuiltLane (index))
        return;
    const int rowIndex = rowForLane (index);
    auto& row = rows[(size_t) rowIndex];
    auto& lane = lanes[(size_t) index];
    const auto ports = currentPorts();
    const auto laneContext = makeContext (ports);
    const bool targetCleared = Rules::captureLane (row, readLaneControls (index), laneContext);
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        if (targetCleared)
            lane.targetBox->setSelectedId (1, juce::dontSendNotification);
        // The rules may have clamped the range, so the knobs are set to what was stored.
        lane.rangeMinKnob->slider.setValue (row.rangeMin, juce::dontSendNotification);
        lane.rangeMaxKnob->slider.setValue (row.rangeMax, juce::dontSendNotification);
    }
    announceChange();
}

// Refills the detail boxes ahead of a capture, so that the ids it reads belong to the new source.
// For a cadence source the fields and boxes cross over: sourceDetailId holds the mode and shows in
// sourceDetail1Box, while sourceDetail2Id holds the quantity and shows in sourceDetailBox.
void GlobalMatrixLanes::populateSourceDetail (int index, int sourceId)
{
    auto& lane = lanes[(size_t) index];
    auto& row = rows[(size_t) rowForLane (index)];
    const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
    if (ModMatrixRow::isCadenceSource (sourceId))
    {
        const auto ports = currentPorts();
        // The modes on offer depend on the destination, so it is read from the box, which may be
        // ahead of the row.
        const auto mode =
            Rules::cadenceModeItems (std::max (lane.destinationBox->getSelectedId(), 1), row.sourceDetailId);
        mirrorItems (*lane.sourceDetail1Box, lane.face.cadenceMode, mode);
        lane.face.cadenceMode = mode;
        // The list may select another mode than the one asked for, and the row takes over what is
        // now shown.
        row.sourceDetailId = mode.selectedId;
        const auto quantity = Rules::cadenceQuantityItems (ports, row.sourceDetail2Id);
        mirrorItems (*lane.sourceDetailBox, lane.face.sourceDetail, quantity);
        lane.face.sourceDetail = quantity;
        row.sourceDetail2Id = quantity.selectedId;
        return;
    }
    const std::vector<MatrixPort> noPorts;
    // Only the blocks are used, and those are the owner's list, so the temporary context and the
    // empty ports do no harm.
    const auto details =
        Rules::sourceDetailItems (sourceId, lane.sourceDetailBox->getSelectedId(), makeContext (noPorts).blocks);
    mirrorItems (*lane.sourceDetailBox, lane.face.sourceDetail, details);
    lane.face.sourceDetail = details;
}

void GlobalMatrixLanes::handleSourceChanged (int index)
{
    if (!isBuiltLane (index))
        return;
    auto& lane = lanes[(size_t) index];
    auto& row = rows[(size_t) rowForLane (index)];
    const int source = std::max (lane.sourceBox->getSelectedId(), 1);
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        // A detail id means something different under another source, so the old one is dropped
        // before the new list is chosen from it.
        lane.sourceDetailBox->setSelectedId (0, juce::dontSendNotification);
        // A pattern's notes start as a plain gate on every note: one fixed value, nothing chosen yet.
        if (ModMatrixRow::isPatternNoteSource (source) && !ModMatrixRow::isPatternNoteSource (row.sourceId))
        {
            row.eventSelectionMethodId = 1;
            Rules::clearChoices (row);
            row.eventPersistence = 0;
            row.eventBehaviorId = 0;
            row.amount = 1;
            // The boxes count one higher than the row here: stored method 1 is box id 2, stored
            // behaviour 0 is box id 1.
            lane.selectionMethodBox->setSelectedId (2, juce::dontSendNotification);
            lane.sourceDetail2Box->setSelectedId (1, juce::dontSendNotification);
        }
        // A step counter at depth 0 would do nothing.
        if ((source == 10 || source == 11) && std::lround (lane.amountKnob->slider.getValue()) == 0)
        {
            row.amount = 1;
            // The knob must change along with the row, because the capture that follows takes the
            // amount from the knob and would put the 0 back.
            lane.amountKnob->slider.setValue (1, juce::dontSendNotification);
        }
    }
    if (learnLane == index)
        learnLane = -1;
    // Comes before the capture, which would otherwise store a detail from the old list or none.
    populateSourceDetail (index, source);
    captureRouteFaceAndSync (index);
}

void GlobalMatrixLanes::handleCadenceModeChanged (int index)
{
    if (!isBuiltLane (index))
        return;
    auto& lane = lanes[(size_t) index];
    auto& row = rows[(size_t) rowForLane (index)];
    if (!ModMatrixRow::isCadenceSource (lane.sourceBox->getSelectedId()))
        return;
    // Stored first because populateSourceDetail builds its lists from the row's mode, not from the
    // box.
    row.sourceDetailId = std::max (lane.sourceDetail1Box->getSelectedId(), 1);
    populateSourceDetail (index, lane.sourceBox->getSelectedId());
    captureRouteFaceAndSync (index);
}

void GlobalMatrixLanes::handleSourceDetailChanged (int index)
{
    if (!isBuiltLane (index))
        return;
    auto& lane = lanes[(size_t) index];
    // The Learn item is a request and not a controller, so nothing is captured: the row keeps its
    // present detail until handleControllerLearn supplies a number.
    if (lane.sourceBox->getSelectedId() == 2 && lane.sourceDetailBox->getSelectedId() == Rules::kMidiCcLearnId)
    {
        learnLane = index;
        return;
    }
    // Picking an ordinary item in the waiting lane calls the learn off; a learn waiting in another
    // lane goes on.
    if (learnLane == index)
        learnLane = -1;
    captureRouteFaceAndSync (index);
}

void GlobalMatrixLanes::handleDestinationChanged (int index)
{
    if (!isBuiltLane (index))
        return;
    auto& lane = lanes[(size_t) index];
    auto& row = rows[(size_t) rowForLane (index)];
    // Compared while the row still holds the old destination. Choosing the same one again keeps
    // the choices, which are values of that destination and mean nothing for another.
    if (std::max (lane.destinationBox->getSelectedId(), 1) != row.destinationId)
    {
        Rules::clearChoices (row);
        row.eventBehaviorId = 0;
        row.amount = 1;
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        lane.sourceDetail2Box->setSelectedId (1, juce::dontSendNotification);
    }
    // The cadence modes on offer change with the destination, so they are refilled before the
    // capture reads them.
    if (ModMatrixRow::isCadenceSource (lane.sourceBox->getSelectedId()))
        populateSourceDetail (index, lane.sourceBox->getSelectedId());
    // Asks for a reset, as the old range was in the old destination's units.
    updateRangeKnobsForDestination (index, true);
    captureRouteFaceAndSync (index);
}

void GlobalMatrixLanes::handleTargetChanged (int index)
{
    if (!isBuiltLane (index))
        return;
    auto& lane = lanes[(size_t) index];
    auto& row = rows[(size_t) rowForLane (index)];
    {
        // This first capture puts the new target type and block into the row, where the lookup
        // below reads them. It stays quiet because the destination may still be taken back.
        const QuietCaptures quiet (*this);
        captureLane (index);
    }

    // A void pattern passes notes through: it takes only velocity and octave.
    const std::vector<MatrixPort> noPorts;
    const auto& blocks = makeContext (noPorts).blocks;
    const auto target =
        row.targetTypeId == 1
            ? std::find_if (blocks.begin(), blocks.end(), [&row] (const auto& b) { return b.id == row.targetBlockId; })
            : blocks.end();
    // Destinations 1, 4 and 15 may stay on a void pattern (block type 1). A row at destination 19
    // aimed at one goes back to 1 and loses its choices.
    const int d = row.destinationId;
    if (target != blocks.end() && target->type == 1 && d != 1 && d != 4 && d != 15)
    {
        // Row and box are both set back: the range update and the next capture take the
        // destination from the box and would restore the refused one.
        row.destinationId = 1;
        row.destinationBlockId = 0;
        Rules::clearChoices (row);
        row.eventBehaviorId = 0;
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        lane.destinationBox->setSelectedId (1, juce::dontSendNotification);
    }
    // Only an Alternate Knob row (19) resets its range here, since its limits come from the
    // pattern it aims at. Other destinations keep the range the user set when the target changes.
    updateRangeKnobsForDestination (index, row.destinationId == 19);
    captureRouteFaceAndSync (index);
}

void GlobalMatrixLanes::handleRangeKnobChanged (int index, bool minimum)
{
    if (!isBuiltLane (index))
        return;
    auto& lane = lanes[(size_t) index];
    auto& moved = minimum ? *lane.rangeMinKnob : *lane.rangeMaxKnob;
    auto& other = minimum ? *lane.rangeMaxKnob : *lane.rangeMinKnob;
    // With the minimum dragged to 90 while the maximum stands at 60, the maximum becomes 90 too.
    // It is set silently, so the one capture below stores both ends together.
    const double value = moved.slider.getValue();
    // The two ends never cross: the other end moves along.
    if (minimum ? other.slider.getValue() < value : value < other.slider.getValue())
        other.slider.setValue (value, juce::dontSendNotification);
    captureLane (index);
}

void GlobalMatrixLanes::clearLane (int index)
{
    if (!isBuiltLane (index))
        return;
    // Goes through the menu's own path, result 2, and so shares its sync, announcement and
    // repaint.
    handleLaneMenuResult (rowForLane (index), 2);
}

// An index outside the array counts as disabled, so -1 from rowForLane can be passed in.
bool GlobalMatrixLanes::rowIsEnabled (int row) const
{
    return row >= 0 && row < (int) rows.size() && rows[(size_t) row].enabled;
}

// Every item acts on the row the menu was opened for, even when the page changed meanwhile.
void GlobalMatrixLanes::handleLaneMenuResult (int rowIndex, int result)
{
    if (rowIndex < 0 || rowIndex >= (int) rows.size())
        return;
    auto& row = rows[(size_t) rowIndex];
    // 1 switches the row on or off, 2 resets it, 3 copies and 4 pastes. Any other result, such as
    // the 0 of a dismissed menu, leaves without a sync or an announcement.
    switch (result)
    {
    case 1:
        row.enabled = !row.enabled;
        break;
    case 2:
        row = Rules::makeDefaultRow();
        break;
    case 3:
        // A copy changes no row, so it returns before the announcement. The clipboard is a copy of
        // the row as it stands now and does not follow later edits.
        clipboard = row;
        clipboardValid = true;
        return;
    case 4:
        if (!clipboardValid)
            return;
        // The number passed along differs from row to row, 52000 for the first and 52063 for the
        // last.
        row = matrixedits::pastedRow (clipboard, 52000 + rowIndex);
        break;
    default:
        return;
    }
    // Sync goes first so that a repair it makes is already in the rows when onChanged runs.
    sync();
    announceChange();
    repaintOwner();
}

// Returns true when the controller was taken for the waiting lane, and false when no lane waits or
// its source is no longer 2. Either way the wait is over.
bool GlobalMatrixLanes::handleControllerLearn (int controllerNumber)
{
    if (!isBuiltLane (learnLane))
    {
        learnLane = -1;
        return false;
    }
    // Cleared before the capture below: its sync puts the Learn item back into the lane that is
    // still marked as waiting, which would hide the controller just learned.
    const int index = std::exchange (learnLane, -1);
    auto& lane = lanes[(size_t) index];
    if (lane.sourceBox->getSelectedId() != 2)
        return false;
    // Item ids lie one above the controller number: controller 74 is item 75, and numbers outside
    // 0 to 127 are clamped, so the item stays within 1 to 128.
    const int item = std::clamp (controllerNumber, 0, 127) + 1;
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        // The capture reads the detail from the box, so setting the row alone would not last.
        lane.sourceDetailBox->setSelectedId (item, juce::dontSendNotification);
    }
    auto& row = rows[(size_t) rowForLane (index)];
    row.sourceId = 2;
    row.sourceDetailId = item;
    captureRouteFaceAndSync (index);
    repaintOwner();
    return true;
}
